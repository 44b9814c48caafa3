// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/XmlChunks.h"

#include "platform/AsciiText.h"

#include <expat.h>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <system_error>
#include <utility>

namespace rq {

namespace {

struct HeadScan
{
    XML_Parser parser = nullptr;
    bool declared = false;
    std::string version, encoding;
    int standalone = -1;
    bool doctype = false;
    bool root = false;
    XML_Index rootAt = 0;
    int rootBytes = 0;
};

void OnDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone)
{
    auto* scan = static_cast<HeadScan*>(data);
    scan->declared = true;
    scan->version = version ? version : "1.0";
    scan->encoding = encoding ? encoding : "";
    scan->standalone = standalone;
}

void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    auto* scan = static_cast<HeadScan*>(data);
    scan->doctype = true;
    XML_StopParser(scan->parser, XML_FALSE);
}

void OnRoot(void* data, const XML_Char*, const XML_Char**)
{
    auto* scan = static_cast<HeadScan*>(data);
    scan->root = true;
    scan->rootAt = XML_GetCurrentByteIndex(scan->parser);
    scan->rootBytes = XML_GetCurrentByteCount(scan->parser);
    XML_StopParser(scan->parser, XML_FALSE);
}

// The head is only looked at, never read for cameras: an encoding expat does not know is
// taken as one byte per character, which is all the cut needs of it.
int OnUnknownEncoding(void*, const XML_Char*, XML_Encoding* info)
{
    for (int b = 0; b < 256; ++b)
        info->map[b] = b;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

bool IsCuttableEncoding(std::string_view encoding)
{
    for (const char* e : {"", "UTF-8", "US-ASCII", "ISO-8859-1", "windows-1252", "cp1252"}) {
        if (EqualsIgnoringCase(encoding, e))
            return true;
    }
    return false;
}

std::string WithoutLineBreaks(std::string_view bytes)
{
    std::string out(bytes);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

struct ParserFree
{
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

} // namespace

std::optional<XmlRootCopy> FindXmlRoot(std::string_view firstBytes)
{
    // A UTF-16 text (with or without its mark) has NUL bytes among its first four.
    if (firstBytes.size() < 4 || firstBytes.substr(0, 4).find('\0') != std::string_view::npos ||
        firstBytes.substr(0, 2) == "\xFE\xFF" || firstBytes.substr(0, 2) == "\xFF\xFE")
        return std::nullopt;
    HeadScan scan;
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(
        XML_ParserCreate(nullptr));
    if (!parser)
        return std::nullopt;
    scan.parser = parser.get();
    XML_SetUserData(parser.get(), &scan);
    XML_SetXmlDeclHandler(parser.get(), &OnDeclaration);
    XML_SetStartDoctypeDeclHandler(parser.get(), &OnDoctype);
    XML_SetStartElementHandler(parser.get(), &OnRoot);
    XML_SetUnknownEncodingHandler(parser.get(), &OnUnknownEncoding, nullptr);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    std::string_view bytes = firstBytes;
    while (!bytes.empty() && !scan.root && !scan.doctype) {
        const std::size_t size = std::min<std::size_t>(bytes.size(), 1 << 20);
        if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(size), XML_FALSE) !=
                XML_STATUS_OK &&
            XML_GetErrorCode(parser.get()) != XML_ERROR_ABORTED)
            return std::nullopt;
        bytes.remove_prefix(size);
    }
    if (!scan.root || scan.doctype || !IsCuttableEncoding(scan.encoding) || scan.rootAt < 0)
        return std::nullopt;
    const auto at = static_cast<std::size_t>(scan.rootAt);
    const auto size = static_cast<std::size_t>(scan.rootBytes);
    if (at + size > firstBytes.size() || size < 3)
        return std::nullopt;
    const std::string_view tag = firstBytes.substr(at, size);
    if (tag.front() != '<' || tag.back() != '>' || tag[size - 2] == '/')
        return std::nullopt;
    const std::size_t nameEnd = tag.find_first_of(" \t\r\n/>");
    XmlRootCopy copy;
    if (scan.declared) {
        copy.start = "<?xml version=\"" + scan.version + "\"";
        if (!scan.encoding.empty())
            copy.start += " encoding=\"" + scan.encoding + "\"";
        if (scan.standalone >= 0)
            copy.start += scan.standalone == 1 ? " standalone=\"yes\"" : " standalone=\"no\"";
        copy.start += "?>";
    }
    copy.start += WithoutLineBreaks(tag);
    copy.end = "</" + std::string(tag.substr(1, nameEnd - 1)) + ">";
    copy.contentStart = at + size;
    return copy;
}

