// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/frmResults.h"

#include "core/UserSettings.h"
#include "localisation/captions/ExportCaptions.h"
#include "localisation/captions/ImportCaptions.h"
#include "localisation/captions/MainCaptions.h"
#include "localisation/captions/MapCaptions.h"
#include "localisation/captions/ResultsCaptions.h"
#include "ui/common/ThemeColours.h"
#include "ui/common/UiText.h"
#include "ui/common/WindowFont.h"
#include "ui/report/frmPassReport.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <cstdint>

namespace rq {

namespace {

// Builds and fills the window with an export's figures: one frame per camera type and one for the
// totals, each with a label and three counts. The constructor's order matters: the controls are
// made first, then captions and counts go in, because the layout measures those texts and asks
// whether the left-out line is hidden. The index k ties frames, labels and counts together, with 0
// for the totals. The shared state is only read; the window stores nothing but the ShowResults
// setting and leaves the wish for the map in a flag for the caller.
constexpr const char* kCountNames[3] = {"LabelFilesResult", "LabelExportedResult",
                                        "LabelSkippedResult"};

// The distances from a frame's edges to its content area in the current style.
QMargins ContentMargins(const QGroupBox& frame)
{
    QStyleOptionGroupBox option;
    option.initFrom(&frame);
    option.rect = QRect(0, 0, 200, 100);
    option.text = frame.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = frame.alignment();
    const QRect contents = frame.style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxContents, &frame);
    // A style that gives no usable rectangle gets one text line plus 2 pixels at the top for the
    // caption and nothing on the other sides.
    if (!contents.isValid())
        return QMargins(0, QFontMetrics(frame.font()).height() + 2, 0, 0);
    // right() and bottom() of a QRect name the last pixel inside, so the box ends at 199 and 99.
    // Contents that end at x 196 give a right margin of 199 - 196 = 3.
    return QMargins(contents.left(), contents.top(), option.rect.right() - contents.right(),
                    option.rect.bottom() - contents.bottom());
}

} // namespace

// State, names and store are held by reference and used again by the button handlers, so they must
// outlive the window.
frmResults::frmResults(const AppState& state, const cNamesClass& names, IUserSettingsStore& store,
                       QWidget* mainWindow)
    : QDialog(mainWindow), m_state(state), m_names(names), m_store(store)
{
    setObjectName(QStringLiteral("frmResults"));
    // CustomizeWindowHint drops the default title-bar hints, so the title and the close button
    // have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    ApplyWindowFont(this);
    CreateControls();

    if (mainWindow)
        move(mainWindow->pos() + QPoint(TwipsToPixels(150), TwipsToPixels(665)));
    m_checkShowResults->setChecked(GetUserFlag(m_store, kSettingShowResults));
    SetCaptions(state, names);
    FillCounts(state.exportCounters);
    LayoutControls();
    ApplyHeadingColours();

    // clicked, unlike toggled, is not emitted by setChecked, so loading the stored choice above
    // does not write it straight back.
    connect(m_checkShowResults, &QCheckBox::clicked, this, [this](bool checked) {
        SaveUserSetting(m_store, kSettingShowResults, FlagText(checked));
    });
    connect(m_buttonClose, &QPushButton::clicked, this, &QDialog::accept);
    // The report is taken from the state at the moment of the click; nothing is copied when the
    // window opens.
    connect(m_buttonDetails, &QPushButton::clicked, this,
            [this] { ShowPassReport(m_state.exportReport, m_names, this, m_state.programFolder); });
    m_buttonShowOnMap->setEnabled(!state.exportWorkList.empty());
    // The flag is set before accept() ends the modal window, so the caller finds it ready
    // afterwards. Closing in another way leaves it false.
    connect(m_buttonShowOnMap, &QPushButton::clicked, this, [this] {
        m_showOnMap = true;
        accept();
    });
}

