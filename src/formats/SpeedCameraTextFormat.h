// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TextFile.h"
#include "settings/cSettingsClass.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rq {

// The first line of every speed-camera text file of "iGO 2006SE Plus".
inline constexpr std::string_view kSpeedCameraTextHeader = "X,Y,TYPE,SPEED,DirType,Direction";

// The header of the layout with an index column, which newer navigation products read.
inline constexpr std::string_view kIdxSpeedCameraTextHeader =
    "IDX,X,Y,TYPE,SPEED,DirType,Direction";

// What the window and the batch command say of an append target that fails the header test
// below; its ten trailing blanks belong to the text.
inline constexpr const char* kInvalidAppendText =
    "Selected file is not a valid 'iGO 2006SE Plus' speed camera file.          ";

// True when the file's first line, blanks trimmed (and a "//" comment after it dropped), is
// either header in any letter case. Nothing else of the file is examined; a missing,
// unreadable or empty file is not valid.
bool IsSpeedCameraTextFile(const std::string& path);
// The layout a valid file's header names; nullopt for a file that is not valid.
std::optional<ExportLayout> SpeedCameraTextLayoutOf(const std::string& path);
// The largest whole-number index of an IDX file's records (first fields of the lines after
// the header; others passed over), as decimal digits without leading zeros: an index may
// have any number of digits. Nullopt when none has one.
std::optional<std::string> LargestRecordIndex(const std::string& path);
// The decimal text one greater ("999" gives "1000"); digits only, never wrapping.
std::string DecimalIncrement(std::string_view digits);

// Appends one record, six fields joined by "," with no blanks: X, Y, TYPE, SPEED, DirType,
// Direction. The texts are taken as they come; TYPE is one digit 1 to 5.
void AppendSpeedCameraRecord(std::string& line, std::string_view x, std::string_view y, int type,
                             std::string_view speed, std::string_view dirType,
                             std::string_view direction);

// The same record written at out, which has room for SpeedCameraRecordSize bytes; returns
// the end of the record. TYPE is one digit 0 to 9 here.
std::size_t SpeedCameraRecordSize(std::string_view x, std::string_view y, std::string_view speed,
                                  std::string_view dirType, std::string_view direction);
char* PutSpeedCameraRecord(char* out, std::string_view x, std::string_view y, int type,
                           std::string_view speed, std::string_view dirType,
                           std::string_view direction);

// Writes records into a speed-camera text file so that a failure never costs the user the
// file they had (the rules are TextWriter's and SafeFile's):
// - Create writes into a new temporary file beside the target, which Commit renames over the
//   target; until then an existing target is untouched, and Abandon removes the temporary.
// - OpenForAppend appends after the last byte of a copy of the file (first ending an
//   unfinished last line with a line end), which Commit renames over it; until then the file
//   is untouched, and Abandon removes the copy.
// Another export writing the same target at the same time makes Create or OpenForAppend fail
// as Busy. Destroying a writer that was neither committed nor abandoned abandons it.
class SpeedCameraTextWriter
{
public:
    SpeedCameraTextWriter() = default;
    ~SpeedCameraTextWriter();
    SpeedCameraTextWriter(const SpeedCameraTextWriter&) = delete;
    SpeedCameraTextWriter& operator=(const SpeedCameraTextWriter&) = delete;

    // Starts a new file holding the header line of the layout. NotOpened when the temporary
    // file cannot be made (with the system's words), or when the target is a read-only file or
    // not an ordinary file (without any).
    Status Create(const std::string& target, ExportLayout layout = ExportLayout::Plain);
    // Opens an existing file for appending; never creates one, never follows a link. Records
    // go in the layout the file's header names: an IDX file's index runs on after its largest.
    Status OpenForAppend(const std::string& target);
    // As Create and OpenForAppend, for a file held in memory under the target's name (see
    // TextWriter::CreateIn): Commit puts the new bytes in `file`'s place. For a caller that
    // runs a great many small exports (the export pass's fuzz target).
    void CreateIn(std::string& file, const std::string& target,
                  ExportLayout layout = ExportLayout::Plain);
    void OpenForAppendIn(std::string& file, const std::string& target);
    ExportLayout Layout() const { return m_indexed ? ExportLayout::Idx : ExportLayout::Plain; }
    // What an interrupted earlier export had left at the target, found when opening it.
    const std::string& Leftover() const { return m_writer.Leftover(); }

    void WriteRecordLine(std::string_view record);
    // Room for size bytes of record lines (each ending in CR LF) written in place; see
    // TextWriter::BeginWrite. In the IDX layout each line gets its index on the way out.
    char* BeginWrite(std::size_t size)
    {
        if (!m_indexed) [[likely]]
            return m_writer.BeginWrite(size);
        m_staged.resize(size);
        return m_staged.data();
    }
    void EndWrite(const char* end)
    {
        if (!m_indexed) [[likely]]
            m_writer.EndWrite(end);
        else
            WriteIndexed(
                std::string_view(m_staged.data(), static_cast<std::size_t>(end - m_staged.data())));
    }
    bool Failed() const { return m_writer.Failed(); }
    // Why a write failed (see TextWriter::WriteFailure).
    Failure WriteFailure() const { return m_writer.WriteFailure(); }

    // Completes the file: flushes, syncs, closes and puts it in place (see TextWriter::Close).
    Status Commit(const SafeFile::LastChance& lastChance = {});
    // Leaves the target as it was before Create or OpenForAppend.
    void Abandon();

private:
    // Record lines (each ending in LF), written with the running index and "," in front.
    void WriteIndexed(std::string_view lines);
    void StartNew(ExportLayout layout);
    // The layout and the next index from the target read by `reader`, opened on it; `reopen`
    // opens it again from the start.
    void StartAppend(TextReader& reader, const std::function<bool()>& reopen);
    // A line end after the target's last byte `last`, unless it ends in one.
    void EndUnfinishedLine(char last);

    // A file of records can be large: its writes overlap with the making of the records.
    TextWriter m_writer{TextWriter::Writes::Background};
    SafeFile m_lock;
    std::string m_target;
    bool m_indexed = false;
    // Decimal text, counted on in place: an index past 64 bits goes on as it should.
    std::string m_nextIndex = "0";
    std::string m_staged;
};

} // namespace rq