std::uint64_t CountXmlLineBreaks(std::string_view bytes)
{
    // Every LF, and every CR that no LF follows (a CR LF counts once, by its LF).
    auto lines = static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    for (std::size_t cr = bytes.find('\r'); cr != std::string_view::npos;
         cr = bytes.find('\r', cr + 1)) {
        if (cr + 1 == bytes.size() || bytes[cr + 1] != '\n')
            ++lines;
    }
    return lines;
}

namespace {

// One chunk on its way: its bytes (owned here, as the parse may run on another thread), and
// what its parse gives.
struct Pending
{
    std::uint64_t endOffset = 0;
    // The chunk's line breaks, counted by its worker before the result is made ready.
    std::shared_ptr<std::uint64_t> lines;
    std::future<SourceReadResult> result;
};

class ChunkedRead
{
public:
    ChunkedRead(XmlChunkInput& input, const XmlChunkOptions& options,
                const SourceReadRequest& request, const XmlChunkParser& parse)
        : m_input(input), m_options(options), m_request(request), m_parse(parse),
          m_forwardStop(request.stop, [this] { m_giveUp.request_stop(); })
    {
    }

    ~ChunkedRead()
    {
        // Every parse still running sees the stop and ends; the futures wait for them.
        m_giveUp.request_stop();
    }

    ChunkedRead(const ChunkedRead&) = delete;
    ChunkedRead& operator=(const ChunkedRead&) = delete;

    std::optional<SourceReadResult> Run()
    {
        const std::size_t chunkBytes = std::max<std::size_t>(m_options.chunkBytes, 64);
        // The head is looked for in more bytes than a small chunk holds.
        constexpr std::size_t kHeadBytes = 64 * 1024;
        if (!Fill(std::max(chunkBytes, kHeadBytes)))
            return std::nullopt;
        const std::optional<XmlRootCopy> root = FindXmlRoot(m_carry);
        if (!root)
            return std::nullopt;
        m_root = *root;
        const std::size_t cutSize = m_options.cutAfter.size();
        bool first = true;
        std::size_t want = chunkBytes;
        for (;;) {
            if (m_request.stop.stop_requested())
                return Stopped();
            if (!Fill(want))
                return std::nullopt;
            const bool last = m_atEnd && m_carry.size() <= want;
            std::size_t take = m_carry.size();
            if (!last) {
                // The last cut within the first want bytes.
                const std::size_t from = first ? m_root.contentStart : 0;
                const std::size_t within = std::min(m_carry.size(), want);
                const std::size_t cut = within >= cutSize
                                            ? m_carry.rfind(m_options.cutAfter, within - cutSize)
                                            : std::string::npos;
                if (cut == std::string::npos || cut < from) {
                    // A waypoint longer than a chunk: more bytes, but not without end.
                    if (want >= from + 4 * chunkBytes)
                        return std::nullopt;
                    want += chunkBytes;
                    continue;
                }
                take = cut + cutSize;
                want = chunkBytes;
            }
            // The chunk keeps the carry's buffer; only the bytes after the cut are copied.
            std::string rest(m_carry, take);
            m_carry.resize(take);
            auto bytes = std::make_shared<std::string>(std::move(m_carry));
            m_carry = std::move(rest);
            Submit(bytes, first, last);
            first = false;
            while (m_pending.size() > m_options.workers) {
                if (!JoinFront())
                    return GivenUp();
            }
            if (last)
                break;
        }
        while (!m_pending.empty()) {
            if (m_request.stop.stop_requested())
                return Stopped();
            if (!JoinFront())
                return GivenUp();
        }
        return std::move(m_joined);
    }

private:
    static SourceReadResult Stopped()
    {
        SourceReadResult r;
        r.status = SourceReadResult::Status::Stopped;
        return r;
    }

    // A chunk that did not parse: stopped, or the read in one stream is wanted.
    std::optional<SourceReadResult> GivenUp() const
    {
        if (m_request.stop.stop_requested())
            return Stopped();
        return std::nullopt;
    }

