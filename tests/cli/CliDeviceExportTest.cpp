// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace rq {
namespace {

// Runs the command line in process through cli::RunCli and checks exports to device formats: which
// stream gets what, which files appear and what a failure leaves behind. The constructor lays out
// a program folder with settings and two camera files. Run puts that folder in front of the test's
// arguments and clears both streams, so the checks after it see that run alone. Files in the
// folder stay from one Run to the next within a test.
class CliDeviceExportTest : public testing::Test
{
protected:
    CliDeviceExportTest()
    {
        m_folder.Write("Settings.ini", "[Type1]\r\nFixed_*.asc\r\n[Type5]\r\n*mobil*.asc\r\n"
                                       "[Units]\r\nmph\r\n[Settings]\r\nSourceStructure=2\r\n");
        // The second line has coordinates but no name; the GeoJSON test relies on it being counted
        // as passed over.
        m_folder.Write("asc/Fixed_Camera_050.asc", "4.5, 52.0, \"A1 & A2\", 1, 90\r\n"
                                                   "4.7, 52.2\r\n");
        // The name has a capital M while the pattern for type 5 is *mobil*.asc, so the match must
        // ignore case for this camera to be found.
        m_folder.Write("asc/UK_Mobile_30mph.asc", "-1.5, 51.5, \"M4\"\r\n");
        m_folder.MakeFolder("txt");
        m_store.Write("DemoMode", "0");
    }

    int Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--program-folder", m_folder.Path()});
        m_out.str("");
        m_err.str("");
        // The second argument is a folder that is not there, so a run can find its files only
        // through --program-folder.
        return cli::RunCli(arguments, "/nonexistent", m_store, m_out, m_err);
    }

    test::TempFolder m_folder;
    MemoryUserSettingsStore m_store;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(CliDeviceExportTest, TextFormatsGoToStandardOutputWithTheResultsOnStandardError)
{
    ASSERT_EQ(Run({"export", "--format", "geojson", "--save-as", "-", "--no-results-file"}), 0)
        << m_err.str();
    EXPECT_TRUE(m_out.str().starts_with("{\"type\":\"FeatureCollection\""));
    EXPECT_NE(m_out.str().find("\"name\":\"A1 & A2\",\"file\":\"Fixed_Camera_050.asc\""),
              std::string::npos);
    EXPECT_NE(m_out.str().find("\"name\":\"M4\""), std::string::npos);
    EXPECT_NE(m_err.str().find("Total Files and Cameras"), std::string::npos);
    // The line passed over is counted as the text export counts it.
    EXPECT_NE(m_err.str().find("2                1"), std::string::npos) << m_err.str();
    // The txt folder exists, so a missing file means that the text export did not run, not that it
    // had nowhere to write.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "txt/SpeedCamText.txt"));
}

TEST_F(CliDeviceExportTest, FolderFormatsWriteAFilePerType)
{
    ASSERT_EQ(Run({"export", "--format", "ov2", "--save-as", m_folder / "tomtom", "-q"}), 0)
        << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(m_folder / "tomtom/Fixed Speed Camera.ov2"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "tomtom/Mobile Speed Camera.bmp"));
    // In the chosen language.
    m_folder.Write("lang/German.ini", "[Radarquill]\r\nLabelType1Description=Blitzer\r\n");
    ASSERT_EQ(Run({"export", "--language", "German", "--format", "garmin-csv", "--save-as",
                   m_folder / "garmin", "-q"}),
              0)
        << m_err.str();
    // The file is named after the translated label of type 1. The 50 behind the @ comes from the
    // file name Fixed_Camera_050.asc, as the camera's line holds no speed.
    EXPECT_EQ(test::ReadBytes(m_folder / "garmin/Blitzer.csv"),
              "4.500000,52.000000,\"A1 & A2@50\",\"Blitzer\"\r\n");
}

TEST_F(CliDeviceExportTest, DropDuplicatesLeavesThemOutOfEveryFormat)
{
    // At latitude 52, 0.00001 degrees of longitude is about 0.7 m, which the report below gives as
    // 1 m.
    m_folder.Write("asc/Fixed_Camera_050.asc", "4.5, 52.0, \"A1 & A2\", 1, 90\r\n"
                                               "4.50001, 52.0, \"A1 again\", 1, 90\r\n");
    ASSERT_EQ(Run({"export", "--format", "geojson", "--save-as", "-", "--drop-duplicates",
                   "--no-results-file", "--report", m_folder / "report.tsv"}),
              0)
        << m_err.str();
    EXPECT_NE(m_out.str().find("\"name\":\"A1 & A2\""), std::string::npos);
    EXPECT_EQ(m_out.str().find("A1 again"), std::string::npos);
    EXPECT_NE(m_err.str().find("Left out as duplicates: 1 camera(s)"), std::string::npos);
    // Named in the report of lines passed over, as the text export names it.
    const std::string report = test::ReadBytes(m_folder / "report.tsv");
    EXPECT_NE(report.find("\t2\tduplicate of Fixed_Camera_050.asc:1 (1 m)\t4.50001, 52.0, "
                          "\"A1 again\", 1, 90\r\n"),
              std::string::npos)
        << report;
}

TEST_F(CliDeviceExportTest, GpiWithoutGpsBabelSaysWhatToInstall)
{
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    m_folder.MakeFolder("empty");
    // An empty folder as the whole search path hides GPSBabel even on a machine that has it
    // installed.
    setenv("PATH", (m_folder / "empty").c_str(), 1);
    const int status = Run({"export", "--format", "gpi", "--save-as", m_folder / "c.gpi"});
    // Put back before the checks, since the environment is shared with the tests that run later in
    // this process.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m_err.str(),
              "radarquill-cli: writing GPI needs GPSBabel (Debian package gpsbabel)\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "c.gpi"));
}

TEST_F(CliDeviceExportTest, AFailedExportSaysWhyAndLeavesTheTarget)
{
    m_folder.Write("c.gpx", "not gpx");
    EXPECT_EQ(Run({"export", "--format", "gpx", "--append", m_folder / "c.gpx"}), 1);
    // The whole of standard error is compared, so a results table or a second message would fail
    // the test too.
    EXPECT_EQ(m_err.str(), "radarquill-cli: cannot write to " + (m_folder / "c.gpx") +
                               ": it is not a well-formed XML file (line 1)\n");
    EXPECT_EQ(test::ReadBytes(m_folder / "c.gpx"), "not gpx");
}

} // namespace
} // namespace rq
