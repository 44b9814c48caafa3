// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ExportResults.h"

#include "core/DataFolders.h"
#include "localisation/TextDecoding.h"
#include "localisation/captions/MainCaptions.h"
#include "localisation/captions/ResultsCaptions.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <array>

namespace rq {

namespace {

// Lays out the counters of an export pass as a fixed-width text table and writes it to the results
// file. The label column is sized first, from the longest caption, and the three column headings
// are padded next, because the gaps in front of the figures are derived from the finished
// headings. Rows are then built from a padded label and three 8-character counts, while the totals
// add up along the way. Widths are taken in characters and not bytes, so that accented captions
// line up.
std::size_t CharacterCount(std::string_view text)
{
    if (!IsValidUtf8(text))
        return text.size();
    // Continuation bytes (10xxxxxx) do not start a character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A count fills 8 characters and ends four before the end of its column, so the next gap starts
// with those 4 blanks. With a 14-character heading the gap is 2: 2 + 8 + 4 = 14.
std::string FigureLine(const std::string& label, std::size_t g1, std::size_t g2, std::size_t g3,
                       std::int64_t a, std::int64_t b, std::int64_t c)
{
    std::string line = label;
    line.append(g1, ' ');
    line += FormatCount(a);
    line.append(g2 + 4, ' ');
    line += FormatCount(b);
    line.append(g3 + 4, ' ');
    line += FormatCount(c);
    return line;
}

} // namespace

std::string PadResultLabel(std::string_view text, std::size_t width)
{
    std::string label(text);
    const std::size_t length = CharacterCount(text);
    // Written as a sum because width - 1 - length is unsigned and would wrap for a long text. A
    // text of 5 in width 10 gets 4 dots and the colon; one of width or more stays whole and pushes
    // the line out.
    if (length + 1 < width)
        label.append(width - 1 - length, '.');
    label += ':';
    return label;
}

std::string FormatColumnHeading(std::string_view text)
{
    const std::size_t length = CharacterCount(text);
    // A text of 11 gets 3 blanks, one of 12 or more gets 2, so a long heading widens its column.
    const std::size_t blanks = length + 2 >= 14 ? 2 : 14 - length;
    std::string heading(blanks, ' ');
    heading.append(text);
    return heading;
}

std::string FormatCount(std::int64_t value)
{
    std::string digits = std::to_string(value);
    // A minus sign takes one of the 8 places; 123456789 comes out as 12345678.
    if (digits.size() >= 8)
        return digits.substr(0, 8);
    return std::string(8 - digits.size(), ' ') + digits;
}

std::string ExportResultsText(const ExportCounters& counters, ExportMode exportMode,
                              const cNamesClass& names)
{
    const bool append = exportMode == ExportMode::AppendToFile;
    const PerType<std::string> descriptions = {
        {names.Caption(main_caption::kLabelType1Description),
         names.Caption(main_caption::kLabelType2Description),
         names.Caption(main_caption::kLabelType3Description),
         names.Caption(main_caption::kLabelType4Description),
         names.Caption(main_caption::kLabelType5Description)}};
    const std::string typeWord = names.Caption(main_caption::kLabelSpeedCameraType);
    const std::string exported = names.Caption(results_caption::kFrameMainExported);
    const std::string appended = names.Caption(results_caption::kFrameMainAppended);
    const std::string totals = names.Caption(results_caption::kLabelTotalFilesAndCameras);

    std::size_t width = 0;
    for (const std::string& description : descriptions)
        width = std::max(width, CharacterCount(description));
    // The 3 stands for the blank, the one-digit type number and the blank between type word and
    // description.
    width = CharacterCount(typeWord) + width + 3;
    width = std::max(
        {width, CharacterCount(exported), CharacterCount(appended), CharacterCount(totals)});
    // Leaves the longest label three dots and its colon.
    width += 4;

    const std::string c1 =
        FormatColumnHeading(names.Caption(results_caption::kLabelFilesProcessed));
    const std::string c2 =
        FormatColumnHeading(append ? names.Caption(results_caption::kLabelAppendedCameras)
                                   : names.Caption(results_caption::kLabelExportedCameras));
    const std::string c3 =
        FormatColumnHeading(names.Caption(results_caption::kLabelSkippedCameras));
    const std::string heading = PadResultLabel(append ? appended : exported, width) + c1 + c2 + c3;
    // The gaps put each count four characters before the end of its heading.
    const std::size_t g1 = CharacterCount(c1) - 12;
    // A heading has at least 14 characters, so these unsigned differences are never below 2.
    const std::size_t g2 = CharacterCount(c2) - 12;
    const std::size_t g3 = CharacterCount(c3) - 12;
    const std::string rule(CharacterCount(heading), '-');

    std::string text = "\r\n";
    auto line = [&text](const std::string& content) {
        text += content;
        text += "\r\n";
    };
    line(rule);
    line(heading);
    line(rule);
    std::int64_t files = 0;
    std::int64_t cameras = 0;
    std::int64_t skipped = 0;
    for (const int k : CameraTypes()) {
        const std::string label =
            PadResultLabel(typeWord + " " + std::to_string(k) + " " + descriptions[k], width);
        line(FigureLine(label, g1, g2, g3, counters.filesProcessed[k], counters.camerasExported[k],
                        counters.camerasSkipped[k]));
        files += counters.filesProcessed[k];
        cameras += counters.camerasExported[k];
        skipped += counters.camerasSkipped[k];
    }
    line(rule);
    line(FigureLine(PadResultLabel(totals, width), g1, g2, g3, files, cameras, skipped));
    line(rule);
    return text;
}

Status WriteExportResultsFile(const AppState& state, const cNamesClass& names)
{
    // The write's Status goes back to the caller unchanged.
    return WriteWholeFile(ExportResultsFile(state),
                          ExportResultsText(state.exportCounters, state.exportMode, names));
}

} // namespace rq
