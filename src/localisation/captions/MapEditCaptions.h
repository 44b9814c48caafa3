// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::map_edit_caption {

// The map's edit mode: its bar, its panel and its questions; shown as written (sentences, and
// names such as DirType).
// clang-format off
inline constexpr CaptionKey kEdit{"ButtonMapEdit", "Edit", CaptionForm::AsWritten};
// Every constant in this namespace passes CaptionForm::AsWritten. A new one that omits it would
// take CaptionKey's default form instead, and one missing from kTable would not be in the table.
inline constexpr CaptionKey kSave{"ButtonMapSave", "Save", CaptionForm::AsWritten};
inline constexpr CaptionKey kUndo{"ButtonMapUndo", "Undo", CaptionForm::AsWritten};
inline constexpr CaptionKey kRedo{"ButtonMapRedo", "Redo", CaptionForm::AsWritten};
inline constexpr CaptionKey kDelete{"ButtonMapDelete", "Delete", CaptionForm::AsWritten};
inline constexpr CaptionKey kApply{"ButtonMapApply", "Apply", CaptionForm::AsWritten};
inline constexpr CaptionKey kNewCamera{"LabelMapNewCamera", "New camera", CaptionForm::AsWritten};
inline constexpr CaptionKey kCamera{"LabelMapCamera", "Camera", CaptionForm::AsWritten};
inline constexpr CaptionKey kName{"LabelMapName", "Name", CaptionForm::AsWritten};
inline constexpr CaptionKey kType{"LabelMapType", "Type", CaptionForm::AsWritten};
inline constexpr CaptionKey kSpeed{"LabelMapSpeed", "Speed", CaptionForm::AsWritten};
// DirType is the field's own name, the one whose values 0, 1 and 2 DescribeDirection tells apart,
// so it is not an ordinary word to be reworded.
inline constexpr CaptionKey kDirType{"LabelMapDirType", "DirType", CaptionForm::AsWritten};
// The unit is part of the label because the field holds a bare number. In the map's list,
// DescribeDirection folds such a number into 0 to 359.
inline constexpr CaptionKey kDirection{"LabelMapDirectionDegrees", "Direction in degrees", CaptionForm::AsWritten};
// Describes three mouse gestures in one sentence; it has to be changed along with them.
inline constexpr CaptionKey kEditHint{"LabelMapEditHint", "Click on the map to add a camera, drag a camera to move it, Shift+drag to select several", CaptionForm::AsWritten};
inline constexpr CaptionKey kUnsaved{"TextMapUnsaved", "The camera files have changes that are not saved.", CaptionForm::AsWritten};
// The colon leads on to the file concerned. The text promises that nothing was saved, so it fits
// only where the save was given up before writing.
inline constexpr CaptionKey kChangedOnDisk{"TextMapChangedOnDisk", "Another program has changed this camera file since the map read it; nothing was saved:", CaptionForm::AsWritten};
inline constexpr CaptionKey kReload{"ButtonMapReload", "Reload", CaptionForm::AsWritten};
// Promises an unchanged file, so it must not be shown after a partial write.
inline constexpr CaptionKey kSaveFailed{"TextMapSaveFailed", "This camera file could not be written; it is as it was:", CaptionForm::AsWritten};
// The reason for the refusal follows the colon.
inline constexpr CaptionKey kEditRefused{"TextMapEditRefused", "The edit was not made:", CaptionForm::AsWritten};
// clang-format on

inline constexpr std::array kTable = {
    kEdit,    kSave,          kUndo,   kRedo,       kDelete,     kApply,     kNewCamera,
    kCamera,  kName,          kType,   kSpeed,      kDirType,    kDirection, kEditHint,
    kUnsaved, kChangedOnDisk, kReload, kSaveFailed, kEditRefused};

} // namespace rq::map_edit_caption
