// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the main window: where each sits, its tab order and its signals.
#include "ui/main/frmMain.h"

#include "ui/common/FitCaptions.h"
#include "ui/common/TypePictures.h"
#include "ui/common/WindowFont.h"
#include "ui/main/CatalogueListModel.h"
#include "ui/main/CatalogueListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>

#include <vector>

namespace rq {

namespace {
// Builds the main window's controls on the canvas at their default places, sets the tab order and
// ties their signals to the handlers. CreateControls runs first, and ConnectHandlers relies on the
// controls and list models it made. List slot 0 is the unclassified list and slots 1 to 5 are the
// type lists, with the Auto box and arrows of a row under the same number. The coordinates here
// are repeated in LayoutControls, which sets them again with the extra width and height added, so
// a control has to be moved in both places.
constexpr int kTypeRowHeight = 104;

// Builds the numbered object names, so Indexed("TypeList", 3) gives TypeList3. The number is the
// slot in the control arrays, which lets a name lead back to its row.
QString Indexed(const char* name, int index)
{
    return QString::fromLatin1(name) + QString::number(index);
}

} // namespace

// Needs m_canvas to exist, since it is handed to the controls made here. No signals are connected
// yet, so the starting states set on the way run none of this window's handlers.
void frmMain::CreateControls()
{
    // The frames come first so that the controls drawn over them stay on top: they sit on
    // the window itself, not inside the frames.
    m_frameFileOptions =
        MakeControl<QGroupBox>(m_canvas, QStringLiteral("FrameFileOptions"), 616, 64, 169, 221);
    m_frameExportCameras =
        MakeControl<QGroupBox>(m_canvas, QStringLiteral("FrameExportCameras"), 616, 296, 169, 233);
    m_labelSelectLanguage =
        MakeControl<QLabel>(m_canvas, QStringLiteral("LabelSelectLanguage"), 616, 16, 169, 17);
    m_languageList =
        MakeControl<QComboBox>(m_canvas, QStringLiteral("LanguageList"), 616, 32, 169, 21);
    CreateFileCommands();
    CreateExportCommands();
    CreateLists();
    // Plain text keeps a caption that happens to contain markup characters from being drawn as
    // rich text.
    for (QLabel* label : {m_labelSelectLanguage, m_labelMainList})
        label->setTextFormat(Qt::PlainText);
    // Comes last because it chains controls from all three groups, and they must exist by then.
    SetTabOrder();
}

void frmMain::CreateFileCommands()
{
    m_buttonClassifyFiles =
        MakeControl<QPushButton>(m_canvas, QStringLiteral("ButtonClassifyFiles"), 624, 88, 153, 25);
    m_buttonReloadFiles =
        MakeControl<QPushButton>(m_canvas, QStringLiteral("ButtonReloadFiles"), 624, 128, 153, 25);
    m_buttonRenameFile =
        MakeControl<QPushButton>(m_canvas, QStringLiteral("ButtonRenameFile"), 624, 168, 153, 25);
    m_buttonImportFiles =
        MakeControl<QPushButton>(m_canvas, QStringLiteral("ButtonImportFiles"), 624, 208, 153, 25);
    m_checkDemoMode =
        MakeControl<QCheckBox>(m_canvas, QStringLiteral("CheckDemoMode"), 624, 244, 153, 26);
    m_buttonClassifyFiles->setEnabled(false);
    m_buttonRenameFile->setEnabled(false);
    m_checkDemoMode->setChecked(true);
}

void frmMain::CreateExportCommands()
{
    m_buttonExportCameras = MakeControl<QPushButton>(
        m_canvas, QStringLiteral("ButtonExportCameras"), 624, 320, 153, 25);
    // Modes count from 1, as m_state.exportMode does, so slot 0 of the array stays unused. The
    // buttons stand 32 apart, at 356, 388 and 420.
    for (int i = 1; i <= 3; ++i)
        m_optionExportMode[std::size_t(i)] = MakeControl<QRadioButton>(
            m_canvas, Indexed("OptionExportMode", i), 624, 356 + 32 * (i - 1), 153, 26);
    m_checkSaveResults =
        MakeControl<QCheckBox>(m_canvas, QStringLiteral("CheckSaveResults"), 624, 452, 153, 26);
    // Ends at 488 + 25 = 513, exactly where the next box starts. That box ends at 528, one short
    // of the frame's edge at 296 + 233 = 529, so nothing here can grow without moving the others.
    m_buttonShowResults =
        MakeControl<QPushButton>(m_canvas, QStringLiteral("ButtonShowResults"), 624, 488, 153, 25);
    // In the room left at the foot of the export frame, so that every other control keeps its
    // place: from just under Show Results to just above the frame's lower edge.
    m_checkLeaveOutDuplicates = MakeControl<QCheckBox>(
        m_canvas, QStringLiteral("CheckLeaveOutDuplicates"), 624, 513, 153, 15);
    m_buttonExitApplication = MakeControl<QPushButton>(
        m_canvas, QStringLiteral("ButtonExitApplication"), 644, 536, 113, 25);
    m_buttonExportCameras->setEnabled(false);
    // Only marks the button: the handler that stores the mode is connected later, in
    // ConnectHandlers, so m_state.exportMode is not written here.
    m_optionExportMode[1]->setChecked(true);
    m_checkSaveResults->setChecked(true);
    m_buttonShowResults->setEnabled(false);
}

void frmMain::CreateLists()
{
    m_labelMainList =
        MakeControl<QLabel>(m_canvas, QStringLiteral("LabelMainList"), 384, 16, 225, 17);
    m_lists[0] = new CatalogueListView(Catalogue::kMainList, m_canvas);
    m_lists[0]->setObjectName(QStringLiteral("MainList"));
    m_lists[0]->setGeometry(384, 32, 225, 498);

    // The triangles point from where the entries come to where they go.
    const QString toTypeList = QString(QChar(0x25C0));
    const QString toMainList = QString(QChar(0x25B6));
    QFont glyphFont = WindowFont(11);
    for (int t = 1; t <= 5; ++t) {
        const std::size_t i = std::size_t(t);
        // Row 1 starts at 0 and row 5 at 104 * 4 = 416. The fifth type list then runs from 448 to
        // 530, level with the foot of the unclassified list at 32 + 498.
        const int row = kTypeRowHeight * (t - 1);
        m_labelTypeList[i] =
            MakeControl<QLabel>(m_canvas, Indexed("LabelTypeList", t), 10, 16 + row, 321, 17);
        m_labelTypeList[i]->setTextFormat(Qt::PlainText);
        m_picture[i] = MakeControl<QLabel>(m_canvas, Indexed("Picture", t), 10, 32 + row, 82, 82);
        m_picture[i]->setPixmap(TypePicture(t, 82, devicePixelRatioF()));
        m_lists[i] = new CatalogueListView(t, m_canvas);
        m_lists[i]->setObjectName(Indexed("TypeList", t));
        m_lists[i]->setGeometry(96, 32 + row, 225, 82);
        m_checkAuto[i] =
            MakeControl<QCheckBox>(m_canvas, Indexed("CheckAuto", t), 328, 36 + row, 53, 17);
        // Every row shows the same word; ApplyAccessibleTexts adds the type in brackets to the
        // spoken name to tell the boxes apart.
        m_checkAuto[i]->setText(QStringLiteral("Auto"));
        m_checkAuto[i]->setChecked(true);
        m_buttonAdd[i] =
            MakeControl<QPushButton>(m_canvas, Indexed("ButtonAdd", t), 324, 56 + row, 57, 25);
        m_buttonAdd[i]->setText(toTypeList);
        m_buttonAdd[i]->setFont(glyphFont);
        m_buttonRemove[i] =
            MakeControl<QPushButton>(m_canvas, Indexed("ButtonRemove", t), 324, 87 + row, 57, 25);
        m_buttonRemove[i]->setText(toMainList);
        m_buttonRemove[i]->setFont(glyphFont);
    }
    for (int list = 0; list < Catalogue::kListCount; ++list) {
        m_models[std::size_t(list)] = new CatalogueListModel(m_state.catalogue, list, this);
        // Must be done before ConnectHandlers: setModel gives the view a new selection model, and
        // a connection made to an earlier one would miss the selection changes.
        View(list)->setModel(m_models[std::size_t(list)]);
        // Placed by PlaceListCounts, which knows the caption beside it.
        m_listCount[std::size_t(list)] =
            MakeControl<QLabel>(m_canvas, Indexed("LabelListCount", list), 0, 0, 0, 0);
        m_listCount[std::size_t(list)]->setTextFormat(Qt::PlainText);
        m_listCount[std::size_t(list)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void frmMain::SetTabOrder()
{
    // Top to bottom, left to right as the user reads the window: the language, each type list
    // with its Auto box and arrows, the unclassified list, the file options, the export
    // options, Exit.
    std::vector<QWidget*> order = {m_languageList};
    for (std::size_t t = 1; t <= 5; ++t) {
        order.push_back(m_lists[t]);
        order.push_back(m_checkAuto[t]);
        order.push_back(m_buttonAdd[t]);
        order.push_back(m_buttonRemove[t]);
    }
    // Exit has to stay last. AddCommandButton puts the first command after whatever precedes Exit
    // in the focus chain, and later commands between the previous command and Exit.
    order.insert(order.end(), {
                                  m_lists[0],
                                  m_buttonClassifyFiles,
                                  m_buttonReloadFiles,
                                  m_buttonRenameFile,
                                  m_buttonImportFiles,
                                  m_checkDemoMode,
                                  m_buttonExportCameras,
                                  m_optionExportMode[1],
                                  m_optionExportMode[2],
                                  m_optionExportMode[3],
                                  m_checkSaveResults,
                                  m_buttonShowResults,
                                  m_checkLeaveOutDuplicates,
                                  m_buttonExitApplication,
                              });
    // Each call places the second widget right after the first, so the pairs must be linked from
    // front to back.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void frmMain::ConnectHandlers()
{
    connect(m_buttonClassifyFiles, &QPushButton::clicked, this, &frmMain::OnClassifyFiles);
    connect(m_buttonReloadFiles, &QPushButton::clicked, this, &frmMain::OnReloadFiles);
    connect(m_buttonRenameFile, &QPushButton::clicked, this, &frmMain::OnRenameFile);
    // F2 renames, as in file managers: under the same rule as the button (one unclassified
    // file selected).
    auto* renameKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(renameKey, &QShortcut::activated, this, [this] {
        // The shortcut does not go through the button, so the button's enabled state is checked
        // here; otherwise F2 would rename when the button could not.
        if (m_buttonRenameFile->isEnabled())
            OnRenameFile();
    });
    connect(m_buttonImportFiles, &QPushButton::clicked, this, &frmMain::OnImportFiles);
    // clicked is sent for the user's own clicks and not for setChecked, so code can set this box
    // without running the handler.
    connect(m_checkDemoMode, &QCheckBox::clicked, this, &frmMain::OnDemoModeClick);
    connect(m_buttonExportCameras, &QPushButton::clicked, this, &frmMain::OnExportCameras);
    m_buttonExportForDevice = new QPushButton(m_canvas);
    m_buttonExportForDevice->setObjectName(QStringLiteral("ButtonExportForDevice"));
    m_buttonExportForDevice->setEnabled(false);
    // Lays out the whole window at once, so all the controls from CreateControls must exist by
    // now. The order of these calls is the left-to-right order of the command row.
    AddCommandButton(m_buttonExportForDevice);
    connect(m_buttonExportForDevice, &QPushButton::clicked, this, &frmMain::OnExportForDevice);
    for (int i = 1; i <= 3; ++i) {
        // Arrow keys move the choice as well as clicks do.
        connect(m_optionExportMode[std::size_t(i)], &QRadioButton::toggled, this,
                [this, i](bool on) {
                    // Switching from mode 1 to mode 3 sends toggled twice, off from 1 and on from
                    // 3. Only the button going on may store its number.
                    if (on)
                        m_state.exportMode = i;
                });
    }
    connect(m_checkSaveResults, &QCheckBox::clicked, this, &frmMain::OnSaveResultsClick);
    connect(m_buttonShowResults, &QPushButton::clicked, this, &frmMain::OnShowResults);
    // toggled also reports setChecked, so the refresh in OnExportForDevice comes through here too;
    // it merely stores the value it was read from.
    connect(m_checkLeaveOutDuplicates, &QCheckBox::toggled, this,
            [this](bool on) { m_state.exportLeaveOutDuplicates = on; });
    connect(m_buttonExitApplication, &QPushButton::clicked, this, &QWidget::close);
    for (int t = 1; t <= 5; ++t) {
        const std::size_t i = std::size_t(t);
        // The row number is captured by value, since the loop variable is gone by the time the
        // button is clicked.
        connect(m_checkAuto[i], &QCheckBox::clicked, this, [this, t] { OnAutoClick(t); });
        connect(m_buttonAdd[i], &QPushButton::clicked, this, [this, t] { OnAddClick(t); });
        connect(m_buttonRemove[i], &QPushButton::clicked, this, [this, t] { OnRemoveClick(t); });
    }
    for (int list = 0; list < Catalogue::kListCount; ++list) {
        CatalogueListView* view = View(list);
        // Listens to the selection model that setModel created in CreateLists. Giving a view
        // another model later would need this connection made again.
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, list] { OnListSelectionChanged(list); });
        connect(view, &CatalogueListView::DragStarted, this, &frmMain::BeginListDrag);
        connect(view, &CatalogueListView::Dropped, this, &frmMain::DropOnList);
        connect(view, &CatalogueListView::DragEnded, this, &frmMain::EndListDrag);
        ConnectShowOnMap(list);
    }
}

void frmMain::FitCaptions()
{
    // The arrow buttons are left out, as they carry a glyph in a font of their own, and so are the
    // list counts, which PlaceListCounts shortens itself.
    std::vector<QWidget*> captioned = {
        m_labelSelectLanguage,   m_frameFileOptions,    m_buttonClassifyFiles,
        m_buttonReloadFiles,     m_buttonRenameFile,    m_buttonImportFiles,
        m_checkDemoMode,         m_frameExportCameras,  m_buttonExportCameras,
        m_optionExportMode[1],   m_optionExportMode[2], m_optionExportMode[3],
        m_checkSaveResults,      m_buttonShowResults,   m_checkLeaveOutDuplicates,
        m_buttonExitApplication, m_labelMainList,
    };
    for (std::size_t t = 1; t <= 5; ++t)
        captioned.push_back(m_labelTypeList[t]);
    // The rq:: is needed: inside this method the plain name finds the member FitCaptions, which
    // hides the free function.
    rq::FitCaptions({captioned.begin(), captioned.end()}, font());
}

} // namespace rq
