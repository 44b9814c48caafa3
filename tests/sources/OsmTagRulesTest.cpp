// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/OsmTagRules.h"
#include "sources/SourceClassification.h"

#include "SourceFixture.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

// Checks how OpenStreetMap tag values become camera types, speeds and directions of travel, and
// how a classification fills in what a source leaves out. The tests walk through tables of inputs
// and expected numbers, with a trace naming the row, since a failing line is the same for the
// whole table. The tag tests call plain functions on one text each. The last test needs the
// shipped settings and a classification built for each row's source name, because that name is one
// of the places a type can come from.
TEST(OsmTagRules, EnforcementValues)
{
    struct Case
    {
        const char* value;
        // 0 stands for a value that names no speed camera.
        int type;
    };
    // clang-format off
    const Case cases[] = {
        {"maxspeed", 1}, {"traffic_signals", 3}, {"average_speed", 4},
        {"maxspeed;traffic_signals", 2}, {"traffic_signals;maxspeed", 2},
        {" maxspeed ; traffic_signals ", 2},
        // No speed cameras, also when mixed with one.
        {"check", 0}, {"toll", 0}, {"maxweight", 0}, {"maxheight", 0}, {"mindistance", 0},
        {"access", 0}, {"mobile_phone", 0}, {"seatbelt", 0}, {"maxspeed;toll", 0},
        {"average_speed;maxspeed", 0}, {"", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Blanks around the parts and their order do not matter, so both orders of maxspeed and
        // traffic_signals give 2. A list is not judged by its first part alone:
        // "average_speed;maxspeed" gives 0 although each part alone gives a type.
        EXPECT_EQ(EnforcementCameraType(c.value), c.type);
    }
}

TEST(OsmTagRules, MaxspeedValues)
{
    struct Case
    {
        const char* value;
        // Whole km/h, with 0 for a text that gives no single usable speed.
        int kmh;
    };
    // clang-format off
    const Case cases[] = {
        {"50", 50}, {" 130 ", 130}, {"30 mph", 48}, {"60mph", 97}, {"70 MPH", 113},
        {"none", 0}, {"signals", 0}, {"variable", 0}, {"walk", 0}, {"DE:urban", 0},
        {"50;70", 0}, {"-30", 0}, {"", 0}, {"1e3", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Miles are converted and rounded to the nearest whole number, not cut off: 60 mph is
        // 96.56 km/h and gives 97, while 30 mph is 48.28 and gives 48.
        EXPECT_EQ(SpeedFromMaxspeed(c.value), c.kmh);
    }
}

// The tag tells where the camera looks, and the traffic it measures comes towards it, so the
// expected value is the facing turned by 180 degrees within 0 to 359: 90 gives 270 and 359 gives
// 179. Halves round up, so 22.5 turns to 202.5 and then 203.
TEST(OsmTagRules, DirectionValuesAreWhereTheCameraFaces)
{
    struct Case
    {
        const char* value;
        int travel; // -1: no direction
    };
    // clang-format off
    const Case cases[] = {
        {"0", 180}, {"90", 270}, {"180", 0}, {"359", 179}, {"22.5", 203},
        {"N", 180}, {"nne", 203}, {"E", 270}, {"SW", 45}, {"NNW", 158},
        {"forward", -1}, {"backward", -1}, {"45-90", -1}, {"400", -1}, {"", -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto facing = FacingFromDirectionTag(c.value);
        // An absent facing is mapped to -1 because 0 is a real result here: a camera facing 180
        // measures traffic going 0.
        EXPECT_EQ(facing ? TravelDirectionOfFacing(*facing) : -1, c.travel);
    }
}

TEST(SourceClassification, TypeAndSpeedWhereTheSourceSaysNothing)
{
    struct Case
    {
        const char* sourceName;
        const char* name;
        const char* folder;
        int type;
        int speed;
        // The name after a speed has been taken off its end; a name that gives no speed has to
        // come back unchanged.
        const char* nameLeft;
    };
    // clang-format off
    const Case cases[] = {
        // The camera's name by the type texts first...
        {"cams.gpx", "Mobile unit 30", "", 5, 30, "Mobile unit"},
        {"Fixed Camera.ov2", "red light Main St", "", 3, 0, "red light Main St"},
        // ... then the folder ...
        {"cams.kml", "Corner", "Section Speed Camera", 4, 0, "Corner"},
        // ... then the source file's name by the file-name patterns.
        {"Fixed Camera.ov2", "A1", "", 1, 0, "A1"},
        {"UK_Mobile_Cameras.gpx", "Bridge@40", "", 5, 40, "Bridge"},
        {"RedLight_list.csv", "Bridge 30mph", "", 3, 30, "Bridge"},
        // Nothing tells: 0. A number of four digits is no speed.
        {"cams.gpx", "Route 1066", "", 0, 0, "Route 1066"},
        {"cams.gpx", "A2 km 0", "", 0, 0, "A2 km 0"},
    };
    // clang-format on
    const auto settings = ShippedSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sourceName) + " / " + c.name);
        // The source name is fixed when the classification is built, so each row needs its own,
        // while the settings are read once and shared.
        const SourceClassification classification(settings, c.sourceName);
        CameraRecord camera;
        camera.name = c.name;
        // Complete changes the record in place. Only the name is set beforehand, so a type or
        // speed from the folder or the source name has to be put there by this call.
        classification.Complete(camera, false, c.folder);
        EXPECT_EQ(camera.type, c.type);
        EXPECT_EQ(camera.speed, c.speed);
        EXPECT_EQ(camera.name, c.nameLeft);
    }
}

} // namespace
} // namespace rq
