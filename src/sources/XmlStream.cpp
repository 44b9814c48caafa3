// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/XmlStream.h"

#include "formats/Windows1252.h"
#include "platform/AsciiText.h"
#include "sources/SourceClassification.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace rq {

namespace {

// Drives expat over a file or over pieces of memory and passes its element events to a subclass,
// which can turn them into cameras through a shared finishing step. Both ways in create a parser,
// feed it blocks of at most this size, look for a stop before each block, and free the parser at
// the end. The static callbacks get the stream object back as user data and keep the element
// depth, which decides when text collection stops. A refused entity declaration stops expat and
// leaves a flag, from which the error text is chosen.
constexpr std::size_t kBlock = 256 * 1024;

// Files that declare encoding="windows-1252" (older tools write them): expat knows only
// UTF-8, UTF-16, ISO-8859-1 and ASCII, and asks here for the rest.
int OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    // The error return makes expat end the parse, so a document in another unknown encoding fails
    // instead of being misread.
    if (!EqualsIgnoringCase(name, "windows-1252") && !EqualsIgnoringCase(name, "cp1252"))
        return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        // The code point is taken back out of the UTF-8 form, as expat's map wants numbers. If
        // byte 0x80 comes back as E2 82 AC, the parts are 0x2000, 0x80 and 0x2C, together 0x20AC,
        // the euro sign.
        const std::string utf8 = Windows1252ToUtf8(std::string(1, static_cast<char>(b)));
        int cp = 0;
        const auto b0 = static_cast<unsigned char>(utf8[0]);
        if (utf8.size() == 1)
            cp = b0;
        else if (utf8.size() == 2)
            cp = ((b0 & 0x1F) << 6) | (static_cast<unsigned char>(utf8[1]) & 0x3F);
        else
            cp = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(utf8[1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(utf8[2]) & 0x3F);
        info->map[b] = cp;
    }
    // No map entry announces a multi-byte sequence, so expat needs no convert function, and there
    // is no data to release.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

// Completes the camera in a fixed order: name, speed, direction, then classification, which is
// told whether the speed came from the file. The camera is moved into the result last, so the
// caller must set it afresh before using it again.
void FinishXmlCamera(CameraRecord& camera, const XmlCameraTexts& texts,
                     const SourceReadRequest& request, SourceReadResult& result,
                     std::string_view folderName)
{
    camera.name = Utf8ToWindows1252(texts.ownName ? std::string_view(*texts.ownName) : texts.name);
    bool speedGiven = false;
    // A readable "0" counts as given; a text that yields no number from 0 to 999 leaves both the
    // speed and the flag as they were.
    if (texts.speed) {
        if (const auto speed = ParseSourceWholeNumber(*texts.speed, 0, 999)) {
            camera.speed = *speed;
            speedGiven = true;
        }
    }
    // Without a dirType the direction text is ignored, and the camera keeps the values it came
    // with.
    if (texts.dirType) {
        camera.dirType = ParseSourceWholeNumber(*texts.dirType, 0, 2).value_or(0);
        camera.direction =
            texts.direction && camera.dirType != CameraRecord::kAllDirections
                ? NormalisedDirection(ParseSourceNumber(*texts.direction).value_or(0.0))
                : 0;
    }
    // Also catches a camera that arrived with this dirType and had no dirType text.
    if (camera.dirType == CameraRecord::kAllDirections)
        camera.direction = 0;
    if (request.classification)
        request.classification->Complete(camera, speedGiven, folderName);
    result.cameras.push_back(std::move(camera));
}

// The last space is the separator, since an XML local name cannot hold one.
std::string_view XmlStream::LocalName(std::string_view name)
{
    const std::size_t space = name.rfind(' ');
    return space == std::string_view::npos ? name : name.substr(space + 1);
}

std::string_view XmlStream::NamespaceOf(std::string_view name)
{
    const std::size_t space = name.rfind(' ');
    return space == std::string_view::npos ? std::string_view() : name.substr(0, space);
}

// Expat gives names and values in turn, ended by a null. The namespace is ignored, so the first
// attribute with a matching local part wins. The value is expat's memory and must be copied to
// outlive the callback.
const char* XmlStream::Attribute(const char** attributes, std::string_view localName)
{
    for (const char** a = attributes; a && a[0]; a += 2) {
        if (LocalName(a[0]) == localName)
            return a[1];
    }
    return nullptr;
}

std::uint64_t XmlStream::CurrentLine() const
{
    return m_parser ? m_linesBefore + XML_GetCurrentLineNumber(static_cast<XML_Parser>(m_parser))
                    : 0;
}

// The depth goes up before the subclass is called, so that StartText records the depth of this
// very element.
void XmlStream::OnStart(void* self, const char* name, const char** attributes)
{
    auto* s = static_cast<XmlStream*>(self);
    ++s->m_depth;
    s->StartElement(name, attributes);
}

// The order mirrors the start: the subclass sees the finished text first, then collection ends,
// then the depth drops. For text begun at depth 3, the end of a child at depth 4 changes nothing,
// so the child's text is included too.
void XmlStream::OnEnd(void* self, const char* name)
{
    auto* s = static_cast<XmlStream*>(self);
    s->EndElement(name);
    if (s->m_collecting && s->m_depth <= s->m_textDepth)
        s->m_collecting = false;
    --s->m_depth;
}

void XmlStream::OnText(void* self, const char* text, int length)
{
    auto* s = static_cast<XmlStream*>(self);
    if (!s->m_collecting || length <= 0)
        return;
    // Expat may deliver one text in several calls, so they are appended up to the limit. With
    // 65530 bytes held and 10 arriving, room is 6 and the rest is dropped without an error.
    const std::size_t room = kMostTextBytes - std::min(kMostTextBytes, s->m_text.size());
    s->m_text.append(text, std::min(room, static_cast<std::size_t>(length)));
}

void XmlStream::OnEntityDeclaration(void* self, const char*, int, const char*, int, const char*,
                                    const char*, const char*, const char*)
{
    auto* s = static_cast<XmlStream*>(self);
    s->m_entityRefused = true;
    // Stopping without resume makes the running parse call return an error, which Parsed then
    // words by the flag.
    XML_StopParser(static_cast<XML_Parser>(s->m_parser), XML_FALSE);
}

bool XmlStream::Begin(std::string& error)
{
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    if (!parser) {
        error = "out of memory";
        return false;
    }
    m_parser = parser;
    // State left by an earlier document is cleared, so one object can read several in turn. The
    // count of lines before is kept, as it is set from outside ahead of the parse.
    m_text.clear();
    m_collecting = false;
    m_depth = 0;
    m_entityRefused = false;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &XmlStream::OnStart, &XmlStream::OnEnd);
    XML_SetCharacterDataHandler(parser, &XmlStream::OnText);
    XML_SetEntityDeclHandler(parser, &XmlStream::OnEntityDeclaration);
    XML_SetUnknownEncodingHandler(parser, &OnUnknownEncoding, nullptr);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    return true;
}

