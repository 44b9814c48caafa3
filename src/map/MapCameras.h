// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "settings/cSettingsClass.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

// A camera file to show: where it is, how it is named in the lists, and the type and speed
// the export gives its cameras (fileType 0 for an unclassified file, whose cameras keep a
// type only when their name matches a type's search patterns).
struct MapFile
{
    std::string path;
    std::string name;
    int fileType = 0;
    std::string speedText;
};

// One camera on the map. x and y are world coordinates (WebMercator.h) in units of 2^-31, so
// that a camera takes little room and the index can sort on whole numbers.
struct MapCamera
{
    static constexpr std::uint8_t kHasDirection = 1; // DirType other than 0: an arrow
    static constexpr std::uint8_t kSkipped = 2;      // a line the export passed over
    static constexpr std::uint8_t kRemoved = 4;      // deleted in the editor: not drawn
    static constexpr double kUnits = 2147483648.0;   // 2^31

    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t file = 0;
    std::uint32_t line = 0; // 1 for the first line of the file
    float direction = 0.0f; // degrees clockwise from north, with kHasDirection
    std::uint8_t type = 0;  // 0 to 5
    std::uint8_t flags = 0;
    std::uint64_t text = 0; // where its texts start in the set's store

    double WorldX() const { return x / kUnits; }
    double WorldY() const { return y / kUnits; }
};

// The texts of a camera as they stood in its line (X and Y as written, the name with its
// quotes), and DirType and Direction as the export writes them.
struct MapCameraText
{
    std::string_view x, y, name, dirType, direction;
};

// The cameras of one map: built once, then only read.
class MapCameraSet
{
public:
    struct File
    {
        std::string path;
        std::string name;
        std::string speedText;
        int fileType = 0;
    };

    std::uint32_t AddFile(const MapFile& file);
    // A camera at lon/lat (decimal degrees); false (and nothing added) when they are not
    // finite numbers within +-180 and +-90.
    bool Add(std::uint32_t file, std::uint32_t line, int type, double lon, double lat,
             const MapCameraText& text, bool skipped);

    const std::vector<MapCamera>& Cameras() const { return m_cameras; }
    std::size_t Size() const { return m_cameras.size(); }
    const File& FileOf(const MapCamera& camera) const { return m_files[camera.file]; }
    const std::vector<File>& Files() const { return m_files; }
    MapCameraText TextOf(const MapCamera& camera) const;
    // For the editor: a camera to change in place (an undo puts its old fields back, texts
    // included, as the store only ever grows), its texts stored anew, its place and arrow set.
    MapCamera& CameraAt(std::size_t i) { return m_cameras[i]; }
    File& FileAt(std::size_t i) { return m_files[i]; }
    std::uint64_t StoreTexts(const MapCameraText& text);
    // False (and the camera unchanged) when lon/lat are not within +-180 and +-90.
    static bool SetPlace(MapCamera& camera, double lon, double lat);
    static void SetDirection(MapCamera& camera, std::string_view dirType,
                             std::string_view direction);
    // Another set's files and cameras after these; the other set is left empty.
    void Append(MapCameraSet&& other);
    // Room for about this many cameras and bytes of their texts, so that a large collection
    // is not copied over and over while it grows.
    void Reserve(std::size_t cameras, std::size_t textBytes)
    {
        m_cameras.reserve(cameras);
        m_texts.reserve(textBytes);
    }

private:
    void PutText(std::string_view text);

    std::vector<MapCamera> m_cameras;
    std::vector<File> m_files;
    // Each camera's five texts, each as a 16-bit length and its bytes.
    std::string m_texts;
};

// What the loading met.
struct MapLoadResult
{
    std::size_t filesRead = 0;
    std::vector<std::string> unreadable; // paths of files that could not be read through
};

// Every camera the export would write from the files, with the type it would give it,
// read by the export's own line rules (CameraRecordRules), files in order and lines in order.
// Lines it would pass over are left out. Several files are read on a few threads at once.
MapLoadResult LoadMapCameras(const std::vector<MapFile>& files, const cSettingsClass& settings,
                             MapCameraSet& set);

// A line the export passed over, if its first two fields can be read as a place (whole numbers
// within +-180 and +-90, with or without a "."): added marked as skipped, with the file's type.
// False when it gives no place.
bool AddPassedOverLine(MapCameraSet& set, std::uint32_t file, std::uint32_t line, int fileType,
                       std::string_view text);

// A line passed over, as a report of them names it: the file's path, the line's number, its text.
struct PassedOverLine
{
    std::string_view path;
    std::uint64_t line = 0;
    std::string_view text;
};
// AddPassedOverLine for each line whose file is one of the set's (found by its path), with
// that file's type; returns how many were added.
std::size_t AddPassedOverLines(MapCameraSet& set, const std::vector<PassedOverLine>& lines);

// The file of a list entry (0 MainList, t TypeList(t)) in the camera folder, with the speed
// its name gives.
MapFile MapFileOfEntry(const AppState& state, const CatalogueEntry& entry, int list);
// The files of the last export's work list.
std::vector<MapFile> MapFilesOfLastExport(const AppState& state);

// Reads a coordinate text as the camera lines write them (sign, digits, ".", exponent);
// false for anything else.
bool ReadCoordinate(std::string_view text, double& value);

} // namespace rq
