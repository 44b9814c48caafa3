#pragma once

#include <array>
#include <string>
#include <string_view>

namespace rq {

class TextWriter;

// True when the line, with blanks trimmed, is empty or starts with a comment character.
bool IsCameraCommentLine(std::string_view line);

// The fields of one camera line. Views point into `buffer` and stay valid until the next
// split into the same object.
struct CameraLineFields
{
    static constexpr std::size_t kMaxFields = 10;
    std::array<std::string_view, kMaxFields> fields;
    std::size_t count = 0;
    bool wellFormed = true;
    std::string buffer;
};

// Splits a camera line from left to right as if a comma followed its last character: blanks
// before a field skipped; a field starting with a double quote runs to the next double quote
// and keeps both (text up to the next comma dropped); any other field runs to the next comma,
// trimmed, and may not contain a double quote. At most ten fields. A line that yields no
// field gives one empty field.
void SplitCameraLine(std::string_view line, CameraLineFields& out);

// "; Generic Ascii file created by Radarquill." with the structure note of the layout.
std::string CameraAsciiHeader(int sourceStructure);

// Header comment and the empty line that follows it.
void WriteCameraAsciiHeader(TextWriter& writer, int sourceStructure);

} // namespace rq
