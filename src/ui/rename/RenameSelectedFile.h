// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "localisation/cNamesClass.h"
#include "ui/common/Dialogs.h"

class QListView;
class QWidget;

namespace rq {

// The Rename File command: when exactly one entry of MainList is selected and its file still
// exists, opens the rename window for it (modal, until it closes); when the file is gone, the
// missing-file message. mainList's model row i is catalogue list 0 entry i.
void RenameSelectedFile(QWidget* mainWindow, QListView* mainList, AppState& state,
                        const cNamesClass& names, IDialogs& dialogs);

} // namespace rq