// Must run before End, because both the line and expat's error are read from the live parser.
bool XmlStream::Parsed(int xmlStatus, std::string& error) const
{
    if (xmlStatus == XML_STATUS_OK)
        return true;
    auto* parser = static_cast<XML_Parser>(m_parser);
    error = "line " + std::to_string(CurrentLine()) + ": " +
            (m_entityRefused ? "entity declarations are refused"
                             : XML_ErrorString(XML_GetErrorCode(parser)));
    return false;
}

void XmlStream::End()
{
    XML_ParserFree(static_cast<XML_Parser>(m_parser));
    m_parser = nullptr;
}

SourceReadResult::Status XmlStream::Parse(const SourceReadRequest& request, std::string& error)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(request.path.c_str(), "rb"));
    if (!file) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return SourceReadResult::Status::Failed;
    }
    if (!Begin(error))
        return SourceReadResult::Status::Failed;
    auto* parser = static_cast<XML_Parser>(m_parser);
    SourceReadResult::Status status = SourceReadResult::Status::Read;
    std::uint64_t done = 0;
    for (;;) {
        if (request.stop.stop_requested()) {
            status = SourceReadResult::Status::Stopped;
            break;
        }
        // Reading straight into expat's own buffer saves a copy; it has to be asked for again
        // before each block.
        void* buffer = XML_GetBuffer(parser, static_cast<int>(kBlock));
        if (!buffer) {
            error = "out of memory";
            status = SourceReadResult::Status::Failed;
            break;
        }
        const std::size_t got = std::fread(buffer, 1, kBlock, file.get());
        // Checked before a short read is taken for the end of the file, or a read error would pass
        // for a complete document.
        if (got < kBlock && std::ferror(file.get())) {
            error = std::string("cannot be read: ") + std::strerror(errno);
            status = SourceReadResult::Status::Failed;
            break;
        }
        // A file of exactly two blocks needs a third read, which gets 0 bytes and tells expat that
        // the document is over.
        const bool last = got < kBlock;
        if (!Parsed(XML_ParseBuffer(parser, static_cast<int>(got), last ? XML_TRUE : XML_FALSE),
                    error)) {
            status = SourceReadResult::Status::Failed;
            break;
        }
        done += got;
        if (request.progress)
            request.progress(done);
        if (last)
            break;
    }
    // Each way out of the loop is a break, so the parser is freed on success, stop and failure
    // alike.
    End();
    return status;
}

// All pieces go to the same parser as one text, so an element may open in one piece and close in
// another.
SourceReadResult::Status XmlStream::ParseBytes(std::initializer_list<std::string_view> pieces,
                                               const std::stop_token& stop, std::string& error)
{
    if (!Begin(error))
        return SourceReadResult::Status::Failed;
    auto* parser = static_cast<XML_Parser>(m_parser);
    SourceReadResult::Status status = SourceReadResult::Status::Read;
    // In blocks, so that a stop is seen within one block's parse; the end told at the end.
    for (std::string_view bytes : pieces) {
        while (!bytes.empty() && status == SourceReadResult::Status::Read) {
            const std::size_t size = std::min(bytes.size(), kBlock);
            if (stop.stop_requested())
                status = SourceReadResult::Status::Stopped;
            else if (!Parsed(XML_Parse(parser, bytes.data(), static_cast<int>(size), XML_FALSE),
                             error))
                status = SourceReadResult::Status::Failed;
            bytes.remove_prefix(size);
        }
    }
    // The empty final call is what makes expat reject an unclosed element or comment. It is
    // skipped after a stop or failure, so that the first outcome stands.
    if (status == SourceReadResult::Status::Read &&
        !Parsed(XML_Parse(parser, "", 0, XML_TRUE), error))
        status = SourceReadResult::Status::Failed;
    End();
    return status;
}

} // namespace rq
