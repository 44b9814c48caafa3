// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/duplicates/frmDuplicates.h"

#include "DuplicatesFixture.h"
#include "export/ExportWorkList.h"
#include "localisation/IniFile.h"
#include "localisation/captions/DuplicatesCaptions.h"
#include "platform/TextFile.h"
#include "support/ScriptedDialogs.h"
#include "ui/map/frmMap.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace rq {
namespace {

// Answers the question before a removal.
class AnsweredDuplicates : public frmDuplicates
{
public:
    using frmDuplicates::frmDuplicates;
    bool answer = true;
    // Set before the answer is given, so a refused question can be read as well.
    QString asked;

protected:
    bool ConfirmRemoval(const QString& question) override
    {
        asked = question;
        return answer;
    }
};

// Opens the real window on the two files of the fixture. The window is handed the trash and the
// dialogs, so it is declared after them and therefore destroyed before them.
class DuplicatesWindowTest : public testing::Test, public test::ExportFixture
{
protected:
    DuplicatesWindowTest() : trash(folder / "trash")
    {
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        // The variable belongs to the whole process, so its old value is kept above and put back
        // in the destructor; until then caches looked up through it land in the test's folder.
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(folder / "cache"));
        store.Write(kSettingMapTileServer, "");
        AddCameraFile(1, "Fixed_Camera_050", test::kFirstSource);
        AddCameraFile(1, "Fixed_Camera_more_050", test::kSecondSource);
        EXPECT_TRUE(BuildExportWorkList(state));
    }
    ~DuplicatesWindowTest() override
    {
        // The window goes first, while the cache folder it was opened with is still set.
        window.reset();
        qputenv("XDG_CACHE_HOME", m_oldCache);
    }

    // Opens the window and waits for the search it starts.
    AnsweredDuplicates& Open(bool canRemove = true)
    {
        window = std::make_unique<AnsweredDuplicates>(state, names, store, dialogs, &trash,
                                                      canRemove, &mainWindow);
        // Listening starts before show(), so the end of even a very quick search is not missed.
        QSignalSpy ended(window.get(), &frmDuplicates::SearchEnded);
        window->show();
        EXPECT_TRUE(ended.wait(10000));
        return *window;
    }
    QStandardItemModel* Groups() const
    {
        // The cast works only while the list shows the item model itself; a proxy in between would
        // make it null. Sorting therefore reorders this model, and its row numbers are the ones on
        // the screen.
        return qobject_cast<QStandardItemModel*>(
            window->findChild<QTableView*>("DuplicatesGroupList")->model());
    }
    QString Cell(const char* list, int row, int column) const
    {
        return window->findChild<QTableView*>(list)->model()->index(row, column).data().toString();
    }
    void Remove()
    {
        // The search awaited here is the one that follows a removal, so this helper suits only a
        // removal that is confirmed and carried out.
        QSignalSpy ended(window.get(), &frmDuplicates::SearchEnded);
        QTest::mouseClick(window->findChild<QPushButton*>("ButtonDuplicatesRemove"),
                          Qt::LeftButton);
        ASSERT_TRUE(ended.wait(10000));
    }

    test::FolderTrash trash;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<AnsweredDuplicates> window;
    QByteArray m_oldCache;
};

