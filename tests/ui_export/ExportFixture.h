// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "localisation/cNamesClass.h"
#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <QWidget>

#include <string>
#include <vector>

namespace rq::test {

// A program folder in normal mode with the shipped Settings.ini, camera files in asc/, an
// empty txt/ folder, English captions, and a main window to place the windows by.
class ExportFixture
{
public:
    ExportFixture();

    // Writes asc/<name>.asc and lists it in type list `type`.
    void AddCameraFile(int type, const std::string& name, std::string_view bytes);
    std::string TextFolder() const { return folder / "txt"; }

    TempFolder folder;
    AppState state;
    cNamesClass names;
    MemoryUserSettingsStore store;
    QWidget mainWindow;
};

// Three cameras, one of them with coordinates that are not valid.
inline constexpr std::string_view kThreeCameras = "-0.12760, 51.50740, \"Camera A\"\r\n"
                                                  "2.35000, 48.85000, \"Camera B\"\r\n"
                                                  "5, 52, \"Camera C\"\r\n";

} // namespace rq::test
