// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "platform/MemoryUserSettingsStore.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "ui/main/frmMain.h"

#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <memory>
#include <string>

class QAbstractButton;

namespace rq::test {

// A main window on a temporary program folder and a settings store in memory.
class MainWindowFixture : public ::testing::Test
{
protected:
    MainWindowFixture();
    ~MainWindowFixture() override;

    // Camera files of the normal tree (asc/) and of the demonstration tree (demo/asc_demo/).
    void AddCameraFiles(std::initializer_list<const char*> names);
    void AddDemoCameraFiles(std::initializer_list<const char*> names);
    void UseDemoMode(bool on) { store.Write("DemoMode", on ? "1" : "0"); }

    // Creates the window (the load runs) and shows it, so focus can be checked.
    frmMain& Open();
    // For tests that stand in for the command windows.
    template <typename Window> Window& OpenAs()
    {
        auto owned = std::make_unique<Window>(state, store, dialogs);
        Window& window = *owned;
        m_window = std::move(owned);
        Show();
        return window;
    }

    QAbstractButton* Button(const char* name) const;
    void Click(const char* name) const;
    // Entry texts of list 0 (MainList) or t (TypeList(t)), top to bottom.
    QStringList Entries(int list) const;
    QStringList Selected(int list) const;
    // Clicks a row of a list on its viewport, as the user does.
    void ClickRow(int list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    QString FocusName() const;

    TempFolder folder;
    MemoryUserSettingsStore store;
    ScriptedDialogs dialogs;
    AppState state;
    std::unique_ptr<frmMain> m_window;

private:
    void Show();
};

} // namespace rq::test
