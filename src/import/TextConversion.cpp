#include "import/TextConversion.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "core/NumberText.h"
#include "formats/CameraAsciiFormat.h"
#include "import/ImportFolders.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace rq {

namespace {

constexpr std::int32_t kCountStep = 97;
constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kTextFields = 6;

bool IsCameraType(int type)
{
    return type >= kFixed && type <= kMobile;
}

} // namespace

// Append-only byte store in blocks of 1 MB (a larger record gets a block of its own), so the
// tables never hold a copy of their bytes while growing. A position is block << 32 | offset.
class TextConversion::RecordStore
{
public:
    static constexpr std::size_t kBlockSize = 1u << 20;

    char* Allocate(std::size_t size, std::uint64_t& position)
    {
        if (m_blocks.empty() || size > m_capacity - m_used) {
            m_capacity = std::max(kBlockSize, size);
            m_blocks.emplace_back(new char[m_capacity]);
            m_used = 0;
        }
        position = (static_cast<std::uint64_t>(m_blocks.size() - 1) << 32) | m_used;
        char* out = m_blocks.back().get() + m_used;
        m_used += size;
        return out;
    }

    const char* At(std::uint64_t position) const
    {
        return m_blocks[position >> 32].get() + (position & 0xFFFFFFFFu);
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
};

// One type's table: record positions in reading order (in chunks, for the same reason as the
// store), the distinct SPEED texts in order of first appearance and, after CollectSpeeds, the
// sorted SpeedList as indices into them.
struct TextConversion::TypeTable
{
    static constexpr std::size_t kChunk = 1u << 14;

    void Push(std::uint64_t position)
    {
        if (count % kChunk == 0)
            chunks.emplace_back(new std::uint64_t[kChunk]);
        chunks.back()[count % kChunk] = position;
        ++count;
    }
    std::uint64_t operator[](std::size_t index) const
    {
        return chunks[index / kChunk][index % kChunk];
    }

    std::vector<std::unique_ptr<std::uint64_t[]>> chunks;
    std::size_t count = 0;
    std::vector<std::string> speedTexts;
    std::unordered_map<std::string, std::uint32_t> speedIndex; // keyed by the lower-case text
    std::uint32_t lastGroup = kNoGroup;
    std::vector<std::uint32_t> speedList;
};

// Stored record: the 4-byte speed group, then X "," Y "," DirType "," Direction "\n".
namespace {

std::uint32_t GroupAt(const char* record)
{
    std::uint32_t group = 0;
    std::memcpy(&group, record, sizeof group);
    return group;
}

TextRecord SplitStored(const char* record, std::string_view speed)
{
    const char* p = record + sizeof(std::uint32_t);
    std::array<std::string_view, 4> parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const char* start = p;
        while (*p != ',' && *p != '\n')
            ++p;
        parts[i] = std::string_view(start, static_cast<std::size_t>(p - start));
        ++p;
    }
    return TextRecord{parts[0], parts[1], speed, parts[2], parts[3]};
}

} // namespace

TextConversion::TextConversion(std::string sourceFolder, std::string targetFolder,
                               std::shared_ptr<const cSettingsClass> settings,
                               IImportObserver& observer)
    : m_sourceFolder(std::move(sourceFolder)), m_targetFolder(std::move(targetFolder)),
      m_settings(std::move(settings)), m_observer(observer),
      m_store(std::make_unique<RecordStore>())
{
    if (!m_settings)
        m_settings = std::make_shared<cSettingsClass>();
    for (auto& table : m_tables)
        table = std::make_unique<TypeTable>();
}

TextConversion::TextConversion(const AppState& state, IImportObserver& observer)
    : TextConversion(ImportTxtFolder(state), ImportTargetFolder(state), state.settings, observer)
{
}

TextConversion::~TextConversion() = default;

void TextConversion::ReadTextSources()
{
    if (!FolderExists(m_sourceFolder) || !FolderExists(m_targetFolder))
        return;
    for (const std::string& name : SourceFileNames(m_sourceFolder, ".txt")) {
        m_observer.ProcessPendingInput();
        if (m_observer.CancelRequested())
            break;
        ReadTextSource(JoinPath(m_sourceFolder, name));
    }
}

