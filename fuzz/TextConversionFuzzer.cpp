// SPDX-License-Identifier: GPL-3.0-or-later
// The speed-camera text conversion over arbitrary bytes. The first input byte picks the layout
// (SourceStructure 0 to 3) and whether the rest is one source file or two; the rest is the
// source bytes. Every output file must be a clean camera ASCII file of its type, and the
// cameras of each type, counted from the source bytes here, must each be written once.
#include "FuzzSupport.h"

#include "core/AppState.h"
#include "formats/CameraAsciiFormat.h"
#include "import/IImportObserver.h"
#include "import/TextConversion.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "settings/cSettingsClass.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

using namespace rq;
using rq::fuzz::Require;

namespace {

std::shared_ptr<const cSettingsClass> MakeSettings(int sourceStructure)
{
    if (sourceStructure == 0)
        return std::make_shared<const cSettingsClass>();
    return std::make_shared<const cSettingsClass>(cSettingsClass::FromText(
        "[Settings]\nSourceStructure=" + std::to_string(sourceStructure) + "\n"));
}

// Made once: the settings reader is fuzzed on its own.
std::shared_ptr<const cSettingsClass> SettingsFor(int sourceStructure)
{
    static const std::shared_ptr<const cSettingsClass> made[] = {MakeSettings(0), MakeSettings(1),
                                                                 MakeSettings(2), MakeSettings(3)};
    return made[sourceStructure];
}

// The type whose output file this is, from its name "<Type>_Camera_<digits>.asc"; 0 if none.
int TypeOfFileName(std::string_view name)
{
    for (int t = 1; t <= 5; ++t) {
        const std::string prefix =
            std::string(kCameraTypeNames[static_cast<std::size_t>(t)]) + "_Camera_";
        if (name.substr(0, prefix.size()) != prefix || name.size() < prefix.size() + 7)
            continue;
        const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (name.substr(name.size() - 4) != ".asc" || digits.size() < 3)
            return 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return 0;
        }
        if (t == kRedLight && digits != "000")
            return 0;
        return t;
    }
    return 0;
}

std::size_t CountFields(std::string_view line)
{
    std::size_t fields = 1;
    for (std::size_t at = line.find(", "); at != std::string_view::npos;
         at = line.find(", ", at + 2))
        ++fields;
    return fields;
}

// What the source bytes hold, read here on their own terms: a UTF-8 byte-order mark at the
// very start is no part of the text; lines end in LF (a CR before it, or one that ends the file,
// is not part of the line); text from "//" on is a comment; spaces around a line and a field do
// not count; every comma separates. A line of 4 or 6 fields is a record; one of 5, 7 or 9
// fields is a record after its index (digits, or hexadecimal digits and dashes in braces), the
// 9-field one without its last two fields. A record whose third field is "1" to "5" is a camera
// of that type, the header word TYPE (any case) is passed over, any other third field is
// skipped. A file with lines in no layout and not one camera has failed.
struct SourceCounts
{
    std::array<std::int64_t, 6> cameras{};
    std::int64_t skipped = 0;
    std::int64_t failedFiles = 0;
};