TEST_F(DuplicatesWindowTest, ListsTheGroupsSortedAndShowsTheSelectedOneOnTheMap)
{
    AnsweredDuplicates& w = Open();
    ASSERT_EQ(Groups()->rowCount(), 2);
    EXPECT_EQ(w.findChild<QLabel*>("LabelDuplicatesStatus")->text(),
              "2 groups with 2 duplicates among 5 cameras. Tick the groups whose duplicates "
              "should go.");
    // By the farthest duplicate, nearest first, then the other way round.
    auto* list = w.findChild<QTableView*>("DuplicatesGroupList");
    // Column 4 has to sort by number: as text, 11 would come before 3.
    list->sortByColumn(4, Qt::AscendingOrder);
    EXPECT_EQ(Cell("DuplicatesGroupList", 0, 0), "Fixed_Camera_050.asc:2");
    EXPECT_EQ(Cell("DuplicatesGroupList", 0, 1), "2");
    EXPECT_EQ(Cell("DuplicatesGroupList", 0, 3), "Fixed_Camera_050.asc, Fixed_Camera_more_050.asc");
    // 0.00005 degrees of longitude at latitude 52.37 are about 3.4 m, shown as 3; further down,
    // 0.0001 degrees of latitude are about 11.1 m, shown as 11.
    EXPECT_EQ(Cell("DuplicatesGroupList", 0, 4), "3");
    list->sortByColumn(4, Qt::DescendingOrder);
    EXPECT_EQ(Cell("DuplicatesGroupList", 0, 0), "Fixed_Camera_050.asc:3");
    EXPECT_EQ(Cell("DuplicatesGroupList", 0, 4), "11");

    // The selected group on the map: its two cameras, the kept one first (ringed).
    list->selectRow(0);
    ASSERT_EQ(w.MapCameras().Size(), 2u);
    EXPECT_EQ(w.MapCameras().Cameras()[0].line, 3u);
    EXPECT_EQ(w.MapCameras().FileOf(w.MapCameras().Cameras()[0]).name, "Fixed_Camera_050.asc");
    EXPECT_EQ(Cell("DuplicatesMemberList", 0, 0), "Kept");
    EXPECT_EQ(Cell("DuplicatesMemberList", 1, 0), "Duplicate");
    EXPECT_EQ(Cell("DuplicatesMemberList", 1, 1), "Fixed_Camera_more_050.asc:2");
    EXPECT_EQ(Cell("DuplicatesMemberList", 1, 2), "11");
}

TEST_F(DuplicatesWindowTest, RemovesTheTickedGroupsDuplicatesAndSaysWhatLeftWhichFile)
{
    AnsweredDuplicates& w = Open();
    // Fixes the rows before one is unticked: the 3 m group in row 0, the 11 m group in row 1.
    w.findChild<QTableView*>("DuplicatesGroupList")->sortByColumn(4, Qt::AscendingOrder);
    // Only the group of the camera 3 m off.
    Groups()->item(1, 0)->setCheckState(Qt::Unchecked);
    QSignalSpy changed(&w, &frmDuplicates::FilesChanged);
    Remove();
    EXPECT_EQ(w.asked, "Remove 1 duplicates from 1 camera files? The old files go to the trash.");
    ASSERT_EQ(dialogs.messageTexts.size(), 1);
    EXPECT_EQ(dialogs.messageTexts[0],
              "1 lines left 1 camera files:\nFixed_Camera_more_050.asc: 1 lines removed");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(ReadWholeFile(folder / "asc/Fixed_Camera_more_050.asc").ValueOr(""),
              "4.900000, 52.370100, \"East again\"\r\n5.000000, 52.000000, \"Alone\"\r\n");
    EXPECT_EQ(trash.offered, 1);
    // Searched again: the other group is what is left.
    ASSERT_EQ(Groups()->rowCount(), 1);
    // The second file is now two lines long, yet the group is still named after its kept camera in
    // the untouched first file.
    EXPECT_EQ(Cell("DuplicatesGroupList", 0, 0), "Fixed_Camera_050.asc:3");

    // Asked and refused: nothing changes.
    w.answer = false;
    // Clicked directly, because Remove() insists on a search ending after the click. The counts
    // below stay at the 1 left by the first removal.
    QTest::mouseClick(w.findChild<QPushButton*>("ButtonDuplicatesRemove"), Qt::LeftButton);
    EXPECT_EQ(trash.offered, 1);
    EXPECT_EQ(dialogs.messageTexts.size(), 1);
}

