// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rq {

// The public Overpass endpoint, the default of the per-user setting.
inline constexpr const char* kDefaultOverpassEndpoint = "https://overpass-api.de/api/interpreter";
// The per-user setting that names another endpoint.
inline constexpr const char* kSettingOverpassEndpoint = "OverpassEndpoint";
// A reply larger than this is refused as it arrives.
inline constexpr std::uint64_t kMostOverpassReplyBytes = 512ull * 1024 * 1024;
// How long an answer is kept and asked again for nothing.
inline constexpr std::chrono::hours kOverpassCacheLife{24};

// Where the cameras are asked for: a country by its ISO 3166-1 code, or a box.
struct OverpassArea
{
    std::string country; // "DE"; empty for a box
    double south = 0, west = 0, north = 0, east = 0;
};

// "DE" (two letters, either case) or "south,west,north,east" in degrees; nothing for anything
// else (a box must have south < north, west < east, within ±90 and ±180).
std::optional<OverpassArea> ParseOverpassArea(std::string_view text);

// The query: highway=speed_camera nodes and type=enforcement relations of the area with
// their members and the ways those need, as OSM XML, with [timeout:120].
std::string OverpassQueryText(const OverpassArea& area);

// What goes to the endpoint: the query as the form field "data", URL-encoded.
std::string OverpassRequestBody(std::string_view query);

// The cache file of a query under the cache folder ("overpass-<hash>.osm"), the same for the
// same endpoint and query.
std::string OverpassCacheFileName(std::string_view endpoint, std::string_view query);

// Whether a cached answer written at `written` is still good at `now`.
bool IsOverpassCacheFresh(std::chrono::system_clock::time_point written,
                          std::chrono::system_clock::time_point now);

// What a reply's HTTP status means.
enum class OverpassReplyKind { Answer, Busy, Failed };
OverpassReplyKind OverpassReplyKindOf(int httpStatus);

// The line for the user about a failed request: the server busy (429, 504: try later), or
// the status and reason.
std::string OverpassFailureText(int httpStatus, std::string_view reason);

// The name a camera file of an Overpass answer carries: "osm_DE", "osm_47.1_8.2_47.5_8.9".
std::string OverpassSourceName(const OverpassArea& area);

} // namespace rq
