// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/OverpassQuery.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

// Checks the steps around an Overpass request without sending one. A text is parsed into an
// optional area; the area gives the source name and the query text; the query and the endpoint
// together give the cache file name. Further checks cover the encoded request body, the age at
// which a cached answer goes stale, and how HTTP statuses are sorted and worded.
TEST(OverpassQuery, Areas)
{
    struct Case
    {
        const char* text;
        bool valid;
        // Compared only for a valid area; the rows that are refused leave it empty.
        const char* sourceName;
    };
    // clang-format off
    const Case cases[] = {
        {"DE", true, "osm_DE"}, {" nl ", true, "osm_NL"},
        {"47.1,8.2,47.5,8.9", true, "osm_47.1_8.2_47.5_8.9"},
        {"-34.5, -58.6, -34.4, -58.3", true, "osm_-34.5_-58.6_-34.4_-58.3"},
        // South above north, west beyond east, off the globe, too few or too many numbers.
        {"47.5,8.2,47.1,8.9", false, ""}, {"47.1,8.9,47.5,8.2", false, ""},
        {"-91,0,1,1", false, ""}, {"1,2,3", false, ""}, {"1,2,3,4,5", false, ""},
        {"DEU", false, ""}, {"D1", false, ""}, {"", false, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto area = ParseOverpassArea(c.text);
        // A wrong verdict ends the whole test here, so rows after it do not run.
        ASSERT_EQ(area.has_value(), c.valid);
        if (area) {
            // The name is built from the parsed area, not the raw text: " nl " gives osm_NL, and
            // the blanks after the commas of a box are gone.
            EXPECT_EQ(OverpassSourceName(*area), c.sourceName);
        }
    }
}

// A country needs an extra statement that stores its area as .a, which both filters then refer to;
// a box is written straight into each filter as south, west, north, east. The first out prints the
// matches with their tags, ">" goes down to the members and nodes they refer to, and the last out
// prints those without tags.
TEST(OverpassQuery, AsksForCamerasEnforcementsTheirMembersAndWays)
{
    // The optional is dereferenced unchecked, which holds because the Areas test accepts both
    // texts used here.
    EXPECT_EQ(OverpassQueryText(*ParseOverpassArea("DE")),
              "[out:xml][timeout:120];\n"
              "area[\"ISO3166-1\"=\"DE\"][admin_level=2]->.a;\n"
              "(node[\"highway\"=\"speed_camera\"](area.a);"
              "relation[\"type\"=\"enforcement\"](area.a););\n"
              "out meta;\n>;\nout skel qt;\n");
    EXPECT_EQ(OverpassQueryText(*ParseOverpassArea("47.1,8.2,47.5,8.9")),
              "[out:xml][timeout:120];\n"
              "(node[\"highway\"=\"speed_camera\"](47.1,8.2,47.5,8.9);"
              "relation[\"type\"=\"enforcement\"](47.1,8.2,47.5,8.9););\n"
              "out meta;\n>;\nout skel qt;\n");
    // The query travels as the value of a form field, so its reserved characters are
    // percent-encoded: "=" becomes %3D, the quote %22, ";" %3B and the line feed %0A.
    EXPECT_EQ(OverpassRequestBody("a=\"b\";\n"), "data=a%3D%22b%22%3B%0A");
}

TEST(OverpassQuery, CacheNamesAndFreshness)
{
    const std::string query = OverpassQueryText(*ParseOverpassArea("DE"));
    const std::string name = OverpassCacheFileName(kDefaultOverpassEndpoint, query);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(name.rfind("overpass-", 0), 0u);
    // Only the length is compared with the sample: 9 characters of prefix, 16 for the middle and 4
    // for the extension, 29 in all.
    EXPECT_EQ(name.size(), std::string("overpass-0123456789abcdef.osm").size());
    // The same endpoint and query must give the same name again, or a stored answer could not be
    // found. A change in either must change the name, or one server's or area's answer would be
    // taken for another's.
    EXPECT_EQ(OverpassCacheFileName(kDefaultOverpassEndpoint, query), name);
    EXPECT_NE(OverpassCacheFileName("http://127.0.0.1:1/api/interpreter", query), name);
    EXPECT_NE(OverpassCacheFileName(kDefaultOverpassEndpoint,
                                    OverpassQueryText(*ParseOverpassArea("NL"))),
              name);

    using namespace std::chrono_literals;
    // A fixed moment, so the result does not depend on when the test runs.
    const auto written = std::chrono::system_clock::time_point(1000h);
    EXPECT_TRUE(IsOverpassCacheFresh(written, written + 23h + 59min));
    // The limit itself is already stale: 23 h 59 min passes, 24 h does not.
    EXPECT_FALSE(IsOverpassCacheFresh(written, written + 24h));
    // A file from the future (a clock set back) is not trusted.
    EXPECT_FALSE(IsOverpassCacheFresh(written, written - 1min));
}

TEST(OverpassQuery, RepliesBusyOrFailed)
{
    // 429 and 504 are kept apart from other errors because they ask for a later try, which the
    // failure text also says.
    EXPECT_EQ(OverpassReplyKindOf(200), OverpassReplyKind::Answer);
    EXPECT_EQ(OverpassReplyKindOf(429), OverpassReplyKind::Busy);
    EXPECT_EQ(OverpassReplyKindOf(504), OverpassReplyKind::Busy);
    EXPECT_EQ(OverpassReplyKindOf(400), OverpassReplyKind::Failed);
    EXPECT_EQ(OverpassFailureText(429, "Too Many Requests"),
              "the Overpass server is busy (HTTP 429); try again later");
    EXPECT_EQ(OverpassFailureText(400, "Bad Request"),
              "the Overpass server answered HTTP 400 (Bad Request)");
    // Status 0 means no HTTP answer came at all, so the text carries the connection error instead
    // of a status.
    EXPECT_EQ(OverpassFailureText(0, "Connection refused"),
              "the Overpass server could not be asked: Connection refused");
}

} // namespace
} // namespace rq
