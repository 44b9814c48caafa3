// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportRun.h"

#include "Ov2Bytes.h"
#include "core/AppState.h"
#include "import/Ov2Conversion.h"
#include "platform/FileServices.h"
#include "platform/ITrash.h"
#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"
#include "support/TempFolder.h"
#include "support/WithoutWriteAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace rq {
namespace {

using namespace std::string_literals;
using test::CrLfLines;
using test::ReadBytes;

// Checks an import run from source folder to asc/ with real files in a temporary folder, along
// with the helpers that count, delete and trash files. A run looks at its sources first, then
// empties asc/, converts, and reports each stage to an observer whose log the tests compare. Many
// tests are about what must not happen: no file of asc/ may go when the sources cannot be read,
// and links must not lead a deletion or an output elsewhere. Where missing permissions matter, the
// run takes place in a child process, since root is not held back by them.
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
    // Counted are a.asc, B.ASC and c.Asc. The folder g.asc is no file, sub/f.asc lies a level
    // deeper, and d.asc.bak ends in another extension.
    EXPECT_EQ(CountFolderFiles(folder.Path(), ".asc"), 3);
    EXPECT_EQ(CountFolderFiles(folder.Path(), ".txt"), 1);
    // With an empty extension the five plain files of the folder itself count, whatever their
    // ending.
    EXPECT_EQ(CountFolderFiles(folder.Path(), ""), 5);
    // A missing folder gives 0 and no error, so the count cannot tell an empty folder from one
    // that is not there.
    EXPECT_EQ(CountFolderFiles(folder / "none", ".asc"), 0);
}

TEST(DeleteTargetFiles, DeletesEveryFileButLeavesSubfolders)
{
    test::TempFolder folder;
    folder.Write("a.asc", "");
    folder.Write("notes.txt", "");
    folder.Write(".hidden", "");
    const std::string readOnly = folder.Write("locked.asc", "");
    // Removing a file takes write permission on its folder, not on the file, so a read-only file
    // must go like the others.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    folder.Write("sub/kept.asc", "x");
    EXPECT_TRUE(DeleteTargetFiles(folder.Path()));
    EXPECT_EQ(CountFolderFiles(folder.Path(), ""), 0);
    EXPECT_EQ(ReadBytes(folder / "sub/kept.asc"), "x");
    // The folder now holds only sub/, and having nothing to delete is a success. A folder that
    // does not exist is a failure.
    EXPECT_TRUE(DeleteTargetFiles(folder.Path()));
    EXPECT_FALSE(DeleteTargetFiles(folder / "none"));
}

// Moves what it takes into a folder of its own and refuses files of one name.
class FolderTrash : public ITrash
{
public:
    explicit FolderTrash(std::string folder, std::string refused = {})
        : m_folder(std::move(folder)), m_refused(std::move(refused))
    {
    }
    // The two kinds of failure lead the caller different ways: after NotTaken it deletes the file
    // itself, after NotMoved it must leave the file alone and stop.
    Status MoveToTrash(const std::string& path) override
    {
        const std::string name = fs::path(path).filename().string();
        if (name == m_refused)
            return Failure{FailureKind::NotTaken, path, "refused"};
        if (name == failedName)
            return Failure{FailureKind::NotMoved, path, "no space left on device"};
        std::error_code ec;
        // The trash folder lies in the same temporary folder, so a rename is enough. The error
        // code overload reports a failure instead of throwing through the code under test.
        fs::rename(path, m_folder + "/" + name, ec);
        if (ec)
            return Failure{FailureKind::NotMoved, path, ec.message()};
        return {};
    }
    // A name the trash fails to take (the file must then stay).
    std::string failedName;

private:
    std::string m_folder;
    std::string m_refused;
};