// Makes the widgets with their object names but without captions or geometry. Each has a parent
// that deletes it, so the raw pointers need no clean-up, and the later steps use them without a
// null check.
void frmResults::CreateControls()
{
    m_frameMain = new QGroupBox(this);
    m_frameMain->setObjectName(QStringLiteral("FrameMain"));
    const char* headingNames[3] = {"LabelTitleProcessed", "LabelTitleExported",
                                   "LabelTitleSkipped"};
    for (int c = 0; c < 3; ++c) {
        m_headings[c] = new QLabel(m_frameMain);
        m_headings[c]->setObjectName(QString::fromLatin1(headingNames[c]));
        m_headings[c]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    }
    for (int k = 0; k <= 5; ++k) {
        // The totals frame is a child of the window, the type frames are children of FrameMain.
        // Their positions therefore count from different origins, which LayoutControls has to
        // allow for.
        QWidget* parent = k == 0 ? static_cast<QWidget*>(this) : m_frameMain;
        m_frames[k] = new QGroupBox(parent);
        m_frames[k]->setObjectName(k == 0 ? QStringLiteral("FrameAllTypes")
                                          : QStringLiteral("FrameType%1").arg(k));
        m_typeLabels[k] = new QLabel(m_frames[k]);
        m_typeLabels[k]->setObjectName(k == 0 ? QStringLiteral("LabelTotals")
                                              : QStringLiteral("LabelType%1").arg(k));
        for (int c = 0; c < 3; ++c) {
            QLabel* count = new QLabel(QStringLiteral("0"), m_frames[k]);
            // The name is the column's name followed by k: column 1 of type 3 is
            // LabelExportedResult3, column 0 of the totals LabelFilesResult0.
            count->setObjectName(QString::fromLatin1(kCountNames[c]) + QString::number(k));
            count->setAlignment(Qt::AlignCenter);
            m_counts[c][k] = count;
        }
    }
    m_labelLeftOut = new QLabel(this);
    m_labelLeftOut->setObjectName(QStringLiteral("LabelLeftOutDuplicates"));
    // Without an explicit hide() the label would appear together with its parent window, even when
    // nothing was left out.
    m_labelLeftOut->hide();
    m_checkShowResults = new QCheckBox(this);
    m_checkShowResults->setObjectName(QStringLiteral("CheckShowResults"));
    m_buttonClose = new QPushButton(this);
    m_buttonClose->setObjectName(QStringLiteral("ButtonCloseResults"));
    m_buttonClose->setDefault(true);
    m_buttonClose->setFocus();
    m_buttonDetails = new QPushButton(this);
    m_buttonDetails->setObjectName(QStringLiteral("ButtonDetails"));
    m_buttonShowOnMap = new QPushButton(this);
    m_buttonShowOnMap->setObjectName(QStringLiteral("ButtonShowOnMap"));
    // A push button in a dialog is autoDefault and takes Enter while it has the focus. With that
    // off, Enter here still goes to the default button, Close, and the space bar presses this one.
    m_buttonShowOnMap->setAutoDefault(false);
    // Tab runs left to right as the row stands: the box, then Show on Map, Details, Close.
    setTabOrder(m_checkShowResults, m_buttonShowOnMap);
    setTabOrder(m_buttonShowOnMap, m_buttonDetails);
    setTabOrder(m_buttonDetails, m_buttonClose);
}

void frmResults::SetCaptions(const AppState& state, const cNamesClass& names)
{
    // Any mode other than AppendToFile gets the export wording, in the window title, FrameMain's
    // title and the middle heading alike.
    const bool append = state.exportMode == ExportMode::AppendToFile;
    setWindowTitle(ToDisplay(append ? names.Caption(export_caption::kTitleAppendSpeedCameras)
                                    : names.Caption(export_caption::kTitleExportSpeedCameras)));
    m_frameMain->setTitle(ToDisplay(append ? names.Caption(results_caption::kFrameMainAppended)
                                           : names.Caption(results_caption::kFrameMainExported)));
    m_headings[0]->setText(ToDisplay(names.Caption(results_caption::kLabelFilesProcessed)));
    m_headings[1]->setText(ToDisplay(append
                                         ? names.Caption(results_caption::kLabelAppendedCameras)
                                         : names.Caption(results_caption::kLabelExportedCameras)));
    m_headings[2]->setText(ToDisplay(names.Caption(results_caption::kLabelSkippedCameras)));
    // Indexed by k like the frames, so the totals must stay first and the types in the order of
    // their numbers.
    const CaptionKey descriptions[6] = {
        results_caption::kLabelTotalFilesAndCameras, main_caption::kLabelType1Description,
        main_caption::kLabelType2Description,        main_caption::kLabelType3Description,
        main_caption::kLabelType4Description,        main_caption::kLabelType5Description};
    const QString type = ToDisplay(names.Caption(main_caption::kLabelSpeedCameraType));
    for (const int k : CameraTypes())
        m_frames[k]->setTitle(type + QLatin1Char(' ') + QString::number(k));
    m_frames[0]->setTitle(ToDisplay(names.Caption(results_caption::kFrameAllTypes)));
    for (int k = 0; k <= 5; ++k)
        m_typeLabels[k]->setText(ToDisplay(names.Caption(descriptions[k])));
    m_checkShowResults->setText(ToDisplay(names.Caption(results_caption::kCheckShowResults)));
    m_buttonClose->setText(ToDisplay(names.Caption(results_caption::kButtonCloseResults)));
    m_buttonDetails->setText(ToDisplay(names.Caption(import_caption::kButtonDetails)));
    m_buttonDetails->setEnabled(!state.exportReport.Empty());
    m_buttonShowOnMap->setText(ToDisplay(names.Caption(map_caption::kShowOnMap)));
}

