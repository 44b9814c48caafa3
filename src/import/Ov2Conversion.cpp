#include "import/Ov2Conversion.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "formats/CameraAsciiFormat.h"
#include "import/ImportFolders.h"
#include "platform/AsciiText.h"
#include "platform/BinaryFile.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"

namespace rq {

namespace {

constexpr std::int32_t kCoordinateDivisor = 100000;

// OV2 record layout: a type byte, then for types 0, 2 and 3 the whole record's length.
constexpr std::int32_t kSkipperHeaderLength = 5; // type, length
constexpr std::uint64_t kDeletedRecordBody = 20; // type 1 is always 21 bytes
constexpr std::int32_t kPointHeaderLength = 13;  // type, length, longitude, latitude

void AppendDigits(std::string& out, std::uint64_t value, int minimumDigits)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count < minimumDigits)
        digits[count++] = '0';
    while (count > 0)
        out += digits[--count];
}

} // namespace

void AppendCoordinate(std::string& out, std::int32_t value, std::int32_t divisor)
{
    if (divisor == 0) {
        out += "0.00000";
        return;
    }
    // value / divisor in units of 0.00001; |value| * 100000 stays far inside 64 bits.
    std::int64_t numerator = static_cast<std::int64_t>(value) * 100000;
    std::int64_t denominator = divisor;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const bool negative = numerator < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-numerator) : static_cast<std::uint64_t>(numerator);
    const auto den = static_cast<std::uint64_t>(denominator);
    std::uint64_t units = magnitude / den;
    if (2 * (magnitude % den) >= den)
        ++units;
    if (negative && units != 0)
        out += '-';
    AppendDigits(out, units / 100000, 1);
    out += '.';
    AppendDigits(out, units % 100000, 5);
}

std::string FormatCoordinate(std::int32_t value, std::int32_t divisor)
{
    std::string out;
    AppendCoordinate(out, value, divisor);
    return out;
}

void AppendCleanPointName(std::string& out, std::string_view text)
{
    // Dropping the last byte first is safe: turning it into a blank beforehand changes nothing.
    if (!text.empty())
        text.remove_suffix(1);
    auto isBlank = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    std::size_t last = text.size();
    while (last > first && isBlank(text[last - 1]))
        --last;
    out += '"';
    const std::size_t start = out.size();
    for (std::size_t i = first; i < last; ++i) {
        const char c = text[i];
        if (isBlank(c)) {
            // A run of blanks becomes one, also where a comma's "; " meets a blank.
            if (out.size() == start || out.back() != ' ')
                out += ' ';
        } else if (c == ',') {
            out += "; ";
        } else if (c == '"') {
            out += '\'';
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string CleanPointName(std::string_view text)
{
    std::string out;
    AppendCleanPointName(out, text);
    return out;
}

bool ConvertOv2File(const std::string& sourcePath, const std::string& targetPath,
                    int sourceStructure)
{
    const bool withDirections = sourceStructure == 2 || sourceStructure == 3;
    TextWriter writer;
    if (!writer.Create(targetPath))
        return false;
    WriteCameraAsciiHeader(writer, sourceStructure);

    BinaryReader reader;
    bool ok = reader.Open(sourcePath);
    std::string text;
    std::string line;
    std::uint8_t type = 0;
    while (ok && reader.ReadByte(type)) {
        std::int32_t length = 0;
        if (type == 0) {
            ok = reader.ReadInt32LE(length) && length >= kSkipperHeaderLength &&
                 reader.Skip(static_cast<std::uint64_t>(length - kSkipperHeaderLength));
        } else if (type == 1) {
            ok = reader.Skip(kDeletedRecordBody);
        } else if (type == 2 || type == 3) {
            std::int32_t longitude = 0;
            std::int32_t latitude = 0;
            ok = reader.ReadInt32LE(length) && reader.ReadInt32LE(longitude) &&
                 reader.ReadInt32LE(latitude) && length > kPointHeaderLength &&
                 reader.ReadBytes(static_cast<std::uint64_t>(length - kPointHeaderLength), text);
            if (ok) {
                line.clear();
                AppendCoordinate(line, longitude, kCoordinateDivisor);
                line += ", ";
                AppendCoordinate(line, latitude, kCoordinateDivisor);
                line += ", ";
                AppendCleanPointName(line, text);
                if (withDirections)
                    line += ", 0, 0";
                writer.WriteLine(line);
            }
        } else {
            ok = false;
        }
    }
    if (reader.Failed())
        ok = false;
    reader.Close();
    if (!writer.Close())
        ok = false;
    return ok;
}

bool ConvertOv2Files(const std::string& sourceFolder, const std::string& targetFolder,
                     int sourceStructure, IImportObserver& observer, std::int32_t* failedFiles)
{
    std::int32_t failures = 0;
    if (failedFiles)
        *failedFiles = 0;
    if (!FolderExists(sourceFolder) || !FolderExists(targetFolder))
        return true;
    for (const std::string& name : SourceFileNames(sourceFolder, ".ov2")) {
        if (observer.CancelRequested())
            break;
        const std::string source = JoinPath(sourceFolder, name);
        const std::string target =
            JoinPath(targetFolder, std::string_view(name).substr(0, name.size() - 4)) + ".asc";
        if (!ConvertOv2File(source, target, sourceStructure)) {
            ++failures;
            DeleteFile(target);
        }
        observer.UpdateImportStatus(ImportStatusMode::Refresh);
    }
    if (failedFiles)
        *failedFiles = failures;
    return failures == 0;
}

bool ConvertOv2Files(const AppState& state, IImportObserver& observer, std::int32_t* failedFiles)
{
    return ConvertOv2Files(ImportOv2Folder(state), ImportTargetFolder(state),
                           state.settings->SourceStructure(), observer, failedFiles);
}

} // namespace rq