TEST(EmptyTargetFolder, FilesGoToTheTrashWhatItDoesNotTakeIsDeletedWhatItFailsToTakeStays)
{
    // The deleted list names only files the trash did not take, so it stays empty when there is no
    // trash at all. For the failing row the numbers and lists are never compared, hence the -1.
    struct Row
    {
        const char* label;
        bool withTrash;
        const char* refused;
        const char* failed;
        bool emptied;
        std::int32_t trashed;
        std::vector<std::string> deleted;
        std::vector<std::string> inTrash;
    };
    const std::vector<Row> rows = {
        {"no trash", false, "", "", true, 0, {}, {}},
        {"trash takes all", true, "", "", true, 3, {}, {"a.asc", "notes.txt", "readme.bak"}},
        {"trash does not take one",
         true,
         "notes.txt",
         "",
         true,
         2,
         {"notes.txt"},
         {"a.asc", "readme.bak"}},
        {"trash fails on one", true, "", "notes.txt", false, -1, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        test::TempFolder folder;
        folder.Write("asc/a.asc", "1");
        folder.Write("asc/notes.txt", "2");
        folder.Write("asc/readme.bak", "3");
        folder.Write("asc/sub/kept.asc", "x");
        folder.MakeFolder("trash");
        FolderTrash trash(folder / "trash", row.refused);
        trash.failedName = row.failed;
        // Without a trash a null pointer is passed, and the files are deleted outright: emptied is
        // true although trashed stays 0.
        const TargetEmptying done =
            EmptyTargetFolder(folder / "asc", row.withTrash ? &trash : nullptr);
        EXPECT_EQ(done.emptied, row.emptied);
        EXPECT_EQ(ReadBytes(folder / "asc/sub/kept.asc"), "x");
        if (!row.emptied) {
            // Listing order decides what went before it; the failed file itself stays.
            ASSERT_TRUE(done.kept);
            EXPECT_EQ(done.kept->name, row.failed);
            EXPECT_EQ(done.kept->reason, "no space left on device");
            EXPECT_EQ(ReadBytes(folder / ("asc/" + std::string(row.failed))), "2");
            continue;
        }
        EXPECT_FALSE(done.kept);
        EXPECT_EQ(done.trashed, row.trashed);
        std::vector<std::string> deleted;
        for (const auto& file : done.deleted)
            deleted.push_back(file.name);
        EXPECT_EQ(deleted, row.deleted);
        EXPECT_EQ(CountFolderFiles(folder / "asc", ""), 0);
        auto inTrash = ListFolderFiles(folder / "trash")->names;
        // The order of a folder listing is not fixed, so the names are sorted before they are
        // compared with the sorted row.
        std::sort(inTrash.begin(), inTrash.end());
        EXPECT_EQ(inTrash, row.inTrash);
    }
    test::TempFolder none;
    FolderTrash trash(none.Path());
    // A missing folder counts as not emptied, as with DeleteTargetFiles.
    const TargetEmptying missing = EmptyTargetFolder(none / "missing", &trash);
    EXPECT_FALSE(missing.emptied);
    EXPECT_EQ(missing.trashed, 0);
}

TEST(DeleteTargetFiles, AFileThatStaysFailsIt)
{
    test::TempFolder folder;
    folder.Write("a.asc", "a");
    // The function runs in a child process and its return value comes back as the exit status. 0
    // stands for the expected refusal here, and no value at all means that no such child could be
    // had.
    const auto emptied = test::RunWithoutWriteAccess(
        folder.Path(), [&folder] { return DeleteTargetFiles(folder.Path()) ? 1 : 0; });
    if (!emptied)
        GTEST_SKIP() << "no child process without write access to the folder";
    EXPECT_EQ(*emptied, 0);
    EXPECT_EQ(ReadBytes(folder / "a.asc"), "a");
}

TEST(DeleteTargetFiles, RemovesLinksButNeverWhatTheyPointTo)
{
    test::TempFolder folder;
    const std::string outside = folder.Write("outside/keep.asc", "x");
    folder.Write("asc/a.asc", "");
    // Three links to tell apart: one to a file, one to a folder, and one whose target does not
    // exist. The last is easily missed, since a plain existence check follows the link and finds
    // nothing.
    fs::create_symlink(outside, folder / "asc/ToAFile.asc");
    fs::create_symlink(folder / "outside", folder / "asc/ToAFolder");
    fs::create_symlink(folder / "outside/new.asc", folder / "asc/Fixed_Camera_050.asc");
    EXPECT_TRUE(DeleteTargetFiles(folder / "asc"));
    // is_empty sees the links themselves, the dangling one too, so one left behind would show.
    EXPECT_TRUE(fs::is_empty(folder / "asc"));
    EXPECT_EQ(ReadBytes(outside), "x");
}

TEST(ImportTexts, PatternsAndCounts)
{
    EXPECT_EQ(ImportSourcePattern(ImportSourceKind::Ov2), "./import/ov2/*.ov2");
    EXPECT_EQ(ImportSourcePattern(ImportSourceKind::Text), "./import/txt/*.txt");
    EXPECT_EQ(ImportTargetPattern(), "./asc/*.asc");
    // The count does not change the word: 1 also gets the \"(s)\".
    EXPECT_EQ(CountText(3, "File"), "3 File(s)");
    EXPECT_EQ(CountText(1, "Camera"), "1 Camera(s)");
}

// Records the calls of a run in order; can cancel at the n-th call of CancelRequested.
class LogObserver : public IImportObserver
{
public:
    bool CancelRequested() override
    {
        // Checks are counted from 1, so the -1 preset never matches. With 2 the first call still
        // says no, the second says yes, and from then on the answer stays yes.
        if (++checks == cancelAtCheck)
            cancel = true;
        return cancel;
    }
    void UpdateImportStatus(ImportStatusMode mode) override
    {
        // The names are indexed by the value of the mode, so their order must follow
        // ImportStatusMode. A mode added there needs its name here, or the index runs past the
        // array.
        static const char* const names[] = {"", "Refresh", "Ready", "Finished", "Incomplete"};
        log.push_back(names[static_cast<int>(mode)]);
    }
    void ShowCameraCount(std::int32_t count) override { log.push_back(std::to_string(count)); }
    void TargetEmptied() override { log.push_back("TargetEmptied"); }

    // One list takes stages and camera counts alike, so a test can check their order against each
    // other and not just that they came.
    std::vector<std::string> log;
    bool cancel = false;
    int checks = 0;
    int cancelAtCheck = -1;
};

class ImportRunTest : public ::testing::Test
{
protected:
    ImportRunTest()
    {
        // Both folders point at the temporary one, so import/ and asc/ of a run are found below it
        // and nothing outside is touched.
        state.programFolder = state.dataFolder = program.Path();
        state.pathSuffix = "/";
        state.settings = std::make_shared<cSettingsClass>(cSettingsClass::FromText("[Settings]\n"));
    }

    std::string WriteOv2(const std::string& name)
    {
        // The s suffix matters: it makes a string of two bytes that includes the zero, while a
        // plain literal would be cut off before it.
        return program.Write("import/ov2/" + name, test::Ov2Bytes().Point(2, 1, 2, "a\0"s).Bytes());
    }

    test::TempFolder program;
    AppState state;
    LogObserver observer;
};

TEST_F(ImportRunTest, MissingTargetFolderImportsNothing)
{
    // There is a good source file, so only the missing asc/ can be what stops the run.
    program.Write("import/txt/a.txt", "1.0,51.0,1,50\r\n");
    ImportRun run(state, observer);
    EXPECT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::TargetNotEmptied);
    EXPECT_FALSE(run.FilesModified());
    EXPECT_TRUE(observer.log.empty());
    // Nothing was read either: the target is dealt with before the first source line is parsed.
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
        // What the child changes in memory never reaches the parent. It therefore has its own
        // observer, judges the run itself, and hands back just 0 or 1; the parent checks only the
        // files.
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
    // A source folder that does not exist means nothing to import, not an error, in contrast to
    // one that exists but cannot be listed.
    EXPECT_EQ(run.Run(ImportSourceKind::Ov2), ImportVerdict::Finished);
    // Emptying the target counts as a modification, even when it held nothing.
    EXPECT_TRUE(run.FilesModified());
    EXPECT_EQ(observer.log, (std::vector<std::string>{"Ready", "TargetEmptied", "Finished"}));
}

