#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace rq {

// What the export pass needs of one camera line, found in one pass over the line's bytes.
// Nearly every line of a camera file is a blank line, a comment or the common record shape
// (X and Y unquoted, the name quoted, then nothing or two unquoted fields); those are settled
// here, everything else is handed back for the general rules.
struct ScannedCameraLine
{
    enum class Shape {
        Nothing, // empty, blanks only or a comment: no field, never counted
        Common,  // the common shape: fields and count are SplitCameraLine's, well formed
        Other,   // anything else: split `line` with SplitCameraLine
    };
    enum class Coordinates { Valid, NotValid, Undecided };

    Shape shape = Shape::Nothing;
    // The line without its line end and without blanks at both ends (Common and Other).
    std::string_view line;
    std::array<std::string_view, 5> fields;
    std::size_t count = 0;
    // Common: AreCoordinatesValid(fields[0], fields[1]), or Undecided when that is left to it.
    Coordinates coordinates = Coordinates::Undecided;
};

// Scans the line that starts at p, inside a run of whole lines [p, end) from
// TextReader::ReadBlock (64 readable bytes follow it), and returns the start of the next line
// (end after the last one). Lines end in LF or CR LF, as TextReader reads them.
const char* ScanCameraLine(const char* p, const char* end, ScannedCameraLine& out);

} // namespace rq