void frmResults::FillCounts(const ExportCounters& counters)
{
    // Totals in 64 bits: five 32-bit counts may add up to more than 32 bits hold.
    std::array<std::int64_t, 3> totals{};
    for (const int k : CameraTypes()) {
        // The order here must match the columns of m_counts, and with them the headings and
        // kCountNames.
        const std::int32_t values[3] = {counters.filesProcessed[k], counters.camerasExported[k],
                                        counters.camerasSkipped[k]};
        for (int c = 0; c < 3; ++c) {
            m_counts[c][k]->setText(QString::number(values[c]));
            // Two counts of 2000000000 give 4000000000 here, where a 32-bit sum would already have
            // overflowed past 2147483647.
            totals[c] += values[c];
        }
    }
    for (int c = 0; c < 3; ++c)
        m_counts[c][0]->setText(QString::number(totals[c]));
    // Left-out duplicates are shown as this one sum, without a figure per type. At 0 the line
    // stays hidden and the layout gives it no room.
    std::int64_t leftOut = 0;
    for (const int k : CameraTypes())
        leftOut += counters.camerasLeftOut[k];
    if (leftOut > 0) {
        m_labelLeftOut->setText(
            ToDisplay(m_names.Caption(results_caption::kLeftOutDuplicates)).arg(leftOut));
        m_labelLeftOut->show();
    }
}