bool IsIndex(std::string_view field)
{
    if (field.size() >= 3 && field.front() == '{' && field.back() == '}') {
        for (const char c : field.substr(1, field.size() - 2)) {
            const bool hex = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
            if (!hex && c != '-')
                return false;
        }
        return true;
    }
    if (field.empty())
        return false;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

void CountSource(std::string_view bytes, SourceCounts& counts)
{
    const auto trim = [](std::string_view text) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        return text;
    };
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::int64_t cameras = 0;
    std::int64_t withoutLayout = 0;
    while (!bytes.empty()) {
        const auto lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        // A CR that ends the file ends its last line as a CR LF would.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = line.substr(0, line.find("//"));
        line = trim(line);
        // Up to 9 fields count; a line with more is in no layout.
        std::array<std::string_view, 10> fields;
        std::size_t count = 0;
        for (std::size_t start = 0; count < fields.size();) {
            const auto comma = line.find(',', start);
            fields[count++] = line.substr(start, comma - start);
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        if (count == fields.size()) {
            ++withoutLayout;
            continue;
        }
        std::size_t first = 0;
        if (count == 5 || count == 7 || count == 9) {
            first = 1;
            count = count == 9 ? 7 : count;
        } else if (count != 4 && count != 6) {
            if (!line.empty())
                ++withoutLayout;
            continue;
        }
        const std::span<const std::string_view> record(fields.data() + first, count - first);
        const std::string_view type = trim(record[2]);
        const bool header = type.size() == 4 && (type[0] | 0x20) == 't' &&
                            (type[1] | 0x20) == 'y' && (type[2] | 0x20) == 'p' &&
                            (type[3] | 0x20) == 'e';
        if (header)
            continue;
        if (first == 1 && !IsIndex(trim(fields[0]))) {
            ++withoutLayout;
            continue;
        }
        // A CR left inside X, Y, DirType or Direction would split the record line in the
        // camera file: such a camera is refused, and counted as skipped.
        bool carriageReturn = false;
        for (const std::size_t f : {0u, 1u, 4u, 5u})
            carriageReturn = carriageReturn ||
                             (f < record.size() && record[f].find('\r') != std::string_view::npos);
        if (type.size() == 1 && type[0] >= '1' && type[0] <= '5' && !carriageReturn) {
            ++counts.cameras[static_cast<std::size_t>(type[0] - '0')];
            ++cameras;
        } else {
            ++counts.skipped;
        }
    }
    if (withoutLayout > 0 && cameras == 0)
        ++counts.failedFiles;
}

// What an output file of a type starts with and what every record line holds, made once.
struct OutputShape
{
    std::string head;
    std::array<std::string, 6> named;
    std::size_t fields = 3;
};

const OutputShape& ShapeFor(int sourceStructure)
{
    static const std::array<OutputShape, 4> shapes = [] {
        std::array<OutputShape, 4> made;
        for (int s = 0; s < 4; ++s) {
            auto& shape = made[static_cast<std::size_t>(s)];
            shape.head = CameraAsciiHeader(static_cast<SourceStructure>(s)) + "\r\n\r\n";
            for (std::size_t t = 1; t <= 5; ++t)
                shape.named[t] = std::string(", \"") + kCameraTypeNames[t] + " Camera\"";
            shape.fields = s == 2 || s == 3 ? 5 : 3;
        }
        return made;
    }();
    return shapes[static_cast<std::size_t>(sourceStructure)];
}

// Checks one output file; returns its number of record lines.
std::int64_t CheckOutputFile(const std::string& path, const std::string& bytes, int type,
                             int sourceStructure)
{
    const OutputShape& shape = ShapeFor(sourceStructure);
    Require(bytes.compare(0, shape.head.size(), shape.head) == 0,
            "an output file starts with the header", bytes);
    const std::string& name = shape.named[static_cast<std::size_t>(type)];
    std::string_view rest = std::string_view(bytes).substr(shape.head.size());
    std::int64_t records = 0;
    Require(!rest.empty(), "no output file is without records", path);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        Require(end != std::string_view::npos, "every line ends in CR LF", rest);
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        Require(line.find_first_of("\r\n") == std::string_view::npos, "no field holds CR or LF",
                line);
        Require(CountFields(line) == shape.fields, "a record line has the layout's fields", line);
        Require(line.find(name) != std::string_view::npos, "every record is named after its type",
                line);
        ++records;
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    rq::fuzz::UseNoHelperThreads();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int sourceStructure = data[0] & 3;
    const bool twoFiles = (data[0] & 4) != 0;
    const std::string_view body = rq::fuzz::AsBytes(data + 1, size - 1);

    // The sources and the output files are held in memory (TextFilesInMemory: the same blocks
    // and bytes as the files, without a file system); the paths are names only.
    static TextFilesInMemory files;
    static const std::string source = "/fuzz-text/import/txt";
    static const std::string target = "/fuzz-text/asc";
    static const std::string one = JoinPath(source, "SpeedCamText.txt");
    static const std::string first = JoinPath(source, "a.txt");
    static const std::string second = JoinPath(source, "b.TXT");
    files.sources.clear();
    files.outputs.clear();
    if (twoFiles) {
        files.sources.emplace_back(first, body.substr(0, body.size() / 2));
        files.sources.emplace_back(second, body.substr(body.size() / 2));
    } else {
        files.sources.emplace_back(one, body);
    }

    NullImportObserver observer;
    TextConversion conversion(source, target, SettingsFor(sourceStructure), observer);
    conversion.UseFilesInMemory(&files);
    // The files by name, as the folder's listing gives them.
    static const std::vector<std::string> onePath = {one};
    static const std::vector<std::string> twoPaths = {first, second};
    conversion.ReadTextSources(twoFiles ? twoPaths : onePath);
    conversion.CollectSpeeds();
    conversion.WriteTypeFiles();

    SourceCounts counts;
    if (twoFiles) {
        CountSource(body.substr(0, body.size() / 2), counts);
        CountSource(body.substr(body.size() / 2), counts);
    } else {
        CountSource(body, counts);
    }

    Require(conversion.FailedFiles() == counts.failedFiles,
            "a file fails only when no line of it is in a readable layout");

    std::array<std::int64_t, 6> written{};
    for (const auto& [path, bytes] : files.outputs) {
        Require(path.size() > target.size() + 1 && path.compare(0, target.size(), target) == 0 &&
                    path[target.size()] == '/',
                "every output file is in the target folder", path);
        const std::string_view name = std::string_view(path).substr(target.size() + 1);
        const int type = TypeOfFileName(name);
        Require(type != 0, "every output file is named after its type and speed", name);
        // On disk a second file of the name would have replaced the first.
        for (const auto& other : files.outputs)
            Require(&other.first == &path || !EqualsIgnoringCase(other.first, path),
                    "no two output files have one name", name);
        written[static_cast<std::size_t>(type)] +=
            CheckOutputFile(path, bytes, type, sourceStructure);
    }
    std::int64_t total = 0;
    for (std::size_t t = 1; t <= 5; ++t) {
        Require(written[t] == counts.cameras[t],
                "every camera of the source is written once, into its type's files",
                kCameraTypeNames[t]);
        total += counts.cameras[t];
    }
    Require(conversion.CamerasRead() == total, "the cameras read are the source's cameras");
    Require(conversion.SkippedRecords() == counts.skipped,
            "the records skipped are the source's lines of an unknown type");
    return 0;
}
