#include "import/ImportRun.h"

#include "Ov2Bytes.h"
#include "core/AppState.h"
#include "settings/cSettingsClass.h"
#include "support/TempFolder.h"
#include "support/WithoutWriteAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace rq {
namespace {

using namespace std::string_literals;
using test::CrLfLines;
using test::ReadBytes;

TEST(CountFolderFiles, CountsPlainFilesByExtensionIgnoringCase)
{
    test::TempFolder folder;
    folder.Write("a.asc", "");
    folder.Write("B.ASC", "");
    folder.Write("c.Asc", "");
    folder.Write("d.asc.bak", "");
    folder.Write("e.txt", "");
    folder.Write("sub/f.asc", "");
    folder.MakeFolder("g.asc");
    EXPECT_EQ(CountFolderFiles(folder.Path(), ".asc"), 3);
    EXPECT_EQ(CountFolderFiles(folder.Path(), ".txt"), 1);
    EXPECT_EQ(CountFolderFiles(folder.Path(), ""), 5);
    EXPECT_EQ(CountFolderFiles(folder / "none", ".asc"), 0);
}

TEST(DeleteTargetFiles, DeletesEveryFileButLeavesSubfolders)
{
    test::TempFolder folder;
    folder.Write("a.asc", "");
    folder.Write("notes.txt", "");
    folder.Write(".hidden", "");
    const std::string readOnly = folder.Write("locked.asc", "");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    folder.Write("sub/kept.asc", "x");
    EXPECT_TRUE(DeleteTargetFiles(folder.Path()));
    EXPECT_EQ(CountFolderFiles(folder.Path(), ""), 0);
    EXPECT_EQ(ReadBytes(folder / "sub/kept.asc"), "x");
    EXPECT_TRUE(DeleteTargetFiles(folder.Path()));
    EXPECT_FALSE(DeleteTargetFiles(folder / "none"));
}

TEST(DeleteTargetFiles, AFileThatStaysFailsIt)
{
    test::TempFolder folder;
    folder.Write("a.asc", "a");
    const auto emptied = test::RunWithoutWriteAccess(
        folder.Path(), [&folder] { return DeleteTargetFiles(folder.Path()) ? 1 : 0; });
    if (!emptied)
        GTEST_SKIP() << "no child process without write access to the folder";
    EXPECT_EQ(*emptied, 0);
    EXPECT_EQ(ReadBytes(folder / "a.asc"), "a");
}

TEST(ImportTexts, PatternsAndCounts)
{
    EXPECT_EQ(ImportSourcePattern(ImportSourceKind::Ov2), "./import/ov2/*.ov2");
    EXPECT_EQ(ImportSourcePattern(ImportSourceKind::Text), "./import/txt/*.txt");
    EXPECT_EQ(ImportTargetPattern(), "./asc/*.asc");
    EXPECT_EQ(CountText(3, "File"), "3 File(s)");
    EXPECT_EQ(CountText(1, "Camera"), "1 Camera(s)");
}

// Records the calls of a run in order; can cancel at the n-th call of ProcessPendingInput.
class LogObserver : public IImportObserver
{
public:
    bool CancelRequested() override { return cancel; }
    void ProcessPendingInput() override
    {
        if (++inputs == cancelAtInput)
            cancel = true;
    }
    void UpdateImportStatus(ImportStatusMode mode) override
    {
        static const char* const names[] = {"", "Refresh", "Ready", "Finished", "Incomplete"};
        log.push_back(names[static_cast<int>(mode)]);
    }
    void ShowCameraCount(std::int32_t count) override { log.push_back(std::to_string(count)); }
    void TargetEmptied() override { log.push_back("TargetEmptied"); }

    std::vector<std::string> log;
    bool cancel = false;
    int inputs = 0;
    int cancelAtInput = -1;
};

class ImportRunTest : public ::testing::Test
{
protected:
    ImportRunTest()
    {
        state.programFolder = state.dataFolder = program.Path();
        state.pathSuffix = "/";
        state.settings = std::make_shared<cSettingsClass>(cSettingsClass::FromText("[Settings]\n"));
    }

    test::TempFolder program;
    AppState state;
    LogObserver observer;
};

TEST_F(ImportRunTest, MissingTargetFolderImportsNothing)
{
    program.Write("import/txt/a.txt", "1.0,51.0,1,50\r\n");
    ImportRun run(state, observer);
    EXPECT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::TargetNotEmptied);
    EXPECT_FALSE(run.FilesModified());
    EXPECT_TRUE(observer.log.empty());
    EXPECT_EQ(run.Text().CamerasRead(), 0);
}