void TextConversion::ReadTextSource(const std::string& path)
{
    TextReader reader;
    if (!reader.Open(path)) {
        ++m_failedFiles;
        return;
    }
    std::string_view line;
    // Seven slots: a seventh field is enough to know the line is not a record.
    std::array<std::string_view, kTextFields + 1> fields;
    for (;;) {
        m_observer.ProcessPendingInput();
        if (m_observer.CancelRequested())
            break;
        if (!reader.ReadLine(line))
            break;
        line = TrimBlanks(line);
        std::size_t count = 0;
        std::size_t start = 0;
        while (count < fields.size()) {
            const std::size_t comma = line.find(',', start);
            if (comma == std::string_view::npos) {
                fields[count++] = line.substr(start);
                break;
            }
            fields[count++] = line.substr(start, comma - start);
            start = comma + 1;
        }
        if (count != 4 && count != kTextFields)
            continue;
        const std::string_view typeText = TrimBlanks(fields[2]);
        if (typeText.size() == 1 && typeText[0] >= '1' && typeText[0] <= '5')
            AddTextRecord(typeText[0] - '0', std::span(fields.data(), count));
        else if (!EqualsIgnoringCase(typeText, "TYPE"))
            ++m_skippedRecords;
        ShowCountEvery97();
    }
    if (reader.Failed())
        ++m_failedFiles;
    m_observer.ShowCameraCount(m_camerasRead);
}

void TextConversion::ShowCountEvery97()
{
    if (m_camerasRead - m_lastShown < kCountStep)
        return;
    m_observer.ShowCameraCount(m_camerasRead);
    m_lastShown = m_camerasRead;
    m_observer.ProcessPendingInput();
}

std::uint32_t TextConversion::SpeedGroup(TypeTable& table, std::string_view speed)
{
    // Neighbouring lines mostly share their speed: skip the hash lookup then.
    if (table.lastGroup != kNoGroup && EqualsIgnoringCase(table.speedTexts[table.lastGroup], speed))
        return table.lastGroup;
    std::string key = ToLowerAscii(speed);
    auto [it, inserted] = table.speedIndex.try_emplace(
        std::move(key), static_cast<std::uint32_t>(table.speedTexts.size()));
    if (inserted)
        table.speedTexts.emplace_back(speed);
    table.lastGroup = it->second;
    return it->second;
}

void TextConversion::AddTextRecord(int type, std::span<const std::string_view> fields)
{
    if (!IsCameraType(type) || fields.size() < 4)
        return;
    auto field = [&](std::size_t index) {
        return index < fields.size() ? TrimBlanks(fields[index]) : std::string_view("0");
    };
    const std::string_view x = field(0);
    const std::string_view y = field(1);
    const std::string_view speed = type == kRedLight ? std::string_view("0") : field(3);
    const std::string_view dirType = field(4);
    const std::string_view direction = dirType == "0" ? std::string_view("0") : field(5);

    TypeTable& table = *m_tables[type];
    const std::uint32_t group = SpeedGroup(table, speed);
    const std::size_t size =
        sizeof group + x.size() + y.size() + dirType.size() + direction.size() + 4;
    std::uint64_t position = 0;
    char* out = m_store->Allocate(size, position);
    std::memcpy(out, &group, sizeof group);
    out += sizeof group;
    for (std::string_view part : {x, y, dirType, direction}) {
        std::memcpy(out, part.data(), part.size());
        out += part.size();
        *out++ = ',';
    }
    out[-1] = '\n';
    table.Push(position);
    ++m_camerasRead;
}

void TextConversion::CollectSpeeds()
{
    for (int type = kFixed; type <= kMobile; ++type) {
        if (m_observer.CancelRequested())
            break;
        TypeTable& table = *m_tables[type];
        table.speedList.clear();
        if (table.count == 0)
            continue;
        std::vector<char> listed(table.speedTexts.size(), 0);
        for (std::size_t i = 0; i < table.count; ++i) {
            m_observer.ProcessPendingInput();
            if (m_observer.CancelRequested())
                break;
            const std::uint32_t group = GroupAt(m_store->At(table[i]));
            if (!listed[group]) {
                listed[group] = 1;
                table.speedList.push_back(group);
            }
        }
        std::vector<double> value(table.speedTexts.size());
        for (std::uint32_t group : table.speedList)
            value[group] = ReadLeadingNumber(table.speedTexts[group]);
        // Equal values keep their order of first appearance.
        std::stable_sort(table.speedList.begin(), table.speedList.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return value[a] < value[b]; });
    }
}

