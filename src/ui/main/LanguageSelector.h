// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Failure.h"

#include <QObject>

#include <functional>
#include <string>
#include <string_view>

class QComboBox;

namespace rq {

class cNamesClass;
class IUserSettingsStore;

// The language list of the main window: one entry per language file of the caption object's
// folder, in proper case and sorted, plus English. Choosing an entry (by the user or by
// SelectListEntry) sets the caption object's language, persists it and re-applies every
// caption; typed text is undone at once.
class LanguageSelector : public QObject
{
    Q_OBJECT
public:
    LanguageSelector(QComboBox& combo, cNamesClass& names, IUserSettingsStore& store,
                     std::function<void()> applyCaptions, QObject* parent = nullptr);

    // Fills the list and selects the language: the persisted one at the first call, the
    // caption object's own afterwards; English when that has no file any more.
    void InitialiseLanguages();
    void FillLanguageList();
    // True when the list holds the name (letter case ignored); with select, chooses it.
    bool SelectListEntry(std::string_view name, bool select);

    // Told when the language chosen, or the one persisted, has a file that cannot be read
    // (too large, a folder of that name, no permission): English is shown then.
    void SetUnreadableFileHandler(std::function<void(const Failure&)> handler)
    {
        m_onUnreadableFile = std::move(handler);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnClick(int index);
    void OnTextEdited();
    std::string EntryName(int index) const;
    void AddSorted(const std::string& name);
    void SayIfUnreadable(const std::string& language) const;

    QComboBox& m_combo;
    cNamesClass& m_names;
    IUserSettingsStore& m_store;
    std::function<void()> m_applyCaptions;
    std::function<void(const Failure&)> m_onUnreadableFile;
    int m_lastLanguageIndex = 0;
    // A file that vanishes between listing and choosing rebuilds the list; this bounds the
    // rebuilds should the folder keep changing under us.
    int m_rebuildDepth = 0;
    bool m_quiet = false;
};

} // namespace rq
