// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SourceStructure.h"

#include <array>
#include <string>
#include <string_view>

namespace rq {

class TextWriter;

// True when the line, with blanks trimmed, is empty or starts with a comment character.
bool IsCameraCommentLine(std::string_view line);

// The fields of one camera line. The views point into the line that was split, so they stay
// valid as long as that line does. One object serves any number of lines: splitting reuses it
// and allocates nothing.
struct CameraLineFields
{
    static constexpr std::size_t kMaxFields = 10;
    std::array<std::string_view, kMaxFields> fields;
    std::size_t count = 0;
    bool wellFormed = true;
};

// A camera record has X, Y and Name, and in a five-field line the two direction values.
inline constexpr std::size_t kBasicRecordFields = 3;
inline constexpr std::size_t kRecordFieldsWithDirections = 5;

constexpr bool IsRecordFieldCount(std::size_t count)
{
    return count == kBasicRecordFields || count == kRecordFieldsWithDirections;
}

// Splits a camera line from left to right as if a comma followed its last character: blanks
// before a field skipped; a field starting with a double quote runs to the next double quote
// and keeps both (text up to the next comma dropped); any other field runs to the next comma,
// trimmed, and may not contain a double quote. At most ten fields; the rest of a longer line is
// not examined. A line that yields no field gives one empty field.
void SplitCameraLine(std::string_view line, CameraLineFields& out);

// One camera as the import writes it. The name is written between double quotes and must
// hold neither a double quote nor a comma (the converters replace them).
struct CameraAsciiRecord
{
    std::string_view x;
    std::string_view y;
    std::string_view name;
    std::string_view dirType = "0";
    std::string_view direction = "0";
};

// SplitCameraLine for a line that is followed by at least 64 readable bytes, as every line of
// TextReader is: the same fields, found from bit masks of the whole line at once.
void SplitPaddedCameraLine(std::string_view line, CameraLineFields& out);

// "; Generic Ascii file created by Radarquill." with the structure note of the layout.
std::string CameraAsciiHeader(SourceStructure sourceStructure);

// Header comment and the empty line that follows it.
void WriteCameraAsciiHeader(TextWriter& writer, SourceStructure sourceStructure);

// The record line in the layout of sourceStructure (0 counts as 1): X, Y, "Name" and, for 2,
// DirType, Direction or, for 3, Direction, DirType; fields joined by ", ".
void AppendCameraAsciiRecord(std::string& line, const CameraAsciiRecord& record,
                             SourceStructure sourceStructure);
void WriteCameraAsciiRecord(TextWriter& writer, const CameraAsciiRecord& record,
                            SourceStructure sourceStructure);

} // namespace rq
