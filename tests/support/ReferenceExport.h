// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "export/CameraLineRules.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/AsciiText.h"
#include "settings/cSettingsClass.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rq::test {

// The export pass's rules written out plainly over the bytes of one camera file, a line at a
// time with no fast path: the records and counts the pass must give, byte for byte. Shared by
// the pass's tests and its fuzz target.
//
// Not every rule here is independent of the pass: SplitCameraLine, AreCoordinatesValid and
// AreZeroCoordinates are the pass's own (its plain route calls them), so a fault in one of
// them passes every differential test and the fuzz target alike. Those three are held only by
// their own tables (tests/formats/CameraAsciiFormatTest.cpp for the split,
// tests/export/CameraLineRulesTest.cpp for the coordinate rules); a change to them needs rows
// there. zeroLines, when given, counts the cameras at 0,0: in no counter, but in the report.
inline void
ReferenceExport(std::string_view bytes, int fileType, std::string_view speed,
                const cSettingsClass& settings, std::string& records, ExportCounters& counters,
                std::uint64_t* zeroLines = nullptr,
                std::vector<std::pair<std::uint64_t, std::string_view>>* passedOver = nullptr)
{
    // Every camera skipped and every one at 0,0, by line number (from 1) and text without
    // its line end, when asked for: the lines the report of the pass must name.
    std::uint64_t number = 0;
    std::string_view raw;
    const auto passOver = [&] {
        if (passedOver)
            passedOver->emplace_back(number, raw);
    };
    bytes = WithoutByteOrderMark(bytes);
    // The type of the last name looked up: the lines of a file often share their name.
    std::string lastName;
    int lastType = 0;
    bool looked = false;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        bytes = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++number;
        raw = line;
        line = TrimBlanks(line);
        if (!line.empty() && kCommentCharacters.find(line.front()) != std::string_view::npos)
            line = {};
        CameraLineFields f;
        SplitCameraLine(line, f);
        const std::size_t u = f.count - 1;
        if ((u != 2 && u != 4) || !f.wellFormed) {
            if (u >= 1) {
                ++counters.camerasSkipped[static_cast<std::size_t>(fileType)];
                passOver();
            }
            continue;
        }
        if (!looked || f.fields[2] != lastName) {
            lastType = 0;
            for (int k = 1; k <= 5; ++k) {
                const auto& patterns = settings.TypeSearchPatterns()[static_cast<std::size_t>(k)];
                if (patterns && NameMatchesPatterns(f.fields[2], *patterns)) {
                    lastType = k;
                    break;
                }
            }
            lastName.assign(f.fields[2]);
            looked = true;
        }
        const int t = lastType != 0 ? lastType : fileType;
        const auto ut = static_cast<std::size_t>(t);
        if (!AreCoordinatesValid(f.fields[0], f.fields[1])) {
            if (!AreZeroCoordinates(f.fields[0], f.fields[1]))
                ++counters.camerasSkipped[ut];
            else if (zeroLines)
                ++*zeroLines;
            passOver();
            continue;
        }
        std::string_view dirType = "0";
        std::string_view direction = "0";
        const int structure = static_cast<int>(settings.SourceStructure());
        if (u == 4 && (structure == 2 || structure == 3)) {
            dirType = f.fields[structure == 2 ? 3 : 4];
            direction = f.fields[structure == 2 ? 4 : 3];
        }
        // A comma or a CR in a direction would break the record: such a camera is skipped.
        if (dirType.find_first_of(",\r") != std::string_view::npos ||
            direction.find_first_of(",\r") != std::string_view::npos) {
            ++counters.camerasSkipped[ut];
            passOver();
            continue;
        }
        // Piece by piece: the fuzz target runs this for every input.
        const char type[] = {static_cast<char>('0' + t), '\0'};
        for (const std::string_view piece :
             {f.fields[0], std::string_view(","), f.fields[1], std::string_view(","),
              std::string_view(type), std::string_view(","), speed, std::string_view(","), dirType,
              std::string_view(","), direction, std::string_view("\r\n")})
            records.append(piece);
        ++counters.camerasExported[ut];
    }
}

} // namespace rq::test
