// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/CameraFileDocument.h"

#include "formats/CameraAsciiFormat.h"
#include "platform/ITrash.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rq {

namespace {

// Views into static storage, so a line's end can point here without the document owning its bytes.
// kNoEnd has no data pointer, which keeps Bytes() from taking it for an end that lies right behind
// its text.
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";
constexpr std::string_view kNoEnd;

// The whole of an ordinary file through one descriptor, with the stamp of what was read.
Status ReadWholeFile(const std::string& path, std::string& bytes, DiskStamp& stamp)
{
    // The error number comes in as an argument, so the caller picks the errno of the call that
    // failed. Only ENOENT becomes Missing; every other system error is NotRead.
    const auto systemFailure = [&path](int error) {
        return Failure{error == ENOENT ? FailureKind::Missing : FailureKind::NotRead,
                       path,
                       std::strerror(error),
                       {},
                       error};
    };
    const auto notRead = [&path](const char* why) {
        return Failure{FailureKind::NotRead, path, why};
    };
    // O_NONBLOCK: a FIFO at the name must not hang the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return systemFailure(errno);
    struct stat st
    {
    };
    Status status;
    // Asked of the open descriptor, not of the path, so the checks and the reads concern one and
    // the same file even if the name is given to another meanwhile.
    if (::fstat(fd, &st) != 0) {
        status = systemFailure(errno);
    } else if (!S_ISREG(st.st_mode)) {
        status = notRead("not an ordinary file");
    } else if (static_cast<std::uint64_t>(st.st_size) > CameraFileDocument::kMaxFileSize) {
        status = notRead("too large to edit");
    }
    if (status) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        // Read to the end whatever the size said: the file may grow while it is read.
        for (;;) {
            // A full buffer does not prove the end; only a read of 0 bytes does. A 100-byte file
            // fills its 100 bytes, gets 65536 more of room, reads 0, and is cut back to 100 below.
            // The size limit is tested again here because the file may have grown since fstat.
            if (done == bytes.size()) {
                if (bytes.size() >= CameraFileDocument::kMaxFileSize) {
                    status = notRead("too large to edit");
                    break;
                }
                bytes.resize(bytes.size() + 65536);
            }
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                status = systemFailure(errno);
                break;
            }
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
        struct stat after
        {
        };
        // Filled only after a complete read, and from the same descriptor. The hash is of the
        // bytes handed back, so ChangedOnDisk can compare contents when the other fields differ.
        if (status && ::fstat(fd, &after) == 0) {
            stamp.exists = true;
            stamp.size = static_cast<std::uint64_t>(after.st_size);
            stamp.modifiedNs = static_cast<std::int64_t>(after.st_mtim.tv_sec) * 1000000000 +
                               after.st_mtim.tv_nsec;
            stamp.device = static_cast<std::uint64_t>(after.st_dev);
            stamp.inode = static_cast<std::uint64_t>(after.st_ino);
            stamp.hash = ContentHash(bytes);
        }
    }
    ::close(fd);
    return status;
}

} // namespace

