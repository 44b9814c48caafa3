// SPDX-License-Identifier: GPL-3.0-or-later
// The Overpass request against a server of the test's own on 127.0.0.1: nothing leaves the
// machine. Every answer lands in the test's own cache folder.
#include "platform/qt/OverpassFetcher.h"

#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rq {
namespace {

using Reply = test::LocalHttpServer::Reply;

using test::LocalHttpServer;
using Status = OverpassFetchResult::Status;

// Longer than the 40 bytes at which other tests cut or stall it: the XML declaration and its line
// break take 39, so byte 40 is the "<" of the osm element. It is also well below the 1000-byte cap
// set for the failure cases.
const std::string kAnswer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<osm version=\"0.6\" generator=\"Overpass API\">\n"
                            "<node id=\"1\" lat=\"50.0\" lon=\"8.0\">"
                            "<tag k=\"highway\" v=\"speed_camera\"/></node>\n"
                            "</osm>\n";

// Every test gets its own folder, server and fetcher, so request counts start at zero and no
// cached answer carries over. Tests set the server's reply first, then run a request through
// Fetch, or drive the fetcher by hand where they need to act midway.
class OverpassFetcherTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test waits on a server that
    // never opened its port.
    void SetUp() override { ASSERT_TRUE(server.Listening()); }

    // The default query is the same text each time, so two plain calls make requests that share
    // one cached answer. The size cap and idle timeout keep their defaults unless a test sets
    // them.
    OverpassFetchRequest Request(std::string query = "node(1);out;") const
    {
        OverpassFetchRequest r;
        r.endpoint = QString::fromStdString(server.Url());
        r.query = std::move(query);
        r.cacheFolder = folder / "cache";
        return r;
    }

    // Starts the request and waits for Finished (a guard against a hang, not a measure).
    OverpassFetchResult Fetch(const OverpassFetchRequest& request)
    {
        // The spy has to be connected before Start. Its wait counts only signals that arrive while
        // it waits, so Finished must come through the event loop after Start has returned, also
        // for cache hits and refused addresses; emitted inside Start, it would cost the full 15
        // seconds and fail.
        QSignalSpy finished(&fetcher, &OverpassFetcher::Finished);
        EXPECT_TRUE(fetcher.Start(request));
        EXPECT_TRUE(finished.wait(15000));
        return fetcher.Result();
    }

    // What the cache folder holds besides the answers (temporary files left behind).
    int FilesInCache() const
    {
        // Counts every entry, a kept answer included: 1 is expected after a good answer, 0 after a
        // failure. The directory iterator throws when the folder does not exist, so callers also
        // rely on the fetcher having made it, even for a request that failed.
        int count = 0;
        const std::string cache = folder / "cache";
        for (const auto& entry : std::filesystem::directory_iterator(cache)) {
            (void)entry;
            ++count;
        }
        return count;
    }

    // Members are destroyed in reverse order: the fetcher goes first, then the server it may still
    // be talking to, and the folder last.
    test::TempFolder folder;
    LocalHttpServer server;
    OverpassFetcher fetcher;
};

TEST_F(OverpassFetcherTest, AGoodAnswerIsKeptInTheCacheAndTheRequestNamesTheProgram)
{
    server.SetReply(Reply::Answer(kAnswer));
    const OverpassFetchResult result = Fetch(Request("node[\"highway\"=\"speed_camera\"];out;"));
    ASSERT_EQ(result.status, Status::Answer) << result.Reason();
    EXPECT_FALSE(result.failure);
    EXPECT_FALSE(result.fromCache);
    EXPECT_EQ(result.bytes, kAnswer.size());
    EXPECT_EQ(test::ReadBytes(result.path), kAnswer);
    // One file means the answer alone, with no temporary file left beside it.
    EXPECT_EQ(FilesInCache(), 1);

    const std::string asked = server.LastRequest();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check on the request line.
    EXPECT_EQ(asked.rfind("POST /api/interpreter HTTP/1.1\r\n", 0), 0u) << asked;
    EXPECT_NE(asked.find("User-Agent: " + OverpassFetcher::UserAgent().toStdString() + "\r\n"),
              std::string::npos)
        << asked;
    // The blank line ends the headers, so this matches the start of the body: a form field with
    // the query percent-encoded, "[" as %5B, the quote as %22, "=" as %3D and ";" as %3B.
    EXPECT_NE(asked.find("\r\n\r\ndata=node%5B%22highway%22%3D%22speed_camera%22%5D%3Bout%3B"),
              std::string::npos)
        << asked;
}

