// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's load, its captions, the rules that enable buttons and move the focus,
// and the file command handlers.
#include "ui/main/frmMain.h"

#include "core/Classification.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "core/Version.h"
#include "localisation/captions/DeviceCaptions.h"
#include "localisation/captions/MainCaptions.h"
#include "ui/common/Dialogs.h"
#include "ui/common/FolderTrouble.h"
#include "ui/common/QtTranslation.h"
#include "ui/common/UiText.h"
#include "ui/common/WindowFont.h"
#include "ui/main/CatalogueListView.h"
#include "ui/main/LanguageSelector.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

namespace rq {

// Loads the main window and keeps its buttons, focus and captions in step with the catalogue and
// the stored settings. The controls are built first, then the window becomes the catalogue's
// observer and the data is loaded. The language selector comes after that, because its first
// selection calls ApplyCaptions, which writes to the controls. Command handlers that change the
// catalogue finish with UpdateControlStates, which works out the buttons again from the lists, the
// store and m_resultsValid. Until m_formLoaded is set, MoveFocusTo does nothing.
frmMain::frmMain(AppState& state, IUserSettingsStore& store, IDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_state(state), m_store(store), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmMain"));
    ApplyWindowFont(this);
    CreateCanvas();
    CreateControls();
    CreateAddCommands();
    RestoreSize();
    // Registered before the first ReloadData, so the window is told of the changes that fill the
    // lists.
    m_state.catalogue.SetObserver(this);
    ConnectHandlers();
    CreateDuplicatesCommand();

    PlaceOnScreen();
    setWindowTitle(QStringLiteral("Radarquill ") + QString::number(kVersionMajor) +
                   QStringLiteral(".") + QString::number(kVersionMinor));
    m_state.exportMode = ExportMode::ReplaceFile;
    LoadOptions();
    // Called directly and not through ReloadFiles, whose message about unreadable settings would
    // come before the captions have their language. The timer below says it instead.
    ReloadData(m_state, m_store);
    UpdateControlStates(true);
    // The path must be set before InitialiseLanguages, which lists the language files found there.
    m_names.SetPath(LanguageFolder(m_state.programFolder));
    m_names.SetSection("Radarquill");
    m_languageSelector = std::make_unique<LanguageSelector>(*m_languageList, m_names, m_store,
                                                            [this] { ApplyCaptions(); });
    // Set before InitialiseLanguages, which may already call it for the saved language.
    m_languageSelector->SetUnreadableFileHandler([this](const Failure& failure) {
        // The failure is captured by copy, because the delayed call runs after the handler's
        // reference has gone out of use.
        const auto say = [this, failure] {
            m_dialogs.ShowExclamation(
                this, windowTitle(),
                FileReadFailureMessage(m_names, main_caption::kLanguageFileNotRead, failure));
        };
        // At the load, once the window is on the screen to carry the message.
        if (m_formLoaded)
            say();
        else
            QTimer::singleShot(0, this, say);
    });
    m_languageSelector->InitialiseLanguages();
    // Said once the captions are in the chosen language and the window is shown.
    QTimer::singleShot(0, this, [this] { SayUnreadableSettings(); });
    m_formLoaded = true;
    TakeFirstFocus();
}

// Takes the place of MoveFocusTo, which is held back during the load. The demonstration box stands
// last as the fallback for when the commands before it are disabled. If nothing in the row is
// enabled, the focus stays where it is.
void frmMain::TakeFirstFocus()
{
    // The window opens with the focus on the first command that can be used, as it always
    // has, though the tab order now starts at the language list.
    for (QWidget* command : std::initializer_list<QWidget*>{m_buttonClassifyFiles,
                                                            m_buttonReloadFiles, m_buttonRenameFile,
                                                            m_buttonImportFiles, m_checkDemoMode}) {
        if (command->isEnabled()) {
            command->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

frmMain::~frmMain()
{
    // The state is only referenced here and may outlive the window, so it must not keep a pointer
    // to it.
    m_state.catalogue.SetObserver(nullptr);
}

// For the default 794 x 568 on a 1920 x 1080 screen whose available area ends at 1040, left is 960
// - 400 = 560 and top is 540 - 284 - 31 = 225. Both lie below the limits of 1118 and 440, so they
// stand.
void frmMain::PlaceOnScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect whole = screen->geometry();
    const QRect available = screen->availableGeometry();
    // Centred a little above the middle; never with the title bar off the screen, and, where
    // the screen has room, never with a control off it.
    int left = whole.left() + whole.width() / 2 - (width() + 6) / 2;
    int top = whole.top() + whole.height() / 2 - height() / 2 - 31;
    // QRect::right() and bottom() name the last pixel inside, hence the + 1.
    left = std::min(left, available.right() + 1 - width() - 8);
    top = std::min(top, available.bottom() + 1 - height() - 32);
    // The lower bound is applied last, so on a small screen the top left corner wins. At 800 x 600
    // the steps above give -2 and -15, and the window goes to 0, 0.
    move(std::max(available.left(), left), std::max(available.top(), top));
}

void frmMain::LoadOptions()
{
    // Set without a click: the handlers react to clicks only.
    m_checkDemoMode->setChecked(GetUserFlag(m_store, kSettingDemoMode));
    m_checkSaveResults->setChecked(GetUserFlag(m_store, kSettingSaveResults));
}

std::array<std::string, 6> frmMain::TypeDescriptions() const
{
    const cNamesClass& n = m_names;
    return {"",
            n.Caption(main_caption::kLabelType1Description),
            n.Caption(main_caption::kLabelType2Description),
            n.Caption(main_caption::kLabelType3Description),
            n.Caption(main_caption::kLabelType4Description),
            n.Caption(main_caption::kLabelType5Description)};
}

void frmMain::ApplyCaptions()
{
    ApplyAddCaptions();
    ApplyDuplicatesCaption();
    const cNamesClass& n = m_names;
    const std::array<std::string, 6> descriptions = TypeDescriptions();
    // Each label is put together from two shared captions, the quoted type number and that type's
    // description in brackets.
    for (const int t : CameraTypes()) {
        m_labelTypeList[t]->setText(
            ToDisplay(n.Caption(main_caption::kLabelSpeedCamera)) + QStringLiteral(" ") +
            ToDisplay(n.Caption(main_caption::kLabelSpeedCameraType)) + QStringLiteral(" \"") +
            QString::number(t) + QStringLiteral("\" (") + ToDisplay(descriptions[t]) +
            QStringLiteral(")"));
    }
    m_labelMainList->setText(
        ToDisplay(n.Caption(main_caption::kLabelSpeedCameraFiles)) + QStringLiteral(" (") +
        ToDisplay(n.Caption(main_caption::kLabelUnclassifiedDescription)) + QStringLiteral(")"));
    m_labelSelectLanguage->setText(ToDisplay(n.Caption(main_caption::kLabelSelectLanguage)));
    m_frameFileOptions->setTitle(ToDisplay(n.Caption(main_caption::kFrameFileOptions)));
    m_frameExportCameras->setTitle(ToDisplay(n.Caption(main_caption::kFrameExportCameras)));
    m_buttonClassifyFiles->setText(ToDisplay(n.Caption(main_caption::kButtonClassifyFiles)));
    m_buttonReloadFiles->setText(ToDisplay(n.Caption(main_caption::kButtonReloadFiles)));
    m_buttonRenameFile->setText(ToDisplay(n.Caption(main_caption::kButtonRenameFile)));
    m_buttonImportFiles->setText(ToDisplay(n.Caption(main_caption::kButtonImportFiles)));
    m_buttonExportCameras->setText(ToDisplay(n.Caption(main_caption::kButtonExportCameras)));
    // This button may not exist, so it is tested here and in UpdateExportButton.
    if (m_buttonExportForDevice)
        m_buttonExportForDevice->setText(ToDisplay(n.Caption(device_caption::kCommand)));
    m_buttonShowResults->setText(ToDisplay(n.Caption(main_caption::kButtonShowResults)));
    m_buttonExitApplication->setText(ToDisplay(n.Caption(main_caption::kButtonExitApplication)));
    m_optionExportMode[1]->setText(
        ToDisplay(n.Caption(main_caption::kOptionExportModeReplaceFile)));
    // The dots are added in code, here and for the append option, so the caption texts should not
    // bring their own.
    m_optionExportMode[2]->setText(ToDisplay(n.Caption(main_caption::kOptionExportModeSaveFileAs)) +
                                   QStringLiteral("..."));
    m_optionExportMode[3]->setText(
        ToDisplay(n.Caption(main_caption::kOptionExportModeAppendToFile)) + QStringLiteral("..."));
    m_checkDemoMode->setText(ToDisplay(n.Caption(main_caption::kCheckDemonstrationMode)));
    m_checkSaveResults->setText(ToDisplay(n.Caption(main_caption::kCheckSaveResultsToFile)));
    m_checkLeaveOutDuplicates->setText(ToDisplay(n.Caption(main_caption::kLeaveOutDuplicates)));
    // The calls from here on follow the new texts and language, so they stay behind the
    // assignments above.
    FitCaptions();
    ApplyAccessibleTexts();
    UpdateListCounts();
    UseQtTranslation(QtLanguageCode(m_names));
}

// Gives null for a number out of range, whereas View indexes the array unchecked and needs a valid
// list number.
QListView* frmMain::List(int list) const
{
    if (list < 0 || list >= Catalogue::kListCount)
        return nullptr;
    return m_lists[std::size_t(list)];
}

void frmMain::ClearListBoxes()
{
    // The lists are views of the catalogue, so it is cleared and they follow; nothing is removed
    // from a view directly.
    m_state.catalogue.Clear();
}

void frmMain::EnableLists()
{
    for (int list : {1, 2, 3, 4, 5, Catalogue::kMainList})
        View(list)->setEnabled(true);
}

void frmMain::DisableLists()
{
    for (int list : {1, 2, 3, 4, 5, Catalogue::kMainList})
        View(list)->setEnabled(false);
}

// The unclassified list does not count here. The answer decides whether Reload Files and the
// export buttons are enabled.
bool frmMain::AnyTypeListHoldsEntries() const
{
    for (const int t : CameraTypes()) {
        if (!m_state.catalogue.List(t).Empty())
            return true;
    }
    return false;
}

void frmMain::MoveFocusTo(QWidget* widget)
{
    if (m_formLoaded)
        widget->setFocus(Qt::OtherFocusReason);
}

// The order matters twice. UpdateImportButton reads the enabled states that the Classify and
// Reload updates have just set. And each update may take the focus, so the last one that does
// wins: with entries both unclassified and classified, Classify Files gets it first and Export
// Cameras takes it over, and valid results then draw it on to Show Results.
void frmMain::UpdateControlStates(bool clearResults)
{
    if (clearResults)
        m_resultsValid = false;
    UpdateListCounts();
    UpdateClassifyButton();
    UpdateReloadButton();
    UpdateRenameButton();
    UpdateImportButton();
    UpdateAddButton();
    UpdateDuplicatesButton();
    UpdateExportButton();
    UpdateShowResultsButton();
}

void frmMain::UpdateClassifyButton()
{
    m_buttonClassifyFiles->setEnabled(!m_state.catalogue.List(Catalogue::kMainList).Empty());
    if (m_buttonClassifyFiles->isEnabled())
        MoveFocusTo(m_buttonClassifyFiles);
}

void frmMain::UpdateReloadButton()
{
    m_buttonReloadFiles->setEnabled(AnyTypeListHoldsEntries());
}

// Renaming works on one entry, so no selection or a selection of two or more disables the button.
void frmMain::UpdateRenameButton()
{
    m_buttonRenameFile->setEnabled(MainList()->selectionModel()->selectedRows().size() == 1);
}

void frmMain::UpdateImportButton()
{
    // Read from the store each time: the demonstration box is not the only writer.
    m_buttonImportFiles->setEnabled(!GetUserFlag(m_store, kSettingDemoMode));
    // Import gets the focus only when there is nothing to classify and nothing to reload, that is,
    // when all six lists are empty.
    if (m_buttonImportFiles->isEnabled() && !m_buttonClassifyFiles->isEnabled() &&
        !m_buttonReloadFiles->isEnabled())
        MoveFocusTo(m_buttonImportFiles);
}

void frmMain::UpdateExportButton()
{
    m_buttonExportCameras->setEnabled(AnyTypeListHoldsEntries());
    if (m_buttonExportForDevice)
        m_buttonExportForDevice->setEnabled(AnyTypeListHoldsEntries());
    if (m_buttonExportCameras->isEnabled())
        MoveFocusTo(m_buttonExportCameras);
}

void frmMain::UpdateShowResultsButton()
{
    m_buttonShowResults->setEnabled(m_resultsValid);
    if (m_buttonShowResults->isEnabled())
        MoveFocusTo(m_buttonShowResults);
}

void frmMain::OnClassifyFiles()
{
    // The Auto boxes are read at the moment of the click, so ticking one has no effect on a
    // classification already made.
    PerType<bool> autoFlags{};
    for (const int t : CameraTypes())
        autoFlags[t] = m_checkAuto[t]->isChecked();
    // When ClassifyFiles returns false, the buttons and the validity of the results are left as
    // they were.
    if (ClassifyFiles(m_state.catalogue, *m_state.settings, autoFlags))
        UpdateControlStates(true);
}

void frmMain::ReloadFiles()
{
    ReloadData(m_state, m_store);
    SayUnreadableSettings();
}

void frmMain::SayUnreadableSettings()
{
    const std::optional<Failure>& failure = m_state.settings->ReadFailure();
    if (!failure) {
        // Forgotten once the settings read again, so the same trouble is said anew if it comes
        // back later.
        m_settingsTroubleSaid.clear();
        return;
    }
    // Path and reason both count: the same file failing for another reason is a new trouble and
    // gets its own message.
    const std::string trouble = failure->subject + '\n' + failure->detail;
    if (trouble == m_settingsTroubleSaid)
        return;
    // Noted before the message opens, so a reload that happens while it is showing does not say it
    // a second time.
    m_settingsTroubleSaid = trouble;
    m_dialogs.ShowExclamation(
        this, windowTitle(),
        FileReadFailureMessage(m_names, main_caption::kSettingsNotRead, *failure));
}

void frmMain::OnReloadFiles()
{
    // Comes before the update, which derives the button states from the reloaded lists.
    ReloadFiles();
    UpdateControlStates(true);
}

void frmMain::OnDemoModeClick()
{
    if (!m_formLoaded)
        return;
    // Saved first, because the reload is given the store and UpdateImportButton reads the flag
    // from there, not from the box.
    SaveUserSetting(m_store, kSettingDemoMode, FlagText(m_checkDemoMode->isChecked()));
    ReloadFiles();
    UpdateControlStates(true);
}

void frmMain::OnSaveResultsClick()
{
    // Only the setting is stored; the lists and the current results stay as they are.
    SaveUserSetting(m_store, kSettingSaveResults, FlagText(m_checkSaveResults->isChecked()));
}

// The type number is not needed, since OnClassifyFiles reads the box of each type itself.
void frmMain::OnAutoClick(int)
{
    // The new Auto state counts from the next Classify Files; the lists start afresh now.
    ReloadFiles();
    UpdateControlStates(true);
}

void frmMain::RestoreAndRaise()
{
    // Clears just the minimized flag and keeps the others, so a window that was maximized before
    // comes back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Exit and the title bar end the program alike.
    SaveSize();
    event->accept();
}

} // namespace rq
