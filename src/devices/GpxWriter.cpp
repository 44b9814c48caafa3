// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceExport.h"
#include "devices/DeviceFile.h"
#include "devices/DeviceText.h"
#include "devices/MarkupText.h"
#include "platform/AsciiText.h"

#include <expat.h>

#include <cstdio>
#include <memory>

namespace rq {

namespace {

constexpr std::string_view kCameraNamespace = "https://radarquill.org/xmlns/camera/1";

// What appending needs of an existing GPX file: where its root's end tag starts and whether
// the root declares the camera namespace as "rq".
struct GpxShape
{
    bool valid = false;
    std::string fault;
    std::uint64_t endTag = 0;
    bool declaresRq = false;
};

struct ShapeParse
{
    XML_Parser parser = nullptr;
    int depth = 0;
    GpxShape shape;
    bool rootSeen = false;
    bool ended = false;
    bool wrongEncoding = false;
};

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& p = *static_cast<ShapeParse*>(data);
    if (p.depth++ == 0) {
        p.rootSeen = true;
        const std::string_view root(name);
        p.shape.valid = root == "gpx" || (root.size() > 4 && root.ends_with(":gpx"));
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            if (std::string_view(attributes[i]) == "xmlns:rq" &&
                std::string_view(attributes[i + 1]) == kCameraNamespace)
                p.shape.declaresRq = true;
        }
    }
}

void XMLCALL EndElement(void* data, const XML_Char*)
{
    auto& p = *static_cast<ShapeParse*>(data);
    if (--p.depth == 0) {
        p.shape.endTag = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(p.parser));
        p.ended = true;
    }
}

void XMLCALL Declaration(void* data, const XML_Char*, const XML_Char* encoding, int)
{
    auto& p = *static_cast<ShapeParse*>(data);
    if (encoding && !EqualsIgnoringCase(encoding, "UTF-8") &&
        !EqualsIgnoringCase(encoding, "US-ASCII"))
        p.wrongEncoding = true;
}

GpxShape ReadGpxShape(const std::string& path)
{
    GpxShape fault;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        fault.fault = "it cannot be read";
        return fault;
    }
    ShapeParse p;
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                   &XML_ParserFree);
    if (!parser) {
        fault.fault = "it cannot be read";
        return fault;
    }
    p.parser = parser.get();
    XML_SetUserData(p.parser, &p);
    XML_SetElementHandler(p.parser, &StartElement, &EndElement);
    XML_SetXmlDeclHandler(p.parser, &Declaration);
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        const bool last = got < sizeof buffer;
        if (XML_Parse(p.parser, buffer, static_cast<int>(got), last) != XML_STATUS_OK) {
            fault.fault = "it is not a well-formed XML file (line " +
                          std::to_string(XML_GetCurrentLineNumber(p.parser)) + ")";
            return fault;
        }
        if (last)
            break;
    }
    if (std::ferror(file.get())) {
        fault.fault = "it cannot be read";
        return fault;
    }
    if (!p.rootSeen || !p.shape.valid || !p.ended) {
        fault.fault = "it is not a GPX file";
        return fault;
    }
    if (p.wrongEncoding) {
        fault.fault = "it is not written in UTF-8";
        return fault;
    }
    return p.shape;
}

// Copies [from, to) of the file at path into out (or into), keeping its last byte in *last.
bool CopyRange(const std::string& path, std::uint64_t from, std::uint64_t to, DeviceFile& out,
               std::string* into = nullptr, char* last = nullptr)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file || std::fseek(file.get(), static_cast<long>(from), SEEK_SET) != 0)
        return false;
    char buffer[65536];
    std::uint64_t left = to - from;
    while (left > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer));
        const std::size_t got = std::fread(buffer, 1, want, file.get());
        if (got == 0)
            return into != nullptr && std::feof(file.get());
        if (last)
            *last = buffer[got - 1];
        if (into)
            into->append(buffer, got);
        else if (!out.Write(std::string_view(buffer, got)))
            return false;
        left -= got;
    }
    return true;
}

// What every waypoint of a file or a type carries, escaped once for the whole export.
struct WaypointTexts
{
    // Each camera file's base name.
    std::vector<std::string> descs;
    // From the end of <desc> to the start of rq:speed's text, for each type.
    PerType<std::string> afterDesc;

    WaypointTexts(const DeviceWriterContext& context, bool declareRq)
    {
        for (const std::string& name : context.fileNames) {
            descs.emplace_back();
            AppendXmlText(descs.back(), name);
        }
        for (const int t : CameraTypes()) {
            std::string& text = afterDesc[static_cast<std::size_t>(t)];
            text = "</desc><type>";
            AppendXmlUtf8Text(text, context.request.captions[static_cast<std::size_t>(t)]);
            text += "</type><extensions";
            if (declareRq) {
                text += " xmlns:rq=\"";
                text += kCameraNamespace;
                text += "\"";
            }
            text += "><rq:type>";
            text.push_back(static_cast<char>('0' + t));
            text += "</rq:type><rq:speed>";
        }
    }
};

