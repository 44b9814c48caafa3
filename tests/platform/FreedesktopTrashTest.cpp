// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FreedesktopTrash.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rq {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
class ScopedVariable
{
public:
    // Keeps the pointer itself, not a copy of the name, so the name has to outlive the object. The
    // callers here pass string literals.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        // Copied before the variable changes: the text getenv points to may be overwritten or
        // freed by setenv or unsetenv.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        // An empty m_old means the variable did not exist before, so it is removed again. Setting
        // it to "" would leave a variable that getenv still finds.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the old value a second time, perhaps over a newer one.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A home of its own (no ~/.local/share yet), the files to trash in a folder of their own, and
// a current folder of its own that must stay empty whatever the environment says.
class FreedesktopTrashTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so HOME already names folder/home when that
    // folder is made here.
    FreedesktopTrashTest() : m_cwd(fs::current_path())
    {
        folder.MakeFolder("home");
        folder.MakeFolder("files");
        folder.MakeFolder("current");
        // The current folder belongs to the whole process. A relative path used by mistake would
        // put its files in "current", where CurrentFolderEmpty sees them.
        fs::current_path(folder / "current");
    }
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary folder by the time `folder` goes.
    ~FreedesktopTrashTest() override { fs::current_path(m_cwd); }

    bool CurrentFolderEmpty() const { return fs::is_empty(folder / "current"); }
    // The permission bits with setuid, setgid and sticky, without the file type. A failed stat
    // gives 0, so a missing folder also fails a comparison with 0700.
    static unsigned Mode(const std::string& path)
    {
        struct stat info
        {
        };
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    // Declared before the variables because `home` takes its value from it. Destruction runs in
    // reverse, so the environment is restored while the folder still stands.
    TempFolder folder;
    ScopedVariable home{"HOME", folder / "home"};
    // Unset, so that a value from the environment the tests are started in cannot send their files
    // to a real trash.
    ScopedVariable dataHome{"XDG_DATA_HOME", std::nullopt};
    FreedesktopTrash trash;

private:
    fs::path m_cwd;
};

// The Path= of an info file of exactly the form "[Trash Info]", "Path=…", "DeletionDate=" with
// YYYY-MM-DDThh:mm:ss, each line ending in LF. (No std::regex: GCC 12 warns inside it under
// the sanitizer build's -O2.)
bool ReadTrashInfo(const std::string& text, std::string& path)
{
    const std::string head = "[Trash Info]\nPath=";
    const std::string dateKey = "\nDeletionDate=";
    // With start position 0, rfind can match only at the very beginning, which makes this a prefix
    // test.
    if (text.rfind(head, 0) != 0)
        return false;
    // `end` is the LF that closes the Path line. dateKey begins with that same LF, so one compare
    // checks both that the line ends there and that the date line follows directly.
    const std::size_t end = text.find('\n', head.size());
    if (end == std::string::npos || text.compare(end, dateKey.size(), dateKey) != 0)
        return false;
    const std::string date = text.substr(end + dateKey.size());
    // A '0' stands for any digit, and every other character has to match exactly. The equal
    // length, 20 with the LF, rules out anything after the date. Only the form is checked: month
    // 99 would pass.
    const std::string shape = "0000-00-00T00:00:00\n";
    if (date.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = date[i] >= '0' && date[i] <= '9';
        if (shape[i] == '0' ? !digit : date[i] != shape[i])
            return false;
    }
    // `path` is written only once the whole text has matched; on false it keeps its old value.
    path = text.substr(head.size(), end - head.size());
    return true;
}

TEST_F(FreedesktopTrashTest, NamesAreBytesAndTheInfoPathIsPercentEncoded)
{
    struct Row
    {
        const char* label;
        std::string name;
        std::string encoded;
    };
    // Each byte outside the plain set becomes % and two uppercase hex digits: \xe9 gives %E9, a
    // space %20. The percent sign itself becomes %25, so "a%41.asc" is stored as "a%2541.asc" and
    // does not decode to "aA.asc". The UTF-8 name is split into two literals because the e would
    // otherwise be read as another digit of \x9f.
    const std::vector<Row> rows = {
        {"plain", "Fixed_Camera_050.asc", "Fixed_Camera_050.asc"},
        {"Windows-1252, not UTF-8", "Caf\xe9 \x80.asc", "Caf%E9%20%80.asc"},
        {"a percent sign", "a%41.asc", "a%2541.asc"},
        {"URI delimiters", "x;y#z?.asc", "x%3By%23z%3F.asc"},
        {"UTF-8",
         "Stra\xc3\x9f"
         "e.asc",
         "Stra%C3%9Fe.asc"},
    };
    const std::string trashFolder = folder / "home/.local/share/Trash";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string path = folder.Write("files/" + row.name, row.label);
        const Status result = trash.MoveToTrash(path);
        EXPECT_TRUE(result) << result.Message();
        // symlink_status does not follow links, so even a dangling link left at the old place
        // would count as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        EXPECT_EQ(ReadBytes(trashFolder + "/files/" + row.name), row.label);
        const std::string text = ReadBytes(trashFolder + "/info/" + row.name + ".trashinfo");
        std::string infoPath;
        ASSERT_TRUE(ReadTrashInfo(text, infoPath)) << text;
        // The temporary folder's part varies between runs and is taken from TrashInfoPath; the
        // encoding of the name is checked against the text spelled out in the row.
        EXPECT_EQ(infoPath, TrashInfoPath(folder / "files") + "/" + row.encoded);
    }
    EXPECT_TRUE(CurrentFolderEmpty());
}