void TextConversion::WriteTypeFiles()
{
    for (int type = kFixed; type <= kMobile; ++type) {
        if (m_observer.CancelRequested())
            break;
        const int sourceStructure = m_settings->SourceStructure();
        const TypeTable& table = *m_tables[type];
        if (!FolderExists(m_targetFolder) || table.speedList.empty() || table.count == 0)
            continue;

        // Speeds whose file names are equal (50 and 050) share one file, in table order.
        std::vector<std::string> fileNames;
        std::unordered_map<std::string, std::uint32_t> fileIndex;
        std::vector<std::uint32_t> fileOfGroup(table.speedTexts.size(), kNoGroup);
        for (std::uint32_t group : table.speedList) {
            std::string name = OutputFileName(type, table.speedTexts[group]);
            auto [it, inserted] = fileIndex.try_emplace(
                ToLowerAscii(name), static_cast<std::uint32_t>(fileNames.size()));
            if (inserted)
                fileNames.push_back(std::move(name));
            fileOfGroup[group] = it->second;
        }
        // The rows of each file, in table order: a counting sort by file.
        auto fileOfRow = [&](std::size_t i) { return fileOfGroup[GroupAt(m_store->At(table[i]))]; };
        std::vector<std::uint32_t> firstRow(fileNames.size() + 1, 0);
        for (std::size_t i = 0; i < table.count; ++i) {
            if (const std::uint32_t file = fileOfRow(i); file != kNoGroup)
                ++firstRow[file + 1];
        }
        for (std::size_t f = 1; f < firstRow.size(); ++f)
            firstRow[f] += firstRow[f - 1];
        std::vector<std::uint32_t> rows(firstRow.back());
        {
            std::vector<std::uint32_t> next(firstRow.begin(), firstRow.end() - 1);
            for (std::size_t i = 0; i < table.count; ++i) {
                if (const std::uint32_t file = fileOfRow(i); file != kNoGroup)
                    rows[next[file]++] = static_cast<std::uint32_t>(i);
            }
        }

        for (std::size_t f = 0; f < fileNames.size(); ++f) {
            m_observer.ProcessPendingInput();
            if (m_observer.CancelRequested())
                break;
            const std::string path = JoinPath(m_targetFolder, fileNames[f]);
            const bool written = WriteSpeedFile(
                type, path, std::span(rows.data() + firstRow[f], firstRow[f + 1] - firstRow[f]),
                sourceStructure);
            if (!written) {
                // Never leave a half-written file that looks complete.
                DeleteFile(path);
                ++m_failedFiles;
            }
            m_observer.UpdateImportStatus(ImportStatusMode::Refresh);
            if (!written)
                break;
        }
    }
}

bool TextConversion::WriteSpeedFile(int type, const std::string& path,
                                    std::span<const std::uint32_t> rows, int sourceStructure)
{
    const TypeTable& table = *m_tables[type];
    TextWriter writer;
    if (!writer.Create(path))
        return false;
    WriteCameraAsciiHeader(writer, sourceStructure);
    std::string name = "\"";
    name += kCameraTypeNames[type];
    name += " Camera\"";
    for (std::uint32_t row : rows) {
        const TextRecord record = SplitStored(m_store->At(table[row]), {});
        writer.Write(record.x);
        writer.Write(", ");
        writer.Write(record.y);
        writer.Write(", ");
        writer.Write(name);
        if (sourceStructure == 2) {
            writer.Write(", ");
            writer.Write(record.dirType);
            writer.Write(", ");
            writer.Write(record.direction);
        } else if (sourceStructure == 3) {
            writer.Write(", ");
            writer.Write(record.direction);
            writer.Write(", ");
            writer.Write(record.dirType);
        }
        writer.WriteLine("");
    }
    return writer.Close();
}

std::size_t TextConversion::RecordCount(int type) const
{
    return IsCameraType(type) ? m_tables[type]->count : 0;
}

TextRecord TextConversion::Record(int type, std::size_t index) const
{
    const TypeTable& table = *m_tables[type];
    const char* stored = m_store->At(table[index]);
    return SplitStored(stored, table.speedTexts[GroupAt(stored)]);
}

std::vector<std::string> TextConversion::SpeedList(int type) const
{
    std::vector<std::string> texts;
    if (!IsCameraType(type))
        return texts;
    for (std::uint32_t group : m_tables[type]->speedList)
        texts.push_back(m_tables[type]->speedTexts[group]);
    return texts;
}

std::string TextConversion::SpeedFileText(std::string_view speedText)
{
    const double value = std::round(ReadLeadingNumber(speedText));
    std::string digits = "000";
    if (value > 0 && value < 1000000) {
        digits = std::to_string(static_cast<long>(value));
        if (digits.size() < 3)
            digits.insert(0, 3 - digits.size(), '0');
    }
    return digits;
}

std::string TextConversion::OutputFileName(int type, std::string_view speedText)
{
    std::string name = IsCameraType(type) ? kCameraTypeNames[type] : "";
    name += "_Camera_";
    name += SpeedFileText(speedText);
    name += ".asc";
    return name;
}

} // namespace rq
