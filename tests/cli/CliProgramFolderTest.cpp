// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace rq::cli {
namespace {

// The batch command as installed: <root>/usr/bin beside <root>/usr/share/radarquill, and the
// user's folders under <root>/home, never the real user's.
class CliProgramFolderTest : public ::testing::Test
{
protected:
    // The home folder starts empty, so a run that needs a program folder has to make the user's
    // copy first. The one camera file carries its speed in its name, 050, and the pattern Fixed*
    // under [Type1] gives its type.
    CliProgramFolderTest()
    {
        m_root.MakeFolder("usr/bin");
        m_root.Write("usr/share/radarquill/Settings.ini", "[Type1]\r\nFixed*\r\n");
        m_root.Write("usr/share/radarquill/demo/asc_demo/Fixed_Camera_050.asc",
                     "4.5, 52.0, \"A1\"\r\n");
        m_root.MakeFolder("usr/share/radarquill/demo/txt_demo");
        m_root.MakeFolder("home");
    }

    int Run(const std::vector<std::string>& words, const std::string& home)
    {
        // Both streams are emptied first, so the assertions after a second Run in one test see
        // that run's text alone; m_store is not reset.
        m_out.str("");
        m_err.str("");
        return RunCli(words, {m_root / "usr/bin", UserEnvironment{"", home}}, m_store, m_out,
                      m_err);
    }

    test::TempFolder m_root;
    MemoryUserSettingsStore m_store;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(CliProgramFolderTest, FirstStartWorksOnTheUsersCopyOfTheDemonstration)
{
    ASSERT_EQ(Run({"--demo", "export"}, m_root / "home"), 0) << m_err.str();
    const std::string user = m_root / "home/.local/share/Radarquill";
    // The row traces back to the shipped files: 4.5,52.0 from the .asc line, 1 from [Type1], 50
    // from the 050 in the file name.
    EXPECT_EQ(test::ReadBytes(user + "/demo/txt_demo/SpeedCamText.txt"),
              test::CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "4.5,52.0,1,50,0,0"}));
    // The shipped tree stays as shipped.
    EXPECT_FALSE(
        std::filesystem::exists(m_root / "usr/share/radarquill/demo/txt_demo/SpeedCamText.txt"));
}

TEST_F(CliProgramFolderTest, UnusableFolderIsOneLineAndStatusOne)
{
    // A plain file in the place of a parent folder gives ENOTDIR even when the tests run as root,
    // whom a removed write permission would not stop.
    m_root.Write("home/.local/share", "a file where the folder goes");
    EXPECT_EQ(Run({"--demo", "classify"}, m_root / "home"), 1);
    EXPECT_EQ(m_err.str(), "radarquill-cli: the program folder " +
                               (m_root / "home/.local/share/Radarquill") +
                               " cannot be created: Not a directory\n");
    EXPECT_EQ(m_out.str(), "");
    // Usage and version need no program folder at all.
    EXPECT_EQ(Run({"--version"}, ""), 0);
}

} // namespace
} // namespace rq::cli
