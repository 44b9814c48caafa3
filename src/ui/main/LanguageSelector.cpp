// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/LanguageSelector.h"

#include "core/UserSettings.h"
#include "localisation/cNamesClass.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "ui/common/UiText.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace rq {

namespace {
// Keeps the language box, the caption object and the saved language setting in step.
// InitialiseLanguages lists the language files and then chooses an entry through SelectListEntry.
// That choice, a click by the user and the undoing of typed text all end in OnClick, which sets
// and saves the language and calls the caption callback. If the chosen file has gone, OnClick goes
// back into InitialiseLanguages, with m_rebuildDepth as the brake. The unreadable-file handler has
// to be set before InitialiseLanguages if a failure at the first load is to be told.
constexpr const char* kEnglish = "English";
constexpr int kMaxRebuildDepth = 3;

// Drops trailing slashes, so "lang//" becomes "lang". The size test leaves a lone "/" as it is,
// since an empty path would no longer mean the root.
std::string FolderWithoutSeparator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
} // namespace

LanguageSelector::LanguageSelector(QComboBox& combo, cNamesClass& names, IUserSettingsStore& store,
                                   std::function<void()> applyCaptions, QObject* parent)
    : QObject(parent), m_combo(combo), m_names(names), m_store(store),
      m_applyCaptions(std::move(applyCaptions))
{
    // Must come before the connection below: a combo box that is not editable has no line edit,
    // and lineEdit() would return null.
    m_combo.setEditable(true);
    m_combo.setInsertPolicy(QComboBox::NoInsert);
    m_combo.setCompleter(nullptr);
    m_combo.installEventFilter(this);
    // Neither signal is sent for changes made by code. SelectListEntry therefore calls OnClick
    // itself, and OnTextEdited can put the text back without triggering itself.
    connect(&m_combo, &QComboBox::activated, this, &LanguageSelector::OnClick);
    connect(m_combo.lineEdit(), &QLineEdit::textEdited, this, &LanguageSelector::OnTextEdited);
}

std::string LanguageSelector::EntryName(int index) const
{
    // The name is read from the item data, not from the shown text, so file lookups use the same
    // bytes that AddSorted stored.
    const QByteArray bytes = m_combo.itemData(index).toByteArray();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void LanguageSelector::AddSorted(const std::string& name)
{
    // Finds the first entry that sorts after the name. With English and German listed, French
    // passes English, stops at German and goes in at position 1; a name after all others is
    // appended.
    int position = 0;
    for (; position < m_combo.count(); ++position) {
        const int order = CompareIgnoringCase(name, EntryName(position));
        if (order == 0)
            return; // german.ini and German.ini are one language
        if (order < 0)
            break;
    }
    m_combo.insertItem(position, ToDisplay(name), QByteArray(name.data(), qsizetype(name.size())));
}

void LanguageSelector::FillLanguageList()
{
    m_combo.clear();
    const FolderListing listing =
        ListFilesWildcard(FolderWithoutSeparator(m_names.Path()), "*.ini");
    // Cuts the four characters of ".ini", so "german.ini" leaves "german". The wildcard guarantees
    // that they are there.
    for (const std::string& file : listing.names)
        AddSorted(ProperCase(std::string_view(file).substr(0, file.size() - 4)));
}

bool LanguageSelector::SelectListEntry(std::string_view name, bool select)
{
    for (int i = 0; i < m_combo.count(); ++i) {
        if (!EqualsIgnoringCase(EntryName(i), name))
            continue;
        if (select) {
            // OnClick may rebuild the list, which makes i stale, so the search returns right after
            // it.
            m_combo.setCurrentIndex(i);
            OnClick(i);
        }
        return true;
    }
    return false;
}

void LanguageSelector::InitialiseLanguages()
{
    // The store is asked only while the caption object has no language; a later rebuild keeps the
    // one in use.
    if (m_names.Language().empty())
        m_names.SetLanguage(GetUserSetting(m_store, kSettingLanguage, kEnglish));
    FillLanguageList();
    // English can be chosen even without a file, so it is added when the folder has none.
    if (!SelectListEntry(kEnglish, false))
        AddSorted(kEnglish);
    if (!SelectListEntry(m_names.Language(), true)) {
        // A folder where the persisted language's file should be is not listed, but is said.
        const std::string wanted = m_names.Language();
        // Choosing English overwrites the caption object's language and the saved setting, which
        // is why the wanted name was copied first.
        if (SelectListEntry(kEnglish, true))
            m_names.SetLanguage(kEnglish);
        if (m_rebuildDepth == 0)
            SayIfUnreadable(wanted);
    }
}

void LanguageSelector::SayIfUnreadable(const std::string& language) const
{
    if (!m_onUnreadableFile || m_quiet)
        return;
    if (const auto failure = LanguageFileFailure(FolderWithoutSeparator(m_names.Path()), language))
        m_onUnreadableFile(*failure);
}

void LanguageSelector::OnClick(int index)
{
    if (index < 0 || index >= m_combo.count())
        return;
    m_lastLanguageIndex = index;
    const std::string language = EntryName(index);
    // The file is looked up again at each choice because the folder may have changed since it was
    // listed. Letter case is ignored, as the entry's casing can differ from the file's.
    if (FindFileIgnoringCase(FolderWithoutSeparator(m_names.Path()), language + ".ini")) {
        m_names.SetLanguage(language);
        SaveUserSetting(m_store, kSettingLanguage, m_names.Language());
        m_names.SetEnabled(true);
        m_applyCaptions();
        SayIfUnreadable(language);
    } else if (EqualsIgnoringCase(language, kEnglish)) {
        m_names.SetLanguage(kEnglish);
        SaveUserSetting(m_store, kSettingLanguage, kEnglish);
        m_names.SetEnabled(false);
        m_applyCaptions();
    } else if (m_rebuildDepth < kMaxRebuildDepth) {
        // The file has gone since the list was built: rebuild it and keep the language in use.
        ++m_rebuildDepth;
        // The selection made in there can lead back here. Rebuilds nest three deep at most; the
        // next attempt finds the depth at 3 and does nothing.
        InitialiseLanguages();
        --m_rebuildDepth;
    }
}

void LanguageSelector::OnTextEdited()
{
    if (m_lastLanguageIndex < 0 || m_lastLanguageIndex >= m_combo.count())
        return;
    m_combo.setCurrentIndex(m_lastLanguageIndex);
    m_combo.setEditText(m_combo.itemText(m_lastLanguageIndex));
    // Typing undone is no new choice: a trouble with its file was said when it was chosen.
    m_quiet = true;
    OnClick(m_lastLanguageIndex);
    m_quiet = false;
}

bool LanguageSelector::eventFilter(QObject* watched, QEvent* event)
{
    // Remembers the current entry as the one OnTextEdited returns to. An index of -1 is not
    // stored, and the event itself goes on to the box.
    if (watched == &m_combo &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        m_combo.currentIndex() >= 0)
        m_lastLanguageIndex = m_combo.currentIndex();
    return QObject::eventFilter(watched, event);
}

} // namespace rq
