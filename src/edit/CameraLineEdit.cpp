// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/CameraLineEdit.h"

#include "export/CameraLineRules.h"
#include "formats/CameraAsciiFormat.h"
#include "import/TextConversion.h"

#include <cmath>

namespace rq {

// Turns camera values into the text of camera lines and edits lines that already exist.
// CameraPartsOfLine is the gate: both WithCoordinates and WithCameraTexts call it first, so a
// comment or a line with another field count gives nullopt and no text. WithCoordinates then
// splices new numbers into the old bytes, while WithCameraTexts builds the record anew around the
// old place. The functions share no state, and each result is a new string or a plain value.
std::string FormatCoordinate(double value)
{
    // Keeps value * 1e6 within 1e15, which long long holds. "nan" has no ".", so
    // AreCoordinatesValid refuses it.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return "nan";
    // Rounding before the split lets a carry reach the whole part: 0.9999996 gives 1000000, hence
    // "1.000000". A tiny negative rounds to 0 and loses its sign.
    const long long micro = std::llround(value * 1e6);
    const unsigned long long magnitude = micro < 0 ? static_cast<unsigned long long>(-micro)
                                                   : static_cast<unsigned long long>(micro);
    std::string text = micro < 0 ? "-" : "";
    text += std::to_string(magnitude / 1000000);
    std::string decimals = std::to_string(magnitude % 1000000);
    text += '.';
    // Restores the zeros to_string drops: 0.05 leaves "50000", so one zero goes in front.
    text.append(6 - decimals.size(), '0');
    text += decimals;
    return text;
}

bool IsEditablePlace(double lon, double lat)
{
    // Tests the rounded text, not the double: latitude 0.0000004 becomes "0.000000" and is refused
    // as zero.
    return AreCoordinatesValid(FormatCoordinate(lon), FormatCoordinate(lat));
}

bool IsDirectionFieldText(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::string CleanCameraName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        char put = c;
        if (c == '"')
            put = '\'';
        else if (c == '\r' || c == '\n' || c == '\t')
            put = ' ';
        // The blank goes through the test below, so "A,B" and "A, B" both become "A; B".
        if (c == ',') {
            out += ';';
            put = ' ';
        }
        if (put == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += put;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string CameraRecordText(const EditedCamera& camera, SourceStructure sourceStructure)
{
    const std::string x = FormatCoordinate(camera.lon);
    const std::string y = FormatCoordinate(camera.lat);
    const std::string name = CleanCameraName(camera.name);
    std::string line;
    AppendCameraAsciiRecord(line, CameraAsciiRecord{x, y, name, camera.dirType, camera.direction},
                            sourceStructure);
    return line;
}

std::optional<CameraLineParts> CameraPartsOfLine(std::string_view line)
{
    if (IsCameraCommentLine(line))
        return std::nullopt;
    CameraLineFields split;
    SplitCameraLine(line, split);
    if (!split.wellFormed || (split.count != 3 && split.count != 5))
        return std::nullopt;
    CameraLineParts parts;
    parts.x = split.fields[0];
    parts.y = split.fields[1];
    std::string_view name = split.fields[2];
    // The size test keeps a lone quote from counting as both ends, where size() - 2 would wrap.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    parts.name = name;
    if (split.count == 5) {
        parts.fiveFields = true;
        parts.fourth = split.fields[3];
        parts.fifth = split.fields[4];
    }
    return parts;
}

std::optional<std::string> WithCoordinates(std::string_view line, double lon, double lat)
{
    if (!CameraPartsOfLine(line))
        return std::nullopt;
    // Split again because CameraLineParts holds copies, whose addresses say nothing about
    // positions in line.
    CameraLineFields split;
    SplitCameraLine(line, split);
    // The two views point into line: replace exactly their bytes, keeping the blanks and
    // commas around them.
    const std::string_view x = split.fields[0];
    const std::string_view y = split.fields[1];
    const std::size_t xStart = static_cast<std::size_t>(x.data() - line.data());
    const std::size_t yStart = static_cast<std::size_t>(y.data() - line.data());
    std::string out(line.substr(0, xStart));
    out += FormatCoordinate(lon);
    out += line.substr(xStart + x.size(), yStart - xStart - x.size());
    out += FormatCoordinate(lat);
    out += line.substr(yStart + y.size());
    return out;
}

std::optional<std::string> WithCameraTexts(std::string_view line, const EditedCamera& camera,
                                           SourceStructure sourceStructure)
{
    const std::optional<CameraLineParts> parts = CameraPartsOfLine(line);
    if (!parts)
        return std::nullopt;
    const std::string name = CleanCameraName(camera.name);
    std::string out;
    // The place is passed on as its old text, so its digits are not rounded again.
    AppendCameraAsciiRecord(
        out, CameraAsciiRecord{parts->x, parts->y, name, camera.dirType, camera.direction},
        sourceStructure);
    // A layout without direction fields does not read them, but they are the user's bytes.
    if (parts->fiveFields && !HasDirections(sourceStructure)) {
        // These come from the old line; the direction texts in camera do not replace them here.
        out += ", ";
        out += parts->fourth;
        out += ", ";
        out += parts->fifth;
    }
    return out;
}

std::string CollectionFileName(int type, std::string_view speedText)
{
    return TextConversion::OutputFileName(type, speedText);
}

} // namespace rq
