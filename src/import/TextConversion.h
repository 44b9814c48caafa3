// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PassReport.h"
#include "import/IImportObserver.h"
#include "platform/Failure.h"
#include "settings/CameraType.h"
#include "settings/SourceStructure.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rq {

struct AppState;
class cSettingsClass;

// One imported record as the tables hold it. TYPE is the table's type; SPEED "0" for type 3;
// DirType and Direction "0" when the line gave none, Direction "0" when DirType is "0".
struct TextRecord
{
    std::string_view x;
    std::string_view y;
    std::string_view speed;
    std::string_view dirType;
    std::string_view direction;
};

// Source files and output files held in memory, in place of the files their paths name: for a
// caller that runs a great many small conversions (the fuzz target), to which opening,
// syncing and renaming files would cost more than the conversion. The sources are read in the
// blocks the files would be read in; the outputs get the bytes the files would get.
struct TextFilesInMemory
{
    // The sources' bytes by their paths; a path not among them cannot be read.
    std::vector<std::pair<std::string, std::string_view>> sources;
    // The files written, by their paths, in the order written.
    std::vector<std::pair<std::string, std::string>> outputs;
};

// The speed-camera text conversion: reads every ".txt" file of the source folder into one
// table per camera type, collects each type's speeds and writes one camera ASCII file per type
// and speed into the target folder ("Fixed_Camera_050.asc"). The three stages are run in turn
// by the import run, each only while no cancel was requested.
//
// The tables are compact: each type keeps its records' fields in one byte store (blocks of
// 1 MB), already laid out as the camera file's record line wants them, with a column of
// positions into it, and SPEED as a column of indices into the type's distinct speed texts.
class TextConversion
{
public:
    TextConversion(std::string sourceFolder, std::string targetFolder,
                   std::shared_ptr<const cSettingsClass> settings, IImportObserver& observer);
    // The data folder's import/txt into its asc folder, with the current settings.
    TextConversion(const AppState& state, IImportObserver& observer);
    ~TextConversion();
    TextConversion(const TextConversion&) = delete;
    TextConversion& operator=(const TextConversion&) = delete;

    // The files in memory from here on (the folders are then taken to exist); nullptr: the
    // files on disk. The files must outlive the conversion's reading and writing.
    void UseFilesInMemory(TextFilesInMemory* files) { m_inMemory = files; }

    // Reads every ".txt" file of the source folder, in name order (nothing when the source or
    // the target folder is missing).
    void ReadTextSources();
    // Reads the named files instead, in this order.
    void ReadTextSources(const std::vector<std::string>& paths);
    // Adds the records of one speed-camera text file.
    void ReadTextSource(const std::string& path);
    // Appends one record of the given type (1 to 5) from the 4 or 6 fields of a line.
    void AddTextRecord(int type, std::span<const std::string_view> fields);
    // Builds each type's list of distinct speeds, sorted by numeric value (stable).
    void CollectSpeeds();
    // Writes one file per type and speed file name.
    void WriteTypeFiles();

    std::int32_t CamerasRead() const { return m_camerasRead; }
    // Records (4 or 6 fields, or the IDX layout's 5, 7 or 9) whose type is not 1 to 5 nor
    // mapped by [ImportTypes] (and not the header word), and records with a CR inside a field.
    std::int32_t SkippedRecords() const { return m_skippedRecords; }
    // Of the skipped records, those with a CR inside a field.
    std::int32_t CarriageReturnRecords() const { return m_carriageReturnRecords; }
    // Source files that could not be opened or read to their end, and output files that could
    // not be written (such a file is deleted), and source files with lines in no layout that
    // gave no camera. Any of them makes the import incomplete.
    std::int32_t FailedFiles() const { return m_failedFiles; }
    // Every line passed over (skipped records, lines in no layout) and every failed file.
    const PassReport& Report() const { return m_report; }

    std::size_t RecordCount(int type) const;
    TextRecord Record(int type, std::size_t index) const;
    // The SpeedList of a type after CollectSpeeds: distinct SPEED texts in sorted order.
    std::vector<std::string> SpeedList(int type) const;

    // "Fixed_Camera_050.asc": the type name, "_Camera_" and the speed's file-name text.
    static std::string OutputFileName(int type, std::string_view speedText);
    // The file-name text of a speed: its numeric value (the number at the start of the text,
    // as the speeds are sorted) rounded to a whole number, at least three digits ("050",
    // "130"). A speed that is not a positive number below 1000000 (empty, text, 0, negative)
    // gives "000": the export reads that as "no speed known". So 50, 050 and 50.0 share one
    // file, and no record is ever lost to another group's file of the same name.
    static std::string SpeedFileText(std::string_view speedText);

private:
    struct TypeTable;

    void ShowCountEvery97();
    // AddTextRecord for fields followed by at least 16 readable bytes each.
    void AddPaddedRecord(int type, std::span<const std::string_view> fields);
    std::uint32_t SpeedGroup(TypeTable& table, std::string_view speed);
    Status WriteSpeedFile(int type, const std::string& path, std::span<const std::uint32_t> rows,
                          SourceStructure sourceStructure);

    bool TargetFolderExists() const;

    std::string m_sourceFolder;
    std::string m_targetFolder;
    TextFilesInMemory* m_inMemory = nullptr;
    std::shared_ptr<const cSettingsClass> m_settings;
    SourceStructure m_sourceStructure = SourceStructure::Unread;
    IImportObserver& m_observer;

    PerType<std::unique_ptr<TypeTable>> m_tables;
    std::int32_t m_camerasRead = 0;
    std::int32_t m_skippedRecords = 0;
    std::int32_t m_carriageReturnRecords = 0;
    std::int32_t m_failedFiles = 0;
    PassReport m_report;
    std::int32_t m_lastShown = 0;
};

} // namespace rq
