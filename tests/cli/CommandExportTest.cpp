#include "Cli.h"

#include "platform/FileServices.h"
#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace rq {
namespace {

constexpr const char* kSettings = "[Type1]\r\nFixed_*.asc\r\n[Type3]\r\nRedLight_*.asc\r\n"
                                  "[Type5]\r\n*mobil*.asc\r\n[RedLight]\r\nred light\r\n"
                                  "[Units]\r\nmph\r\n[Settings]\r\nSourceStructure=2\r\n";

// A program folder with a normal and a demonstration tree, driven through the batch command.
class CommandExportTest : public testing::Test
{
protected:
    CommandExportTest()
    {
        m_folder.Write("Settings.ini", kSettings);
        m_folder.Write("asc/Fixed_Camera_050.asc",
                       "; Generic Ascii file created by Radarquill.\r\n\r\n"
                       "4.5, 52.0, \"A1\", 1, 90\r\n"
                       "4.6, 52.1, \"Red Light A2\"\r\n"
                       "4.7, 52.2\r\n");
        m_folder.Write("asc/UK_Mobile_30mph.asc", "-1.5, 51.5, \"M4\"\r\n");
        m_folder.Write("asc/Unsorted.asc", "9.5, 50.0, \"never exported\"\r\n");
        m_folder.MakeFolder("txt");
        m_folder.Write("demo/asc_demo/RedLight_Camera_000.asc", "5.5, 53.0, \"Demo\"\r\n");
        m_folder.MakeFolder("demo/txt_demo");
    }

    int Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--program-folder", m_folder.Path()});
        m_out.str("");
        m_err.str("");
        return cli::RunCli(arguments, "/nonexistent", m_store, m_out, m_err);
    }

    std::string Results() const { return test::ReadBytes(m_folder / "Export Results.txt"); }

    test::TempFolder m_folder;
    MemoryUserSettingsStore m_store;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

const std::string kNormalExport =
    test::CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "4.5,52.0,1,50,1,90", "4.6,52.1,3,50,0,0",
                     "-1.5,51.5,5,30,0,0"});

TEST_F(CommandExportTest, ReplaceIsTheDefault)
{
    m_folder.Write("txt/SpeedCamText.txt", "the previous export\r\n");
    ASSERT_EQ(Run({"--normal", "export"}), 0) << m_err.str();
    EXPECT_EQ(test::ReadBytes(m_folder / "txt/SpeedCamText.txt"), kNormalExport);
    // SaveResults is on when never set; stdout carries exactly the file's text.
    EXPECT_EQ(m_out.str(), Results());
    EXPECT_NE(m_out.str().find("Type 1 Fixed Speed Camera.......:            1                 1"
                               "                1\r\n"),
              std::string::npos);
    EXPECT_EQ(m_err.str(), "");
    ASSERT_EQ(Run({"--normal", "export", "--replace"}), 0);
    EXPECT_EQ(test::ReadBytes(m_folder / "txt/SpeedCamText.txt"), kNormalExport);
}

TEST_F(CommandExportTest, DemonstrationTree)
{
    ASSERT_EQ(Run({"--demo", "export"}), 0) << m_err.str();
    EXPECT_EQ(test::ReadBytes(m_folder / "demo/txt_demo/SpeedCamText.txt"),
              test::CrLfLines({"X,Y,TYPE,SPEED,DirType,Direction", "5.5,53.0,3,0,0,0"}));
    EXPECT_EQ(test::ReadBytes(m_folder / "demo/Export Results.txt"), m_out.str());
    EXPECT_FALSE(FileExists(m_folder / "txt/SpeedCamText.txt"));
}

TEST_F(CommandExportTest, SaveAsCreatesOrReplacesTheFile)
{
    const std::string target = m_folder / "elsewhere.txt";
    m_folder.Write("elsewhere.txt", "anything");
    ASSERT_EQ(Run({"--normal", "export", "--save-as", target}), 0) << m_err.str();
    EXPECT_EQ(test::ReadBytes(target), kNormalExport);
    EXPECT_FALSE(FileExists(m_folder / "txt/SpeedCamText.txt"));
}

