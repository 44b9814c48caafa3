// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/cSettingsClass.h"
#include "sources/AddRun.h"
#include "sources/SourceClassification.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace rq {

// What a test expects of one camera.
struct ExpectedCamera
{
    // Degrees, longitude first, so the rows of a table are written in the order x, y.
    double longitude;
    double latitude;
    int type;
    int speed;
    int dirType;
    // Degrees of travel, not of facing: the OpenStreetMap case for a camera facing 90 expects 270.
    // The tables expect 0 here wherever dirType is 0.
    int direction;
    std::string name;
    // Where the camera stands in its source; for an OV2 record this is the byte offset at which it
    // begins. 0 leaves the line unchecked.
    std::uint64_t line;
};

// Lets a failed check print the whole camera, so that one wrong field is seen together with the
// others.
inline std::ostream& operator<<(std::ostream& out, const CameraRecord& c)
{
    return out << "{" << c.longitude << ", " << c.latitude << ", type " << c.type << ", speed "
               << c.speed << ", dirType " << c.dirType << ", direction " << c.direction
               << ", name '" << c.name << "', line " << c.line << "}";
}

// Compares by position, so the order of the cameras counts too. A fatal failure in here leaves
// only this function; the calling test goes on.
inline void ExpectCameras(const std::vector<CameraRecord>& found,
                          const std::vector<ExpectedCamera>& expected)
{
    // Must be fatal: the loop indexes both lists with the same i.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE("camera " + std::to_string(i));
        const CameraRecord& c = found[i];
        const ExpectedCamera& e = expected[i];
        // Decimal degrees may differ in their last bits after parsing; 1e-9 degrees is about a
        // tenth of a millimetre on the ground.
        EXPECT_NEAR(c.longitude, e.longitude, 1e-9) << c;
        EXPECT_NEAR(c.latitude, e.latitude, 1e-9) << c;
        EXPECT_EQ(c.type, e.type) << c;
        EXPECT_EQ(c.speed, e.speed) << c;
        EXPECT_EQ(c.dirType, e.dirType) << c;
        EXPECT_EQ(c.direction, e.direction) << c;
        EXPECT_EQ(c.name, e.name) << c;
        if (e.line != 0) {
            EXPECT_EQ(c.line, e.line) << c;
        }
    }
}

// Two reads of one source alike: status, reason, every camera with its file and line, and the
// report of what was passed over.
inline void ExpectSameRead(const SourceReadResult& chunked, const SourceReadResult& inTurn)
{
    // Fatal, because the rest has no meaning when one read failed and the other did not.
    ASSERT_EQ(chunked.status, inTurn.status);
    EXPECT_EQ(chunked.failure, inTurn.failure);
    ASSERT_EQ(chunked.cameras.size(), inTurn.cameras.size());
    for (std::size_t i = 0; i < inTurn.cameras.size(); ++i) {
        SCOPED_TRACE("camera " + std::to_string(i));
        const CameraRecord& a = chunked.cameras[i];
        const CameraRecord& b = inTurn.cameras[i];
        // Compared exactly, unlike in ExpectCameras: both reads start from the same text and
        // should arrive at the same number.
        EXPECT_EQ(a.longitude, b.longitude);
        EXPECT_EQ(a.latitude, b.latitude);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.speed, b.speed);
        EXPECT_EQ(a.dirType, b.dirType);
        EXPECT_EQ(a.direction, b.direction);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.line, b.line);
        // Both pointers are checked before they are followed. The names are then compared by
        // content, since two reads need not share one object.
        ASSERT_TRUE(a.file && b.file);
        EXPECT_EQ(*a.file, *b.file);
    }
    // The reports are compared as text and by count, so the order and wording of the entries
    // matter as well.
    EXPECT_EQ(chunked.passedOver.ToTsv(), inTurn.passedOver.ToTsv());
    EXPECT_EQ(chunked.passedOver.TotalsText(), inTurn.passedOver.TotalsText());
    EXPECT_EQ(chunked.passedOver.Count(), inTurn.passedOver.Count());
}

// The shipped Settings.ini.
inline std::shared_ptr<const cSettingsClass> ShippedSettings()
{
    // Reads and parses the file again on every call, so a test with a loop should call it once
    // before the loop and share the result.
    return std::make_shared<const cSettingsClass>(
        cSettingsClass::FromText(test::ReadBytes(RQ_SETTINGS_INI)));
}

inline std::string Fixture(const std::string& name)
{
    // Only joins the test data folder and the name; a missing fixture shows up when it is read.
    return std::string(RQ_TEST_DATA) + "/" + name;
}

// Reads a file as the add would, its classification by the shipped settings and its name.
inline SourceReadResult ReadWithShippedSettings(SourceFormat format, const std::string& path,
                                                const std::string& sourceName)
{
    const auto settings = ShippedSettings();
    // A local that the request points to. It is valid for the read below and gone when this
    // function returns, so the request must not outlive it.
    const SourceClassification classification(settings, sourceName);
    SourceReadRequest request;
    request.path = path;
    request.displayName = sourceName;
    request.classification = &classification;
    return ReadCameraSource(format, request, settings);
}

} // namespace rq
