// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"
#include "devices/DeviceFile.h"
#include "devices/MarkupText.h"
#include "platform/FileServices.h"

#include <array>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace rq {

namespace {

// The placemarks of one type, gathered apart until the document is put together: the
// cameras come in the export's order, the folders go type by type. Kept in a temporary file
// beside the target that is removed at once, so that nothing is left whatever happens.
class TypePart
{
public:
    TypePart() = default;
    TypePart(const TypePart&) = delete;
    TypePart& operator=(const TypePart&) = delete;
    ~TypePart()
    {
        // The file lost its name in Open, so closing the descriptors is what gives its disk space
        // back.
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_readFd >= 0)
            ::close(m_readFd);
    }

    bool Open(const std::string& beside)
    {
        std::string path;
        m_fd = CreateTemporaryBeside(beside, path);
        if (m_fd < 0)
            return false;
        // The temporary file is opened for writing only; it is read back through a second
        // descriptor.
        m_readFd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ::unlink(path.c_str());
        // The name is gone by now even if the second open failed, so a failure here leaves no file
        // in the directory.
        return m_readFd >= 0;
    }
    // Also tells whether the type had a camera: Add opens a part at its type's first one, and
    // Finish skips a part that is not open.
    bool IsOpen() const { return m_fd >= 0 && m_readFd >= 0; }
    std::string& Buffer() { return m_buffer; }
    bool Spill()
    {
        if (!WriteAll(m_fd, m_buffer.data(), m_buffer.size()))
            return false;
        // Counted after the whole buffer is written, so m_size is the number of bytes CopyInto can
        // expect to read back.
        m_size += m_buffer.size();
        m_buffer.clear();
        return true;
    }
    // Everything gathered, into out.
    bool CopyInto(DeviceFile& out)
    {
        // What is still in the buffer has to reach the file first, or the loop below would miss
        // the last placemarks.
        if (!Spill())
            return false;
        std::string chunk(65536, '\0');
        // A read may return less than asked, so the offset moves by what came: 100,000 bytes take
        // at least two reads, for example 65,536 and then 34,464.
        for (std::uint64_t at = 0; at < m_size;) {
            const ssize_t got =
                ::pread(m_readFd, chunk.data(), chunk.size(), static_cast<off_t>(at));
            // Zero means the file ended before m_size; taken as a failure, since the loop would
            // otherwise never advance.
            if (got <= 0)
                return false;
            if (!out.Write(std::string_view(chunk.data(), static_cast<std::size_t>(got))))
                return false;
            at += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    int m_fd = -1;
    int m_readFd = -1;
    std::string m_buffer;
    std::uint64_t m_size = 0;
};

// KML colours are aabbggrr.
std::string KmlColour(std::uint32_t rgb)
{
    // Eight digits and the terminating zero. The red byte is the highest of rgb and goes last:
    // 0x112233 gives "ff332211", with ff for full opacity.
    char text[9];
    std::snprintf(text, sizeof text, "ff%02x%02x%02x", rgb & 0xFFu, (rgb >> 8) & 0xFFu,
                  (rgb >> 16) & 0xFFu);
    return text;
}

// Both name and value are appended as they are, so the caller must have escaped them for XML.
void AppendData(std::string& out, std::string_view name, std::string_view value)
{
    out += "<Data name=\"";
    out += name;
    out += "\"><value>";
    out += value;
    out += "</value></Data>";
}

// One Folder per type (its name the type's caption, a Style in the type's colour), a
// Placemark per camera with the name and speed and every field in ExtendedData.
class KmlWriter : public DeviceWriter
{
public:
    explicit KmlWriter(const DeviceWriterContext& context) : m_context(context) {}

    bool Open(DeviceExportResult& result) override
    {
        return CreateTargetFile(m_file, m_context.request.target, result);
    }

    bool Add(const DecidedCamera& c, DeviceExportResult& result) override
    {
        TypePart& part = m_parts[static_cast<std::size_t>(c.type)];
        if (!part.IsOpen() && !part.Open(m_context.request.target))
            return FailWriting(result, m_context.request.target);
        std::string& out = part.Buffer();
        out += "<Placemark><name>";
        // The name and speed are joined as raw code-page text first, then escaped and converted to
        // UTF-8 in one pass.
        m_text.clear();
        AppendNameWithSpeed(m_text, c.Name(), c.speedValue);
        AppendXmlText(out, m_text);
        out += "</name><styleUrl>#type";
        // One character is written for the type, so the link holds for types 0 to 9. It must match
        // the Style id written in Finish: type 3 gives "#type3" here and "type3" there.
        out.push_back(static_cast<char>('0' + c.type));
        out += "</styleUrl><ExtendedData>";
        m_text.assign(1, static_cast<char>('0' + c.type));
        AppendData(out, "type", m_text);
        AppendData(out, "speed", std::to_string(c.speedValue));
        m_text.assign(1, static_cast<char>('0' + c.dirType));
        AppendData(out, "dirtype", m_text);
        m_text.clear();
        AppendShortestNumber(m_text, c.direction);
        AppendData(out, "direction", m_text);
        m_text.clear();
        // This is the name without the speed, unlike the placemark's own name above.
        AppendXmlText(m_text, c.Name());
        AppendData(out, "name", m_text);
        out += "</ExtendedData><Point><coordinates>";
        // KML puts longitude before latitude.
        AppendSixDecimals(out, c.longitude);
        out.push_back(',');
        AppendSixDecimals(out, c.latitude);
        out += "</coordinates></Point></Placemark>\r\n";
        // Checked after a complete placemark, so the buffer may pass the limit by up to one
        // placemark.
        if (out.size() >= DeviceFile::kFlushAt && !part.Spill())
            return FailWriting(result, m_context.request.target);
        return true;
    }

    bool Finish(DeviceExportResult& result, std::stop_token) override
    {
        std::string& out = m_file.Buffer();
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n<Document>\r\n"
               "<name>Radarquill</name>\r\n";
        for (const int t : CameraTypes()) {
            if (!m_parts[t].IsOpen())
                continue;
            out += "<Folder>\r\n<name>";
            // Captions are UTF-8 already; AppendXmlText would convert them a second time and turn
            // "é" into "Ã©".
            AppendXmlUtf8Text(out, m_context.request.captions[t]);
            out += "</name>\r\n<Style id=\"type";
            out.push_back(static_cast<char>('0' + t));
            out += "\"><IconStyle><color>";
            out += KmlColour(kTypeColours[t]);
            out += "</color></IconStyle><LabelStyle><color>";
            out += KmlColour(kTypeColours[t]);
            out += "</color></LabelStyle></Style>\r\n";
            // The folder's opening tags are still going through the file's buffer, so this relies
            // on Write placing the placemarks after them.
            if (!m_parts[t].CopyInto(m_file))
                return FailWriting(result, m_file.Target());
            m_file.Buffer() += "</Folder>\r\n";
        }
        m_file.Buffer() += "</Document>\r\n</kml>\r\n";
        return CommitAll({&m_file}, result);
    }

    // The parts need no step here: their files have no name and go when the writer is destroyed.
    void Abandon() override { m_file.Abandon(); }

private:
    // Held by reference, so the context must outlive the writer.
    const DeviceWriterContext& m_context;
    DeviceFile m_file;
    PerType<TypePart> m_parts;
    // Scratch text reused from camera to camera; each use clears or assigns it first.
    std::string m_text;
};

} // namespace

std::unique_ptr<DeviceWriter> MakeKmlWriter(const DeviceWriterContext& context)
{
    return std::make_unique<KmlWriter>(context);
}

} // namespace rq
