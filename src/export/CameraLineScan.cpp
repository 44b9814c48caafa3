// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/CameraLineScan.h"

#if defined(RQ_WIDE_LINE_SCAN)
#include <cpuid.h>
#endif

namespace rq {

// Trimmed and, unless it is empty or a comment, left to the general rules.
const char* ScanLongCameraLine(const char* p, const char* end, ScannedCameraLine& out)
{
    const char* lineEnd = FindPadded(p, end, '\n');
    const char* next = lineEnd < end ? lineEnd + 1 : end;
    if (lineEnd > p && lineEnd[-1] == '\r')
        --lineEnd;
    while (p < lineEnd && *p == ' ')
        ++p;
    while (lineEnd > p && lineEnd[-1] == ' ')
        --lineEnd;
    out.shape = (p == lineEnd || scan_detail::kCommentStart[static_cast<unsigned char>(*p)])
                    ? ScannedCameraLine::Shape::Nothing
                    : ScannedCameraLine::Shape::Other;
    out.line = scan_detail::View(p, lineEnd);
    return next;
}

namespace {
bool g_wideAllowed = true;
}

void AllowWideLineScan(bool allowed)
{
    g_wideAllowed = allowed;
}

bool WideLineScanAvailable()
{
#if defined(RQ_WIDE_LINE_SCAN)
    if (!g_wideAllowed)
        return false;
    // LZCNT is asked of the processor itself: not every compiler's feature test knows it.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool lzcnt =
        __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
    return lzcnt && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

} // namespace rq
