// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's size: the default layout, growth, a small screen, the remembered size,
// the lists' counts, the focus mark of an empty list and the row for further commands.
#include "MainWindowFixture.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <string>

namespace rq::test {
namespace {

using MainWindowLayout = MainWindowFixture;

QRect Place(frmMain& window, const char* name)
{
    auto* control = window.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control ? control->geometry() : QRect();
}

// At the default size every control stands where it always stood; a larger window grows the
// six lists (the type lists share the extra height) and keeps the right-hand column at the
// right edge.
TEST_F(MainWindowLayout, ListsGrowWithTheWindowAndTheRightColumnKeepsToTheRightEdge)
{
    struct Row
    {
        const char* control;
        QRect atDefault;
        QRect at994x768; // 200 wider and higher
    };
    // clang-format off
    const Row rows[] = {
        {"LanguageList",          {616, 32, 169, 21},  {816, 32, 169, 21}},
        {"ButtonClassifyFiles",   {624, 88, 153, 25},  {824, 88, 153, 25}},
        {"ButtonShowResults",     {624, 488, 153, 25}, {824, 488, 153, 25}},
        {"ButtonExitApplication", {644, 536, 113, 25}, {844, 736, 113, 25}},
        {"MainList",              {384, 32, 225, 498}, {484, 32, 325, 698}},
        {"LabelMainList",         {384, 16, 225, 17},  {484, 16, 325, 17}},
        {"TypeList1",             {96, 32, 225, 82},   {96, 32, 325, 122}},
        {"TypeList3",             {96, 240, 225, 82},  {96, 320, 325, 122}},
        {"Picture5",              {10, 448, 82, 82},   {10, 608, 82, 82}},
        {"LabelTypeList5",        {10, 432, 321, 17},  {10, 592, 421, 17}},
        {"CheckAuto5",            {328, 452, 53, 17},  {428, 612, 53, 17}},
        {"ButtonRemove2",         {324, 191, 57, 25},  {424, 231, 57, 25}},
    };
    // clang-format on
    frmMain& window = Open();
    ASSERT_EQ(window.size(), frmMain::kDefaultSize);
    for (const Row& row : rows)
        EXPECT_EQ(Place(window, row.control), row.atDefault) << row.control;
    window.resize(994, 768);
    for (const Row& row : rows)
        EXPECT_EQ(Place(window, row.control), row.at994x768) << row.control;
    window.resize(500, 400);
    EXPECT_EQ(window.size(), frmMain::kDefaultSize) << "never smaller than the default";
}

// A screen smaller than the default size gets a window that fits it, with scroll bars over
// controls that keep their places; a larger one the size asked for, up to the screen.
TEST_F(MainWindowLayout, ASmallScreenGetsAWindowThatFitsWithScrollBars)
{
    struct Row
    {
        QRect available;
        QSize wanted;
        QSize expected;
    };
    for (const Row& row : {Row{{0, 0, 1600, 1000}, {794, 568}, {794, 568}},
                           Row{{0, 0, 1600, 1000}, {1000, 700}, {1000, 700}},
                           Row{{0, 0, 1600, 1000}, {5000, 5000}, {1600, 968}},
                           Row{{0, 0, 1600, 1000}, {300, 200}, {794, 568}},
                           Row{{0, 0, 800, 500}, {794, 568}, {794, 468}},
                           Row{{0, 0, 640, 480}, {794, 568}, {640, 448}}}) {
        EXPECT_EQ(frmMain::SizeForScreen(row.available, row.wanted), row.expected)
            << row.available.width() << "x" << row.available.height();
    }

    frmMain& window = Open();
    window.FitToScreen(QRect(0, 0, 640, 480));
    auto* scroll = window.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The platform resizes the window in its own time, the scroll area then shows its bars.
    const bool fitted = QTest::qWaitFor([&] {
        return window.size() == QSize(640, 448) && scroll->horizontalScrollBar()->isVisible();
    });
    EXPECT_TRUE(fitted);
    EXPECT_EQ(window.size(), QSize(640, 448));
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(window.Canvas()->size(), frmMain::kDefaultSize);
    EXPECT_EQ(Place(window, "ButtonExitApplication"), QRect(644, 536, 113, 25));
    // Scrolled to the end, Exit is on the screen.
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QRect exit(Button("ButtonExitApplication")->mapTo(&window, QPoint()),
                     Button("ButtonExitApplication")->size());
    EXPECT_TRUE(window.rect().contains(exit));
}

TEST_F(MainWindowLayout, TheSizeIsRemembered)
{
    // The offscreen screen is 800 wide: room for a little more than the default size.
    frmMain& window = Open();
    window.resize(798, 560);
    window.close();
    EXPECT_EQ(store.Read(kSettingMainWindowSize), std::optional<std::string>("798x568"));
    EXPECT_EQ(Open().size(), QSize(798, 568));
    struct Row
    {
        const char* stored;
        QSize opened;
    };
    for (const Row& row :
         {Row{"100x100", frmMain::kDefaultSize}, Row{"wide", frmMain::kDefaultSize},
          Row{"", frmMain::kDefaultSize}, Row{"-5x700", frmMain::kDefaultSize},
          Row{"5000x5000",
              frmMain::SizeForScreen(QGuiApplication::primaryScreen()->availableGeometry(),
                                     QSize(5000, 5000))}}) {
        store.Write(kSettingMainWindowSize, row.stored);
        EXPECT_EQ(Open().size(), row.opened) << row.stored;
    }
}

// Each list says how many files it holds and, with a selection, how many are selected; a
// caption row too narrow for the words shows the numbers, with the words in the tooltip.
TEST_F(MainWindowLayout, EveryListCountsItsFilesAndTheSelectedOnesInTheChosenLanguage)
{
    AddDemoCameraFiles({"a1.asc", "b2.asc", "c3.asc", "Fixed_X.asc"});
    folder.Write("lang/German.ini",
                 "[Radarquill]\r\nLabelListFiles=%1 Dateien\r\n"
                 "LabelListOneFile=1 Datei\r\nLabelListSelected=%1 ausgewählt\r\n"
                 "LabelListOneSelected=1 ausgewählt\r\n");
    auto count = [this](int list) {
        return m_window->findChild<QLabel*>(QStringLiteral("LabelListCount%1").arg(list));
    };
    struct Row
    {
        const char* language;
        const char* four;
        const char* fourTwo;
        const char* one;
        const char* threeOne;
    };
    for (const Row& row :
         {Row{"English", "4 files", "4 files, 2 selected", "1 file", "3 files, 1 selected"},
          Row{"German", "4 Dateien", "4 Dateien, 2 ausgewählt", "1 Datei",
              "3 Dateien, 1 ausgewählt"}}) {
        SCOPED_TRACE(row.language);
        store.Write("Language", row.language);
        Open();
        EXPECT_EQ(count(0)->text(), QString::fromUtf8(row.four));
        EXPECT_EQ(count(1)->toolTip(), QString::fromUtf8("0 files").replace(
                                           "files", row.language[0] == 'G' ? "Dateien" : "files"));
        ClickRow(0, 0);
        ClickRow(0, 1, Qt::ControlModifier);
        EXPECT_EQ(count(0)->text(), QString::fromUtf8(row.fourTwo));
        Click("ButtonClassifyFiles");
        EXPECT_EQ(count(1)->toolTip(), QString::fromUtf8(row.one));
        ClickRow(0, 0);
        EXPECT_EQ(count(0)->toolTip(), QString::fromUtf8(row.threeOne));
        EXPECT_EQ(count(0)->accessibleName(), QString::fromUtf8(row.threeOne));
        // Shown whole where the row has room, else as numbers.
        for (int list = 1; list <= 5; ++list) {
            const QString shown = count(list)->text();
            EXPECT_TRUE(shown == count(list)->toolTip() || !shown.contains(QLatin1Char(' ')))
                << shown.toStdString();
        }
        EXPECT_FALSE(count(3)->geometry().intersects(
            m_window->findChild<QWidget*>(QStringLiteral("CheckAuto3"))->geometry()));
    }
}

// An empty list with the focus shows a focus mark, as a list with entries does.
TEST_F(MainWindowLayout, AnEmptyListWithTheFocusShowsAFocusMark)
{
    frmMain& window = Open();
    QListView* empty = window.List(2);
    ASSERT_EQ(empty->model()->rowCount(), 0);
    const QImage without = empty->grab().toImage();
    // By the keyboard, as the style shows focus marks only after a key moved the focus.
    QWidget* before = window.findChild<QWidget*>(QStringLiteral("ButtonRemove1"));
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(empty->hasFocus());
    EXPECT_NE(empty->grab().toImage(), without);
}

// Leave out duplicates stands in the room at the foot of the export frame in every shipped
// language: clear of Show Results above and the frame's edge below, its caption whole.
TEST_F(MainWindowLayout, LeaveOutDuplicatesHasItsRoomInEveryLanguage)
{
    for (const char* language : {"English", "German", "French", "Dutch"}) {
        SCOPED_TRACE(language);
        const std::string file = std::string(language) + ".ini";
        if (std::string(language) != "English")
            folder.Write("lang/" + file, ReadBytes(std::string(RQ_LANGUAGE_FOLDER) + "/" + file));
        store.Write("Language", language);
        frmMain& window = Open();
        ASSERT_EQ(window.Names().Language(), language);
        auto* box = window.findChild<QCheckBox*>(QStringLiteral("CheckLeaveOutDuplicates"));
        ASSERT_NE(box, nullptr);
        const QRect place = box->geometry();
        const QRect frame = Place(window, "FrameExportCameras");
        // The frame's lines are a pixel wide; the box keeps within them.
        EXPECT_TRUE(frame.adjusted(1, 1, -1, -1).contains(place));
        EXPECT_FALSE(place.intersects(Place(window, "ButtonShowResults")));
        EXPECT_GE(place.height(), std::max(box->fontMetrics().height(),
                                           box->style()->pixelMetric(QStyle::PM_IndicatorHeight)));
        EXPECT_LE(box->sizeHint().width(), place.width()) << box->text().toStdString();
        m_window.reset();
    }
}

// A further command joins the row under the type lists, before Exit in the tab order.
TEST_F(MainWindowLayout, FurtherCommandsJoinTheRowUnderTheTypeLists)
{
    frmMain& window = Open();
    // Add Cameras..., Export For Device... and Duplicates... are the window's own first ones.
    QAbstractButton* first = Button("ButtonAddCameras");
    QAbstractButton* device = Button("ButtonExportForDevice");
    QAbstractButton* second = Button("ButtonDuplicates");
    EXPECT_EQ(first->geometry(), QRect(10, 536, 119, 25));
    EXPECT_EQ(device->geometry(), QRect(136, 536, 119, 25));
    EXPECT_EQ(second->geometry(), QRect(262, 536, 119, 25));
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(m_window->findChild<QWidget*>(QStringLiteral("CheckLeaveOutDuplicates"))
                  ->nextInFocusChain(),
              first);
    EXPECT_EQ(first->nextInFocusChain(), device);
    EXPECT_EQ(device->nextInFocusChain(), second);
    EXPECT_EQ(second->nextInFocusChain(), Button("ButtonExitApplication"));
    // A fourth shares the row's width with them, before Exit.
    auto* fourth = new QPushButton(QStringLiteral("Further..."));
    fourth->setObjectName(QStringLiteral("ButtonFurther"));
    window.AddCommandButton(fourth);
    EXPECT_EQ(fourth->geometry(), QRect(292, 536, 87, 25));
    EXPECT_EQ(second->nextInFocusChain(), fourth);
    EXPECT_EQ(fourth->nextInFocusChain(), Button("ButtonExitApplication"));
    window.resize(994, 768);
    EXPECT_EQ(fourth->geometry().top(), 736);
}

} // namespace
} // namespace rq::test