std::uint64_t ContentHash(std::string_view bytes)
{
    // FNV-1a's constants, eight bytes a step (a save hashes the file it wrote), the tail a byte
    // at a time.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    std::size_t i = 0;
    // Eleven bytes take one step of eight here and three single ones below.
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        // memcpy because the bytes need not be aligned for a 64-bit read. The word is in the
        // machine's byte order, so the hash is comparable only between machines of the same order.
        std::memcpy(&word, bytes.data() + i, 8);
        hash = (hash ^ word) * 0x100000001b3ULL;
        // A multiplication carries differences only towards the high bits; the shift brings them
        // back down, so that they reach the low bits of the next steps too.
        hash ^= hash >> 29;
    }
    for (; i < bytes.size(); ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

DiskStamp StatStamp(const std::string& path)
{
    // The hash stays at its default, as no content is read: a caller that needs it sets it, as
    // Save does. A stat that fails for whatever reason gives the default stamp.
    DiskStamp stamp;
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    return stamp;
}

// The result never points into the argument, so a line may keep it after the edit that brought the
// end is gone. Anything but the two known ends, a lone CR included, gives the empty one.
std::string_view StableLineEnd(std::string_view end)
{
    if (end == kCrLf)
        return kCrLf;
    if (end == kLf)
        return kLf;
    return kNoEnd;
}

LineEdit LineEdit::Insert(LineId line, LineId after, std::string text, std::string end)
{
    LineEdit e;
    e.kind = Kind::Insert;
    e.line = line;
    e.after = after;
    e.text = std::move(text);
    e.end = std::move(end);
    return e;
}

LineEdit LineEdit::Move(LineId line, LineId after)
{
    LineEdit e;
    e.kind = Kind::Move;
    e.line = line;
    e.after = after;
    return e;
}

// Carries no line end: Apply leaves the line's own end in place.
LineEdit LineEdit::Change(LineId line, std::string text)
{
    LineEdit e;
    e.kind = Kind::Change;
    e.line = line;
    e.text = std::move(text);
    return e;
}

LineEdit LineEdit::Delete(LineId line)
{
    LineEdit e;
    e.kind = Kind::Delete;
    e.line = line;
    return e;
}

// Replaces the whole content and rebuilds the lines as views into m_bytes, so no view taken before
// may be used afterwards. "a\r\nb\nc" gives "a" with CR LF, "b" with LF and "c" with none; an LF
// at the very end starts no further line, and empty bytes give no lines. m_nextId runs on, so a
// second read does not reuse identities.
void CameraFileDocument::TakeBytes(std::string bytes)
{
    *m_bytes = std::move(bytes);
    const std::string_view all = *m_bytes;
    m_lines.clear();
    m_texts.clear();
    std::size_t start = 0;
    while (start < all.size()) {
        const void* hit = std::memchr(all.data() + start, '\n', all.size() - start);
        if (hit == nullptr) {
            m_lines.push_back({m_nextId++, all.substr(start), kNoEnd});
            break;
        }
        const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(hit) - all.data());
        // An LF that opens its line has no CR of its own; the test also keeps lf - 1 from going
        // below zero at the first byte.
        const bool crlf = lf > start && all[lf - 1] == '\r';
        const std::size_t textEnd = crlf ? lf - 1 : lf;
        // Text and end lie side by side in m_bytes; Bytes() relies on that to copy many lines at
        // once.
        m_lines.push_back({m_nextId++, all.substr(start, textEnd - start),
                           all.substr(textEnd, lf + 1 - textEnd)});
        start = lf + 1;
    }
}

CameraFileDocument CameraFileDocument::FromBytes(std::string bytes)
{
    CameraFileDocument doc;
    doc.TakeBytes(std::move(bytes));
    return doc;
}

// Reads into locals first, so a failed read leaves the lines, bytes and stamp the document had.
Status CameraFileDocument::Read(const std::string& path)
{
    std::string bytes;
    DiskStamp stamp;
    Status read = ReadWholeFile(path, bytes, stamp);
    if (!read)
        return read;
    TakeBytes(std::move(bytes));
    m_stamp = stamp;
    return {};
}

CameraFileDocument CameraFileDocument::NewCameraFile(SourceStructure sourceStructure)
{
    CameraFileDocument doc;
    // Unmodified means "as on disk", and nothing is on disk yet: the header is an edit.
    const LineId header = doc.NewLineId();
    // Fresh identities in an empty document: both fit.
    static_cast<void>(
        doc.Apply(LineEdit::Insert(header, kNoLine, CameraAsciiHeader(sourceStructure))));
    static_cast<void>(doc.Apply(LineEdit::Insert(doc.NewLineId(), header, "")));
    return doc;
}

// Gives m_lines.size() for an identity the document does not hold; callers must test for that
// before indexing.
std::size_t CameraFileDocument::Find(LineId id) const
{
    // Edits mostly touch lines near the end (new cameras) or were just found by the caller
    // through IndexOf; a plain scan over a few hundred thousand lines is well under a frame.
    for (std::size_t i = m_lines.size(); i-- > 0;) {
        if (m_lines[i].id == id)
            return i;
    }
    return m_lines.size();
}

std::optional<std::size_t> CameraFileDocument::IndexOf(LineId id) const
{
    const std::size_t i = Find(id);
    if (i == m_lines.size())
        return std::nullopt;
    return i;
}

std::string_view CameraFileDocument::Keep(std::string text)
{
    // Pushing onto a deque does not move its other strings, so earlier views stay good, even those
    // into short strings stored in place. Replaced texts stay here until TakeBytes or Save clears
    // them.
    m_texts.push_back(std::move(text));
    return m_texts.back();
}