TEST_F(CommandExportTest, AppendAddsRecordsToAValidFile)
{
    const std::string target = m_folder.Write("mine.txt", "x,y,type,speed,dirtype,direction\r\n"
                                                          "1.5,2.5,2,0,0,0");
    ASSERT_EQ(Run({"--normal", "export", "--append", target}), 0) << m_err.str();
    EXPECT_EQ(test::ReadBytes(target),
              test::CrLfLines({"x,y,type,speed,dirtype,direction", "1.5,2.5,2,0,0,0",
                               "4.5,52.0,1,50,1,90", "4.6,52.1,3,50,0,0", "-1.5,51.5,5,30,0,0"}));
    EXPECT_NE(m_out.str().find("Appended Speed Camera Results"), std::string::npos);
    EXPECT_EQ(m_out.str(), Results());
}

TEST_F(CommandExportTest, AppendRefusesAnInvalidFile)
{
    const std::string target = m_folder.Write("other.txt", "X, Y, TYPE\r\n");
    EXPECT_EQ(Run({"--normal", "export", "--append", target}), 1);
    EXPECT_EQ(m_err.str(), "radarquill-cli: Selected file is not a valid 'iGO 2006SE Plus' "
                           "speed camera file.          \n");
    EXPECT_EQ(test::ReadBytes(target), "X, Y, TYPE\r\n");
    EXPECT_EQ(m_out.str(), "");
    EXPECT_EQ(Run({"--normal", "export", "--append", m_folder / "missing.txt"}), 1);
    EXPECT_FALSE(FileExists(m_folder / "missing.txt"));
}

TEST_F(CommandExportTest, ResultsFileFollowsTheSettingAndTheOptions)
{
    m_store.Write("SaveResults", "0");
    ASSERT_EQ(Run({"--normal", "export"}), 0);
    EXPECT_FALSE(FileExists(m_folder / "Export Results.txt"));
    EXPECT_NE(m_out.str(), "");
    ASSERT_EQ(Run({"--normal", "export", "--results-file"}), 0);
    EXPECT_EQ(Results(), m_out.str());
    m_store.Write("SaveResults", "1");
    std::filesystem::remove(m_folder / "Export Results.txt");
    ASSERT_EQ(Run({"--normal", "export", "--no-results-file"}), 0);
    EXPECT_FALSE(FileExists(m_folder / "Export Results.txt"));
}

TEST_F(CommandExportTest, FailuresGiveOneLineAndStatusOne)
{
    std::filesystem::remove_all(m_folder / "txt");
    EXPECT_EQ(Run({"--normal", "export"}), 1);
    const std::string error = m_err.str();
    EXPECT_NE(error.find("cannot write the speed camera file"), std::string::npos);
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
    EXPECT_FALSE(FileExists(m_folder / "Export Results.txt"));

    std::filesystem::remove_all(m_folder / "asc");
    EXPECT_EQ(Run({"--normal", "export"}), 1);
    EXPECT_EQ(m_err.str(), "radarquill-cli: the camera folder " + m_folder / "asc" +
                               " does not exist\n");

    m_folder.MakeFolder("asc");
    EXPECT_EQ(Run({"--normal", "export"}), 1);
    EXPECT_NE(m_err.str().find("no classified camera file"), std::string::npos);
}

TEST_F(CommandExportTest, UsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--normal", "export", "--replace", "--append", "x.txt"},
        {"--normal", "export", "--save-as"},
        {"--normal", "export", "--append"},
        {"--normal", "export", "--frobnicate"},
        {"--normal", "export", "extra"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(Run(arguments), 2);
        const std::string error = m_err.str();
        EXPECT_EQ(error.substr(error.find('\n') + 1), "Try 'radarquill-cli --help'.\n");
    }
    EXPECT_FALSE(FileExists(m_folder / "txt/SpeedCamText.txt"));
}

} // namespace
} // namespace rq