// A file of asc/ that cannot be deleted stops either import before it starts: nothing is
// said to the window, nothing converted, and the files of asc/ stay as they were.
TEST_F(ImportRunTest, AFileOfTheTargetThatCannotBeDeletedStopsTheImport)
{
    program.Write("import/ov2/a.ov2", test::Ov2Bytes().Point(2, 1, 2, "a\0"s).Bytes());
    program.Write("import/txt/a.txt", "1.0,51.0,1,50\r\n");
    for (const auto kind : {ImportSourceKind::Ov2, ImportSourceKind::Text}) {
        SCOPED_TRACE(static_cast<int>(kind));
        program.Write("asc/Old.asc", "old");
        const auto stopped = test::RunWithoutWriteAccess(program / "asc", [&] {
            LogObserver childObserver;
            ImportRun run(state, childObserver);
            const bool ok = run.Run(kind) == ImportVerdict::TargetNotEmptied &&
                            !run.FilesModified() && childObserver.log.empty();
            return ok ? 0 : 1;
        });
        if (!stopped)
            GTEST_SKIP() << "no child process without write access to the folder";
        EXPECT_EQ(*stopped, 0);
        EXPECT_EQ(ReadBytes(program / "asc/Old.asc"), "old");
        EXPECT_EQ(CountFolderFiles(program / "asc", ""), 1);
    }
}

TEST_F(ImportRunTest, EmptyTargetAndNoSourceFolderFinishes)
{
    program.MakeFolder("asc");
    ImportRun run(state, observer);
    EXPECT_EQ(run.Run(ImportSourceKind::Ov2), ImportVerdict::Finished);
    EXPECT_TRUE(run.FilesModified());
    EXPECT_EQ(observer.log, (std::vector<std::string>{"Ready", "TargetEmptied", "Finished"}));
}

TEST_F(ImportRunTest, Ov2RunReplacesTheTargetAndAFailedFileMakesItIncomplete)
{
    program.Write("asc/Old.asc", "");
    program.Write("asc/old.txt", "");
    program.Write("import/ov2/a.ov2", test::Ov2Bytes().Point(2, 1, 2, "a\0"s).Bytes());
    program.Write("import/ov2/b.ov2", test::Ov2Bytes().Byte(7).Bytes());
    ImportRun run(state, observer);
    EXPECT_EQ(run.Run(ImportSourceKind::Ov2), ImportVerdict::Incomplete);
    EXPECT_EQ(run.FailedOv2Files(), 1);
    EXPECT_EQ(CountFolderFiles(program / "asc", ""), 1);
    EXPECT_NE(ReadBytes(program / "asc/a.asc"), "<missing>");
    EXPECT_EQ(observer.log, (std::vector<std::string>{"Ready", "TargetEmptied", "Refresh",
                                                      "Refresh", "Incomplete"}));
}

TEST_F(ImportRunTest, TextRunStagesAndVerdict)
{
    program.MakeFolder("asc");
    program.Write("import/txt/a.txt", CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction",
                                                 "1.0,51.0,1,50,0,0", "2.0,52.0,2,80,0,0"}));
    {
        ImportRun run(state, observer);
        EXPECT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Finished);
        EXPECT_EQ(run.Text().CamerasRead(), 2);
        EXPECT_EQ(observer.log, (std::vector<std::string>{"Ready", "TargetEmptied", "2", "Ready",
                                                          "Refresh", "Refresh", "Finished"}));
    }
    // One line of an unknown type: every valid camera is still written, the run is incomplete.
    program.Write("import/txt/b.txt", "3.0,53.0,7,50\r\n");
    observer.log.clear();
    ImportRun run(state, observer);
    EXPECT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Incomplete);
    EXPECT_EQ(run.Text().SkippedRecords(), 1);
    EXPECT_EQ(CountFolderFiles(program / "asc", ".asc"), 2);
    EXPECT_EQ(observer.log.back(), "Incomplete");
}

TEST_F(ImportRunTest, CancelledTextRunWritesNothing)
{
    program.MakeFolder("asc");
    program.Write("import/txt/a.txt", CrLfLines({"1.0,51.0,1,50", "2.0,52.0,1,80"}));
    observer.cancelAtInput = 2;
    ImportRun run(state, observer);
    EXPECT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Incomplete);
    EXPECT_TRUE(run.FilesModified());
    EXPECT_EQ(CountFolderFiles(program / "asc", ""), 0);
    EXPECT_EQ(observer.log.back(), "Incomplete");
}

} // namespace
} // namespace rq
