// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"
#include "devices/DeviceFile.h"
#include "platform/ChildProcess.h"
#include "platform/FileServices.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace rq {

namespace {

// Adds speed cameras to an SQLite database in the form Sygic reads. Open copies the target into a
// temporary folder, prepares the tables and starts one transaction; Add puts each camera into it;
// Finish commits, closes and only then copies the file back. Abandon closes without a commit, so
// nothing reaches the target. The calls must come in that order, because Add uses the statements
// Open prepared and Finish ends the transaction Open began.
constexpr const char* kDatabaseName = "offlinespeedcams.dat";

// Sygic's camera kinds for the types 1 to 5: static speed, red light and speed (6), red light
// (2), average speed (4), mobile speed (5).
constexpr int kSygicTypes[6] = {0, 1, 6, 2, 4, 5};

// Copies in blocks of up to 64 KiB. With a DeviceFile given the bytes go into it and toPath is not
// used; with a null one a plain file is created at toPath.
bool CopyFile(const std::string& from, DeviceFile* to, const std::string& toPath)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(from.c_str(), "rb"),
                                                       &std::fclose);
    if (!in)
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(nullptr, &std::fclose);
    if (!to) {
        out.reset(std::fopen(toPath.c_str(), "wb"));
        if (!out)
            return false;
    }
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, in.get());
        if (got == 0)
            break;
        if (to ? !to->Write(std::string_view(buffer, got))
               : std::fwrite(buffer, 1, got, out.get()) != got)
            return false;
    }
    // fread gives 0 both at the end and on an error, so only ferror tells a whole copy from a cut
    // one. The flush brings out a write error, such as a full disk, that buffering would have held
    // back.
    return !std::ferror(in.get()) && (to || std::fflush(out.get()) == 0);
}

// The Sygic offline camera database. The work is done on a copy in a folder of our own; the
// finished copy then goes to the target through the safe writer, so the database the user
// had stays as it was until the new one is complete. Rows other programs put there are kept:
// the table RadarquillCameras holds the Id of every row this program added, and only those
// are replaced.
class SygicWriter : public DeviceWriter
{
public:
    explicit SygicWriter(const DeviceWriterContext& context) : m_context(context) {}
    ~SygicWriter() override { Close(); }

