// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PassReport.h"
#include "import/IImportObserver.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

struct AppState;

// The coordinate value / divisor as text with exactly five decimals, at least one digit before
// the point, "-" for negative values and "." as decimal point: -7 / 100000 gives "-0.00007".
// Computed in integers, so the result is the exact decimal value (rounded half away from zero
// when the divisor does not divide evenly). A divisor of 0 gives "0.00000".
std::string FormatCoordinate(std::int32_t value, std::int32_t divisor);
void AppendCoordinate(std::string& out, std::int32_t value, std::int32_t divisor);

// The quoted Name field of an OV2 point text: CR and LF bytes become a blank (a line break
// would split the record line), the last byte (the terminating zero) is dropped, blanks are
// trimmed, "," becomes "; ", '"' becomes "'", runs of blanks become one blank. Every other
// byte passes through as it is. Between its quotes the field holds at most
// kMaxPointNameLength bytes; the rest of a longer name is cut off.
std::string CleanPointName(std::string_view text);
// True when the name was cut.
bool AppendCleanPointName(std::string& out, std::string_view text);

// Far longer than any real point name, yet a record line that holds it stays a small fraction
// of the longest line any reader of camera files takes (TextReader::kMaxLineLength), so the
// export and every later import read it like any other.
inline constexpr std::size_t kMaxPointNameLength = 4096;
// The longest point record read: its fixed part (type, length, coordinates), a name of the
// cap and its terminating zero. A longer one is damaged: reported, skipped whole without its
// length ever being allocated, and the file converts on.
inline constexpr std::int32_t kMostPointRecordLength =
    13 + static_cast<std::int32_t>(kMaxPointNameLength) + 1;

// Converts one OV2 file into a camera ASCII file in the layout of sourceStructure. True when
// the whole source was read and the target written; a record type other than 0 to 3, a record
// length too small for its record or running past the end of the file, or a read or write
// error gives false. The target appears only once complete: it is written into a hidden
// temporary file beside it and renamed into place. cutNames, when given, receives how many
// point names were cut to kMaxPointNameLength. With an observer, a cancel is also seen between
// blocks of the output; it gives false with no target.
// The report, when given, gets why a file failed, at the byte offset of the record concerned.
bool ConvertOv2File(const std::string& sourcePath, const std::string& targetPath,
                    int sourceStructure, std::int64_t* cutNames = nullptr,
                    IImportObserver* observer = nullptr, PassReport* report = nullptr);

// Converts every ".ov2" file (extension in any letter case; hidden files passed over) of
// sourceFolder into targetFolder/<base name>.asc, files taken in name order. Names that only
// differ in letter case would write one target: each later one gets a numbered suffix
// ("a_2.asc"), which the report notes. A failed file's target is deleted and counted in
// failedFiles. Cancel is seen before each file and inside it (the file it stops is neither
// written nor counted); the status is refreshed after each. True when no file failed; also
// true, converting nothing, when a folder is missing. cutNames receives the names cut in the
// files that converted.
bool ConvertOv2Files(const std::string& sourceFolder, const std::string& targetFolder,
                     int sourceStructure, IImportObserver& observer,
                     std::int32_t* failedFiles = nullptr, std::int64_t* cutNames = nullptr,
                     PassReport* report = nullptr);
// The same for the named files, in this order: each into targetFolder/<its name without a
// final ".ov2">.asc, names taken ignoring case numbered as above.
bool ConvertOv2FileList(const std::vector<std::string>& sourcePaths,
                        const std::string& targetFolder, int sourceStructure,
                        IImportObserver& observer, std::int32_t* failedFiles = nullptr,
                        std::int64_t* cutNames = nullptr, PassReport* report = nullptr);
// The camera file name an OV2 file converts to: "Two.OV2" gives "Two.asc".
std::string Ov2TargetName(std::string_view sourceName);
// Ov2TargetName, with "_2", "_3", … before ".asc" when an earlier file of the pass took that
// name ignoring letter case (taken: the lower-case names used so far, to which the result is
// added).
std::string Ov2TargetName(std::string_view sourceName, std::vector<std::string>& taken);
// The data folder's import/ov2 into its asc folder, in the layout of the current settings.
bool ConvertOv2Files(const AppState& state, IImportObserver& observer,
                     std::int32_t* failedFiles = nullptr, std::int64_t* cutNames = nullptr,
                     PassReport* report = nullptr);

} // namespace rq
