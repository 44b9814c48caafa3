// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace rq {

// What lets a piece of a document's content be parsed as a document of its own: the XML
// declaration (as declared) and a copy of the root's start tag, both without line breaks (so a
// line number in the piece counts from the piece's first line), and the root's end tag. The
// root's attributes come along, so namespace prefixes declared there resolve as in the file.
struct XmlRootCopy
{
    std::string start;
    std::string end;
    // Where the root's content begins in the file.
    std::size_t contentStart = 0;
};

// The root of a document from its first bytes, by expat; nothing when pieces parsed alone
// might not read as the whole file would: a DOCTYPE (its entities and defaults would be
// missing), an encoding in which "</" may be part of a character (UTF-16, any other than
// UTF-8, ASCII, ISO-8859-1 and Windows-1252), a root start tag not within the bytes, an empty
// root, or bytes that are not well-formed up to there.
std::optional<XmlRootCopy> FindXmlRoot(std::string_view firstBytes);

// The line breaks expat counts in bytes: LF, CR LF and a CR on its own.
std::uint64_t CountXmlLineBreaks(std::string_view bytes);

// A piece of a document ready to be parsed alone: prefix + bytes + suffix. The first piece
// starts the file (no prefix), the last one ends it (no suffix).
struct XmlChunk
{
    std::string_view prefix;
    std::string_view bytes;
    std::string_view suffix;
    // Line breaks of the file before bytes; 0 from ReadXmlInChunks, which counts each chunk's
    // on its worker and moves the lines of its cameras and report on by them when joined.
    std::uint64_t linesBefore = 0;
};

// Where the bytes of a chunked read come from.
class XmlChunkInput
{
public:
    virtual ~XmlChunkInput() = default;
    // Up to most bytes into to; fewer only at the end of the input or on a read error.
    virtual std::size_t Read(char* to, std::size_t most) = 0;
    virtual bool Failed() const = 0;
    // All the bytes there are to read, when known (0 when not): room for the cameras is then
    // made once, by the first chunk's share, not by doubling it again and again.
    virtual std::uint64_t Size() const { return 0; }
};

struct XmlChunkOptions
{
    // About this many bytes a chunk; the cut is after the last cutAfter of them.
    std::size_t chunkBytes = 0;
    std::string_view cutAfter;
    // Threads parsing chunks at once; 0 parses each in the caller's thread, in turn.
    std::size_t workers = 0;
};

// Parses one chunk (on any thread) into its own result: status Read, or anything else to give
// up the chunked read. stop is set when the read is given up or stopped.
using XmlChunkParser =
    std::function<SourceReadResult(const XmlChunk& chunk, const std::stop_token& stop)>;

// Reads a document in chunks cut after an end tag (options.cutAfter, "</wpt>"), each parsed
// alone between a copy of the root's start tag and its end tag, the results joined in the
// file's order: the cameras, and the report as if read in turn. Nothing when the chunks
// cannot stand for the file (see FindXmlRoot, no cut within four chunks' bytes, a read
// error) or a chunk failed to parse (a cut inside a comment, CDATA section or processing
// instruction leaves it unterminated): the caller then reads the file in turn, which also
// names what is wrong with it. At most workers + 1 chunks are held at once. The request's
// progress (bytes joined) is called on the caller's thread; its stop gives a Stopped result.
std::optional<SourceReadResult> ReadXmlInChunks(XmlChunkInput& input,
                                                const XmlChunkOptions& options,
                                                const SourceReadRequest& request,
                                                const XmlChunkParser& parse);

} // namespace rq
