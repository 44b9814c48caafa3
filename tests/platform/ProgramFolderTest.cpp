// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramFolder.h"

#include "support/TempFolder.h"
#include "support/WithoutWriteAccess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rq {
namespace {

using test::ReadBytes;
using test::TempFolder;

// Every name under a folder, relative, folders ending in "/", sorted.
std::vector<std::string> TreeOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_directory())
            name += "/";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An install under <root>/usr: the programs in usr/bin, the shipped tree in
// usr/share/radarquill, the user's home in <root>/home.
struct Install
{
    Install()
    {
        root.MakeFolder("usr/bin");
        root.Write("usr/share/radarquill/Settings.ini", "[Type1]\r\nFixed*\r\n");
        root.Write("usr/share/radarquill/lang/German.ini", "[Radarquill]\r\n");
        root.Write("usr/share/radarquill/demo/asc_demo/Fixed_Camera_050.asc", "1, 2\r\n");
        root.MakeFolder("usr/share/radarquill/demo/txt_demo");
        root.MakeFolder("usr/share/radarquill/asc");
        root.MakeFolder("home");
    }

    std::string Bin() const { return root / "usr/bin"; }
    std::string Shipped() const { return root / "usr/share/radarquill"; }
    std::string Home() const { return root / "home"; }
    std::string UserFolder() const { return root / "home/.local/share/Radarquill"; }

    Result<ProgramFolder> Find(const std::optional<std::string>& chosen = std::nullopt) const
    {
        return FindProgramFolder(chosen, Bin(), {"", Home()});
    }

    TempFolder root;
};

class ProgramFolderTest : public ::testing::Test
{
protected:
    Install m_install;
    const TempFolder& m_root = m_install.root;
    std::string Shipped() const { return m_install.Shipped(); }
    std::string UserFolder() const { return m_install.UserFolder(); }
    Result<ProgramFolder> Find(const std::optional<std::string>& chosen = std::nullopt) const
    {
        return m_install.Find(chosen);
    }
};

TEST(ProgramFolder, WhereTheFolderIsTaken)
{
    struct Row
    {
        const char* name;
        bool portable;                     // Settings.ini (as settings.INI) beside the program
        std::optional<std::string> chosen; // relative to the root
        std::string xdgDataHome;           // relative to the root, "relative/xdg" as given
        bool withHome;
        std::string folder; // expected, relative to the root
        bool installed;
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"OptionWinsOverPortable",    true,  "mine//", "",             true,  "mine",                         false},
        {"PortableBesideTheProgram",  true,  {},       "",             true,  "usr/bin",                      false},
        {"InstalledUnderXdgDataHome", false, {},       "xdg",          true,  "xdg/Radarquill",               true},
        {"InstalledWithoutXdgInHome", false, {},       "",             true,  "home/.local/share/Radarquill", true},
        {"RelativeXdgIsIgnored",      false, {},       "relative/xdg", true,  "home/.local/share/Radarquill", true},
        {"XdgAloneIsEnough",          false, {},       "xdg",          false, "xdg/Radarquill",               true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Install install;
        install.root.MakeFolder("mine");
        if (row.portable)
            install.root.Write("usr/bin/settings.INI", "");
        std::optional<std::string> chosen;
        if (row.chosen)
            chosen = install.root / *row.chosen;
        std::string xdg = row.xdgDataHome;
        if (!xdg.empty() && xdg != "relative/xdg")
            xdg = install.root / xdg;
        const Result<ProgramFolder> result = FindProgramFolder(
            chosen, install.Bin() + "/", {xdg, row.withHome ? install.Home() : std::string()});
        ASSERT_TRUE(result) << result.Message();
        EXPECT_EQ(result->folder, install.root / row.folder);
        EXPECT_EQ(result->installed, row.installed);
        if (row.installed) {
            EXPECT_EQ(TreeOf(result->folder), TreeOf(install.Shipped()));
        }
    }
}

