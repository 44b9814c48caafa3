// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "duplicates/DuplicateRule.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

namespace rq {

// One camera as the search sees it: its place (in 1e-7 degrees, about a centimetre), its type
// after the export's decision, whether it names a speed, and its direction. 16 bytes, so that
// a world list stays small.
struct DuplicateCamera
{
    std::int32_t lonE7 = 0;
    std::int32_t latE7 = 0;
    std::uint8_t type = 0;
    std::uint8_t hasSpeed = 0;
    std::uint8_t dirType = 0;
    float degrees = 0.0f;

    // lon within +-180 and lat within +-90 (other values are clamped).
    static DuplicateCamera At(double lon, double lat, int type, bool hasSpeed,
                              CameraDirection direction = {});
    double Lon() const { return lonE7 * 1e-7; }
    double Lat() const { return latE7 * 1e-7; }
    CameraDirection Direction() const { return {dirType, degrees}; }
};

// A camera left out: its index, the index of the kept camera it is a duplicate of, and their
// distance in metres.
struct DuplicateOf
{
    std::uint32_t camera = 0;
    std::uint32_t kept = 0;
    float metres = 0.0f;
};

struct DuplicateFindings
{
    // Set when the stop token asked to stop: the findings are then incomplete.
    bool stopped = false;
    std::size_t cameras = 0;
    // Every camera left out, in the cameras' order.
    std::vector<DuplicateOf> duplicates;
};

using DuplicateProgress = std::function<void(std::size_t done, std::size_t total)>;

// Which cameras are duplicates of which, by the rule of DuplicateRule.h: cameras are taken in
// the order of what they tell (KeepRank), within a rank in their own order, and each is kept
// unless it is a duplicate of a camera already kept; a duplicate is counted against the
// nearest such camera (of two as near, the one kept first). A first pass over cells of the
// unit sphere in three dimensions (so the antimeridian and the poles are no edges at all)
// sets apart the cameras with no camera of their type near; only the others are taken in
// turn, against the cameras kept so far by cell, type and (in a crowded cell) direction, or,
// for a camera without a direction, by a tree of the crowded cell's places, so that a pile of
// cameras at one spot or many told apart by direction costs little more than a camera each. Up to
// eight threads share the first pass, and the second where the cameras it takes fall apart into
// bands that no duplicate crosses; the findings never depend on them. progress(done, total)
// is called now and then on the caller's thread. threads: 0 for as many as pay (up to eight),
// or that many (a test's choice).
DuplicateFindings FindDuplicates(const std::vector<DuplicateCamera>& cameras,
                                 const DuplicateOptions& options, std::stop_token stop = {},
                                 const DuplicateProgress& progress = {}, unsigned threads = 0);

// A kept camera and the cameras it stands for, in the cameras' order.
struct DuplicateGroup
{
    std::uint32_t kept = 0;
    std::vector<DuplicateOf> members;
};

// The findings as groups, in the order of their kept cameras.
std::vector<DuplicateGroup> GroupDuplicates(const DuplicateFindings& findings);

} // namespace rq