    // At least want bytes in m_carry, or all that is left; false on a read error.
    bool Fill(std::size_t want)
    {
        while (!m_atEnd && m_carry.size() < want) {
            const std::size_t had = m_carry.size();
            m_carry.resize(want);
            const std::size_t got = m_input.Read(m_carry.data() + had, want - had);
            m_carry.resize(had + got);
            if (got < want - had)
                m_atEnd = true;
        }
        return !m_input.Failed();
    }

    void Submit(const std::shared_ptr<std::string>& bytes, bool first, bool last)
    {
        XmlChunk chunk;
        chunk.prefix = first ? std::string_view() : std::string_view(m_root.start);
        chunk.bytes = *bytes;
        chunk.suffix = last ? std::string_view() : std::string_view(m_root.end);
        m_offset += bytes->size();
        auto lines = std::make_shared<std::uint64_t>(0);
        // The line breaks are counted on the worker too: the reading thread only reads.
        auto work = [parse = &m_parse, chunk, bytes, lines, stop = m_giveUp.get_token()] {
            *lines = CountXmlLineBreaks(chunk.bytes);
            return (*parse)(chunk, stop);
        };
        Pending pending;
        pending.endOffset = m_offset;
        pending.lines = lines;
        if (m_options.workers > 0) {
            try {
                pending.result = std::async(std::launch::async, work);
            } catch (const std::system_error&) {
                // No thread to be had: this chunk is parsed in turn.
                pending.result = std::async(std::launch::deferred, work);
            }
        } else {
            pending.result = std::async(std::launch::deferred, work);
        }
        m_pending.push_back(std::move(pending));
    }

    bool JoinFront()
    {
        SourceReadResult got = m_pending.front().result.get();
        const std::uint64_t endOffset = m_pending.front().endOffset;
        const std::uint64_t lines = *m_pending.front().lines;
        m_pending.pop_front();
        if (got.status != SourceReadResult::Status::Read)
            return false;
        if (got.batch && m_request.batches) {
            m_request.batches->Take(std::move(got.batch));
        } else {
            JoinCameras(got, endOffset);
        }
        m_joined.passedOver.Append(got.passedOver, m_lines);
        m_lines += lines;
        if (m_request.progress)
            m_request.progress(endOffset);
        return true;
    }

    void JoinCameras(SourceReadResult& got, std::uint64_t endOffset)
    {
        if (m_first) {
            // The first chunk: the cameras of the whole file, estimated from its share with a
            // tenth to spare.
            m_first = false;
            const std::uint64_t size = m_input.Size();
            if (size > endOffset && endOffset > 0 && !got.cameras.empty()) {
                const double estimate = static_cast<double>(got.cameras.size()) *
                                        static_cast<double>(size) / static_cast<double>(endOffset) *
                                        1.1;
                constexpr double kMostReserved = 1e8;
                m_joined.cameras.reserve(
                    static_cast<std::size_t>(std::min(estimate, kMostReserved)));
            }
        }
        for (CameraRecord& camera : got.cameras) {
            if (camera.line != 0)
                camera.line += m_lines;
        }
        std::move(got.cameras.begin(), got.cameras.end(), std::back_inserter(m_joined.cameras));
    }

    XmlChunkInput& m_input;
    const XmlChunkOptions& m_options;
    const SourceReadRequest& m_request;
    const XmlChunkParser& m_parse;
    std::stop_source m_giveUp;
    std::stop_callback<std::function<void()>> m_forwardStop;
    XmlRootCopy m_root;
    std::string m_carry;
    bool m_atEnd = false;
    std::uint64_t m_lines = 0;
    std::uint64_t m_offset = 0;
    std::deque<Pending> m_pending;
    SourceReadResult m_joined;
    bool m_first = true;
};

} // namespace

std::optional<SourceReadResult> ReadXmlInChunks(XmlChunkInput& input,
                                                const XmlChunkOptions& options,
                                                const SourceReadRequest& request,
                                                const XmlChunkParser& parse)
{
    if (options.chunkBytes == 0 || options.cutAfter.empty())
        return std::nullopt;
    ChunkedRead read(input, options, request, parse);
    return read.Run();
}

} // namespace rq