// A camera's waypoint, a line of its own without indentation: a million cameras make some
// 300 MB, every byte of it written and synced. name is scratch.
void AppendWaypoint(std::string& out, const DecidedCamera& c, const WaypointTexts& texts,
                    std::string& name)
{
    out += "<wpt lat=\"";
    AppendSixDecimals(out, c.latitude);
    out += "\" lon=\"";
    AppendSixDecimals(out, c.longitude);
    out += "\"><name>";
    // The name escaped once for <name> and rq:name: the speed after it needs no escape.
    name.clear();
    AppendXmlText(name, c.Name());
    out += name;
    if (c.speedValue > 0) {
        if (!name.empty())
            out.push_back(' ');
        AppendWholeNumber(out, c.speedValue);
    }
    out += "</name><desc>";
    out += texts.descs[c.file];
    out += texts.afterDesc[static_cast<std::size_t>(c.type)];
    AppendWholeNumber(out, c.speedValue);
    out += "</rq:speed><rq:dirtype>";
    out.push_back(static_cast<char>('0' + c.dirType));
    out += "</rq:dirtype><rq:direction>";
    AppendShortestNumber(out, c.direction);
    out += "</rq:direction><rq:name>";
    out += name;
    out += "</rq:name></extensions></wpt>\r\n";
}

// One waypoint per camera: <name> the name and speed, <desc> its camera file, <type> the
// type's caption, and the camera's own fields in the rq namespace so that nothing is lost.
class GpxWriter : public DeviceWriter
{
public:
    explicit GpxWriter(const DeviceWriterContext& context) : m_context(context) {}

    bool Open(DeviceExportResult& result) override
    {
        const DeviceExportRequest& request = m_context.request;
        const bool append = request.mode == DeviceExportRequest::Mode::Append;
        GpxShape shape;
        if (append) {
            shape = ReadGpxShape(request.target);
            if (!shape.valid) {
                result.failure = Failure{FailureKind::NotOpened, request.target, shape.fault};
                return false;
            }
        }
        if (!CreateTargetFile(m_file, request.target, result))
            return false;
        if (!append) {
            m_file.Buffer() += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<gpx version=\"1.1\" creator=\"Radarquill\" "
                               "xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:rq=\"";
            m_file.Buffer() += kCameraNamespace;
            m_file.Buffer() += "\">\r\n";
            m_tail = "</gpx>\r\n";
            m_texts = std::make_unique<const WaypointTexts>(m_context, false);
            return true;
        }
        m_texts = std::make_unique<const WaypointTexts>(m_context, !shape.declaresRq);
        // The old file up to its end tag, then the new waypoints, then the rest of it.
        // The head's last byte is asked of the copy: a head larger than the buffer has gone
        // on to the writer, so the buffer cannot tell.
        char headEnd = '\n';
        if (!CopyRange(request.target, 0, shape.endTag, m_file, nullptr, &headEnd) ||
            !CopyRange(request.target, shape.endTag, UINT64_MAX, m_file, &m_tail))
            return FailWriting(result, request.target);
        // Each new waypoint on a line of its own.
        if (headEnd != '\n')
            m_file.Buffer() += "\r\n";
        return true;
    }

    bool Add(const DecidedCamera& c, DeviceExportResult& result) override
    {
        AppendWaypoint(m_file.Buffer(), c, *m_texts, m_name);
        return m_file.Written() || FailWriting(result, m_file.Target());
    }

    DecidedCameraFormat Format() const override
    {
        return [&texts = *m_texts](std::span<const DecidedCamera> cameras, std::string& out) {
            std::string name;
            for (const DecidedCamera& c : cameras)
                AppendWaypoint(out, c, texts, name);
        };
    }

    bool AddFormatted(std::span<const DecidedCamera>, std::string_view bytes,
                      DeviceExportResult& result) override
    {
        return m_file.Write(bytes) || FailWriting(result, m_file.Target());
    }

    bool Finish(DeviceExportResult& result, std::stop_token) override
    {
        m_file.Buffer() += m_tail;
        return CommitAll({&m_file}, result);
    }

    void Abandon() override { m_file.Abandon(); }

private:
    const DeviceWriterContext& m_context;
    DeviceFile m_file;
    std::string m_tail;
    std::string m_name;
    std::unique_ptr<const WaypointTexts> m_texts;
};

} // namespace

std::unique_ptr<DeviceWriter> MakeGpxWriter(const DeviceWriterContext& context)
{
    return std::make_unique<GpxWriter>(context);
}

} // namespace rq
