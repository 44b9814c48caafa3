// SPDX-License-Identifier: GPL-3.0-or-later
// The camera-line splitter over arbitrary lines.
#include "FuzzSupport.h"

#include "formats/CameraAsciiFormat.h"
#include "platform/AsciiText.h"

#include <cstdint>
#include <vector>

using namespace rq;
using rq::fuzz::Require;

namespace {

// A line without double quotes splits like a plain comma list, each piece trimmed.
std::vector<std::string_view> PlainPieces(std::string_view line)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto comma = line.find(',', start);
        pieces.push_back(TrimBlanks(line.substr(start, comma - start)));
        if (comma == std::string_view::npos)
            return pieces;
        start = comma + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line = rq::fuzz::AsBytes(data, size);
    CameraLineFields split;
    SplitCameraLine(line, split);

    Require(split.count >= 1, "at least one field");
    Require(split.count <= CameraLineFields::kMaxFields, "at most ten fields");
    // Every field is read below, so AddressSanitizer catches a view past the line's bytes.
    for (std::size_t i = 0; i < split.count; ++i) {
        const std::string_view field = split.fields[i];
        const auto quote = field.find('"');
        if (quote == std::string_view::npos) {
            Require(TrimBlanks(field) == field, "an unquoted field has no blanks at its ends",
                    field);
            continue;
        }
        Require(quote == 0 && field.size() >= 2 && field.back() == '"',
                "a quoted field starts and ends with a quote", field);
        Require(field.substr(1, field.size() - 2).find('"') == std::string_view::npos,
                "a quoted field runs to the next quote", field);
    }

    if (line.find('"') == std::string_view::npos) {
        Require(split.wellFormed, "a line without quotes is well formed");
        const auto pieces = PlainPieces(line);
        const std::size_t expected = std::min(pieces.size(), CameraLineFields::kMaxFields);
        Require(split.count == expected, "a plain line gives one field per comma piece", line);
        for (std::size_t i = 0; i < expected; ++i)
            Require(split.fields[i] == pieces[i], "a plain field is its trimmed piece", line);
    }

    // Splitting into the same object again must not be confused by what it held.
    CameraLineFields again = split;
    SplitCameraLine(line, again);
    Require(again.count == split.count && again.wellFormed == split.wellFormed,
            "splitting is repeatable");
    for (std::size_t i = 0; i < split.count; ++i)
        Require(again.fields[i] == split.fields[i], "splitting is repeatable");
    return 0;
}
