// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceText.h"

#include "core/NumberText.h"
#include "localisation/TextDecoding.h"
#include "localisation/captions/MainCaptions.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rq {

// Turns a camera's numbers and texts into the pieces that device files are built from. The Append
// functions add to the end of the caller's string and leave what it already holds, so a record is
// made by calling them in field order. They report no error: a number that cannot be formatted
// becomes a fixed text or nothing.
std::int32_t ScaledDegrees(double degrees)
{
    const double scaled = std::round(degrees * 100000.0);
    // Both range tests are negated so that NaN, which fails every comparison, takes the minimum
    // here instead of reaching the cast, where it would be undefined behaviour. 4.123456 degrees
    // scales to 412345.6 and rounds to 412346.
    if (!(scaled > -2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    if (!(scaled < 2147483647.0))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scaled);
}

void AppendSixDecimals(std::string& out, double value)
{
    char buffer[64];
    // No "-0.000000" for a value that rounds to nothing.
    if (std::fabs(value) < 0.0000005)
        value = 0.0;
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    // to_chars fails when the text does not fit the buffer: 1e60 would need 68 characters.
    if (error == std::errc())
        out.append(buffer, end);
    else
        out += "0.000000";
}

void AppendShortestNumber(std::string& out, double value)
{
    // A whole number of degrees, by far the most common, without the floating-point form.
    if (value == std::trunc(value) && std::fabs(value) < 1e9) {
        // The 1e9 limit keeps the cast within int: 270.0 gives "270", while 12.5 and 2e9 go on to
        // FormatShortestDecimal.
        AppendWholeNumber(out, static_cast<int>(value));
        return;
    }
    out += FormatShortestDecimal(value);
}

void AppendWholeNumber(std::string& out, int value)
{
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc() ? end : buffer);
}

void AppendNameWithSpeed(std::string& out, std::string_view name, int speed)
{
    out.append(name);
    if (speed <= 0)
        return;
    if (!name.empty())
        out.push_back(' ');
    AppendWholeNumber(out, speed);
}

// A CR or LF would end the record.
void AppendCsvQuoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (const char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (c == '\r' || c == '\n')
            out.push_back(' ');
        else
            out.push_back(c);
    }
    out.push_back('"');
}

TypeCaptions TypeCaptionsOf(const cNamesClass& names)
{
    return {{DecodeForDisplay(names.Caption(main_caption::kLabelType1Description)),
             DecodeForDisplay(names.Caption(main_caption::kLabelType2Description)),
             DecodeForDisplay(names.Caption(main_caption::kLabelType3Description)),
             DecodeForDisplay(names.Caption(main_caption::kLabelType4Description)),
             DecodeForDisplay(names.Caption(main_caption::kLabelType5Description))}};
}

TypeCaptions EnglishTypeCaptions()
{
    return TypeCaptionsOf(cNamesClass());
}

std::string TypeFileBaseName(std::string_view caption, int type)
{
    std::string name;
    bool meaningful = false;
    for (const char c : caption) {
        // Compared as unsigned, so that bytes of UTF-8 letters (0x80 and up) are not taken for
        // control characters where char is signed.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        name.push_back(c == '/' || control ? '-' : c);
        // Tests the original character, so "/" counts and gives "-", while ". ." or an empty
        // caption for type 3 gives "Type 3".
        meaningful = meaningful || (c != '.' && c != ' ');
    }
    if (!meaningful)
        return "Type " + std::to_string(type);
    return name;
}

} // namespace rq
