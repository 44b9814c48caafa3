// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenStreetMap reader over arbitrary bytes as OSM XML (an input that would be taken for
// a PBF file is left out): a clean read of its cameras, or a refusal with its reason.
#include "SourceReadChecks.h"

#include "sources/OsmReader.h"

#include <cstdint>

using namespace rq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const rq::fuzz::SourceFuzzRequest request("osm_DE");
    const std::string_view bytes = rq::fuzz::AsBytes(data, size);
    if (bytes.substr(0, 64).find("OSMHeader") != std::string_view::npos)
        return 0;
    rq::fuzz::CheckSourceRead(ReadOsmBytes(bytes, request.Get()));
    return 0;
}