TEST_F(ImportRunTest, TheRunHandsTheRemovedFilesToTheTrashBeforeConverting)
{
    program.Write("asc/Old.asc", "old");
    program.Write("asc/readme.bak", "notes");
    program.MakeFolder("trash");
    program.Write("import/ov2/a.ov2", test::Ov2Bytes().Point(2, 1, 2, "a\0"s).Bytes());
    FolderTrash trash(program / "trash");
    ImportRun run(state, observer, &trash);
    EXPECT_EQ(run.Run(ImportSourceKind::Ov2), ImportVerdict::Finished);
    // Both old files are counted, the .bak too: emptying takes each file of asc/, not only those
    // with the extension of the outputs.
    EXPECT_EQ(run.TrashedFiles(), 2);
    EXPECT_EQ(ReadBytes(program / "trash/Old.asc"), "old");
    EXPECT_EQ(ReadBytes(program / "trash/readme.bak"), "notes");
    // Only the converted file is left. The old ones must have gone before the conversion, or the
    // new output could have ended up in the trash with them.
    EXPECT_EQ(CountFolderFiles(program / "asc", ""), 1);
}

TEST_F(ImportRunTest, BothConversionsSayWhenEachSourceFileIsThrough)
{
    // Counts the calls instead of logging them, so that the logs expected in the other tests stay
    // free of this one.
    struct Counting : LogObserver
    {
        int done = 0;
        void SourceFileDone() override { ++done; }
    };
    program.MakeFolder("asc");
    program.Write("import/ov2/a.ov2", test::Ov2Bytes().Point(2, 1, 2, "a\0"s).Bytes());
    program.Write("import/ov2/b.ov2", test::Ov2Bytes().Byte(7).Bytes()); // fails, still through
    program.Write("import/txt/a.txt", "1.0,51.0,1,50\r\n");
    program.Write("import/txt/b.txt", "1.0,51.0,1,50\r\n");
    program.Write("import/txt/c.txt", "1.0,51.0,1,50\r\n");
    for (const auto& [kind, files] :
         {std::pair{ImportSourceKind::Ov2, 2}, std::pair{ImportSourceKind::Text, 3}}) {
        Counting counting;
        ImportRun run(state, counting);
        // The verdict is not looked at: the first run is incomplete because of b.ov2. The second
        // run starts by emptying what the first one wrote.
        run.Run(kind);
        EXPECT_EQ(counting.done, files);
    }
}

