// SPDX-License-Identifier: GPL-3.0-or-later
// The GPX reader over arbitrary bytes: the first byte picks the size of the chunks (64 bytes
// and up), the rest is the file. Read in chunks it must give exactly what the read in one
// stream gives (cameras, lines, report, or the same refusal), and either must be a clean read.
#include "SourceReadChecks.h"

#include "sources/GpxReader.h"

#include <cstdint>

using namespace rq;
using rq::fuzz::Require;

namespace {

bool SameCameras(const SourceReadResult& a, const SourceReadResult& b)
{
    if (a.cameras.size() != b.cameras.size())
        return false;
    for (std::size_t i = 0; i < a.cameras.size(); ++i) {
        const CameraRecord& x = a.cameras[i];
        const CameraRecord& y = b.cameras[i];
        if (x.longitude != y.longitude || x.latitude != y.latitude || x.type != y.type ||
            x.speed != y.speed || x.dirType != y.dirType || x.direction != y.direction ||
            x.name != y.name || x.line != y.line || *x.file != *y.file)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const rq::fuzz::SourceFuzzRequest request("UK_Mobile_Cameras.gpx");
    const std::string_view bytes = rq::fuzz::AsBytes(data + 1, size - 1);
    const SourceReadResult inTurn = ReadGpxBytes(bytes, request.Get(), GpxReadOptions{0, 0});
    rq::fuzz::CheckSourceRead(inTurn);
    const std::size_t chunkBytes = 64 + std::size_t{data[0]} * 4;
    const SourceReadResult chunked =
        ReadGpxBytes(bytes, request.Get(), GpxReadOptions{chunkBytes, 0});
    Require(chunked.status == inTurn.status, "the chunks read or refuse as the stream does");
    Require(chunked.Reason() == inTurn.Reason(), "a refusal gives the stream's reason",
            chunked.Reason());
    Require(SameCameras(chunked, inTurn), "the chunks give the stream's cameras");
    Require(chunked.passedOver.ToTsv() == inTurn.passedOver.ToTsv() &&
                chunked.passedOver.TotalsText() == inTurn.passedOver.TotalsText(),
            "the chunks pass over what the stream passes over");
    return 0;
}
