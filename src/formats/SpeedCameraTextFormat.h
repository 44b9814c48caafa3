#pragma once

#include "platform/TextFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rq {

// The first line of every speed-camera text file of "iGO 2006SE Plus".
inline constexpr std::string_view kSpeedCameraTextHeader = "X,Y,TYPE,SPEED,DirType,Direction";

// True when the file's first line, blanks trimmed, is the header in any letter case. Nothing
// else of the file is examined; a missing, unreadable or empty file is not valid.
bool IsSpeedCameraTextFile(const std::string& path);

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
// - OpenForAppend appends at the end of the file as it is, first ends an unfinished last line
//   with a line end, and Abandon removes exactly what this writer appended.
// Another export writing the same target at the same time makes Create or OpenForAppend fail
// with Busy() set. Destroying a writer that was neither committed nor abandoned abandons it.
class SpeedCameraTextWriter
{
public:
    SpeedCameraTextWriter() = default;
    ~SpeedCameraTextWriter();
    SpeedCameraTextWriter(const SpeedCameraTextWriter&) = delete;
    SpeedCameraTextWriter& operator=(const SpeedCameraTextWriter&) = delete;

    // Starts a new file holding the header line. False when the temporary file cannot be
    // made, or when the target is a read-only file or not an ordinary file.
    bool Create(const std::string& target);
    // Opens an existing file for appending; never creates one, never follows a link.
    bool OpenForAppend(const std::string& target);
    // The last Create or OpenForAppend failed because another export writes the target.
    bool Busy() const { return m_busy; }
    // What an interrupted earlier export had left at the target, found when opening it.
    const std::string& Leftover() const { return m_writer.Leftover(); }

    void WriteRecordLine(std::string_view record) { m_writer.WriteLine(record); }
    // Room for size bytes of record lines (each ending in CR LF) written in place; see
    // TextWriter::BeginWrite.
    char* BeginWrite(std::size_t size) { return m_writer.BeginWrite(size); }
    void EndWrite(const char* end) { m_writer.EndWrite(end); }
    bool Failed() const { return m_writer.Failed(); }

    // Completes the file: flushes, closes and, for a created file, puts it in place.
    bool Commit();
    // Leaves the target as it was before Create or OpenForAppend.
    void Abandon();

private:
    // A file of records can be large: its writes overlap with the making of the records.
    TextWriter m_writer{TextWriter::Writes::Background};
    SafeFile m_lock;
    bool m_busy = false;
};

} // namespace rq