// All checks come before the first change, so a refused edit leaves the document alone. Each
// inverse is built from the line's state before the edit touches it.
Status CameraFileDocument::Apply(const LineEdit& edit, LineEdit* inverse)
{
    const auto notApplied = [&edit](std::string why) {
        return Failure{FailureKind::NotApplied, "the edit of line " + std::to_string(edit.line),
                       std::move(why)};
    };
    if ((edit.kind == LineEdit::Kind::Insert || edit.kind == LineEdit::Kind::Change) &&
        edit.text.find('\n') != std::string::npos) {
        return notApplied("its text holds a line end");
    }
    // kNoLine counts as not found, so no kind of edit can act on it: Insert refuses it by name,
    // the others because no line is there.
    const std::size_t at = edit.line == kNoLine ? m_lines.size() : Find(edit.line);
    if (edit.kind == LineEdit::Kind::Insert) {
        if (edit.line == kNoLine || at != m_lines.size())
            return notApplied("the document holds a line of that identity");
    } else if (at == m_lines.size()) {
        return notApplied("the document holds no such line");
    }
    std::size_t afterIndex = 0; // index of the line the moved or inserted one follows, plus 1
    if (edit.kind == LineEdit::Kind::Insert || edit.kind == LineEdit::Kind::Move) {
        if (edit.after != kNoLine) {
            const std::size_t a = Find(edit.after);
            if (a == m_lines.size() || edit.after == edit.line)
                return notApplied("it cannot follow line " + std::to_string(edit.after));
            afterIndex = a + 1;
        }
    }
    // The line before the edited one, which an undone Delete or Move has to follow again; kNoLine
    // when it was the first.
    const LineId previous = at > 0 && at < m_lines.size() ? m_lines[at - 1].id : kNoLine;
    switch (edit.kind) {
    case LineEdit::Kind::Insert: {
        if (edit.line >= m_nextId)
            m_nextId = edit.line + 1;
        const Line line{edit.line, Keep(edit.text), StableLineEnd(edit.end)};
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(afterIndex), line);
        if (inverse)
            *inverse = LineEdit::Delete(edit.line);
        break;
    }
    case LineEdit::Kind::Delete:
        if (inverse) {
            *inverse = LineEdit::Insert(edit.line, previous, std::string(m_lines[at].text),
                                        std::string(m_lines[at].end));
        }
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    case LineEdit::Kind::Change:
        if (inverse)
            *inverse = LineEdit::Change(edit.line, std::string(m_lines[at].text));
        m_lines[at].text = Keep(edit.text);
        break;
    case LineEdit::Kind::Move: {
        if (inverse)
            *inverse = LineEdit::Move(edit.line, previous);
        const Line line = m_lines[at];
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(at));
        // Erasing a line ahead of the target shifts the target down by one. With A B C, moving A
        // after C has at 0 and afterIndex 3; B C remains, and inserting at 2 gives B C A. Moving C
        // after A keeps afterIndex 1 and gives A C B.
        if (afterIndex > at)
            --afterIndex;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(afterIndex), line);
        break;
    }
    }
    return {};
}

Status CameraFileDocument::ApplyAll(std::span<const LineEdit> edits,
                                    std::vector<LineEdit>* inverses)
{
    std::vector<LineEdit> undo;
    undo.reserve(edits.size());
    // Each edit sees the document as the ones before it left it, so a later edit may name a line
    // that an earlier one inserted.
    for (const LineEdit& edit : edits) {
        LineEdit inverse;
        Status applied = Apply(edit, &inverse);
        if (!applied) {
            // Each inverse fits the document as its edit left it.
            for (auto it = undo.rbegin(); it != undo.rend(); ++it)
                static_cast<void>(Apply(*it));
            return applied;
        }
        undo.push_back(std::move(inverse));
    }
    // Handed over only when every edit went through; after a failure the caller's vector is
    // untouched.
    if (inverses) {
        inverses->assign(std::make_move_iterator(undo.rbegin()),
                         std::make_move_iterator(undo.rend()));
    }
    return {};
}