TEST_F(ImportRunTest, Ov2RunReplacesTheTargetAndAFailedFileMakesItIncomplete)
{
    program.Write("asc/Old.asc", "");
    program.Write("asc/old.txt", "");
    program.Write("import/ov2/a.ov2", test::Ov2Bytes().Point(2, 1, 2, "a\0"s).Bytes());
    program.Write("import/ov2/b.ov2", test::Ov2Bytes().Byte(7).Bytes());
    ImportRun run(state, observer);
    // One bad file does not stop the run. It makes the verdict Incomplete, and the good file is
    // converted all the same.
    EXPECT_EQ(run.Run(ImportSourceKind::Ov2), ImportVerdict::Incomplete);
    EXPECT_EQ(run.FailedOv2Files(), 1);
    // Old.asc and old.txt are gone and the failed b.ov2 left no output, so a.asc is the only file.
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
        // The camera count 2 and a second Ready come before the first Refresh: the text import
        // reads its sources through before it writes any output.
        EXPECT_EQ(observer.log, (std::vector<std::string>{"Ready", "TargetEmptied", "2", "Ready",
                                                          "Refresh", "Refresh", "Finished"}));
    }
    // One line of an unknown type: every valid camera is still written, the run is incomplete.
    program.Write("import/txt/b.txt", "3.0,53.0,7,50\r\n");
    // The observer is shared with the run above, whose last stage would otherwise stand before
    // those of this one.
    observer.log.clear();
    ImportRun run(state, observer);
    EXPECT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Incomplete);
    EXPECT_EQ(run.Text().SkippedRecords(), 1);
    // The skipped line adds no file: the two valid cameras give the same two outputs as before.
    EXPECT_EQ(CountFolderFiles(program / "asc", ".asc"), 2);
    EXPECT_EQ(observer.log.back(), "Incomplete");
}

