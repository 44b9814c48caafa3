// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/OverpassQuery.h"

#include "platform/AsciiText.h"
#include "sources/SourceRead.h"

#include <cctype>
#include <cstdio>

namespace rq {

namespace {

// Covers the text side of an Overpass request: it parses the user's area, builds the query and its
// form body, names the cache file and judges its age, and words the outcome of a reply. An area
// holds either a country code or a box, and a non-empty country decides which one the query and
// the source name use. Nothing here touches the network or the disk.
std::string Degrees(double value)
{
    // Six decimals, no locale: about a tenth of a metre.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text = buffer;
    // "%.6f" writes a decimal point, so only zeros after it can go: "10.000000" becomes "10." and
    // then "10".
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    // A tiny negative value such as -0.0000001 prints as "-0.000000" and is cut to "-0".
    return text == "-0" ? "0" : text;
}

} // namespace

std::optional<OverpassArea> ParseOverpassArea(std::string_view text)
{
    const std::string_view t = TrimBlanks(text);
    if (t.size() == 2 && std::isalpha(static_cast<unsigned char>(t[0])) &&
        std::isalpha(static_cast<unsigned char>(t[1]))) {
        OverpassArea area;
        area.country = {AsciiUpper(t[0]), AsciiUpper(t[1])};
        return area;
    }
    double values[4];
    std::size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t comma = t.find(',', start);
        // The first three numbers need a comma after them and the fourth must have none, so
        // "1,2,3" and "1,2,3,4,5" both fail.
        if ((k < 3) == (comma == std::string_view::npos))
            return std::nullopt;
        const auto value = ParseSourceNumber(t.substr(start, comma - start));
        if (!value)
            return std::nullopt;
        values[k] = *value;
        start = comma + 1;
    }
    OverpassArea area;
    area.south = values[0];
    area.west = values[1];
    area.north = values[2];
    area.east = values[3];
    // West must be below east, so a box across the 180° meridian is refused.
    if (!(area.south < area.north && area.west < area.east && area.south >= -90 &&
          area.north <= 90 && area.west >= -180 && area.east <= 180))
        return std::nullopt;
    return area;
}

std::string OverpassQueryText(const OverpassArea& area)
{
    std::string q = "[out:xml][timeout:120];\n";
    std::string in;
    if (!area.country.empty()) {
        q += "area[\"ISO3166-1\"=\"" + area.country + "\"][admin_level=2]->.a;\n";
        in = "(area.a)";
    } else {
        in = "(" + Degrees(area.south) + "," + Degrees(area.west) + "," + Degrees(area.north) +
             "," + Degrees(area.east) + ")";
    }
    q += "(node[\"highway\"=\"speed_camera\"]" + in + ";relation[\"type\"=\"enforcement\"]" + in +
         ";);\n";
    // The matches come with their tags; the members and way nodes fetched by ">" follow as a
    // skeleton, without tags.
    q += "out meta;\n>;\nout skel qt;\n";
    return q;
}

std::string OverpassRequestBody(std::string_view query)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string body = "data=";
    for (char c : query) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '_' || c == '.' || c == '~') {
            body += c;
        } else {
            // A byte becomes two hex digits, high half first: a quote (0x22) gives %22. The
            // unsigned byte keeps the table index within 0 to 15.
            body += '%';
            body += kHex[b >> 4];
            body += kHex[b & 15];
        }
    }
    return body;
}

std::string OverpassCacheFileName(std::string_view endpoint, std::string_view query)
{
    // FNV-1a over the endpoint and the query: a name, not a secret.
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](std::string_view bytes) {
        for (char c : bytes) {
            // The cast keeps bytes above 127 from being sign-extended, so the hash does not depend
            // on whether char is signed.
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    };
    mix(endpoint);
    // The separator keeps the split between the parts in the hash: "ab" + "c" and "a" + "bc" feed
    // in different bytes.
    mix(std::string_view("\n", 1));
    mix(query);
    char name[40];
    std::snprintf(name, sizeof name, "overpass-%016llx.osm", static_cast<unsigned long long>(hash));
    return name;
}

bool IsOverpassCacheFresh(std::chrono::system_clock::time_point written,
                          std::chrono::system_clock::time_point now)
{
    // A time in the future counts as stale, and so does an age of exactly kOverpassCacheLife.
    return written <= now && now - written < kOverpassCacheLife;
}

OverpassReplyKind OverpassReplyKindOf(int httpStatus)
{
    if (httpStatus == 200)
        return OverpassReplyKind::Answer;
    if (httpStatus == 429 || httpStatus == 504)
        return OverpassReplyKind::Busy;
    return OverpassReplyKind::Failed;
}

std::string OverpassFailureText(int httpStatus, std::string_view reason)
{
    // Tested first, because the busy codes 429 and 504 would also pass the test for a status above
    // 0.
    if (OverpassReplyKindOf(httpStatus) == OverpassReplyKind::Busy)
        return "the Overpass server is busy (HTTP " + std::to_string(httpStatus) +
               "); try again later";
    if (httpStatus > 0)
        return "the Overpass server answered HTTP " + std::to_string(httpStatus) +
               (reason.empty() ? "" : " (" + std::string(reason) + ")");
    return "the Overpass server could not be asked: " + std::string(reason);
}

std::string OverpassSourceName(const OverpassArea& area)
{
    if (!area.country.empty())
        return "osm_" + area.country;
    return "osm_" + Degrees(area.south) + "_" + Degrees(area.west) + "_" + Degrees(area.north) +
           "_" + Degrees(area.east);
}

} // namespace rq
