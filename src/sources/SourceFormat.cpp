// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/SourceFormat.h"

#include "platform/AsciiText.h"

#include <array>
#include <cstdio>

namespace rq {

namespace {

// Decides which format a camera source has and maps formats to their names and back. Content comes
// before the file name: the first bytes are searched for marks of the known formats, and the
// extension is asked only when none is found. Both name lookups go through one table, so a format
// added there can be both parsed and printed.
struct Named
{
    SourceFormat format;
    const char* name;
};
constexpr std::array<Named, 8> kNames = {{{SourceFormat::Auto, "auto"},
                                          {SourceFormat::Osm, "osm"},
                                          {SourceFormat::Gpx, "gpx"},
                                          {SourceFormat::Kml, "kml"},
                                          {SourceFormat::GeoJson, "geojson"},
                                          {SourceFormat::Csv, "csv"},
                                          {SourceFormat::Ov2, "ov2"},
                                          {SourceFormat::Txt, "txt"}}};

SourceFormat ByExtension(std::string_view fileName)
{
    struct Extension
    {
        const char* suffix;
        SourceFormat format;
    };
    // The first matching suffix wins, so a longer suffix with a format of its own must stand
    // before a shorter one it ends with.
    static constexpr std::array<Extension, 10> kExtensions = {{{".osm.pbf", SourceFormat::Osm},
                                                               {".pbf", SourceFormat::Osm},
                                                               {".osm", SourceFormat::Osm},
                                                               {".gpx", SourceFormat::Gpx},
                                                               {".kml", SourceFormat::Kml},
                                                               {".geojson", SourceFormat::GeoJson},
                                                               {".json", SourceFormat::GeoJson},
                                                               {".csv", SourceFormat::Csv},
                                                               {".ov2", SourceFormat::Ov2},
                                                               {".txt", SourceFormat::Txt}}};
    for (const Extension& e : kExtensions) {
        if (EndsWithIgnoringCase(fileName, e.suffix))
            return e.format;
    }
    // Auto here means that the name tells nothing.
    return SourceFormat::Auto;
}

} // namespace

std::optional<SourceFormat> SourceFormatFromName(std::string_view name)
{
    for (const Named& n : kNames) {
        if (EqualsIgnoringCase(name, n.name))
            return n.format;
    }
    // "auto" is in the table and gives Auto; only a name not listed there ends here.
    return std::nullopt;
}

const char* SourceFormatName(SourceFormat format)
{
    for (const Named& n : kNames) {
        if (n.format == format)
            return n.name;
    }
    return "auto";
}

SourceFormat DetectSourceFormat(std::string_view firstBytes, std::string_view fileName)
{
    // An OSM PBF file starts with the length of its first block header, then "OSMHeader".
    if (firstBytes.substr(0, 32).find("OSMHeader") != std::string_view::npos)
        return SourceFormat::Osm;
    // The byte order mark and leading blanks must go first, as the tests below look at the very
    // start of the text.
    std::string_view text = WithoutByteOrderMark(firstBytes);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    text = first == std::string_view::npos ? std::string_view() : text.substr(first);
    // Markup with none of these roots falls through to the extension. The search covers all the
    // bytes handed in, so the order matters: text holding both "<gpx" and "<kml" counts as GPX.
    if (!text.empty() && text.front() == '<') {
        // The root element decides; the declaration and comments may come first.
        if (ContainsIgnoringCase(text, "<gpx"))
            return SourceFormat::Gpx;
        if (ContainsIgnoringCase(text, "<kml"))
            return SourceFormat::Kml;
        if (text.find("<osm") != std::string_view::npos)
            return SourceFormat::Osm;
    }
    // An opening brace is enough, whatever the extension says; a file starting with "[" is left to
    // its name.
    if (!text.empty() && text.front() == '{')
        return SourceFormat::GeoJson;
    if (StartsWithIgnoringCase(text, "X,Y,TYPE") || StartsWithIgnoringCase(text, "IDX,X,Y"))
        return SourceFormat::Txt;
    // CSV and OV2 have no content test above, so they are recognised by extension alone.
    return ByExtension(fileName);
}

SourceFormat DetectSourceFormatOfFile(const std::string& path, std::string_view fileName)
{
    char buffer[4096];
    // Stays 0 when the file cannot be opened, which leaves an empty view and lets the name decide.
    std::size_t got = 0;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
    }
    // The view ends at the bytes read, as the rest of the buffer is uninitialised.
    return DetectSourceFormat(std::string_view(buffer, got), fileName);
}

} // namespace rq