TEST_F(OverpassFetcherTest, TheSameQueryWithinADayAsksNothingAndAnOlderAnswerIsAskedAgain)
{
    server.SetReply(Reply::Answer(kAnswer));
    const OverpassFetchResult first = Fetch(Request());
    ASSERT_EQ(first.status, Status::Answer) << first.Reason();
    // From here the server only fails, so a further good result can come from nowhere but the
    // cache.
    server.SetReply(Reply::Status(500, "Internal Server Error"));

    const OverpassFetchResult second = Fetch(Request());
    EXPECT_EQ(second.status, Status::Answer);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.path, first.path);
    EXPECT_EQ(server.Requests(), 1);

    // Another query, or the same one at another endpoint, is asked for.
    EXPECT_EQ(Fetch(Request("node(2);out;")).status, Status::Failed);
    EXPECT_EQ(server.Requests(), 2);

    // A day and a minute old: asked again, and a failure leaves the old answer as it was.
    const auto old =
        std::chrono::system_clock::now() - std::chrono::hours(24) - std::chrono::minutes(1);
    // Whole seconds are enough: dropping the fraction only makes the file older, and the extra
    // minute keeps it clearly past the 24 hours.
    const timespec stamp{std::chrono::system_clock::to_time_t(old), 0};
    // The first entry is the access time, the second the modification time; both are set back.
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(utimensat(AT_FDCWD, first.path.c_str(), times, 0), 0);
    const OverpassFetchResult third = Fetch(Request());
    // The outdated answer is not handed out in place of the failure, though its file stays on disk
    // unchanged.
    EXPECT_EQ(third.status, Status::Failed);
    EXPECT_EQ(server.Requests(), 3);
    EXPECT_EQ(test::ReadBytes(first.path), kAnswer);
}

TEST_F(OverpassFetcherTest, FailuresSayWhatHappenedAndLeaveNoFile)
{
    struct Case
    {
        const char* name;
        LocalHttpServer::Reply reply;
        Status status;
        const char* said;
    };
    const std::string big(5000, 'x');
    // The two oversized rows differ in whether the length is announced, so the cap must hold both
    // up front and while bytes arrive. The last row is a complete answer whose remark reports a
    // runtime error, which counts as a failure and must not be cached.
    const Case cases[] = {
        {"429", Reply::Status(429, "Too Many Requests"), Status::Busy,
         "busy (HTTP 429); try again later"},
        {"504", Reply::Status(504, "Gateway Timeout"), Status::Busy,
         "busy (HTTP 504); try again later"},
        {"400", Reply::Status(400, "Bad Request"), Status::Failed,
         "answered HTTP 400 (Bad Request)"},
        {"over the cap, by its length", Reply::Answer(big), Status::TooLarge, "larger than"},
        {"over the cap, no length", Reply::Answer(big).NoLength(), Status::TooLarge, "larger than"},
        {"cut short", Reply::Answer(kAnswer).Cut(40), Status::Failed, "cut short"},
        {"slow", Reply::Answer(kAnswer).Stall(40), Status::TimedOut, "sent nothing for 1 s"},
        {"the server gave up",
         Reply::Answer("<osm>\n<remark> runtime error: Query timed out in \"query\" at line 3 "
                       "after 121 seconds. </remark>\n</osm>\n"),
         Status::Failed, "gave up: runtime error: Query timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetReply(c.reply);
        // The case name serves as the query, so each row has a query of its own and cannot be
        // served from another row's cached answer.
        OverpassFetchRequest request = Request(c.name);
        request.mostBytes = 1000;
        // The reason is still expected to say 1 s: a timeout of 300 ms must not be reported as 0
        // s.
        request.idleTimeoutMs = 300;
        const OverpassFetchResult result = Fetch(request);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.Reason().find(c.said), std::string::npos) << result.Reason();
        ASSERT_TRUE(result.failure);
        // Only the Busy status maps to the Busy kind; TooLarge, TimedOut and Failed all share
        // NotRead, so the status is what tells them apart.
        EXPECT_EQ(result.failure->kind,
                  c.status == Status::Busy ? FailureKind::Busy : FailureKind::NotRead);
        EXPECT_EQ(result.failure->subject, request.endpoint.toStdString());
        EXPECT_TRUE(result.path.empty());
        EXPECT_EQ(FilesInCache(), 0);
    }
}

