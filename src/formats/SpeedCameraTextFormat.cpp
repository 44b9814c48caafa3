// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/SpeedCameraTextFormat.h"

#include "platform/AsciiText.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace rq {

namespace {

// The layout the header names, of a file just opened.
std::optional<ExportLayout> LayoutOfHeader(TextReader& reader)
{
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

// The largest index of the records of a file just opened.
std::optional<std::string> LargestIndexOfRecords(TextReader& reader)
{
    std::optional<std::string> largest;
    std::string_view line;
    bool header = true;
    while (reader.ReadLine(line)) {
        if (header) {
            header = false;
            continue;
        }
        std::string_view index = TrimBlanks(line.substr(0, line.find(',')));
        if (index.empty() || index.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        index.remove_prefix(std::min(index.find_first_not_of('0'), index.size() - 1));
        // Without leading zeros the longer text is the larger number, and of two as long
        // the one that sorts later.
        if (!largest || index.size() > largest->size() ||
            (index.size() == largest->size() && index > std::string_view(*largest)))
            largest = std::string(index);
    }
    return largest;
}

} // namespace

std::optional<ExportLayout> SpeedCameraTextLayoutOf(const std::string& path)
{
    TextReader reader;
    if (!reader.Open(path))
        return std::nullopt;
    return LayoutOfHeader(reader);
}

bool IsSpeedCameraTextFile(const std::string& path)
{
    return SpeedCameraTextLayoutOf(path).has_value();
}

std::optional<std::string> LargestRecordIndex(const std::string& path)
{
    TextReader reader;
    if (!reader.Open(path))
        return std::nullopt;
    return LargestIndexOfRecords(reader);
}

namespace {

void IncrementDigits(std::string& digits)
{
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    // Every digit was a nine and is a zero now: one more digit, a one in front.
    if (digits.empty()) {
        // A character, not a literal: GCC 12 warns falsely (-Wrestrict) of the literal's copy
        // once this is inlined.
        digits.assign(1, '1');
        return;
    }
    digits.front() = '1';
    digits.push_back('0');
}

} // namespace

std::string DecimalIncrement(std::string_view digits)
{
    std::string next(digits.empty() ? std::string_view("0") : digits);
    IncrementDigits(next);
    return next;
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
        m_writer.Write(m_nextIndex);
        m_writer.Write(",");
        IncrementDigits(m_nextIndex);
        m_writer.Write(lines.substr(0, size));
        lines.remove_prefix(size);
    }
}

SpeedCameraTextWriter::~SpeedCameraTextWriter()
{
    Abandon();
}

Status SpeedCameraTextWriter::Create(const std::string& target, ExportLayout layout)
{
    Abandon();
    m_target = target;
    std::error_code ec;
    // A link at the target is replaced, never written through.
    const fs::file_status status = fs::symlink_status(target, ec);
    if (fs::exists(status) && !fs::is_symlink(status)) {
        // A folder or a file the user protected is not replaced.
        if (!fs::is_regular_file(status) ||
            (status.permissions() & fs::perms::owner_write) == fs::perms::none)
            return Failure{FailureKind::NotOpened, target};
    }
    // An append to the same file must not go on into the file this replaces.
    if (Status locked = m_lock.LockExistingTarget(target); !locked)
        return locked;
    SafeFile::RemoveStaleTemporaries(target);
    if (Status created = m_writer.Create(target); !created) {
        m_lock.Abandon();
        return created;
    }
    StartNew(layout);
    return {};
}

void SpeedCameraTextWriter::CreateIn(std::string& file, const std::string& target,
                                     ExportLayout layout)
{
    Abandon();
    m_target = target;
    m_writer.CreateIn(file, target);
    StartNew(layout);
}

void SpeedCameraTextWriter::StartNew(ExportLayout layout)
{
    m_indexed = layout == ExportLayout::Idx;
    m_nextIndex.assign(1, '0');
    m_writer.WriteLine(m_indexed ? kIdxSpeedCameraTextHeader : kSpeedCameraTextHeader);
}

void SpeedCameraTextWriter::StartAppend(TextReader& reader, const std::function<bool()>& reopen)
{
    // The layout of the records is the file's own, whatever a new file would get.
    m_indexed = LayoutOfHeader(reader) == ExportLayout::Idx;
    if (m_indexed && reopen()) {
        const auto largest = LargestIndexOfRecords(reader);
        m_nextIndex = largest ? DecimalIncrement(*largest) : std::string("0");
    }
}

void SpeedCameraTextWriter::EndUnfinishedLine(char last)
{
    // Without a line end the first new record would continue the file's last line.
    if (last == '\r')
        m_writer.Write("\n");
    else if (last != '\n')
        m_writer.Write("\r\n");
}

Status SpeedCameraTextWriter::OpenForAppend(const std::string& target)
{
    Abandon();
    m_target = target;
    {
        TextReader reader;
        m_indexed = false;
        if (reader.Open(target))
            StartAppend(reader, [&] { return reader.Open(target); });
    }
    if (Status opened = m_writer.OpenForAppend(target); !opened)
        return opened;
    char last = 0;
    const struct stat info = [this] {
        struct stat s
        {
        };
        ::fstat(m_writer.Descriptor(), &s);
        return s;
    }();
    if (info.st_size > 0 && ::pread(m_writer.Descriptor(), &last, 1, info.st_size - 1) == 1)
        EndUnfinishedLine(last);
    return {};
}

void SpeedCameraTextWriter::OpenForAppendIn(std::string& file, const std::string& target)
{
    Abandon();
    m_target = target;
    TextReader reader;
    reader.OpenBytes(file, target);
    StartAppend(reader, [&] {
        reader.OpenBytes(file, target);
        return true;
    });
    m_writer.OpenForAppendIn(file, target);
    if (!file.empty())
        EndUnfinishedLine(file.back());
}

Status SpeedCameraTextWriter::Commit(const SafeFile::LastChance& lastChance)
{
    if (!m_writer.IsOpen())
        return Failure{FailureKind::NotWritten, m_target};
    Status closed = m_writer.Close(lastChance);
    m_lock.Abandon();
    return closed;
}

void SpeedCameraTextWriter::Abandon()
{
    m_writer.Abandon();
    m_lock.Abandon();
}

} // namespace rq
