// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "edit/DiskStamp.h"
#include "platform/Failure.h"
#include "settings/SourceStructure.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rq {

class ITrash;

// A line keeps its identity from the moment it is read (or inserted) until the document goes,
// whatever is inserted or deleted before it, so that an edit and its undo name the same line.
using LineId = std::uint64_t;
inline constexpr LineId kNoLine = 0;

// One step on a camera file's lines.
struct LineEdit
{
    enum class Kind { Insert, Move, Change, Delete };
    Kind kind = Kind::Change;
    LineId line = kNoLine;
    // Insert and Move: the line it comes after; kNoLine puts it first.
    LineId after = kNoLine;
    // Insert and Change: the line's bytes, without a line end.
    std::string text;
    // Insert: the line end ("\r\n" for a new line; an undone Delete gives back the old one).
    std::string end;

    static LineEdit Insert(LineId line, LineId after, std::string text, std::string end = "\r\n");
    static LineEdit Move(LineId line, LineId after);
    static LineEdit Change(LineId line, std::string text);
    static LineEdit Delete(LineId line);
};

struct SaveOutcome
{
    enum class Kind {
        Saved,
        Unchanged,     // nothing to write
        ChangedOnDisk, // another program wrote or removed the file since it was read
        WriteFailed,
    };
    Kind kind = Kind::Saved;
    // Whether the old version went to the trash (false also when there was no old version).
    bool trashed = false;
};

// A camera file as lines: each line's bytes and its own line end (CR LF, LF, or none for a
// last line without one), so that writing it back gives every untouched byte as it was.
// Edits name lines by identity; each applied edit gives its inverse, which is the undo.
class CameraFileDocument
{
public:
    // Files above this are refused rather than read into memory whole.
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 31;

    CameraFileDocument() = default;
    CameraFileDocument(const CameraFileDocument&) = delete;
    CameraFileDocument& operator=(const CameraFileDocument&) = delete;
    CameraFileDocument(CameraFileDocument&&) = default;
    CameraFileDocument& operator=(CameraFileDocument&&) = default;

    // The lines of bytes, with identities 1, 2, ... in order. No disk stamp.
    static CameraFileDocument FromBytes(std::string bytes);
    // Reads an ordinary file (never a FIFO or a device) and notes its stamp. A missing file
    // gives Missing; a caller that means to create it starts from NewCameraFile. Anything else
    // is NotRead: "not an ordinary file", "too large to edit" (no system error), or the
    // system's words with their errno.
    Status Read(const std::string& path);
    // A new camera file in the layout of sourceStructure: the header comment and an empty
    // line, stamped as "not on disk", so that a file someone creates meanwhile is not replaced.
    static CameraFileDocument NewCameraFile(SourceStructure sourceStructure);

    std::size_t LineCount() const { return m_lines.size(); }
    LineId IdAt(std::size_t index) const { return m_lines[index].id; }
    std::string_view TextAt(std::size_t index) const { return m_lines[index].text; }
    std::string_view EndAt(std::size_t index) const { return m_lines[index].end; }
    std::optional<std::size_t> IndexOf(LineId id) const;
    // An identity no line of this document has had.
    LineId NewLineId() { return m_nextId++; }

    // Applies one edit; on success, inverse (when given) receives the edit that undoes it. An
    // edit that does not fit is NotApplied, said of "the edit of line N", and changes nothing:
    // it names a line the document does not hold, inserts a line whose identity it holds,
    // puts one after a line it does not hold (or after itself), or gives a line a text holding
    // an LF, which would become two lines (a lone CR is no end).
    Status Apply(const LineEdit& edit, LineEdit* inverse = nullptr);
    // All or nothing: on a failure the edits applied so far are undone. inverses are in the
    // order to apply them for an undo (last edit's inverse first).
    Status ApplyAll(std::span<const LineEdit> edits, std::vector<LineEdit>* inverses);

    // The bytes to write. A line that lost its place as the last line gets CR LF.
    std::string Bytes() const;
    // Bytes() differs from what was read (or created).
    bool Modified() const;

    const DiskStamp& Stamp() const { return m_stamp; }
    // Whether the file at path is no longer what this document read (or, for a new file,
    // now exists).
    bool ChangedOnDisk(const std::string& path) const;
    // Writes the bytes through SafeFile unless the file changed on disk; the old version goes
    // to the trash (when given) after the new one is written and before it takes the old one's
    // place. On success the document reads as unmodified, its lines keeping their identities.
    SaveOutcome Save(const std::string& path, ITrash* trash);

private:
    struct Line
    {
        LineId id = kNoLine;
        std::string_view text;
        std::string_view end;
    };

    void TakeBytes(std::string bytes);
    std::string_view Keep(std::string text);
    std::size_t Find(LineId id) const;

    // As read or as last saved; on the heap so that the lines' views survive a move.
    std::unique_ptr<std::string> m_bytes = std::make_unique<std::string>();
    std::deque<std::string> m_texts; // edited lines' bytes; a deque keeps the views valid
    std::vector<Line> m_lines;
    LineId m_nextId = 1;
    DiskStamp m_stamp;
};

// "\r\n", "\n" or "" as a view that outlives any document.
std::string_view StableLineEnd(std::string_view end);

} // namespace rq
