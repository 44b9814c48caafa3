// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"
#include "devices/DeviceFile.h"
#include "devices/MarkupText.h"
#include "platform/ChildProcess.h"
#include "platform/FileServices.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace rq {

namespace {

// The category GPSBabel gives the points: the target's name without its extension. A comma
// would end GPSBabel's option.
std::string CategoryOf(const std::string& target)
{
    // "/sd/cams.v2.gpi" gives "cams.v2", as only the last extension goes. A leading dot is kept,
    // so ".gpi" stays whole, and a comma becomes a blank: "Fixed,mobile.gpi" gives "Fixed mobile".
    // A path ending in "/" leaves no name and takes the default.
    const std::size_t slash = target.find_last_of('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    std::replace(name.begin(), name.end(), ',', ' ');
    return name.empty() ? std::string("Speed cameras") : name;
}

// Garmin GPI through GPSBabel: the cameras go to GPSBabel as a GPX file of waypoints named
// "name@NN", from which its garmin_gpi writer makes speed alerts (alerts=1); its GPI file
// then goes to the target through the safe writer.
class GpiWriter : public DeviceWriter
{
public:
    explicit GpiWriter(const DeviceWriterContext& context) : m_context(context) {}

    bool Open(DeviceExportResult& result) override
    {
        const std::string& target = m_context.request.target;
        m_program = FindProgram(m_context.request.gpsBabel);
        if (m_program.empty()) {
            result.failure = Failure{FailureKind::Missing, m_context.request.gpsBabel};
            return false;
        }
        // The target's own file is not created until Finish, so a folder or a pipe is refused
        // here, before any camera is written.
        if (!IsWritableTargetKind(target)) {
            result.failure = NotATargetFile(target);
            return false;
        }
        if (m_folder.Path().empty())
            return FailWriting(result, target);
        m_input.reset(std::fopen(JoinPath(m_folder.Path(), "cameras.gpx").c_str(), "wb"));
        if (!m_input)
            return FailWriting(result, target);
        m_buffer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" "
                   "creator=\"Radarquill\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
        return true;
    }

    bool Add(const DecidedCamera& c, DeviceExportResult& result) override
    {
        m_buffer += "<wpt lat=\"";
        AppendSixDecimals(m_buffer, c.latitude);
        m_buffer += "\" lon=\"";
        AppendSixDecimals(m_buffer, c.longitude);
        m_buffer += "\"><name>";
        // The speed is joined to the name before escaping, so both go through AppendXmlText as one
        // text: "A1 north" at 50 gives "A1 north@50", and a speed of 0 leaves the name alone.
        m_name.assign(c.Name());
        if (c.speedValue > 0) {
            m_name += '@';
            AppendWholeNumber(m_name, c.speedValue);
        }
        AppendXmlText(m_buffer, m_name);
        m_buffer += "</name></wpt>\n";
        // Cameras gather in m_buffer until it reaches kFlushAt (256 KiB); only then does Spill
        // run, and only its failure makes Add fail.
        return m_buffer.size() < DeviceFile::kFlushAt || Spill() ||
               FailWriting(result, m_context.request.target);
    }

    bool Finish(DeviceExportResult& result, std::stop_token stop) override
    {
        const std::string& target = m_context.request.target;
        m_buffer += "</gpx>\n";
        // GPSBabel must find the GPX file complete, so it is closed before the run. The result of
        // fclose counts, because buffered bytes may fail to reach the disk only then. Spill
        // returns false without an open file, so release() gives a valid pointer here, and
        // releasing keeps the deleter from closing it twice.
        if (!Spill() || std::fclose(m_input.release()) != 0)
            return FailWriting(result, target);
        const std::string bitmap = JoinPath(m_folder.Path(), "camera.bmp");
        const std::string output = JoinPath(m_folder.Path(), "cameras.gpi");
        {
            // The inner scope closes the bitmap, which writes out its buffered bytes, before
            // GPSBabel is started.
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> icon(std::fopen(bitmap.c_str(), "wb"),
                                                                 &std::fclose);
            const std::string_view bytes = TypeIcon(1, 24);
            if (!icon || std::fwrite(bytes.data(), 1, bytes.size(), icon.get()) != bytes.size())
                return FailWriting(result, target);
        }
        const Result<ChildProcessEnd> run = RunChildProcess(
            {m_program, "-i", "gpx", "-f", JoinPath(m_folder.Path(), "cameras.gpx"), "-o",
             "garmin_gpi,alerts=1,units=m,category=" + CategoryOf(target) + ",bitmap=" + bitmap,
             "-F", output},
            stop);
        // Tested ahead of the general failure, so that a stop by the user is reported as Stopped
        // and not as a file that could not be written.
        if (run.Is(FailureKind::Stopped)) {
            result.failure = Failure{FailureKind::Stopped, target};
            return false;
        }
        if (!run || !run->Succeeded()) {
            Failure failed{FailureKind::NotWritten, target, {}, std::string(kGpiFileWhat)};
            if (run) {
                // Only the first line of the error output is kept; without a line break, find
                // gives npos and substr takes it all. A silent exit with code 1 reads "exit status
                // 1", while a run ended by a signal keeps an empty detail. If no run came about,
                // there is nothing to add.
                failed.detail = run->errorOutput.substr(0, run->errorOutput.find('\n'));
                if (failed.detail.empty() && !run->signalled)
                    failed.detail = "exit status " + std::to_string(run->exitCode);
            }
            result.failure = std::move(failed);
            return false;
        }
        // The target comes into play only after GPSBabel has succeeded, so the failures above
        // leave it as it was.
        DeviceFile file;
        if (!CreateTargetFile(file, target, result))
            return false;
        const Result<std::string> bytes = ReadWholeFile(output, 1u << 30);
        if (!bytes || !file.Write(*bytes)) {
            file.Abandon();
            return FailWriting(result, target);
        }
        return CommitAll({&file}, result);
    }

    // Just the GPX stream can be open here: the DeviceFile for the target is local to Finish.
    // After Finish has released the stream, this does nothing.
    void Abandon() override { m_input.reset(); }

private:
    // Empties the buffer even when the write fails, so those cameras are lost and the caller must
    // treat false as the end of the export.
    bool Spill()
    {
        const bool ok = m_input && std::fwrite(m_buffer.data(), 1, m_buffer.size(),
                                               m_input.get()) == m_buffer.size();
        m_buffer.clear();
        return ok;
    }

    const DeviceWriterContext& m_context;
    std::string m_program;
    TemporaryFolder m_folder;
    // Declared after m_folder, so it is destroyed first and the stream is closed before the folder
    // that holds its file goes.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_input{nullptr, &std::fclose};
    std::string m_buffer;
    std::string m_name;
};

} // namespace

std::unique_ptr<DeviceWriter> MakeGpiWriter(const DeviceWriterContext& context)
{
    return std::make_unique<GpiWriter>(context);
}

} // namespace rq