TEST(ProgramFolder, FolderThatCannotBeUsedIsNamedWithItsReason)
{
    struct Row
    {
        const char* name;
        std::function<void(const Install&)> prepare;
        bool chooseMissing; // --program-folder <root>/gone/
        bool withHome;
        std::function<std::string(const Install&)> expected;
    };
    const auto nothing = [](const Install&) {};
    const std::vector<Row> rows = {
        {"OptionFolderMissing", nothing, true, true,
         [](const Install& i) {
             return "the program folder " + (i.root / "gone") + " does not exist";
         }},
        {"NoHomeNoXdg", nothing, false, false,
         [](const Install&) {
             return std::string("the program folder cannot be placed: neither XDG_DATA_HOME nor "
                                "HOME is set");
         }},
        {"ShippedTreeMissing", [](const Install& i) { fs::remove_all(i.Shipped()); }, false, true,
         [](const Install& i) {
             return "the program folder " + i.UserFolder() + " cannot be filled: the shipped " +
                    "folder " + i.Shipped() + " is missing";
         }},
        {"DataHomeIsAFile", [](const Install& i) { i.root.Write("home/.local/share", "a file"); },
         false, true,
         [](const Install& i) {
             return "the program folder " + i.UserFolder() + " cannot be created: Not a directory";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Install install;
        row.prepare(install);
        std::optional<std::string> chosen;
        if (row.chooseMissing)
            chosen = install.root / "gone/";
        const Result<ProgramFolder> result = FindProgramFolder(
            chosen, install.Bin(), {"", row.withHome ? install.Home() : std::string()});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.Message(), row.expected(install));
    }
}

// The error as the child found it, on its standard error for the log; 0 when it was expected.
int Expect(const std::string& error, const std::string& expected)
{
    if (error == expected)
        return 0;
    std::fprintf(stderr, "error: %s\nexpected: %s\n", error.c_str(), expected.c_str());
    return 1;
}

// Run without write access (as an unprivileged user when the test runs as root, who writes
// into any folder).
TEST_F(ProgramFolderTest, ReadOnlyFolderIsRefused)
{
    m_root.MakeFolder("locked");
    const std::string locked = m_root / "locked";
    const auto refused = test::RunWithoutWriteAccess(locked, [&] {
        return Expect(Find(locked).Message(),
                      "the program folder " + locked + " cannot be written: Permission denied");
    });
    if (!refused)
        GTEST_SKIP() << "no child process without write access to the folder";
    EXPECT_EQ(*refused, 0);
}

// Later starts, as after an update: what the user changed or removed from the shipped files
// stays as it is, what is new in the shipped tree appears, and names match ignoring case.
TEST_F(ProgramFolderTest, LaterStartsAddWhatIsMissingAndOverwriteNothing)
{
    ASSERT_TRUE(Find());
    m_root.Write("home/.local/share/Radarquill/Settings.ini", "[Type1]\r\nmine*\r\n");
    fs::remove(UserFolder() + "/demo/asc_demo/Fixed_Camera_050.asc");
    fs::rename(UserFolder() + "/lang", UserFolder() + "/LANG");
    fs::remove_all(UserFolder() + "/demo/txt_demo");
    m_root.Write("home/.local/share/Radarquill/asc/Own.asc", "3, 4\r\n");
    // The update: a new language, a changed demonstration file, a new folder, a folder
    // where the user keeps a file of that name.
    m_root.Write("usr/share/radarquill/lang/French.ini", "[Radarquill]\r\n");
    m_root.Write("usr/share/radarquill/demo/asc_demo/Fixed_Camera_050.asc", "5, 6\r\n");
    m_root.Write("usr/share/radarquill/Settings.ini", "[Type1]\r\nnew*\r\n");
    m_root.MakeFolder("usr/share/radarquill/import/ov2");
    m_root.Write("home/.local/share/Radarquill/txt", "the user's file");
    m_root.Write("usr/share/radarquill/txt/SpeedCamText.txt", "");

    const Result<ProgramFolder> again = Find();
    ASSERT_TRUE(again) << again.Message();
    EXPECT_EQ(ReadBytes(UserFolder() + "/Settings.ini"), "[Type1]\r\nmine*\r\n");
    EXPECT_EQ(ReadBytes(UserFolder() + "/demo/asc_demo/Fixed_Camera_050.asc"), "5, 6\r\n");
    EXPECT_EQ(ReadBytes(UserFolder() + "/txt"), "the user's file");
    EXPECT_EQ(TreeOf(UserFolder()),
              (std::vector<std::string>{"LANG/", "LANG/French.ini", "LANG/German.ini",
                                        "Settings.ini", "asc/", "asc/Own.asc", "demo/",
                                        "demo/asc_demo/", "demo/asc_demo/Fixed_Camera_050.asc",
                                        "demo/txt_demo/", "import/", "import/ov2/", "txt"}));
}

TEST_F(ProgramFolderTest, UserSettingsFileInOtherCaseIsKept)
{
    m_root.Write("home/.local/share/Radarquill/settings.ini", "mine");
    ASSERT_TRUE(Find());
    EXPECT_FALSE(fs::exists(UserFolder() + "/Settings.ini"));
    EXPECT_EQ(ReadBytes(UserFolder() + "/settings.ini"), "mine");
}

TEST_F(ProgramFolderTest, ReadOnlyShippedFilesBecomeTheUsersToChange)
{
    chmod((Shipped() + "/Settings.ini").c_str(), 0444);
    ASSERT_TRUE(Find());
    struct stat copied = {};
    ASSERT_EQ(stat((UserFolder() + "/Settings.ini").c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mode & 0777, 0644u);
    EXPECT_EQ(ReadBytes(UserFolder() + "/Settings.ini"), "[Type1]\r\nFixed*\r\n");
}

TEST_F(ProgramFolderTest, UnreadableShippedFileFailsNamingIt)
{
    chmod((Shipped() + "/lang/German.ini").c_str(), 0);
    // The shipped tree is read-only as installed; the home takes the seeded folder whoever
    // runs the child (an unprivileged user when the test runs as root, who reads any file).
    chmod(m_install.Home().c_str(), 0777);
    const auto failed = test::RunWithoutWriteAccess(Shipped() + "/lang", [&] {
        const std::string error = Find().Message();
        const std::string named =
            "cannot read " + Shipped() + "/lang/German.ini: Permission denied";
        return Expect(error.find(named) == std::string::npos ? error : named, named);
    });
    if (!failed)
        GTEST_SKIP() << "no child process without the rights to read the file";
    EXPECT_EQ(*failed, 0);
    // No half-written copy or temporary file is left for a later start to keep.
    EXPECT_EQ(TreeOf(UserFolder() + "/lang"), std::vector<std::string>{});
}

} // namespace
} // namespace rq

