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

// Works on the line in place: the comma that the rule appends after the last character is
// not stored, `ended` records that it has been consumed.
void SplitCameraLine(std::string_view line, CameraLineFields& out)
{
    out.count = 0;
    out.wellFormed = true;
    std::string_view rest = line;
    bool ended = false;
    while (out.count < CameraLineFields::kMaxFields && !ended) {
        const auto firstNonBlank = rest.find_first_not_of(' ');
        rest.remove_prefix(firstNonBlank == std::string_view::npos ? rest.size() : firstNonBlank);
        if (!rest.empty() && rest.front() == '"') {
            const auto closing = rest.find('"', 1);
            if (closing == std::string_view::npos) {
                out.wellFormed = false;
                break;
            }
            out.fields[out.count++] = rest.substr(0, closing + 1);
            rest.remove_prefix(closing + 1);
            // Whatever stands between the closing quote and the next comma is dropped.
            const auto comma = rest.find(',');
            if (comma == std::string_view::npos)
                ended = true;
            else
                rest.remove_prefix(comma + 1);
            continue;
        }
        const auto comma = rest.find(',');
        std::string_view field;
        if (comma == std::string_view::npos) {
            field = TrimBlanks(rest);
            ended = true;
        } else {
            field = TrimBlanks(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
        if (field.find('"') != std::string_view::npos) {
            out.wellFormed = false;
            break;
        }
        out.fields[out.count++] = field;
    }
    if (out.count == 0) {
        out.fields[0] = line.substr(0, 0);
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

void AppendCameraAsciiRecord(std::string& line, const CameraAsciiRecord& record,
                             int sourceStructure)
{
    line.append(record.x);
    line.append(", ");
    line.append(record.y);
    line.append(", \"");
    line.append(record.name);
    line.append("\"");
    if (sourceStructure == 2 || sourceStructure == 3) {
        const bool dirTypeFirst = sourceStructure == 2;
        line.append(", ");
        line.append(dirTypeFirst ? record.dirType : record.direction);
        line.append(", ");
        line.append(dirTypeFirst ? record.direction : record.dirType);
    }
}

void WriteCameraAsciiRecord(TextWriter& writer, const CameraAsciiRecord& record,
                            int sourceStructure)
{
    std::string line;
    line.reserve(64);
    AppendCameraAsciiRecord(line, record, sourceStructure);
    writer.WriteLine(line);
}

} // namespace rq
