#include "export/CameraLineScan.h"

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

bool WideLineScanAvailable()
{
#if defined(RQ_WIDE_LINE_SCAN)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace rq
