// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "core/Catalogue.h"
#include "localisation/cNamesClass.h"
#include "sources/AddRun.h"

#include <QSize>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListView;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace rq {

class CatalogueListModel;
class CatalogueListView;
enum class ExportCommandOutcome; // ui/export/ExportCameras.h
class IDialogs;
class ITrash;
class IUserSettingsStore;
class LanguageSelector;

// The main window's size as the user left it ("900x700"); never below the default size.
inline constexpr const char* kSettingMainWindowSize = "MainWindowSize";

// The main window: the six catalogue lists, the file and export commands and the language
// list. It shows the catalogue of the application state (one truth: the lists are views of
// it) and takes every outside service from its caller.
class frmMain : public QWidget, private ICatalogueObserver
{
    Q_OBJECT
public:
    // Runs the window's load: title and position, export mode, options, the catalogue, the
    // button states, the caption object and the language list.
    frmMain(AppState& state, IUserSettingsStore& store, IDialogs& dialogs,
            QWidget* parent = nullptr);
    ~frmMain() override;

    AppState& State() { return m_state; }
    IUserSettingsStore& Store() { return m_store; }
    IDialogs& Dialogs() { return m_dialogs; }
    // The caption object; every window of the program reads its captions here.
    cNamesClass& Names() { return m_names; }
    const cNamesClass& Names() const { return m_names; }

    bool ResultsValid() const { return m_resultsValid; }
    void SetResultsValid(bool valid) { m_resultsValid = valid; }

    void ClearListBoxes();
    void ApplyCaptions();
    void UpdateControlStates(bool clearResults);
    void EnableLists();
    void DisableLists();

    // list: 0 for MainList, t for TypeList(t).
    QListView* List(int list) const;
    QListView* MainList() const { return List(Catalogue::kMainList); }

    // Manual classification.
    void MoveSelectedEntries(int source, int target);
    void SetDropTargets(bool on);
    void ClearOtherSelections(int list);
    // The drag routine of the six lists: a drag starts, is dropped on a list, ends.
    void BeginListDrag(int list);
    void DropOnList(int list);
    void EndListDrag();

    // Where an import puts the camera files it removes; without one they are deleted.
    void SetTrash(ITrash* trash) { m_trash = trash; }

    // A later start of the program asked for this window.
    void RestoreAndRaise();

