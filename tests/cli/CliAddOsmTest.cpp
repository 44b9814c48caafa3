// SPDX-License-Identifier: GPL-3.0-or-later
// add --osm-area against an Overpass server of the test's own on 127.0.0.1, with the cache in
// the test's own XDG cache folder: nothing leaves the machine.
#include "Cli.h"

#include "platform/MemoryUserSettingsStore.h"
#include "sources/OverpassQuery.h"
#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace rq::cli {
namespace {

using Reply = test::LocalHttpServer::Reply;

using test::ReadBytes;

// Runs the add command in-process with --osm-area and checks the exit status, the error text, the
// camera files left in asc and the number of requests the server saw. The fixture builds a fresh
// program folder, server and settings store for each test and points the cache at that folder
// through the environment, which its destructor puts back. A test sets the server's reply first,
// then calls Run, then reads the folder through CameraFiles. The answer below holds one speed
// camera at latitude 50.5, longitude 8.5, with a limit of 50.
const std::string kAnswer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<osm version=\"0.6\" generator=\"Overpass API\">\n"
                            "<node id=\"1\" version=\"1\" lat=\"50.5\" lon=\"8.5\">"
                            "<tag k=\"highway\" v=\"speed_camera\"/>"
                            "<tag k=\"maxspeed\" v=\"50\"/></node>\n"
                            "</osm>\n";

struct Outcome
{
    int status;
    std::string out;
    std::string err;
};

class CliAddOsmTest : public ::testing::Test
{
protected:
    CliAddOsmTest()
    {
        program.Write("Settings.ini", ReadBytes(RQ_SOURCE_DIR "/data/Settings.ini"));
        program.MakeFolder("asc");
        // The value is copied at once, because setenv may overwrite the string getenv points to.
        // An unset variable leaves the optional empty, which is not the same as one set to an
        // empty string.
        if (const char* old = std::getenv("XDG_CACHE_HOME"))
            m_oldCache = old;
        setenv("XDG_CACHE_HOME", (program / "cache").c_str(), 1);
        // The server is asked directly, whatever proxy the environment names.
        for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(proxy);
    }
    // Runs before the members go, so the variable no longer names the temporary folder when that
    // is destroyed.
    ~CliAddOsmTest() override
    {
        if (m_oldCache)
            setenv("XDG_CACHE_HOME", m_oldCache->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

    Outcome Run(std::vector<std::string> words)
    {
        // The options go before the command. --normal is needed because the default is
        // demonstration mode, where add is refused.
        words.insert(words.begin(), {"--program-folder", program.Path(), "--normal"});
        std::istringstream in;
        std::ostringstream out, err;
        const int status = RunCli(words, program.Path(), store, CliStreams{in, out, err, false});
        return {status, out.str(), err.str()};
    }

    std::vector<std::string> CameraFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(program / "asc"))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted for the comparisons
        // with a whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder program;
    test::LocalHttpServer server;
    MemoryUserSettingsStore store;

private:
    std::optional<std::string> m_oldCache;
};

TEST_F(CliAddOsmTest, TheAreaIsAskedOnceADayAndItsCamerasAdded)
{
    ASSERT_TRUE(server.Listening());
    server.SetReply(Reply::Answer(kAnswer));
    const auto first =
        Run({"add", "--osm-area", "50,8,51,9", "--overpass", server.Url(), "--json", "-"});
    ASSERT_EQ(first.status, 0) << first.err;
    // The box becomes osm_50_8_51_9 in the name, highway=speed_camera gives Fixed_Camera and
    // maxspeed 50 gives 050.
    EXPECT_EQ(CameraFiles(), std::vector<std::string>{"Fixed_Camera_osm_50_8_51_9_050.asc"});
    EXPECT_NE(ReadBytes(program / "asc/Fixed_Camera_osm_50_8_51_9_050.asc").find("8.500000"),
              std::string::npos);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(first.out)).object();
    const QJsonObject source = json["sources"].toArray().at(0).toObject();
    EXPECT_EQ(source["file"].toString(), QStringLiteral("osm_50_8_51_9"));
    EXPECT_EQ(source["format"].toString(), QStringLiteral("osm"));
    EXPECT_EQ(source["cameras"].toInt(), 1);
    // The query went to the server as the form field, the box in it.
    const std::string asked = server.LastRequest();
    EXPECT_NE(asked.find(OverpassRequestBody(OverpassQueryText(*ParseOverpassArea("50,8,51,9")))),
              std::string::npos)
        << asked;

    // Within the day the answer comes from the cache: the server is not asked again (it
    // would fail now), and the same cameras are added into files of their own.
    server.SetReply(Reply::Status(503, "Service Unavailable"));
    const auto second = Run({"add", "--osm-area", "50,8,51,9", "--overpass", server.Url()});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(CameraFiles().size(), 2u);
}

TEST_F(CliAddOsmTest, ABusyServerFailsTheAreaAndTheFilesAreStillAdded)
{
    ASSERT_TRUE(server.Listening());
    server.SetReply(Reply::Status(429, "Too Many Requests"));
    const std::string list = program.Write("in/list.csv", "lat,lon,type\r\n52,5,3\r\n");
    const auto run = Run({"add", "--osm-area", "de", "--overpass", server.Url(), list});
    EXPECT_EQ(run.status, 1);
    // The area was given as de and is named osm_DE.
    EXPECT_NE(run.err.find("radarquill-cli: cannot add osm_DE: the Overpass server is busy "
                           "(HTTP 429); try again later"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(CameraFiles(), std::vector<std::string>{"RedLight_Camera_list_000.asc"});
    // Holds when the cache folder is missing or empty, so a refusal is not kept as an answer. The
    // exists test comes first because is_empty throws on a missing path.
    EXPECT_FALSE(std::filesystem::exists(program / "cache/Radarquill/overpass") &&
                 !std::filesystem::is_empty(program / "cache/Radarquill/overpass"));
}

TEST_F(CliAddOsmTest, TheEndpointSettingIsUsedWithoutOverpass)
{
    ASSERT_TRUE(server.Listening());
    server.SetReply(Reply::Status(504, "Gateway Timeout"));
    store.Write(kSettingOverpassEndpoint, server.Url());
    const auto run = Run({"add", "--osm-area", "DE"});
    EXPECT_EQ(run.status, 1);
    // One request shows that the stored address was used and that a 504 is not tried again within
    // the run.
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_NE(run.err.find("busy (HTTP 504)"), std::string::npos) << run.err;
    EXPECT_TRUE(CameraFiles().empty());
}

} // namespace
} // namespace rq::cli