namespace rq {
namespace {

// A relative HOME is ignored as a relative XDG_DATA_HOME is: it once put the program folder
// under the current folder. Seeding never follows a link where the shipped tree has a folder:
// it once copied the language files into wherever a link at lang/ pointed.
TEST(ProgramFolder, ARelativeHomeIsRefusedAndSeedingNeverFollowsALink)
{
    Install install;
    const Result<ProgramFolder> relative =
        FindProgramFolder(std::nullopt, install.Bin(), {"also/relative", "home"});
    EXPECT_EQ(relative.Message(),
              "the program folder cannot be placed: HOME (home) is not an absolute path");
    EXPECT_FALSE(fs::exists(fs::current_path() / "home/.local/share/Radarquill"));

    install.root.MakeFolder("elsewhere");
    install.root.MakeFolder("home/.local/share/Radarquill");
    fs::create_directory_symlink(install.root / "elsewhere",
                                 install.root / "home/.local/share/Radarquill/lang");
    const Result<ProgramFolder> seeded = install.Find();
    EXPECT_TRUE(seeded) << seeded.Message();
    EXPECT_TRUE(fs::is_empty(install.root / "elsewhere"));
    EXPECT_TRUE(fs::exists(install.UserFolder() + "/Settings.ini"));
}

} // namespace
} // namespace rq
