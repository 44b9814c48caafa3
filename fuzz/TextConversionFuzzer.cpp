// The speed-camera text conversion over arbitrary bytes. The first input byte picks the layout
// (SourceStructure 0 to 3) and whether the rest is one source file or two; the rest is the
// source bytes. Every output file must be a clean camera ASCII file of its type, and every
// camera read must be written exactly once.
#include "FuzzSupport.h"

#include "core/AppState.h"
#include "formats/CameraAsciiFormat.h"
#include "import/IImportObserver.h"
#include "import/TextConversion.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "settings/cSettingsClass.h"

#include <cstdint>
#include <filesystem>
#include <memory>

using namespace rq;
using rq::fuzz::Require;

namespace {

std::shared_ptr<const cSettingsClass> SettingsFor(int sourceStructure)
{
    if (sourceStructure == 0)
        return std::make_shared<const cSettingsClass>();
    return std::make_shared<const cSettingsClass>(cSettingsClass::FromText(
        "[Settings]\nSourceStructure=" + std::to_string(sourceStructure) + "\n"));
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

// Checks one output file; returns its number of record lines.
std::int64_t CheckOutputFile(const std::string& path, int type, int sourceStructure)
{
    const std::string bytes = rq::fuzz::ReadFileOrDie(path);
    const std::string head = CameraAsciiHeader(sourceStructure) + "\r\n\r\n";
    Require(bytes.compare(0, head.size(), head) == 0, "an output file starts with the header",
            bytes);
    const std::string name =
        std::string("\"") + kCameraTypeNames[static_cast<std::size_t>(type)] + " Camera\"";
    const std::size_t fields = sourceStructure == 2 || sourceStructure == 3 ? 5 : 3;
    std::string_view rest = std::string_view(bytes).substr(head.size());
    std::int64_t records = 0;
    Require(!rest.empty(), "no output file is without records", path);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        Require(end != std::string_view::npos, "every line ends in CR LF", rest);
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        Require(line.find_first_of("\r\n") == std::string_view::npos, "no field holds CR or LF",
                line);
        Require(CountFields(line) == fields, "a record line has the layout's fields", line);
        Require(line.find(", " + name) != std::string_view::npos,
                "every record is named after its type", line);
        ++records;
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int sourceStructure = data[0] & 3;
    const bool twoFiles = (data[0] & 4) != 0;
    const std::string_view body = rq::fuzz::AsBytes(data + 1, size - 1);

    const std::string source = rq::fuzz::FreshSubfolder("text/import/txt");
    const std::string target = rq::fuzz::FreshSubfolder("text/asc");
    if (twoFiles) {
        rq::fuzz::WriteFileOrDie(JoinPath(source, "a.txt"), body.substr(0, body.size() / 2));
        rq::fuzz::WriteFileOrDie(JoinPath(source, "b.TXT"), body.substr(body.size() / 2));
    } else {
        rq::fuzz::WriteFileOrDie(JoinPath(source, "SpeedCamText.txt"), body);
    }

    NullImportObserver observer;
    TextConversion conversion(source, target, SettingsFor(sourceStructure), observer);
    conversion.ReadTextSources();
    conversion.CollectSpeeds();
    conversion.WriteTypeFiles();
    Require(conversion.FailedFiles() == 0, "readable sources and a writable target never fail");

    std::int64_t written = 0;
    const auto listing = ListFolderFiles(target);
    Require(listing.has_value(), "the target folder can be listed");
    for (const auto& name : listing->names) {
        const int type = TypeOfFileName(name);
        Require(type != 0, "every output file is named after its type and speed", name);
        written += CheckOutputFile(JoinPath(target, name), type, sourceStructure);
    }
    Require(written == conversion.CamerasRead(), "every camera read is written exactly once");
    return 0;
}
