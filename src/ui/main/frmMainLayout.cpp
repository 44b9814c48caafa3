// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's size: every control where it stands at the default size, the six lists
// growing with a larger window while the right-hand column keeps to the right edge, scroll
// bars on a screen smaller than the default size, the size remembered, and the counts in the
// lists' caption rows.
#include "ui/main/frmMain.h"

#include "localisation/captions/MainCaptions.h"
#include "platform/IUserSettingsStore.h"
#include "ui/common/FolderTrouble.h"
#include "ui/main/CatalogueListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <cstdio>

namespace rq {

namespace {

constexpr int kTypeRowHeight = 104;
// What the title bar takes beyond the client area, where the window manager has not told yet.
// The side frames are left to go a few pixels off screen, rather than scroll for them.
constexpr int kFrameAllowanceWidth = 0;
constexpr int kFrameAllowanceHeight = 32;
// The bottom row under the type lists, where further commands go: three fit at the default
// size; the row widens with the type lists.
constexpr int kCommandRowTop = 536;
constexpr int kCommandButtonWidth = 119;
constexpr int kCommandButtonGap = 7;

} // namespace

void frmMain::CreateCanvas()
{
    m_scroll = new QScrollArea(this);
    // Unnamed, as the window's frame: a screen reader speaks of the controls inside.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_canvas = new QWidget;
    m_canvas->setMinimumSize(kDefaultSize);
    m_canvas->installEventFilter(this);
    m_scroll->setWidget(m_canvas);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && event->type() == QEvent::Resize)
        LayoutControls();
    return QWidget::eventFilter(watched, event);
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
}

void frmMain::LayoutControls()
{
    const int dx = std::max(0, m_canvas->width() - kDefaultSize.width());
    const int dy = std::max(0, m_canvas->height() - kDefaultSize.height());
    // The type lists and the unclassified list share the extra width; each type row takes a
    // fifth of the extra height, the unclassified list all of it.
    const int dxTypes = dx / 2;
    const int dxMain = dx - dxTypes;
    const int rowGrowth = dy / 5;

    m_labelSelectLanguage->setGeometry(616 + dx, 16, 169, 17);
    m_languageList->setGeometry(616 + dx, 32, 169, 21);
    m_frameFileOptions->setGeometry(616 + dx, 64, 169, 221);
    m_frameExportCameras->setGeometry(616 + dx, 296, 169, 233);
    m_buttonClassifyFiles->setGeometry(624 + dx, 88, 153, 25);
    m_buttonReloadFiles->setGeometry(624 + dx, 128, 153, 25);
    m_buttonRenameFile->setGeometry(624 + dx, 168, 153, 25);
    m_buttonImportFiles->setGeometry(624 + dx, 208, 153, 25);
    m_checkDemoMode->setGeometry(624 + dx, 244, 153, 26);
    m_buttonExportCameras->setGeometry(624 + dx, 320, 153, 25);
    for (int i = 1; i <= 3; ++i)
        m_optionExportMode[std::size_t(i)]->setGeometry(624 + dx, 356 + 32 * (i - 1), 153, 26);
    m_checkSaveResults->setGeometry(624 + dx, 452, 153, 26);
    m_buttonShowResults->setGeometry(624 + dx, 488, 153, 25);
    m_checkLeaveOutDuplicates->setGeometry(624 + dx, 513, 153, 15);
    m_buttonExitApplication->setGeometry(644 + dx, kCommandRowTop + dy, 113, 25);

    const int mainLeft = 384 + dxTypes;
    m_labelMainList->setGeometry(mainLeft, 16, 225 + dxMain, 17);
    View(Catalogue::kMainList)->setGeometry(mainLeft, 32, 225 + dxMain, 498 + dy);
    for (const int t : CameraTypes()) {
        const std::size_t i = std::size_t(t);
        const int row = (kTypeRowHeight + rowGrowth) * (t - 1);
        m_labelTypeList[i]->setGeometry(10, 16 + row, 321 + dxTypes, 17);
        m_picture[i]->setGeometry(10, 32 + row, 82, 82);
        View(t)->setGeometry(96, 32 + row, 225 + dxTypes, 82 + rowGrowth);
        m_checkAuto[i]->setGeometry(328 + dxTypes, 36 + row, 53, 17);
        m_buttonAdd[i]->setGeometry(324 + dxTypes, 56 + row, 57, 25);
        m_buttonRemove[i]->setGeometry(324 + dxTypes, 87 + row, 57, 25);
    }
    const int commandCount = static_cast<int>(m_commandRow.size());
    const int commandWidth =
        commandCount <= 3 ? kCommandButtonWidth + dxTypes / 3
                          : (371 + dxTypes - kCommandButtonGap * (commandCount - 1)) / commandCount;
    int left = 10;
    for (QPushButton* button : m_commandRow) {
        button->setGeometry(left, kCommandRowTop + dy, commandWidth, 25);
        left += commandWidth + kCommandButtonGap;
    }
    PlaceListCounts();
}

