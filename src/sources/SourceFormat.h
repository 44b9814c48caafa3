// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rq {

// The formats a camera source can come in.
enum class SourceFormat { Auto, Osm, Gpx, Kml, GeoJson, Csv, Ov2, Txt };

// "osm", "gpx", … as the batch command's --format takes them; nullopt for an unknown name.
std::optional<SourceFormat> SourceFormatFromName(std::string_view name);
const char* SourceFormatName(SourceFormat format);

// The format of a file by its first bytes (up to a few KB), then by its name's extension;
// Auto when neither tells.
SourceFormat DetectSourceFormat(std::string_view firstBytes, std::string_view fileName);
// The same, reading the first bytes of the file at path.
SourceFormat DetectSourceFormatOfFile(const std::string& path, std::string_view fileName);

} // namespace rq