TEST_F(DuplicatesWindowTest, InDemonstrationModeTheDuplicatesAreShownNeverRemoved)
{
    AnsweredDuplicates& w = Open(false);
    ASSERT_EQ(Groups()->rowCount(), 2);
    EXPECT_FALSE(Groups()->item(0, 0)->isCheckable());
    EXPECT_FALSE(w.findChild<QPushButton*>("ButtonDuplicatesRemove")->isEnabled());
    EXPECT_EQ(trash.offered, 0);
}

TEST_F(DuplicatesWindowTest, SearchesAgainWithTheRadiusAndAngleShown)
{
    AnsweredDuplicates& w = Open();
    // 5 m lies between the two distances of about 3 m and 11 m, so one group is left; the 1 m
    // further down is below both.
    w.findChild<QDoubleSpinBox*>("DuplicatesRadius")->setValue(5.0);
    QSignalSpy ended(&w, &frmDuplicates::SearchEnded);
    QTest::mouseClick(w.findChild<QPushButton*>("ButtonDuplicatesSearch"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_DOUBLE_EQ(w.LastResult().options.radius, 5.0);
    ASSERT_EQ(Groups()->rowCount(), 1);
    w.findChild<QDoubleSpinBox*>("DuplicatesRadius")->setValue(1.0);
    QTest::mouseClick(w.findChild<QPushButton*>("ButtonDuplicatesSearch"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(Groups()->rowCount(), 0);
    EXPECT_EQ(w.findChild<QLabel*>("LabelDuplicatesStatus")->text(),
              "No duplicates among 5 cameras.");
    EXPECT_FALSE(w.findChild<QPushButton*>("ButtonDuplicatesRemove")->isEnabled());
}

// The real search, held at its first report of progress once armed, until the window asks it
// to stop: the click always comes while the search runs, however fast the machine.
class HeldSearch
{
public:
    void Arm()
    {
        // The test sets and polls the flags while the job may be in Hold, so both are touched only
        // under the lock.
        const std::lock_guard lock(m_mutex);
        m_armed = true;
    }
    bool Holding()
    {
        const std::lock_guard lock(m_mutex);
        return m_holding;
    }
    // The returned function holds a shared pointer to this object, so the object lives on for as
    // long as the window keeps the function, even after the test's own pointer is gone.
    frmDuplicates::Search Search(std::shared_ptr<HeldSearch> self) const
    {
        return [self](const DuplicatesRequest& request, std::stop_token stop,
                      const JobProgressCallback& progress) {
            // The callback may be empty, so it is tested before the call. Passing the report on
            // comes before holding, so the window's callback is not kept back by the hold.
            return RunDuplicatesJob(request, stop, [&](const JobProgress& step) {
                if (progress)
                    progress(step);
                self->Hold(stop);
            });
        };
    }

private:
    // Disarms itself on the first report, so later reports and later searches pass straight
    // through. The predicate is constantly false and nothing notifies, which leaves a stop request
    // or the time limit as the only ways out.
    void Hold(const std::stop_token& stop)
    {
        std::unique_lock lock(m_mutex);
        if (!m_armed)
            return;
        m_armed = false;
        m_holding = true;
        // Bounded, so that a window that never cancels fails the test instead of hanging it.
        m_changed.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; });
        m_holding = false;
    }

    std::mutex m_mutex;
    // The _any variant is needed, since std::condition_variable has no wait that takes a stop
    // token.
    std::condition_variable_any m_changed;
    bool m_armed = false;
    bool m_holding = false;
};

// Search turns into Cancel while a search runs; Cancel stops it and leaves the window ready for
// the next one, closing the window stops it and then closes. Each time the groups of the search
// before are gone with it, so that nothing stale can be removed.
TEST_F(DuplicatesWindowTest, CancelOrClosingStopsARunningSearch)
{
    struct Row
    {
        const char* how;
        bool staysOpen;
    };
    for (const Row& row : {Row{"ButtonDuplicatesSearch", true}, Row{"ButtonDuplicatesClose", false},
                           Row{"Escape", false}}) {
        SCOPED_TRACE(row.how);
        auto held = std::make_shared<HeldSearch>();
        AnsweredDuplicates& w = Open();
        ASSERT_EQ(Groups()->rowCount(), 2);
        // Set after Open(), so the first search runs unhindered and fills the list that the held
        // one must clear.
        w.SetSearch(held->Search(held));
        auto* search = w.findChild<QPushButton*>("ButtonDuplicatesSearch");
        auto* remove = w.findChild<QPushButton*>("ButtonDuplicatesRemove");
        auto* radius = w.findChild<QDoubleSpinBox*>("DuplicatesRadius");
        ASSERT_TRUE(remove->isEnabled());

        held->Arm();
        QSignalSpy ended(&w, &frmDuplicates::SearchEnded);
        QSignalSpy rejected(&w, &QDialog::rejected);
        QTest::mouseClick(search, Qt::LeftButton);
        // From here the job stands still, up to the limit in Hold, so the checks below see a
        // search that is still running.
        QTRY_VERIFY_WITH_TIMEOUT(held->Holding(), 10000);
        EXPECT_TRUE(w.Searching());
        EXPECT_EQ(search->text(), "Cancel");
        EXPECT_FALSE(remove->isEnabled());
        EXPECT_FALSE(radius->isEnabled());
        EXPECT_EQ(Groups()->rowCount(), 0);
        EXPECT_EQ(w.findChild<QLabel*>("LabelDuplicatesStatus")->text(), "Searching...");

        if (std::string_view(row.how) == "Escape")
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            QTest::mouseClick(w.findChild<QPushButton*>(row.how), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(10000));
        EXPECT_TRUE(w.LastResult().Failed(FailureKind::Stopped));
        EXPECT_FALSE(w.Searching());
        EXPECT_EQ(w.findChild<QLabel*>("LabelDuplicatesStatus")->text(), "The search was stopped.");
        EXPECT_EQ(search->text(), "Search");
        EXPECT_EQ(Groups()->rowCount(), 0);
        EXPECT_EQ(w.MapCameras().Size(), 0u);
        EXPECT_FALSE(remove->isEnabled());
        EXPECT_TRUE(radius->isEnabled());
        EXPECT_EQ(trash.offered, 0);
        if (row.staysOpen) {
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(rejected.count(), 0);
            // The next search runs to its end as if nothing had been stopped.
            QTest::mouseClick(search, Qt::LeftButton);
            // The hold disarmed itself at the first report, so this search is not held again.
            ASSERT_TRUE(ended.wait(10000));
            EXPECT_TRUE(w.LastResult().Succeeded());
            EXPECT_EQ(Groups()->rowCount(), 2);
        } else {
            // Closing may come a little after the end of the search, so it is polled for instead
            // of checked at once.
            QTRY_COMPARE_WITH_TIMEOUT(rejected.count(), 1, 10000);
            EXPECT_FALSE(w.isVisible());
        }
        // Destroyed here, since assigning the next window in Open() would build it while the old
        // one still exists.
        window.reset();
    }
}

TEST(DuplicatesTexts, EveryShippedLanguageHasEveryCaption)
{
    for (const char* language : {"German", "French", "Dutch"}) {
        SCOPED_TRACE(language);
        const auto bytes = ReadWholeFile(std::string(RQ_LANGUAGE_FOLDER) + "/" + language + ".ini");
        ASSERT_TRUE(bytes) << bytes.Message();
        for (const CaptionKey& caption : duplicates_caption::kTable) {
            const auto value = ReadIniValue(*bytes, "Radarquill", caption.name);
            // An entry that exists but is empty counts as missing.
            EXPECT_TRUE(value && !value->empty()) << caption.name;
        }
    }
}

} // namespace
} // namespace rq
