// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rq {

// Byte searches over text that is followed by at least kScanPadding readable bytes (the line
// buffers of TextReader are): they load 16 bytes at a time without looking where the text
// ends, and clamp what they find to the end. Camera and record fields are a few bytes long, so
// these beat a library call per field.
inline constexpr std::size_t kScanPadding = 16;

#if defined(__SSE2__)

namespace scan_detail {

inline unsigned Equal(__m128i bytes, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

inline __m128i Load(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

} // namespace scan_detail

// The first byte equal to c in [p, end), or end.
inline const char* FindPadded(const char* p, const char* end, char c)
{
    for (; p < end; p += 16) {
        const unsigned hits = scan_detail::Equal(scan_detail::Load(p), c);
        if (hits != 0) {
            const char* found = p + std::countr_zero(hits);
            return found < end ? found : end;
        }
    }
    return end;
}

// The first byte equal to a or b in [p, end), or end.
inline const char* FindEitherPadded(const char* p, const char* end, char a, char b)
{
    for (; p < end; p += 16) {
        const __m128i bytes = scan_detail::Load(p);
        const unsigned hits = scan_detail::Equal(bytes, a) | scan_detail::Equal(bytes, b);
        if (hits != 0) {
            const char* found = p + std::countr_zero(hits);
            return found < end ? found : end;
        }
    }
    return end;
}

#else

inline const char* FindPadded(const char* p, const char* end, char c)
{
    while (p < end && *p != c)
        ++p;
    return p;
}

inline const char* FindEitherPadded(const char* p, const char* end, char a, char b)
{
    while (p < end && *p != a && *p != b)
        ++p;
    return p;
}

#endif

// Copies size bytes to out and returns the end of the copy. Reads and writes 16 bytes for a
// short text, so both the source and the destination need kScanPadding bytes of room after
// it; fields are short, and a library call per field costs more than the copy.
inline char* CopyPadded(char* out, const char* text, std::size_t size)
{
    if (size <= 16) {
        std::memcpy(out, text, 16);
    } else if (size <= 32) {
        std::memcpy(out, text, 16);
        std::memcpy(out + size - 16, text + size - 16, 16);
    } else {
        std::memcpy(out, text, size);
    }
    return out + size;
}

} // namespace rq
