// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace rq {

// The formats the device export writes, beside the speed-camera text file ("igo").
enum class DeviceFormat { Ov2, GarminCsv, Gpi, Sygic, Gpx, Kml, GeoJson };

struct DeviceFormatInfo
{
    DeviceFormat format;
    std::string_view name;      // as the batch command takes it: "ov2", "garmin-csv", ...
    std::string_view title;     // as the window lists it
    std::string_view extension; // of its files, with the dot
    bool folderTarget;          // one file per camera type, into a folder
    bool text;                  // may go to standard output
    bool appends;               // can add to an existing file of its own kind
};

inline constexpr std::array<DeviceFormatInfo, 7> kDeviceFormats = {{
    {DeviceFormat::Ov2, "ov2", "TomTom (OV2)", ".ov2", true, false, false},
    {DeviceFormat::GarminCsv, "garmin-csv", "Garmin POI Loader (CSV)", ".csv", true, true, false},
    {DeviceFormat::Gpi, "gpi", "Garmin (GPI)", ".gpi", false, false, false},
    {DeviceFormat::Sygic, "sygic", "Sygic (offlinespeedcams.dat)", ".dat", false, false, true},
    {DeviceFormat::Gpx, "gpx", "GPX 1.1", ".gpx", false, true, true},
    {DeviceFormat::Kml, "kml", "KML (Google Earth)", ".kml", false, true, false},
    {DeviceFormat::GeoJson, "geojson", "GeoJSON", ".geojson", false, true, false},
}};

const DeviceFormatInfo& InfoOf(DeviceFormat format);
// The format of a batch name, letter case ignored.
std::optional<DeviceFormat> DeviceFormatNamed(std::string_view name);

// The message when the GPI format is asked for and GPSBabel is not installed.
inline constexpr std::string_view kGpsBabelMissing =
    "writing GPI needs GPSBabel (Debian package gpsbabel)";

} // namespace rq