    // The default size, at which every control stands where it always stood.
    static constexpr QSize kDefaultSize{794, 568};
    // The size for a screen's available area: at least the default size (or the whole area
    // when it is smaller, the controls then scrolling), at most the area.
    static QSize SizeForScreen(const QRect& available, const QSize& wanted);
    void FitToScreen(const QRect& available);
    // Where the controls sit: inside a scroll area, so a small screen scrolls them.
    QWidget* Canvas() const { return m_canvas; }
    // A further command: its button joins the row under the type lists (left to right, three
    // at the default size), after Show Results in the tab order.
    void AddCommandButton(QPushButton* button);
    // Where Overpass answers are kept: the user's cache folder unless a test names its own.
    void SetOverpassCacheFolder(std::string folder) { m_overpassCacheFolder = std::move(folder); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The commands whose windows live in other libraries. Each runs modal and returns when
    // its window has closed; until they are provided, the buttons only follow their rules.
    // ExportCameras: determines the target, runs the export window, and says whether it ran
    // and left valid results.
    virtual ExportCommandOutcome RunExportCameras();
    // frmResults, shown modal.
    virtual void ShowResultsWindow();
    // frmImport, shown modal; true when it changed camera files (its FilesModified).
    virtual bool RunImportWindow();
    // RenameSelectedFile, on the one selected entry of MainList.
    virtual void RenameSelectedFile();
    // frmAdd, shown modal; the files it wrote join MainList.
    virtual void RunAddWindow(AddRequest request);

private:
    // Size, growth, scrolling and the lists' counts (frmMainLayout.cpp).
    void CreateCanvas();
    void LayoutControls();
    void RestoreSize();
    void SaveSize();
    QString ListCountText(int list, bool shortForm) const;
    void UpdateListCounts();
    void PlaceListCounts();

    // Controls and layout (frmMainControls.cpp).
    void CreateControls();
    void CreateFileCommands();
    void CreateExportCommands();
    void CreateLists();
    void SetTabOrder();
    void ConnectHandlers();
    // "Show on Map" in a list's context menu and on a double-click (frmMainMap.cpp).
    void ConnectShowOnMap(int list);
    void OnCameraFilesSaved(const QStringList& saved, const QStringList& created);
    void FitCaptions();
    // Accessible names and tooltips in the chosen language (frmMainAccessible.cpp).
    void ApplyAccessibleTexts();
    // The caption of each type's description, indexed by the type number (0 unused).
    std::array<std::string, 6> TypeDescriptions() const;

    // Load and state rules (frmMain.cpp).
    void PlaceOnScreen();
    void TakeFirstFocus();
    void LoadOptions();
    void UpdateClassifyButton();
    void UpdateReloadButton();
    void UpdateRenameButton();
    void UpdateImportButton();
    void UpdateExportButton();
    void UpdateShowResultsButton();
    void MoveFocusTo(QWidget* widget);
    bool AnyTypeListHoldsEntries() const;
    // ReloadData, then a message when Settings.ini is there but cannot be read.
    void ReloadFiles();
    // Once for each new trouble: not again at every reload while it lasts.
    void SayUnreadableSettings();

    // Command handlers (frmMain.cpp, frmMainCommands.cpp).
    void OnClassifyFiles();
    void OnReloadFiles();
    void OnRenameFile();
    void OnImportFiles();
    void OnExportCameras();
    void OnExportForDevice();
    void OnShowResults();
    void OnDemoModeClick();
    void OnSaveResultsClick();
    void OnAutoClick(int type);

    // Adding cameras from other sources (frmMainAdd.cpp).
    void CreateAddCommands();
    void ApplyAddCaptions();
    void UpdateAddButton();
    void OnAddCameras();
    // "Add From OpenStreetMap..." (the unclassified list's context menu, the map window's
    // button): the area asked for first (the map's view from the map).
    void OnAddFromOsm(const QString& area);

    // The same camera from two sources (frmMainDuplicates.cpp).
    void CreateDuplicatesCommand();
    void ApplyDuplicatesCaption();
    void UpdateDuplicatesButton();
    void OnDuplicates();

    // Lists (frmMainTypeLists.cpp).
    void OnListSelectionChanged(int list);
    void OnAddClick(int type);
    void OnRemoveClick(int type);
    void ListAboutToChange(int list) override;
    void ListChanged(int list) override;
    CatalogueListView* View(int list) const { return m_lists[std::size_t(list)]; }

    AppState& m_state;
    IUserSettingsStore& m_store;
    IDialogs& m_dialogs;
    cNamesClass m_names;

    // Window fields.
    bool m_resultsValid = false;
    bool m_formLoaded = false;
    bool m_suppressListClick = false;
    int m_dragSource = Catalogue::kMainList;
    // While the catalogue changes a list, selection signals come from the reset, not a click.
    int m_listChangeDepth = 0;
    std::array<std::set<std::string>, Catalogue::kListCount> m_keptSelection;

    QLabel* m_labelSelectLanguage = nullptr;
    QComboBox* m_languageList = nullptr;
    QGroupBox* m_frameFileOptions = nullptr;
    QPushButton* m_buttonClassifyFiles = nullptr;
    QPushButton* m_buttonReloadFiles = nullptr;
    QPushButton* m_buttonRenameFile = nullptr;
    QPushButton* m_buttonImportFiles = nullptr;
    QCheckBox* m_checkDemoMode = nullptr;
    QGroupBox* m_frameExportCameras = nullptr;
    QPushButton* m_buttonExportCameras = nullptr;
    QPushButton* m_buttonExportForDevice = nullptr;
    std::array<QRadioButton*, 4> m_optionExportMode{}; // 1 to 3
    QCheckBox* m_checkSaveResults = nullptr;
    QPushButton* m_buttonShowResults = nullptr;
    QCheckBox* m_checkLeaveOutDuplicates = nullptr;
    QPushButton* m_buttonExitApplication = nullptr;
    QPushButton* m_buttonAddCameras = nullptr;
    QPushButton* m_buttonDuplicates = nullptr;
    std::string m_overpassCacheFolder;
    QLabel* m_labelMainList = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_canvas = nullptr;
    // "212 files, 3 selected", by list number (0 for MainList).
    std::array<QLabel*, Catalogue::kListCount> m_listCount{};
    std::vector<QPushButton*> m_commandRow;
    std::array<CatalogueListView*, Catalogue::kListCount> m_lists{};
    std::array<CatalogueListModel*, Catalogue::kListCount> m_models{};
    // Indexed by the type number 1 to 5.
    std::array<QLabel*, 6> m_labelTypeList{};
    std::array<QLabel*, 6> m_picture{};
    std::array<QCheckBox*, 6> m_checkAuto{};
    std::array<QPushButton*, 6> m_buttonAdd{};
    std::array<QPushButton*, 6> m_buttonRemove{};

    std::unique_ptr<LanguageSelector> m_languageSelector;
    ITrash* m_trash = nullptr;
    // The unreadable settings last said (path and reason), empty once they read again.
    std::string m_settingsTroubleSaid;
};

} // namespace rq