// A dangling link named like an output file must not lead the output out of asc/, neither
// when it stands there before the run nor when it turns up while the run writes.
TEST_F(ImportRunTest, OutputsNeverGoThroughALink)
{
    program.MakeFolder("asc");
    program.MakeFolder("elsewhere");
    // The link has the very name of an output the first camera leads to, and its target does not
    // exist. Opening that name for writing would follow the link and create the file in
    // elsewhere/.
    const std::string outside = program / "elsewhere/Fixed_Camera_050.asc";
    fs::create_symlink(outside, program / "asc/Fixed_Camera_050.asc");
    program.Write("import/txt/a.txt", CrLfLines({"1.0,51.0,1,50", "2.0,52.0,1,80"}));
    ImportRun run(state, observer);
    EXPECT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Finished);
    // symlink_status does not follow links, so it would also notice a link put at that place, even
    // a dangling one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    EXPECT_FALSE(fs::is_symlink(program / "asc/Fixed_Camera_050.asc"));
    EXPECT_NE(ReadBytes(program / "asc/Fixed_Camera_050.asc").find("1.0, 51.0"), std::string::npos);

    // A run would clear this link away while emptying asc/. Calling the conversion directly lets
    // it meet the link at the moment of writing.
    fs::create_symlink(outside, program / "asc/planted");
    EXPECT_TRUE(ConvertOv2File(WriteOv2("p.ov2"), program / "asc/planted", SourceStructure::Basic));
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    EXPECT_FALSE(fs::is_symlink(program / "asc/planted"));
}

