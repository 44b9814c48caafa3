// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace rq {

// One camera as every reader of another source gives it and every writer for a device takes
// it. Direction always means the direction of travel, in whole degrees from north (what the
// speed-camera text export writes), never the way a camera faces.
struct CameraRecord
{
    enum DirType : int {
        kAllDirections = 0,
        kOneDirection = 1,
        kBothDirections = 2,
    };

    double longitude = 0.0;
    double latitude = 0.0;
    // 1 Fixed to 5 Mobile; 0 when the source tells none.
    int type = 0;
    // km/h; 0 for none.
    int speed = 0;
    int dirType = kAllDirections;
    // 0 to 359.
    int direction = 0;
    // Bytes in the Windows code page, as camera files hold them.
    std::string name;
    // Where it came from: the file (as the user named it; one string shared by every camera
    // of a file, which a source of a million cameras would otherwise copy a million times),
    // and its line (from 1) or, for a source without lines, the number of its element (an OSM
    // id, a feature's index).
    std::shared_ptr<const std::string> file;
    std::uint64_t line = 0;
};

// The direction of travel in 0 to 359 for any whole or fractional bearing in degrees,
// rounded to the nearest degree.
int NormalisedDirection(double degrees);

} // namespace rq
