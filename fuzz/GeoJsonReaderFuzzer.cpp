// SPDX-License-Identifier: GPL-3.0-or-later
// The GeoJSON reader over arbitrary bytes: a clean read (cameras the add can write, a report)
// or a refusal with its reason, never a crash, a hang or a camera out of range.
#include "SourceReadChecks.h"

#include "sources/GeoJsonReader.h"

#include <cstdint>

using namespace rq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const rq::fuzz::SourceFuzzRequest request("Fixed_Cameras.geojson");
    rq::fuzz::CheckSourceRead(ReadGeoJsonBytes(rq::fuzz::AsBytes(data, size), request.Get()));
    return 0;
}
