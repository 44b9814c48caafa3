// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"
#include "devices/DeviceFile.h"
#include "formats/Windows1252.h"

namespace rq {

namespace {

// Garmin POI Loader: one "<caption>.csv" per type with "<caption>.bmp" beside it (24 x 24,
// magenta transparent), a line per camera: lon,lat,"name@NN","comment". POI Loader makes a
// speed alert of "@NN" after the name; the comment is the type's caption.
class GarminCsvWriter : public DeviceWriter
{
public:
    explicit GarminCsvWriter(const DeviceWriterContext& context)
        : m_context(context), m_files(context, ".csv", 24)
    {
        for (std::size_t t = 1; t <= 5; ++t)
            m_comments[t] = Utf8ToWindows1252(context.request.captions[t]);
    }

    bool Open(DeviceExportResult& result) override { return m_files.Open(result); }

    bool Add(const DecidedCamera& c, DeviceExportResult& result) override
    {
        DeviceFile* file = m_files.FileOf(c.type, result);
        if (!file)
            return false;
        std::string& out = file->Buffer();
        AppendSixDecimals(out, c.longitude);
        out.push_back(',');
        AppendSixDecimals(out, c.latitude);
        out.push_back(',');
        m_name.assign(c.Name());
        if (c.speedValue > 0) {
            m_name.push_back('@');
            AppendWholeNumber(m_name, c.speedValue);
        }
        AppendCsvQuoted(out, m_name);
        out.push_back(',');
        AppendCsvQuoted(out, m_comments[static_cast<std::size_t>(c.type)]);
        out += "\r\n";
        return file->Written() || FailWriting(result, file->Target());
    }

    bool Finish(DeviceExportResult& result, std::stop_token) override
    {
        return m_files.Finish(result);
    }

    void Abandon() override { m_files.Abandon(); }

private:
    const DeviceWriterContext& m_context;
    TypeFolderFiles m_files;
    std::array<std::string, 6> m_comments;
    std::string m_name;
};

} // namespace

std::unique_ptr<DeviceWriter> MakeGarminCsvWriter(const DeviceWriterContext& context)
{
    return std::make_unique<GarminCsvWriter>(context);
}

} // namespace rq