TEST_F(OverpassFetcherTest, NoServerAndNoHttpAddressAreRefusedClearly)
{
    OverpassFetchRequest request = Request();
    {
        // A port nobody listens on: the server of a scope that has ended.
        LocalHttpServer gone;
        // Only the address text outlives the block; the server is destroyed at the closing brace.
        request.endpoint = QString::fromStdString(gone.Url());
    }
    OverpassFetchResult result = Fetch(request);
    EXPECT_EQ(result.status, Status::Failed);
    EXPECT_NE(result.Reason().find("could not be asked"), std::string::npos) << result.Reason();

    // Two addresses with other schemes and one that is no address. Start still accepts each of
    // them, as Fetch expects, and the refusal arrives as a result.
    for (const char* endpoint : {"file:///etc/passwd", "ftp://127.0.0.1/", "not an address"}) {
        SCOPED_TRACE(endpoint);
        request.endpoint = QString::fromLatin1(endpoint);
        result = Fetch(request);
        EXPECT_EQ(result.status, Status::Failed);
        EXPECT_NE(result.Reason().find("no http or https address"), std::string::npos)
            << result.Reason();
    }
}

TEST_F(OverpassFetcherTest, CancelAbortsTheRequestUnderWay)
{
    // The server sends 40 bytes and then nothing, which holds the request open long enough to be
    // cancelled.
    server.SetReply(Reply::Answer(kAnswer).Stall(40));
    QSignalSpy progress(&fetcher, &OverpassFetcher::Progress);
    QSignalSpy finished(&fetcher, &OverpassFetcher::Finished);
    ASSERT_TRUE(fetcher.Start(Request()));
    EXPECT_FALSE(fetcher.Start(Request())) << "one request at a time";
    // Waiting for the first bytes makes sure that Cancel meets a reply already being received, not
    // one still connecting.
    ASSERT_TRUE(progress.wait(15000));
    EXPECT_EQ(progress.last().at(0).toLongLong(), 40);
    fetcher.Cancel();
    // The aborted reply finishes at once, as Cancel returns or soon after.
    if (finished.isEmpty()) {
        // Waited for only when the signal has not come yet, since the spy would not count one
        // emitted earlier, inside Cancel.
        ASSERT_TRUE(finished.wait(15000));
    }
    // Exactly one Finished: neither the refused second Start nor the abort may add another.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(fetcher.Result().status, Status::Cancelled);
    EXPECT_TRUE(fetcher.Result().failure && fetcher.Result().failure->kind == FailureKind::Stopped);
    EXPECT_FALSE(fetcher.Running());
    EXPECT_EQ(FilesInCache(), 0);
}

TEST_F(OverpassFetcherTest, ACacheFolderThatIsALinkIsNeverWrittenThrough)
{
    folder.MakeFolder("elsewhere");
    ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (folder / "cache").c_str()), 0);
    server.SetReply(Reply::Answer(kAnswer));
    const OverpassFetchResult result = Fetch(Request());
    EXPECT_EQ(result.status, Status::Failed);
    EXPECT_NE(result.Reason().find("cannot be used"), std::string::npos) << result.Reason();
    // The folder is checked before the network is used, so a link costs no request.
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "elsewhere"));
}

} // namespace
} // namespace rq

int main(int argc, char** argv)
{
    // Network requests and the spies' waits need an application object with an event loop, so it
    // is created before any test runs.
    QCoreApplication app(argc, argv);
    // Whatever proxy the environment names, the test's server is asked directly.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
