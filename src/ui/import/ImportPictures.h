// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>

namespace rq {

// The import window's status pictures, one per state of the target folder.
enum class ImportPicture {
    NoDelete,   // source and arrow on the left, an empty target pane
    Delete,     // source and arrow on the left, a cross on the target pane
    Finished,   // a tick in both panes
    Incomplete, // a tick on the left, a red question mark on the right
};

inline constexpr int kImportPictureWidth = 97;
inline constexpr int kImportPictureHeight = 89;

// A small two-pane window showing the state, 97 x 89 device-independent pixels, drawn sharp
// on the screen's pixel ratio.
QPixmap DrawImportPicture(ImportPicture picture, qreal devicePixelRatio);

} // namespace rq
