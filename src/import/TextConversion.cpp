// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/TextConversion.h"

#include "core/AppState.h"
#include "core/DataFolders.h"
#include "core/NumberText.h"
#include "formats/CameraAsciiFormat.h"
#include "import/ImportFolders.h"
#include "platform/AsciiText.h"
#include "platform/BufferSizes.h"
#include "platform/FileServices.h"
#include "platform/PaddedScan.h"
#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rq {

namespace {

constexpr std::int32_t kCountStep = 97;
constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kTextFields = 6;
// "0" and ", ", each followed by padding for CopyPadded.
constexpr char kZeroField[kScanPadding + 1] = "0";
constexpr char kFieldSeparator[kScanPadding + 1] = ", ";

// Splits the line that starts at p (in a run of whole lines ending at end, 64 readable bytes
// after it) at every comma into fields, at most `fields.size()`, and moves p to the next
// line. Text from "//" to the line's end is a comment and no field. Returns the number of
// fields; the fields keep their blanks. text: the whole line, comment included.
template <std::size_t N>
std::size_t SplitTextLine(const char*& p, const char* end, std::array<std::string_view, N>& fields,
                          std::string_view& text)
{
    const auto available = static_cast<std::size_t>(end - p);
#if defined(__SSE2__)
    // A line within 64 bytes, from bit masks of its line end, commas and slashes.
    std::uint64_t lineEnds = 0;
    std::uint64_t commas = 0;
    std::uint64_t slashes = 0;
    for (int block = 0; block < 4; ++block) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * block));
        const auto shift = 16 * block;
        lineEnds |= static_cast<std::uint64_t>(static_cast<unsigned>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))))
                    << shift;
        commas |= static_cast<std::uint64_t>(static_cast<unsigned>(
                      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')))))
                  << shift;
        slashes |= static_cast<std::uint64_t>(static_cast<unsigned>(
                       _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')))))
                   << shift;
    }
    if (available < 64)
        lineEnds = (lineEnds & ((std::uint64_t{1} << available) - 1)) | std::uint64_t{1}
                                                                            << available;
    if (lineEnds != 0) {
        const auto lineEnd = static_cast<unsigned>(std::countr_zero(lineEnds));
        const char* line = p;
        p += lineEnd + (lineEnd < available);
        unsigned size = lineEnd - (lineEnd > 0 && line[lineEnd - 1] == '\r');
        text = std::string_view(line, size);
        const std::uint64_t below = (std::uint64_t{1} << size) - 1;
        slashes &= below;
        if (const std::uint64_t comment = slashes & (slashes >> 1); comment != 0) [[unlikely]]
            size = static_cast<unsigned>(std::countr_zero(comment));
        commas &= (std::uint64_t{1} << size) - 1;
        std::size_t count = 0;
        unsigned start = 0;
        for (; commas != 0 && count + 1 < N; commas &= commas - 1) {
            const auto comma = static_cast<unsigned>(std::countr_zero(commas));
            fields[count++] = std::string_view(line + start, comma - start);
            start = comma + 1;
        }
        fields[count++] = std::string_view(line + start, size - start);
        return count;
    }
#endif
    const char* lineEnd = FindPadded(p, end, '\n');
    const char* line = p;
    p = lineEnd < end ? lineEnd + 1 : end;
    if (lineEnd > line && lineEnd[-1] == '\r')
        --lineEnd;
    text = std::string_view(line, static_cast<std::size_t>(lineEnd - line));
    if (const std::size_t comment = text.find("//"); comment != std::string_view::npos)
        lineEnd = line + comment;
    std::size_t count = 0;
    const char* start = line;
    for (const char* comma = FindPadded(start, lineEnd, ','); comma != lineEnd && count + 1 < N;
         comma = FindPadded(start, lineEnd, ',')) {
        fields[count++] = std::string_view(start, static_cast<std::size_t>(comma - start));
        start = comma + 1;
    }
    fields[count++] = std::string_view(start, static_cast<std::size_t>(lineEnd - start));
    return count;
}

// The index column of the IDX layout: a whole number, or a GUID in braces.
bool IsRecordIndex(std::string_view field)
{
    if (field.empty())
        return false;
    if (field.front() == '{') {
        if (field.size() < 3 || field.back() != '}')
            return false;
        return field.substr(1, field.size() - 2).find_first_not_of("0123456789abcdefABCDEF-") ==
               std::string_view::npos;
    }
    return field.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string FieldsReason(std::size_t count, std::size_t slots)
{
    if (count >= slots)
        return std::to_string(slots) + " fields or more";
    return std::to_string(count) + (count == 1 ? " field" : " fields");
}

} // namespace

namespace {

// Append-only byte store in blocks of 1 MB (a larger record gets a block of its own), so a
// table never holds two copies of its bytes while growing. A position is block << 32 | offset.
class RecordStore
{
public:
    static constexpr std::size_t kBlockSize = 4 * kFileChunkSize;

    char* Allocate(std::size_t size, std::uint64_t& position)
    {
        if (m_blocks.empty() || size > m_capacity - m_used) {
            m_capacity = std::max(kBlockSize, size);
            // Padding: records are copied in and out 16 bytes at a time.
            m_blocks.emplace_back(new char[m_capacity + kScanPadding]);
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

// A column of numbers in fixed chunks: grows without ever copying what it holds.
template <typename T> class Column
{
public:
    static constexpr std::size_t kChunk = kFileChunkSize / 16;

    void Push(T value)
    {
        if (m_count % kChunk == 0)
            m_chunks.emplace_back(new T[kChunk]);
        m_chunks.back()[m_count % kChunk] = value;
        ++m_count;
    }
    T operator[](std::size_t index) const { return m_chunks[index / kChunk][index % kChunk]; }
    std::size_t Size() const { return m_count; }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_count = 0;
};

// A stored record is kept as the camera file wants it, so that writing it is two copies: the
// head "X, Y" and the tail ", DirType, Direction" (", Direction, DirType" in layout 3), after
// their lengths: two 16-bit lengths, or 0xFFFF 0xFFFF and two 32-bit lengths for long fields.
struct StoredRecord
{
    std::string_view head;
    std::string_view tail;
};

constexpr std::uint16_t kLongLengths = 0xFFFF;

std::size_t StoredHeaderSize(std::size_t head, std::size_t tail)
{
    return (head < kLongLengths && tail < kLongLengths) ? 4 : 12;
}

char* PutStoredHeader(char* out, std::size_t head, std::size_t tail)
{
    if (StoredHeaderSize(head, tail) == 4) {
        const std::uint16_t lengths[2] = {static_cast<std::uint16_t>(head),
                                          static_cast<std::uint16_t>(tail)};
        std::memcpy(out, lengths, sizeof lengths);
        return out + sizeof lengths;
    }
    const std::uint16_t marks[2] = {kLongLengths, kLongLengths};
    const std::uint32_t lengths[2] = {static_cast<std::uint32_t>(head),
                                      static_cast<std::uint32_t>(tail)};
    std::memcpy(out, marks, sizeof marks);
    std::memcpy(out + sizeof marks, lengths, sizeof lengths);
    return out + sizeof marks + sizeof lengths;
}

StoredRecord ReadStored(const char* stored)
{
    std::uint16_t lengths[2];
    std::memcpy(lengths, stored, sizeof lengths);
    stored += sizeof lengths;
    std::size_t head = lengths[0];
    std::size_t tail = lengths[1];
    if (head == kLongLengths && tail == kLongLengths) {
        std::uint32_t longLengths[2];
        std::memcpy(longLengths, stored, sizeof longLengths);
        stored += sizeof longLengths;
        head = longLengths[0];
        tail = longLengths[1];
    }
    return StoredRecord{std::string_view(stored, head), std::string_view(stored + head, tail)};
}

// A CR that is not part of a line end (a file with CR CR LF line ends, say) would be copied
// into the camera file and split its record line in two there: such a record is refused and
// counted. SPEED and TYPE only name the file; X, Y, DirType and Direction are copied into it.
bool HoldsCarriageReturn(std::span<const std::string_view> fields)
{
    for (const std::size_t i : {0u, 1u, 4u, 5u}) {
        if (i < fields.size() && fields[i].find('\r') != std::string_view::npos)
            return true;
    }
    return false;
}

} // namespace

// One type's table: its records' bytes, their positions and speed groups in reading order,
// the distinct SPEED texts in order of first appearance and, after CollectSpeeds, the sorted
// SpeedList as indices into them.
struct TextConversion::TypeTable
{
    static constexpr std::size_t kLinearGroups = 16;

    std::size_t Count() const { return positions.Size(); }

    RecordStore store;
    Column<std::uint64_t> positions;
    Column<std::uint32_t> groups;
    std::vector<std::string> speedTexts;
    // While every group so far has a short text: group g's text as a number (SpeedGroup).
    std::vector<std::uint64_t> speedKeys;
    // Keyed by the lower-case text; only used once there are more than kLinearGroups speeds.
    std::unordered_map<std::string, std::uint32_t> speedIndex;
    std::vector<std::uint32_t> speedList;
};

TextConversion::TextConversion(std::string sourceFolder, std::string targetFolder,
                               std::shared_ptr<const cSettingsClass> settings,
                               IImportObserver& observer)
    : m_sourceFolder(std::move(sourceFolder)), m_targetFolder(std::move(targetFolder)),
      m_settings(std::move(settings)), m_observer(observer)
{
    if (!m_settings)
        m_settings = std::make_shared<cSettingsClass>();
    m_sourceStructure = m_settings->SourceStructure();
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
    std::vector<std::string> paths;
    for (const std::string& name : SourceFileNames(m_sourceFolder, ".txt"))
        paths.push_back(JoinPath(m_sourceFolder, name));
    ReadTextSources(paths);
}

void TextConversion::ReadTextSources(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (m_observer.CancelRequested())
            break;
        ReadTextSource(path);
        m_observer.SourceFileDone();
    }
}

bool TextConversion::TargetFolderExists() const
{
    return m_inMemory || FolderExists(m_targetFolder);
}

void TextConversion::ReadTextSource(const std::string& path)
{
    TextReader reader;
    bool opened = false;
    if (!m_inMemory) {
        opened = reader.Open(path);
    } else {
        for (const auto& [name, bytes] : m_inMemory->sources) {
            if (name == path) {
                reader.OpenBytes(bytes, path);
                opened = true;
                break;
            }
        }
    }
    if (!opened) {
        ++m_failedFiles;
        m_report.Add(path, 0, "file not readable", {});
        return;
    }
    std::string_view block;
    // Ten slots: a tenth field is enough to know the line is in no layout.
    constexpr std::size_t kSlots = 10;
    std::array<std::string_view, kSlots> fields;
    std::string_view text;
    std::uint64_t lineNumber = 0;
    std::uint64_t linesWithoutLayout = 0;
    const std::int32_t camerasBefore = m_camerasRead;
    bool cancelled = false;
    while (!cancelled && reader.ReadBlock(block)) {
        const char* p = block.data();
        const char* const blockEnd = p + block.size();
        while (p < blockEnd) {
            if (m_observer.CancelRequested()) {
                cancelled = true;
                break;
            }
            const std::size_t count = SplitTextLine(p, blockEnd, fields, text);
            ++lineNumber;
            // The plain layout has 4 or 6 fields; the IDX layout puts an index in front of
            // them and may add a distance and an angle after the six (9 fields).
            std::size_t first = 0;
            std::size_t used = count;
            if (count == 5 || count == 7 || count == 9) {
                first = 1;
                used = count == 9 ? 6 : count - 1;
            } else if (count != 4 && count != kTextFields) {
                if (count > 1 || !TrimBlanks(fields[0]).empty()) {
                    ++linesWithoutLayout;
                    m_report.Add(path, lineNumber, FieldsReason(count, kSlots), text);
                }
                continue;
            }
            const std::span<const std::string_view> record(fields.data() + first, used);
            const std::string_view typeText = TrimBlanks(record[2]);
            if (EqualsIgnoringCase(typeText, "TYPE")) {
                ShowCountEvery97();
                continue; // the header line, in either layout
            }
            if (first == 1 && !IsRecordIndex(TrimBlanks(fields[0]))) {
                ++linesWithoutLayout;
                m_report.Add(path, lineNumber, FieldsReason(count, kSlots), text);
                continue;
            }
            const int type = m_settings->ImportTypeOf(typeText);
            if (type == 0) {
                ++m_skippedRecords;
                m_report.Add(path, lineNumber,
                             typeText.empty() ? std::string("no type")
                                              : "type " + std::string(typeText.substr(0, 16)),
                             text);
            } else if (HoldsCarriageReturn(record)) {
                ++m_skippedRecords;
                ++m_carriageReturnRecords;
                m_report.Add(path, lineNumber, "carriage return in a field", text);
            } else {
                AddPaddedRecord(type, record);
            }
            ShowCountEvery97();
        }
    }
    if (reader.Failed()) {
        ++m_failedFiles;
        m_report.Add(path, lineNumber + 1, "file not read to its end", {});
    } else if (!cancelled && linesWithoutLayout > 0 && m_camerasRead == camerasBefore) {
        // Lines the import cannot read and not one camera: a file of another kind, which
        // must not pass for an empty one.
        ++m_failedFiles;
        m_report.Add(path, 0, "no line in a readable layout", {});
    }
    m_observer.ShowCameraCount(m_camerasRead);
}

void TextConversion::ShowCountEvery97()
{
    if (m_camerasRead - m_lastShown < kCountStep)
        return;
    m_observer.ShowCameraCount(m_camerasRead);
    m_lastShown = m_camerasRead;
}

std::uint32_t TextConversion::SpeedGroup(TypeTable& table, std::string_view speed)
{
    // A short speed text, letters folded, is one number: found with one comparison per group.
    if (speed.size() < 8) {
        std::uint64_t key = speed.size();
        for (const char c : speed)
            key = key << 8 | static_cast<unsigned char>(AsciiLower(c));
        const auto& keys = table.speedKeys;
        for (std::size_t g = 0; g < keys.size(); ++g) {
            if (keys[g] == key)
                return static_cast<std::uint32_t>(g);
        }
        if (keys.size() < TypeTable::kLinearGroups) {
            // Not among the groups yet; the keys cover every group while there are few.
            if (keys.size() == table.speedTexts.size()) {
                table.speedKeys.push_back(key);
                table.speedTexts.emplace_back(speed);
                return static_cast<std::uint32_t>(keys.size() - 1);
            }
        }
    }
    // A type has a handful of speeds: a scan beats hashing until there are many.
    auto& texts = table.speedTexts;
    if (texts.size() <= TypeTable::kLinearGroups) {
        for (std::size_t g = 0; g < texts.size(); ++g) {
            if (EqualsIgnoringCase(texts[g], speed))
                return static_cast<std::uint32_t>(g);
        }
        if (texts.size() == TypeTable::kLinearGroups) {
            for (std::size_t g = 0; g < texts.size(); ++g)
                table.speedIndex.emplace(ToLowerAscii(texts[g]), static_cast<std::uint32_t>(g));
        }
    }
    const auto next = static_cast<std::uint32_t>(texts.size());
    if (texts.size() >= TypeTable::kLinearGroups) {
        auto [it, inserted] = table.speedIndex.try_emplace(ToLowerAscii(speed), next);
        if (!inserted)
            return it->second;
    }
    texts.emplace_back(speed);
    return next;
}

void TextConversion::AddTextRecord(int type, std::span<const std::string_view> fields)
{
    if (!IsCameraType(type) || fields.size() < 4)
        return;
    // The fields into one buffer with room after each, as the reader's buffer has.
    std::string copy;
    std::array<std::string_view, kTextFields> views;
    const std::size_t count = std::min(fields.size(), kTextFields);
    std::size_t size = 0;
    for (std::size_t i = 0; i < count; ++i)
        size += fields[i].size() + kScanPadding;
    copy.resize(size);
    char* out = copy.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(out, fields[i].data(), fields[i].size());
        views[i] = std::string_view(out, fields[i].size());
        out += fields[i].size() + kScanPadding;
    }
    AddPaddedRecord(type, std::span(views.data(), count));
}

void TextConversion::AddPaddedRecord(int type, std::span<const std::string_view> fields)
{
    if (!IsCameraType(type) || fields.size() < 4)
        return;
    auto field = [&](std::size_t index) {
        return index < fields.size() ? TrimBlanks(fields[index]) : std::string_view(kZeroField, 1);
    };
    const std::string_view x = field(0);
    const std::string_view y = field(1);
    const std::string_view speed = type == kRedLight ? std::string_view(kZeroField, 1) : field(3);
    const std::string_view dirType = field(4);
    const std::string_view direction = dirType == "0" ? std::string_view(kZeroField, 1) : field(5);

    TypeTable& table = *m_tables[type];
    const std::uint32_t group = SpeedGroup(table, speed);
    std::string_view tail[2] = {dirType, direction};
    if (SwapsDirections(m_sourceStructure))
        std::swap(tail[0], tail[1]);
    const std::size_t headSize = x.size() + 2 + y.size();
    const std::size_t tailSize = tail[0].size() + tail[1].size() + 4;
    std::uint64_t position = 0;
    char* out =
        table.store.Allocate(StoredHeaderSize(headSize, tailSize) + headSize + tailSize, position);
    out = PutStoredHeader(out, headSize, tailSize);
    // Every copy may write 16 bytes; the next one, or the store's padding, takes the excess.
    out = CopyPadded(out, x.data(), x.size());
    out = CopyPadded(out, kFieldSeparator, 2);
    out = CopyPadded(out, y.data(), y.size());
    out = CopyPadded(out, kFieldSeparator, 2);
    out = CopyPadded(out, tail[0].data(), tail[0].size());
    out = CopyPadded(out, kFieldSeparator, 2);
    CopyPadded(out, tail[1].data(), tail[1].size());
    table.positions.Push(position);
    table.groups.Push(group);
    ++m_camerasRead;
}

void TextConversion::CollectSpeeds()
{
    for (int type = kFixed; type <= kMobile; ++type) {
        if (m_observer.CancelRequested())
            break;
        TypeTable& table = *m_tables[type];
        table.speedList.clear();
        if (table.Count() == 0)
            continue;
        std::vector<char> listed(table.speedTexts.size(), 0);
        for (std::size_t i = 0; i < table.Count(); ++i) {
            if (m_observer.CancelRequested())
                break;
            const std::uint32_t group = table.groups[i];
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
        // The settings object never changes under a run: its layout was read at construction.
        const SourceStructure sourceStructure = m_sourceStructure;
        const TypeTable& table = *m_tables[type];
        if (!TargetFolderExists() || table.speedList.empty() || table.Count() == 0)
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
        auto fileOfRow = [&](std::size_t i) { return fileOfGroup[table.groups[i]]; };
        std::vector<std::uint32_t> firstRow(fileNames.size() + 1, 0);
        for (std::size_t i = 0; i < table.Count(); ++i) {
            if (const std::uint32_t file = fileOfRow(i); file != kNoGroup)
                ++firstRow[file + 1];
        }
        for (std::size_t f = 1; f < firstRow.size(); ++f)
            firstRow[f] += firstRow[f - 1];
        std::vector<std::uint32_t> rows(firstRow.back());
        {
            std::vector<std::uint32_t> next(firstRow.begin(), firstRow.end() - 1);
            for (std::size_t i = 0; i < table.Count(); ++i) {
                if (const std::uint32_t file = fileOfRow(i); file != kNoGroup)
                    rows[next[file]++] = static_cast<std::uint32_t>(i);
            }
        }

        for (std::size_t f = 0; f < fileNames.size(); ++f) {
            if (m_observer.CancelRequested())
                break;
            const std::string path = JoinPath(m_targetFolder, fileNames[f]);
            const Status written = WriteSpeedFile(
                type, path, std::span(rows.data() + firstRow[f], firstRow[f + 1] - firstRow[f]),
                sourceStructure);
            if (!written) {
                // Never leave a half-written file that looks complete.
                static_cast<void>(DeleteFile(path));
                ++m_failedFiles;
                m_report.Add(path, 0, "file not written", {});
            }
            m_observer.UpdateImportStatus(ImportStatusMode::Refresh);
            if (!written)
                break;
        }
    }
}

Status TextConversion::WriteSpeedFile(int type, const std::string& path,
                                      std::span<const std::uint32_t> rows,
                                      SourceStructure sourceStructure)
{
    const TypeTable& table = *m_tables[type];
    TextWriter writer;
    if (m_inMemory) {
        m_inMemory->outputs.emplace_back(path, std::string());
        writer.CreateIn(m_inMemory->outputs.back().second, path);
    } else if (Status created = writer.Create(path); !created) {
        return created;
    }
    WriteCameraAsciiHeader(writer, sourceStructure);
    // ", "Fixed Camera"" between the head and the tail, with padding for CopyPadded.
    std::string name = ", \"";
    name += kCameraTypeNames[type];
    name += " Camera\"";
    const std::size_t nameSize = name.size();
    name.append(kScanPadding, '\0');
    const bool withTail = HasDirections(sourceStructure);
    for (std::uint32_t row : rows) {
        const StoredRecord record = ReadStored(table.store.At(table.positions[row]));
        const std::size_t tailSize = withTail ? record.tail.size() : 0;
        char* out = writer.BeginWrite(record.head.size() + nameSize + tailSize + 2 + kScanPadding);
        out = CopyPadded(out, record.head.data(), record.head.size());
        out = CopyPadded(out, name.data(), nameSize);
        out = CopyPadded(out, record.tail.data(), tailSize);
        out[0] = '\r';
        out[1] = '\n';
        writer.EndWrite(out + 2);
    }
    return writer.Close();
}

std::size_t TextConversion::RecordCount(int type) const
{
    return IsCameraType(type) ? m_tables[type]->Count() : 0;
}

TextRecord TextConversion::Record(int type, std::size_t index) const
{
    const TypeTable& table = *m_tables[type];
    const StoredRecord stored = ReadStored(table.store.At(table.positions[index]));
    // No field holds a comma, and every separator stored is ", ".
    const std::size_t headComma = stored.head.find(',');
    const std::string_view tail = stored.tail.substr(2);
    const std::size_t tailComma = tail.find(',');
    std::string_view second[2] = {tail.substr(0, tailComma), tail.substr(tailComma + 2)};
    if (SwapsDirections(m_sourceStructure))
        std::swap(second[0], second[1]);
    return TextRecord{stored.head.substr(0, headComma), stored.head.substr(headComma + 2),
                      table.speedTexts[table.groups[index]], second[0], second[1]};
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