void frmMain::AddCommandButton(QPushButton* button)
{
    button->setParent(m_canvas);
    m_commandRow.push_back(button);
    // The bottom row is read left to right: the commands, then Exit; the first command comes
    // after whatever stands before Exit (the export frame's last control).
    QWidget::setTabOrder(m_commandRow.size() == 1 ? m_buttonExitApplication->previousInFocusChain()
                                                  : m_commandRow[m_commandRow.size() - 2],
                         button);
    QWidget::setTabOrder(button, m_buttonExitApplication);
    LayoutControls();
    button->show();
}

QSize frmMain::SizeForScreen(const QRect& available, const QSize& wanted)
{
    const QSize room(std::max(1, available.width() - kFrameAllowanceWidth),
                     std::max(1, available.height() - kFrameAllowanceHeight));
    return wanted.expandedTo(kDefaultSize).boundedTo(room);
}

void frmMain::FitToScreen(const QRect& available)
{
    // Never smaller than the default size, unless the screen is: then the whole screen, and
    // the controls scroll.
    setMinimumSize(SizeForScreen(available, kDefaultSize));
    resize(SizeForScreen(available, size()));
}

void frmMain::RestoreSize()
{
    QSize wanted = kDefaultSize;
    if (const auto saved = m_store.Read(kSettingMainWindowSize)) {
        int width = 0;
        int height = 0;
        if (std::sscanf(saved->c_str(), "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
            wanted = QSize(width, height);
    }
    resize(wanted.expandedTo(kDefaultSize));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        FitToScreen(screen->availableGeometry());
}

void frmMain::SaveSize()
{
    m_store.Write(kSettingMainWindowSize, std::to_string(width()) + "x" + std::to_string(height()));
}

QString frmMain::ListCountText(int list, bool shortForm) const
{
    const auto files = static_cast<qulonglong>(m_state.catalogue.List(list).Size());
    const auto selected =
        static_cast<qulonglong>(View(list)->selectionModel()->selectedRows().size());
    if (shortForm)
        return selected > 0 ? QStringLiteral("%1 (%2)").arg(files).arg(selected)
                            : QString::number(files);
    QString text = files == 1 ? Said(m_names, main_caption::kListOneFile)
                              : Said(m_names, main_caption::kListFiles).arg(files);
    if (selected > 0)
        text += QStringLiteral(", ") +
                (selected == 1 ? Said(m_names, main_caption::kListOneSelected)
                               : Said(m_names, main_caption::kListSelected).arg(selected));
    return text;
}

void frmMain::UpdateListCounts()
{
    for (int list = 0; list < Catalogue::kListCount; ++list) {
        QLabel* count = m_listCount[std::size_t(list)];
        const QString whole = ListCountText(list, false);
        count->setToolTip(whole);
        count->setAccessibleName(whole);
        count->setProperty("wholeText", whole);
        count->setProperty("shortText", ListCountText(list, true));
    }
    PlaceListCounts();
}

void frmMain::PlaceListCounts()
{
    // A type list's count stands at the right end of its caption row, over the list, in
    // what the caption leaves: the whole text where it fits, else the numbers. The
    // unclassified list's caption fills its row, so its count stands right under the list.
    for (int list = 0; list < Catalogue::kListCount; ++list) {
        QLabel* count = m_listCount[std::size_t(list)];
        if (!count)
            continue;
        const QFontMetrics metrics(count->font());
        QRect row;
        int right = 0;
        int room = 0;
        if (list == Catalogue::kMainList) {
            const QRect below = View(list)->geometry();
            row = QRect(below.left(), below.bottom() + 2, below.width(), 17);
            right = row.right();
            room = row.width();
        } else {
            QLabel* caption = m_labelTypeList[std::size_t(list)];
            row = caption->geometry();
            // Over the list it counts: past it, it would read as part of the next caption.
            right = View(list)->geometry().right();
            const int captionWidth =
                QFontMetrics(caption->font()).horizontalAdvance(caption->text());
            room = right - (row.left() + captionWidth + 8);
        }
        const QString whole = count->property("wholeText").toString();
        const QString shown = metrics.horizontalAdvance(whole) <= room
                                  ? whole
                                  : count->property("shortText").toString();
        count->setText(shown);
        const int width = std::max(0, std::min(room, metrics.horizontalAdvance(shown) + 2));
        count->setGeometry(right + 1 - width, row.top(), width, row.height());
    }
}

} // namespace rq
