// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sources/SourceRead.h"

#include <cstddef>
#include <string_view>

namespace rq {

// The namespace of this program's own camera fields in GPX extensions ("rq:type" and so on).
inline constexpr const char* kRadarquillCameraNamespace = "https://radarquill.org/xmlns/camera/1";

// Every waypoint (<wpt>) of a GPX 1.0 or 1.1 file as a camera: the rq: extension fields
// first (type, speed, dirtype, direction, name), then <type> (a type name or caption) and
// GPX 1.0's <course> (a direction of travel, DirType 1), then the request's classification
// for what is still open. Names are turned from UTF-8 into the Windows code page.
//
// A large file is read in chunks of about chunkBytes, cut after a </wpt>, each parsed on a
// thread of its own (up to eight) between a copy of the <gpx> start tag and its end tag, the
// cameras and the report joined in the file's order: the same as read in one stream, which is
// what a file takes that cannot be cut so (a DOCTYPE, an encoding other than UTF-8, ASCII,
// ISO-8859-1 or Windows-1252, not an ordinary file) or a chunk of which fails to parse.
SourceReadResult ReadGpxFile(const SourceReadRequest& request);

// How the file is read: chunkBytes 0 reads it in one stream; workers 0 parses the chunks in
// the caller's thread, -1 takes as many threads as there are processors, up to eight.
struct GpxReadOptions
{
    static constexpr std::size_t kChunkBytes = 1024 * 1024;
    std::size_t chunkBytes = kChunkBytes;
    int workers = -1;
};
SourceReadResult ReadGpxFile(const SourceReadRequest& request, const GpxReadOptions& options);

// The same for a GPX document held in memory (request.path is not used).
SourceReadResult ReadGpxBytes(std::string_view bytes, const SourceReadRequest& request,
                              const GpxReadOptions& options = {});

} // namespace rq
