// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace rq {

// How many bytes the file readers and writers take at a time; the other buffer sizes follow
// from it. The fuzz build makes it small (RQ_SMALL_BUFFERS): its inputs of a few KB then cross
// the block boundaries that real files cross, and an input allocates a few KB, not a few MB.
#if defined(RQ_SMALL_BUFFERS)
inline constexpr std::size_t kFileChunkSize = 4u * 1024u;
#else
inline constexpr std::size_t kFileChunkSize = 256u * 1024u;
#endif

} // namespace rq
