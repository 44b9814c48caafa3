#include "formats/CameraAsciiFormat.h"

#include "platform/AsciiText.h"
#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"

namespace rq {

bool IsCameraCommentLine(std::string_view line)
{
    line = TrimBlanks(line);
    return line.empty() || kCommentCharacters.find(line.front()) != std::string_view::npos;
}

void SplitCameraLine(std::string_view line, CameraLineFields& out)
{
    out.buffer.assign(line);
    out.buffer += ',';
    out.count = 0;
    out.wellFormed = true;
    std::string_view rest = out.buffer;
    for (std::size_t round = 0; round < CameraLineFields::kMaxFields; ++round) {
        const auto firstNonBlank = rest.find_first_not_of(' ');
        rest.remove_prefix(firstNonBlank == std::string_view::npos ? rest.size() : firstNonBlank);
        std::size_t comma = rest.find(',');
        if (!rest.empty() && rest.front() == '"') {
            const auto closing = rest.find('"', 1);
            if (closing == std::string_view::npos) {
                out.wellFormed = false;
                break;
            }
            out.fields[out.count++] = rest.substr(0, closing + 1);
            rest.remove_prefix(closing + 1);
            comma = rest.find(',');
            // The appended comma guarantees one follows the closing quote.
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
            continue;
        }
        if (comma == std::string_view::npos)
            break;
        const std::string_view field = TrimBlanks(rest.substr(0, comma));
        if (field.find('"') != std::string_view::npos) {
            out.wellFormed = false;
            break;
        }
        out.fields[out.count++] = field;
        rest.remove_prefix(comma + 1);
    }
    if (out.count == 0) {
        out.fields[0] = std::string_view(out.buffer.data(), 0);
        out.count = 1;
    }
}

std::string CameraAsciiHeader(int sourceStructure)
{
    std::string header = "; Generic Ascii file created by Radarquill.";
    header += StructureNote(sourceStructure);
    return header;
}

void WriteCameraAsciiHeader(TextWriter& writer, int sourceStructure)
{
    writer.WriteLine(CameraAsciiHeader(sourceStructure));
    writer.WriteLine("");
}

} // namespace rq