    bool Open(DeviceExportResult& result) override
    {
        // Set before the first check, since every failure below reports this path. The target may
        // be a folder, which gets the default file name, or the database file itself.
        m_target = m_context.request.target;
        if (FolderExists(m_target))
            m_target = JoinPath(m_target, kDatabaseName);
        if (!IsWritableTargetKind(m_target))
            return NotValid(result, "it is not an ordinary file");
        if (m_folder.Path().empty())
            return FailWriting(result, m_target);
        m_work = JoinPath(m_folder.Path(), kDatabaseName);
        // A missing target is no failure: nothing is copied and SQLite creates an empty database
        // at the work path.
        if (FileExists(m_target) && !CopyFile(m_target, nullptr, m_work))
            return NotValid(result, "it cannot be read");
        if (sqlite3_open_v2(m_work.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            return FailWriting(result, m_target);
        // SQLite opens a file without reading it, so a file of another format would pass the call
        // above. Asking for the schema version makes it read the header.
        if (sqlite3_exec(m_db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
            return NotValid(result, "it is not an SQLite database");
        const bool replace = m_context.request.mode == DeviceExportRequest::Mode::Replace;
        const std::string setup =
            std::string("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; BEGIN;"
                        "CREATE TABLE IF NOT EXISTS OfflineSpeedcam(Id INT, Latitude INT, "
                        "Longitude INT, Type BYTE, Angle INT, BothWays BIT, SpeedLimit INT, "
                        "Osm BIT);"
                        "CREATE TABLE IF NOT EXISTS RadarquillCameras(Id INTEGER PRIMARY KEY);") +
            (replace ? "DELETE FROM OfflineSpeedcam WHERE Id IN (SELECT Id FROM "
                       "RadarquillCameras); DELETE FROM RadarquillCameras;"
                     : "");
        if (!Exec(setup.c_str()))
            return NotValid(result, Message());
        // New Ids start above both tables, as a marked Id may no longer have a camera row. With 40
        // the largest in OfflineSpeedcam and 57 in RadarquillCameras, the next is 58. If both are
        // empty, MAX gives NULL, which reads as 0, and numbering starts at 1.
        sqlite3_stmt* largest = nullptr;
        if (sqlite3_prepare_v2(m_db,
                               "SELECT MAX(m) FROM (SELECT MAX(Id) AS m FROM OfflineSpeedcam "
                               "UNION ALL SELECT MAX(Id) FROM RadarquillCameras)",
                               -1, &largest, nullptr) != SQLITE_OK)
            return NotValid(result, Message());
        if (sqlite3_step(largest) == SQLITE_ROW)
            m_nextId = sqlite3_column_int64(largest, 0) + 1;
        sqlite3_finalize(largest);
        // Each row is written with no angle and with BothWays set, so the direction of a camera is
        // not passed on. Both statements are prepared once and reused for every camera.
        if (sqlite3_prepare_v2(m_db,
                               "INSERT INTO OfflineSpeedcam(Id, Latitude, Longitude, Type, "
                               "Angle, BothWays, SpeedLimit, Osm) VALUES (?, ?, ?, ?, NULL, 1, "
                               "?, 0)",
                               -1, &m_insert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(m_db, "INSERT INTO RadarquillCameras(Id) VALUES (?)", -1, &m_mark,
                               nullptr) != SQLITE_OK)
            return NotValid(result, Message());
        return true;
    }

    bool Add(const DecidedCamera& c, DeviceExportResult& result) override
    {
        const sqlite3_int64 id = m_nextId++;
        sqlite3_bind_int64(m_insert, 1, id);
        sqlite3_bind_int(m_insert, 2, ScaledDegrees(c.latitude));
        sqlite3_bind_int(m_insert, 3, ScaledDegrees(c.longitude));
        // The type is used as an index without a check, so it must lie within 0 to 5. Type 2, for
        // example, is written as 6.
        sqlite3_bind_int(m_insert, 4, kSygicTypes[c.type]);
        sqlite3_bind_int(m_insert, 5, c.speedValue);
        sqlite3_bind_int64(m_mark, 1, id);
        // The mark is written only when the row went in, and both belong to the same transaction.
        const bool done =
            sqlite3_step(m_insert) == SQLITE_DONE && sqlite3_step(m_mark) == SQLITE_DONE;
        // A statement must be reset before it can be bound again for the next camera, after a
        // failed step too.
        sqlite3_reset(m_insert);
        sqlite3_reset(m_mark);
        return done || FailWriting(result, m_target);
    }

    bool Finish(DeviceExportResult& result, std::stop_token) override
    {
        if (!Exec("COMMIT"))
            return FailWriting(result, m_target);
        // The database must be closed before its file is read as plain bytes below.
        if (!Close())
            return FailWriting(result, m_target);
        DeviceFile file;
        if (!CreateTargetFile(file, m_target, result))
            return false;
        if (!CopyFile(m_work, &file, {})) {
            file.Abandon();
            return FailWriting(result, m_target);
        }
        return CommitAll({&file}, result);
    }

    void Abandon() override { Close(); }

private:
    bool Exec(const char* sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::string Message() const { return m_db ? sqlite3_errmsg(m_db) : "no database"; }
    bool NotValid(DeviceExportResult& result, const std::string& why)
    {
        result.failure = Failure{FailureKind::NotOpened, m_target, why};
        return false;
    }
    // The statements are finalized first, since sqlite3_close refuses a connection that still has
    // some. Closing rolls back a transaction left open. The pointers are cleared, so a second
    // call, as from the destructor after Finish, does nothing and returns true.
    bool Close()
    {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_mark);
        m_insert = nullptr;
        m_mark = nullptr;
        const bool closed = !m_db || sqlite3_close(m_db) == SQLITE_OK;
        m_db = nullptr;
        return closed;
    }

    // Held by reference: the context must outlive the writer.
    const DeviceWriterContext& m_context;
    std::string m_target;
    TemporaryFolder m_folder;
    std::string m_work;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_mark = nullptr;
    sqlite3_int64 m_nextId = 1;
};

} // namespace

std::unique_ptr<DeviceWriter> MakeSygicWriter(const DeviceWriterContext& context)
{
    return std::make_unique<SygicWriter>(context);
}

} // namespace rq
