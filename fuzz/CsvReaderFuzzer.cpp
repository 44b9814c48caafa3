// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV reader over arbitrary bytes: a clean read (cameras the add can write, a report)
// or a refusal with its reason, never a crash, a hang or a camera out of range.
#include "SourceReadChecks.h"

#include "sources/CsvReader.h"

#include <cstdint>

using namespace rq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const rq::fuzz::SourceFuzzRequest request("Fixed_Cameras.csv");
    rq::fuzz::CheckSourceRead(ReadCsvBytes(rq::fuzz::AsBytes(data, size), request.Get()));
    return 0;
}
