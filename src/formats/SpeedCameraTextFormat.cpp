#include "formats/SpeedCameraTextFormat.h"

#include "platform/AsciiText.h"
#include "platform/FileServices.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace rq {

namespace {

// The last byte of a file, or -1 when it is empty or cannot be read.
int LastByte(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    int byte = -1;
    if (std::fseek(file, -1, SEEK_END) == 0)
        byte = std::fgetc(file);
    std::fclose(file);
    return byte == EOF ? -1 : byte;
}

} // namespace

std::optional<ExportLayout> SpeedCameraTextLayoutOf(const std::string& path)
{
    TextReader reader;
    if (!reader.Open(path))
        return std::nullopt;
    std::string_view line;
    if (!reader.ReadLine(line))
        return std::nullopt;
    // Database exports put a "//" comment after the header, which the import drops too.
    line = TrimBlanks(line.substr(0, line.find("//")));
    if (EqualsIgnoringCase(line, kSpeedCameraTextHeader))
        return ExportLayout::Plain;
    if (EqualsIgnoringCase(line, kIdxSpeedCameraTextHeader))
        return ExportLayout::Idx;
    return std::nullopt;
}

bool IsSpeedCameraTextFile(const std::string& path)
{
    return SpeedCameraTextLayoutOf(path).has_value();
}

std::optional<std::uint64_t> LargestRecordIndex(const std::string& path)
{
    TextReader reader;
    if (!reader.Open(path))
        return std::nullopt;
    std::optional<std::uint64_t> largest;
    std::string_view line;
    bool header = true;
    while (reader.ReadLine(line)) {
        if (header) {
            header = false;
            continue;
        }
        const std::string_view index = TrimBlanks(line.substr(0, line.find(',')));
        // Up to 18 digits: no index of a real file overflows, and none here does either.
        if (index.empty() || index.size() > 18 ||
            index.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        std::uint64_t value = 0;
        for (const char c : index)
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (!largest || value > *largest)
            largest = value;
    }
    return largest;
}

namespace {

// Short copies dominate a record; a plain loop beats a library call for them.
inline char* Put(char* out, std::string_view text)
{
    if (text.size() > 16) {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }
    for (const char c : text)
        *out++ = c;
    return out;
}

} // namespace

std::size_t SpeedCameraRecordSize(std::string_view x, std::string_view y, std::string_view speed,
                                  std::string_view dirType, std::string_view direction)
{
    return x.size() + y.size() + 1 + speed.size() + dirType.size() + direction.size() + 5;
}

char* PutSpeedCameraRecord(char* out, std::string_view x, std::string_view y, int type,
                           std::string_view speed, std::string_view dirType,
                           std::string_view direction)
{
    out = Put(out, x);
    *out++ = ',';
    out = Put(out, y);
    *out++ = ',';
    *out++ = static_cast<char>('0' + type);
    *out++ = ',';
    out = Put(out, speed);
    *out++ = ',';
    out = Put(out, dirType);
    *out++ = ',';
    return Put(out, direction);
}

void AppendSpeedCameraRecord(std::string& line, std::string_view x, std::string_view y, int type,
                             std::string_view speed, std::string_view dirType,
                             std::string_view direction)
{
    if (type < 0 || type > 9) {
        const std::string wide = std::to_string(type);
        for (std::string_view piece :
             {x, std::string_view(","), y, std::string_view(","), std::string_view(wide),
              std::string_view(","), speed, std::string_view(","), dirType, std::string_view(","),
              direction})
            line.append(piece);
        return;
    }
    const std::size_t start = line.size();
    line.resize(start + SpeedCameraRecordSize(x, y, speed, dirType, direction));
    PutSpeedCameraRecord(line.data() + start, x, y, type, speed, dirType, direction);
}

void SpeedCameraTextWriter::WriteRecordLine(std::string_view record)
{
    if (!m_indexed) {
        m_writer.WriteLine(record);
        return;
    }
    std::string line(record);
    line += "\r\n";
    WriteIndexed(line);
}

void SpeedCameraTextWriter::WriteIndexed(std::string_view lines)
{
    while (!lines.empty()) {
        const std::size_t lf = lines.find('\n');
        const std::size_t size = lf == std::string_view::npos ? lines.size() : lf + 1;
        m_writer.Write(std::to_string(m_nextIndex++));
        m_writer.Write(",");
        m_writer.Write(lines.substr(0, size));
        lines.remove_prefix(size);
    }
}

SpeedCameraTextWriter::~SpeedCameraTextWriter()
{
    Abandon();
}

std::string SpeedCameraTextWriter::TemporaryPathFor(const std::string& target)
{
    const fs::path path(target);
    // Hidden, so no listing of the folder shows it while the export runs.
    std::string name = ".";
    name += path.filename().string();
    name += ".partial";
    return (path.parent_path() / name).string();
}

bool SpeedCameraTextWriter::Create(const std::string& target, ExportLayout layout)
{
    Abandon();
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status)) {
        // A folder or a file the user protected is not replaced.
        if (!fs::is_regular_file(status) ||
            (status.permissions() & fs::perms::owner_write) == fs::perms::none)
            return false;
    }
    m_target = target;
    m_temporary = TemporaryPathFor(target);
    if (!m_writer.Create(m_temporary)) {
        m_temporary.clear();
        return false;
    }
    m_mode = Mode::Create;
    m_indexed = layout == ExportLayout::Idx;
    m_nextIndex = 0;
    m_writer.WriteLine(m_indexed ? kIdxSpeedCameraTextHeader : kSpeedCameraTextHeader);
    return true;
}

bool SpeedCameraTextWriter::OpenForAppend(const std::string& target)
{
    Abandon();
    const auto size = FileSize(target);
    // The layout of the records is the file's own, whatever a new file would get.
    m_indexed = SpeedCameraTextLayoutOf(target) == ExportLayout::Idx;
    if (m_indexed) {
        const auto largest = LargestRecordIndex(target);
        m_nextIndex = largest ? *largest + 1 : 0;
    }
    if (!size || !m_writer.OpenForAppend(target))
        return false;
    m_mode = Mode::Append;
    m_target = target;
    m_originalSize = *size;
    // Without a line end the first new record would continue the file's last line.
    if (*size > 0) {
        const int last = LastByte(target);
        if (last == '\r')
            m_writer.Write("\n");
        else if (last != '\n')
            m_writer.Write("\r\n");
    }
    return true;
}

bool SpeedCameraTextWriter::Commit()
{
    if (m_mode == Mode::None)
        return false;
    if (!m_writer.Close()) {
        Abandon();
        return false;
    }
    if (m_mode == Mode::Create) {
        std::error_code ec;
        const fs::file_status old = fs::status(m_target, ec);
        if (fs::exists(old))
            fs::permissions(m_temporary, old.permissions(), ec);
        if (!ReplaceFile(m_temporary, m_target)) {
            Abandon();
            return false;
        }
        m_temporary.clear();
    }
    m_mode = Mode::None;
    return true;
}

void SpeedCameraTextWriter::Abandon()
{
    m_writer.Close();
    std::error_code ec;
    if (m_mode == Mode::Create && !m_temporary.empty())
        fs::remove(m_temporary, ec);
    else if (m_mode == Mode::Append)
        fs::resize_file(m_target, m_originalSize, ec);
    m_temporary.clear();
    m_mode = Mode::None;
}

} // namespace rq