// Works from the inside out: row height from font and style, column widths from the texts, the
// frame width from the widest need, and then y runs down the window. It runs once, from the
// constructor, so a text set later would not be measured.
void frmResults::LayoutControls()
{
    const QFontMetrics fm(font());
    const int line = fm.height();
    const int margin = 10;  // window edge to the frames
    const int inset = 8;    // FrameMain edge to the type frames
    const int padding = 10; // a type frame's edge to its label
    const int gap = 14;     // between columns
    // Where the style puts a frame's content below its caption, so each row sits in the
    // middle of its frame's box whatever the style draws.
    const QMargins frameMargins = ContentMargins(*m_frames[1]);
    const int titleHeight = frameMargins.top() + 4;
    // With a line of 16 and style margins of 18 above and 3 below, titleHeight is 22 and the frame
    // 22 + 16 + 2 + 4 + 3 = 47 pixels high. The 2 belongs to the label's own height, the 4 is room
    // beneath it.
    const int frameHeight = titleHeight + line + 2 + 4 + frameMargins.bottom();

    int labelWidth = 0;
    for (QLabel* label : m_typeLabels)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(label->text()));
    // Ten digits hold the largest 32-bit count, 2147483647. A heading wider than that widens its
    // column instead.
    const int countWidth = fm.horizontalAdvance(QStringLiteral("0000000000"));
    std::array<int, 3> columnWidth{};
    for (int c = 0; c < 3; ++c)
        columnWidth[c] = std::max(countWidth, fm.horizontalAdvance(m_headings[c]->text()) + 8);

    // Column positions in FrameMain's coordinates; the type frames and FrameAllTypes are
    // placed so the same positions hold in each of them.
    std::array<int, 3> columnX{};
    // With labels 100 wide the first column starts at 8 + 10 + 100 + 14 = 132; if it is 80 wide,
    // the second starts at 132 + 80 + 7 = 219.
    columnX[0] = inset + padding + labelWidth + gap;
    for (int c = 1; c < 3; ++c)
        columnX[c] = columnX[c - 1] + columnWidth[c - 1] + gap / 2;
    const QSize buttonSize = m_buttonClose->sizeHint().expandedTo(QSize(90, 25));
    const QSize detailsSize = m_buttonDetails->sizeHint().expandedTo(QSize(90, 25));
    const QSize checkSize = m_checkShowResults->sizeHint();
    const QSize mapSize = m_buttonShowOnMap->sizeHint().expandedTo(QSize(90, 25));
    // The frames widen when a caption or the bottom row needs more room than the columns.
    const int mainWidth = std::max(
        {columnX[2] + columnWidth[2] + padding, fm.horizontalAdvance(m_frameMain->title()) + 40,
         inset + checkSize.width() + gap + mapSize.width() + gap / 2 + detailsSize.width() +
             gap / 2 + buttonSize.width() + inset});
    const int innerWidth = mainWidth - 2 * inset;

    const int headingY = ContentMargins(*m_frameMain).top() + 4;
    for (int c = 0; c < 3; ++c)
        m_headings[c]->setGeometry(columnX[c], headingY, columnWidth[c], line + 2);

    // Places the label and counts of one row inside its own frame. columnX counts from FrameMain's
    // edge, so the frame's offset originX is taken off: column 132 in a frame at 8 lands at 124.
    const auto placeRow = [&](int k, int originX) {
        const int rowY = titleHeight;
        m_typeLabels[k]->setGeometry(padding, rowY, labelWidth + 4, line + 2);
        for (int c = 0; c < 3; ++c)
            m_counts[c][k]->setGeometry(columnX[c] - originX, rowY, columnWidth[c], line + 2);
    };
    int y = headingY + line + 8;
    for (const int k : CameraTypes()) {
        m_frames[k]->setGeometry(inset, y, innerWidth, frameHeight);
        placeRow(k, inset);
        y += frameHeight + 4;
    }
    const int mainHeight = y + 4;
    m_frameMain->setGeometry(margin, margin, mainWidth, mainHeight);

    // FrameAllTypes lines up with the type frames inside FrameMain.
    y = margin + mainHeight + 6;
    // This frame sits in the window, so FrameMain's margin is added: 10 + 8 = 18, the same window
    // x as the type frames. That is why placeRow can take the same inset.
    m_frames[0]->setGeometry(margin + inset, y, innerWidth, frameHeight);
    placeRow(0, inset);
    y += frameHeight + 12;
    // isHidden() tells whether FillCounts called show(). isVisible() would be false in both cases,
    // as the window itself is not on screen yet.
    if (!m_labelLeftOut->isHidden()) {
        m_labelLeftOut->setGeometry(margin + inset, y - 6, innerWidth, line + 2);
        y += line + 8;
    }

    const int windowWidth = margin + mainWidth + margin;
    const int checkHeight = std::max(checkSize.height(), buttonSize.height());
    m_checkShowResults->setGeometry(margin + inset, y, checkSize.width(), checkHeight);
    // The buttons are placed from the right edge leftwards, each from the x of the one before, so
    // Close must come first, then Details, then Show on Map.
    m_buttonClose->setGeometry(windowWidth - margin - inset - buttonSize.width(),
                               y + (checkHeight - buttonSize.height()) / 2, buttonSize.width(),
                               buttonSize.height());
    m_buttonDetails->setGeometry(m_buttonClose->x() - gap / 2 - detailsSize.width(),
                                 y + (checkHeight - detailsSize.height()) / 2, detailsSize.width(),
                                 detailsSize.height());
    m_buttonShowOnMap->setGeometry(m_buttonDetails->x() - gap / 2 - mapSize.width(),
                                   y + (checkHeight - mapSize.height()) / 2, mapSize.width(),
                                   mapSize.height());
    y += checkHeight + margin;
    // All positions are absolute and no layout would follow a resize, so the size is fixed.
    setFixedSize(windowWidth, y);
}

void frmResults::ApplyHeadingColours()
{
    // The column headings take the colour of the frame captions around them.
    QColor colour;
    if (!GetThemeGroupBoxColour(colour))
        colour = palette().color(QPalette::Active, QPalette::ButtonText);
    // While this is set, changeEvent does not call back into this method, so the palettes set
    // below cannot start a second round.
    m_colouring = true;
    for (QLabel* heading : m_headings) {
        QPalette palette = heading->palette();
        // A heading that already has the colour is left alone, which spares it a palette change.
        if (palette.color(QPalette::WindowText) != colour) {
            palette.setColor(QPalette::WindowText, colour);
            heading->setPalette(palette);
        }
    }
    m_colouring = false;
}

// A heading's text colour set by hand does not follow a new palette by itself, so it is worked out
// again after a change of theme or style.
void frmResults::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (!m_colouring &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        ApplyHeadingColours();
}

} // namespace rq