TEST_F(FreedesktopTrashTest, AMissingDataFolderIsMadePrivateNeverTheCurrentFolder)
{
    struct Row
    {
        const char* label;
        std::optional<std::string> home;
        std::optional<std::string> dataHome;
        bool moved;
        std::string trashFolder; // relative to the test's folder
    };
    const std::vector<Row> rows = {
        {"no ~/.local/share", "home", std::nullopt, true, "home/.local/share/Trash"},
        {"XDG_DATA_HOME", "home", "data", true, "data/Trash"},
        {"a relative XDG_DATA_HOME is ignored", "home", "relative", true,
         "home/.local/share/Trash"},
        {"a relative HOME", "relative", std::nullopt, false, ""},
        {"no HOME", std::nullopt, std::nullopt, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempFolder own;
        // Names become absolute under this row's own folder, except "relative", which is passed on
        // as it stands, and nullopt, which leaves the variable unset.
        const auto absolute = [&own](const std::optional<std::string>& name) {
            return name && *name != "relative" ? std::optional(own / *name) : name;
        };
        own.MakeFolder("home");
        const std::string path = own.Write("files/a.asc", "cameras");
        // These hide the fixture's settings for one row and put them back at the end of each pass,
        // also on `continue`. The same `trash` object serves every row, so the environment has to
        // be read at the time of the move.
        ScopedVariable home("HOME", absolute(row.home));
        ScopedVariable data("XDG_DATA_HOME", absolute(row.dataHome));
        const Status result = trash.MoveToTrash(path);
        EXPECT_EQ(result.Ok(), row.moved) << result.Message();
        EXPECT_TRUE(CurrentFolderEmpty());
        if (!row.moved) {
            EXPECT_EQ(ReadBytes(path), "cameras");
            EXPECT_TRUE(result.Is(FailureKind::NotMoved));
            EXPECT_EQ(result.Error().subject, path);
            EXPECT_NE(result.Error().detail.find("HOME"), std::string::npos) << result.Message();
            continue;
        }
        const std::string trashFolder = own / row.trashFolder;
        EXPECT_EQ(ReadBytes(trashFolder + "/files/a.asc"), "cameras");
        // The empty string checks the trash folder itself, the others its two subfolders.
        for (const char* made : {"", "/files", "/info"})
            EXPECT_EQ(Mode(trashFolder + made), 0700u) << made;
    }
}

TEST_F(FreedesktopTrashTest, ASecondFileOfTheSameNameKeepsTheFirst)
{
    const std::string trashFolder = folder / "home/.local/share/Trash";
    for (const char* bytes : {"first", "second", "third"}) {
        // The path is free to be written again because the previous pass moved the file away.
        const std::string path = folder.Write("files/a.asc", bytes);
        EXPECT_TRUE(trash.MoveToTrash(path));
    }
    // The number goes after the whole name, extension included, and starts at 2. The info file
    // carries the same number: a.asc.2 goes with a.asc.2.trashinfo.
    EXPECT_EQ(ReadBytes(trashFolder + "/files/a.asc"), "first");
    EXPECT_EQ(ReadBytes(trashFolder + "/files/a.asc.2"), "second");
    EXPECT_EQ(ReadBytes(trashFolder + "/files/a.asc.3"), "third");
    for (const char* info : {"a.asc", "a.asc.2", "a.asc.3"}) {
        // All three infos name the original path without a number. The closing LF in the search
        // makes "a.asc.2" in the Path line fail.
        EXPECT_NE(ReadBytes(trashFolder + "/info/" + info + ".trashinfo")
                      .find("Path=" + TrashInfoPath(folder / "files/a.asc") + "\n"),
                  std::string::npos)
            << info;
    }
}

TEST_F(FreedesktopTrashTest, WhatTheTrashCannotTakeStaysWhereItWas)
{
    const std::string target = folder.Write("files/target.asc", "pointed to");
    const std::string link = folder / "files/link.asc";
    fs::create_symlink(target, link);
    const std::string fifo = folder / "files/fifo.asc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The import deletes these instead, naming them with the words.
    EXPECT_EQ(trash.MoveToTrash(link).Error(), (Failure{FailureKind::NotTaken, link, "a link"}));
    EXPECT_EQ(trash.MoveToTrash(fifo).Error(),
              (Failure{FailureKind::NotTaken, fifo, "not an ordinary file"}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(ReadBytes(target), "pointed to");

    // A trash whose info or files folder cannot be had: no info is left without its file.
    for (const char* blocked : {"info", "files"}) {
        SCOPED_TRACE(blocked);
        TempFolder data;
        // An ordinary file stands where a subfolder is needed, which is what leads to ENOTDIR
        // below.
        data.Write(std::string("Trash/") + blocked, "not a folder");
        ScopedVariable dataHome("XDG_DATA_HOME", data.Path());
        const Status result = trash.MoveToTrash(target);
        EXPECT_TRUE(result.Is(FailureKind::NotMoved)) << result.Message();
        EXPECT_EQ(result.Error().detail,
                  "the trash " + (data / "Trash") + " cannot be made: Not a directory");
        EXPECT_EQ(result.Error().osError, ENOTDIR);
        EXPECT_EQ(ReadBytes(target), "pointed to");
        // When "info" is itself a file, this lookup meets ENOTDIR, which fs::exists reports as
        // false without throwing.
        EXPECT_FALSE(fs::exists(data / "Trash/info/target.asc.trashinfo"));
    }
}

// No room for the info file (a child process whose file size limit is 0 bytes, its signal
// ignored, so every write fails as on a full disk): the file stays where it was and no info
// file is left, neither an empty one nor one without its file.
TEST_F(FreedesktopTrashTest, ADiskWithNoRoomForTheInfoLeavesTheFileAndNoInfo)
{
    const std::string path = folder.Write("files/a.asc", "cameras");
    const std::string trashFolder = folder / "home/.local/share/Trash";
    // The size limit and the ignored signal apply to a whole process, so a child takes them on and
    // the test process can still write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path: a normal return would run the fixture's
    // destructors and the rest of the tests a second time, on folders the parent still uses.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0)
            ::_exit(3);
        const Status result = trash.MoveToTrash(path);
        if (!result.Is(FailureKind::NotMoved))
            ::_exit(4);
        ::_exit(result.Error().detail.find("the info file cannot be written") == std::string::npos
                    ? 5
                    : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status has a meaning only if the child ended by itself and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no limit, 4: not failed, 5: another reason";
    EXPECT_EQ(ReadBytes(path), "cameras");
    // is_empty throws for a missing folder, so this also shows that the trash folders were made
    // before the write failed.
    EXPECT_TRUE(fs::is_empty(trashFolder + "/info"));
    EXPECT_TRUE(fs::is_empty(trashFolder + "/files"));
    EXPECT_TRUE(CurrentFolderEmpty());

    // With room again the same file goes, with its info.
    EXPECT_TRUE(trash.MoveToTrash(path));
    EXPECT_EQ(ReadBytes(trashFolder + "/files/a.asc"), "cameras");
    EXPECT_NE(ReadBytes(trashFolder + "/info/a.asc.trashinfo").find("[Trash Info]\nPath="),
              std::string::npos);
}

TEST(VolumeTrashFolder, TheSharedStickyTrashOrTheUsersOwnNeverALink)
{
    const std::string uid = std::to_string(::geteuid());
    struct Row
    {
        const char* label;
        const char* shared; // what stands at $topdir/.Trash: "", "sticky", "plain"
        bool ownIsLink;
        std::string expected; // relative to topdir, "" when refused
    };
    const std::vector<Row> rows = {
        {"nothing there", "", false, ".Trash-" + uid},
        {"a sticky .Trash", "sticky", false, ".Trash/" + uid},
        {"a .Trash without the sticky bit", "plain", false, ".Trash-" + uid},
        {".Trash-$uid is a link", "", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempFolder topdir;
        if (*row.shared) {
            topdir.MakeFolder(".Trash");
            // Set explicitly after the folder is made, since the umask would otherwise take bits
            // away. The two cases differ in the sticky bit alone: 01777 against 0777.
            fs::permissions(topdir / ".Trash", std::string(row.shared) == "sticky"
                                                   ? fs::perms::all | fs::perms::sticky_bit
                                                   : fs::perms::all);
        }
        topdir.MakeFolder("elsewhere");
        if (row.ownIsLink)
            fs::create_directory_symlink(topdir / "elsewhere", topdir / (".Trash-" + uid));
        const std::string found = VolumeTrashFolder(topdir.Path());
        EXPECT_EQ(found, row.expected.empty() ? "" : topdir / row.expected);
        if (!found.empty()) {
            struct stat info
            {
            };
            // lstat looks at the entry itself, so a link could not pass with the mode of its
            // target.
            ASSERT_EQ(::lstat(found.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        }
        // In the link row, anything here would have been made through the link.
        EXPECT_TRUE(fs::is_empty(topdir / "elsewhere"));
    }
}

TEST(MoveIntoTrashFolder, AVolumeTrashKeepsThePathRelativeToItsTopFolder)
{
    TempFolder topdir;
    const std::string path = topdir.Write("cams/a b.asc", "x");
    const std::string trash = topdir / ".Trash-1000";
    EXPECT_TRUE(MoveIntoTrashFolder(path, trash, topdir.Path()));
    EXPECT_EQ(ReadBytes(trash + "/files/a b.asc"), "x");
    // The LF before Path= and the missing leading slash show that the path starts at "cams", below
    // the top folder. The slash between folder and name stays as it is, while the space is
    // encoded.
    EXPECT_NE(ReadBytes(trash + "/info/a b.asc.trashinfo").find("\nPath=cams/a%20b.asc\n"),
              std::string::npos);
}

} // namespace
} // namespace rq