std::string CameraFileDocument::Bytes() const
{
    std::size_t size = 0;
    // Two bytes is the longest line end, so this is an upper bound and the string need not grow.
    for (const Line& line : m_lines)
        size += line.text.size() + 2;
    std::string out;
    out.reserve(size);
    const char* run = nullptr; // a run of lines that still lie one after another in m_bytes
    std::size_t runSize = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        std::string_view end = line.end;
        if (end.empty() && i + 1 < m_lines.size())
            end = kCrLf;
        // Compares addresses, not contents: the line joins the run only if its text starts where
        // the run stops and its end follows its text directly. A deleted, moved or changed line
        // breaks the run.
        if (run != nullptr && line.text.data() == run + runSize &&
            end.data() == line.text.data() + line.text.size()) {
            runSize += line.text.size() + end.size();
            continue;
        }
        if (run != nullptr)
            out.append(run, runSize);
        // A changed line fails this although its end may still lie in m_bytes, because its text is
        // in m_texts.
        const bool inBytes = line.text.data() >= m_bytes->data() &&
                             line.text.data() <= m_bytes->data() + m_bytes->size() &&
                             end.data() == line.text.data() + line.text.size();
        if (inBytes) {
            run = line.text.data();
            runSize = line.text.size() + end.size();
        } else {
            run = nullptr;
            out += line.text;
            out += end;
        }
    }
    if (run != nullptr)
        out.append(run, runSize);
    return out;
}

bool CameraFileDocument::Modified() const
{
    // Compares contents, so an edit that has been undone reads as unmodified.
    return Bytes() != *m_bytes;
}

bool CameraFileDocument::ChangedOnDisk(const std::string& path) const
{
    const DiskStamp now = StatStamp(path);
    // The cheap test comes first; the file is read and hashed only when its stamp differs.
    if (now.SameFileAs(m_stamp))
        return false;
    // Missing both then and now is no change, which lets a new document be saved to a free name.
    if (!now.exists || !m_stamp.exists)
        return now.exists != m_stamp.exists;
    // Touched, or written back as it was: the same bytes are no change.
    std::string bytes;
    DiskStamp read;
    // A file that can't be read can't be shown to be the same, so it counts as changed.
    if (!ReadWholeFile(path, bytes, read))
        return true;
    return read.size != m_stamp.size || read.hash != m_stamp.hash;
}

SaveOutcome CameraFileDocument::Save(const std::string& path, ITrash* trash)
{
    SaveOutcome outcome;
    std::string bytes = Bytes();
    // Without a stamp there is no file yet, so a new document is written even if its bytes equal
    // m_bytes.
    if (m_stamp.exists && bytes == *m_bytes) {
        outcome.kind = SaveOutcome::Kind::Unchanged;
        return outcome;
    }
    if (ChangedOnDisk(path)) {
        outcome.kind = SaveOutcome::Kind::ChangedOnDisk;
        return outcome;
    }
    SafeFile file;
    if (!file.CreateReplacing(path) || !file.Write(bytes.data(), bytes.size())) {
        file.Abandon();
        outcome.kind = SaveOutcome::Kind::WriteFailed;
        return outcome;
    }
    // Checked again right before the old version goes: the write took a while.
    if (ChangedOnDisk(path)) {
        file.Abandon();
        outcome.kind = SaveOutcome::Kind::ChangedOnDisk;
        return outcome;
    }
    // A failed move to the trash does not stop the save; it only shows in outcome.trashed.
    if (trash != nullptr && m_stamp.exists)
        outcome.trashed = trash->MoveToTrash(path).Ok();
    // The document's own state is touched only after the commit, so a failure here leaves its
    // lines, bytes and stamp as they were.
    if (!file.Commit()) {
        outcome.kind = SaveOutcome::Kind::WriteFailed;
        return outcome;
    }
    // The saved bytes are the new "as read": every line keeps its identity, its views now into
    // them, laid out as Bytes() laid them out.
    *m_bytes = std::move(bytes);
    // From here until the loop has passed a line, its old views may point at freed bytes. The loop
    // therefore reads only their sizes, never their characters.
    m_texts.clear();
    const std::string_view all = *m_bytes;
    std::size_t at = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        // Must follow the same rule as Bytes(), or every later view would be shifted: "abc"
        // without an end that is not the last line takes 5 bytes, not 3.
        const std::size_t endSize =
            line.end.empty() && i + 1 < m_lines.size() ? kCrLf.size() : line.end.size();
        line.text = all.substr(at, line.text.size());
        line.end = all.substr(at + line.text.size(), endSize);
        at += line.text.size() + endSize;
    }
    m_stamp = StatStamp(path);
    // StatStamp sets no hash; without this one, a file merely touched after the save would count
    // as changed.
    m_stamp.hash = ContentHash(*m_bytes);
    return outcome;
}

} // namespace rq