// Something that cannot be listed where the source folder should be: the run fails before
// the target folder is touched. Tests run as root, whom permission bits do not stop, so the
// unreadable folder is a file, a FIFO or a dangling link in its place.
TEST_F(ImportRunTest, AnUnreadableSourceFolderFailsBeforeAnythingIsRemoved)
{
    struct Case
    {
        const char* name;
        void (*make)(const std::string& path);
    };
    // The FIFO is the awkward one: opening it for reading waits until somebody writes, so a run
    // that simply opened its source would hang here instead of failing.
    const Case cases[] = {
        {"a file", [](const std::string& path) { ASSERT_TRUE(WriteWholeFile(path, "x")); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a dangling link",
         [](const std::string& path) { fs::create_symlink("/nonexistent", path); }},
    };
    for (const Case& c : cases) {
        for (const ImportSourceKind kind : {ImportSourceKind::Ov2, ImportSourceKind::Text}) {
            SCOPED_TRACE(testing::Message() << c.name << " as source " << static_cast<int>(kind));
            program.Write("asc/Kept.asc", "1.0, 51.0, \"kept\"\r\n");
            const std::string source = ImportSourceFolder(state, kind);
            fs::create_directories(fs::path(source).parent_path());
            // Clears the place in case something is there already, as the three replacements can
            // only be made where nothing exists.
            fs::remove_all(source);
            c.make(source);
            observer.log.clear();
            ImportRun run(state, observer);
            EXPECT_EQ(run.Run(kind), ImportVerdict::Incomplete);
            EXPECT_TRUE(run.SourceUnreadable());
            EXPECT_FALSE(run.FilesModified());
            EXPECT_EQ(ReadBytes(program / "asc/Kept.asc"), "1.0, 51.0, \"kept\"\r\n");
            // The final stage alone is reported, with neither Ready nor TargetEmptied before it,
            // which shows that the run ended before it got to asc/.
            EXPECT_EQ(observer.log, std::vector<std::string>{"Incomplete"});
            // Removes the link itself and not what it points to, and makes room for the next
            // round.
            fs::remove(source);
        }
    }
}

// One source file of the folder that cannot be opened (listed, but not readable by this user)
// stops the run before asc/ is emptied; before the check the emptying went first and the
// file's conversion failed after it. The run goes on in a child as "nobody" when root, whom
// permission bits do not stop; every folder is open to it so that only the source is not.
TEST_F(ImportRunTest, AnUnreadableSourceFileFailsBeforeAnythingIsRemoved)
{
    for (const ImportSourceKind kind : {ImportSourceKind::Ov2, ImportSourceKind::Text}) {
        SCOPED_TRACE(static_cast<int>(kind));
        program.Write("asc/Kept.asc", "kept");
        const std::string folder = ImportSourceFolder(state, kind);
        const std::string good = kind == ImportSourceKind::Ov2
                                     ? test::Ov2Bytes().Point(2, 1, 2, "a\0"s).Bytes()
                                     : CrLfLines({"1.0,51.0,1,50"});
        const std::string extension(ImportSourceExtension(kind));
        // Write takes a path relative to the temporary folder, so the folder's own path and the
        // slash after it are cut off the full path.
        program.Write(folder.substr(program.Path().size() + 1) + "/a" + extension, good);
        const std::string locked =
            program.Write(folder.substr(program.Path().size() + 1) + "/b" + extension, good);
        fs::permissions(locked, fs::perms::none);
        // The child may run as another user, who needs access to each folder on the way. Otherwise
        // the run could fail for a locked folder and the test would pass for the wrong reason.
        for (const auto& entry : fs::recursive_directory_iterator(program.Path())) {
            if (entry.is_directory())
                fs::permissions(entry.path(), fs::perms::all);
        }
        // The iterator yields what lies below the folder but not the folder itself, so that one is
        // opened separately.
        fs::permissions(program.Path(), fs::perms::all);
        fs::permissions(program / "asc/Kept.asc", fs::perms::all);
        // The helper bars writing to the folder it is given. An unrelated one is named so that
        // asc/ stays writable: Kept.asc could be deleted, and survives only because the run stops
        // first.
        test::TempFolder unused;
        const auto status = test::RunWithoutWriteAccess(unused.Path(), [&] {
            ImportRun run(state, observer);
            // The run must name the locked file b, although a comes with it and can be read: one
            // unreadable source is enough to stop.
            const bool stopped = run.Run(kind) == ImportVerdict::Incomplete &&
                                 run.UnreadableSource() == locked && !run.FilesModified();
            return stopped ? 0 : 1;
        });
        if (!status)
            GTEST_SKIP() << "no child could run as another user";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(ReadBytes(program / "asc/Kept.asc"), "kept");
        // Clears the sources, the locked one included, before the next kind is set up.
        fs::remove_all(folder);
    }
}

TEST_F(ImportRunTest, CancelledTextRunWritesNothing)
{
    program.MakeFolder("asc");
    program.Write("import/txt/a.txt", CrLfLines({"1.0,51.0,1,50", "2.0,52.0,1,80"}));
    // The first check lets the run go on and the second cancels it, so it stops after it has begun
    // and not at the very start.
    observer.cancelAtCheck = 2;
    ImportRun run(state, observer);
    EXPECT_EQ(run.Run(ImportSourceKind::Text), ImportVerdict::Incomplete);
    // asc/ was already emptied when the cancel came, and that alone counts as a modification. The
    // old files do not come back.
    EXPECT_TRUE(run.FilesModified());
    EXPECT_EQ(CountFolderFiles(program / "asc", ""), 0);
    EXPECT_EQ(observer.log.back(), "Incomplete");
}

} // namespace
} // namespace rq
