// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"

#include <QString>

#include <array>

namespace rq {

// The captions of the Duplicates window: a key of the language files and the built-in English
// text, with the captions' markup ("#" before a word that stays in lower case).
struct DuplicatesCaption
{
    // Looked up in the language file. Both pointers refer to string literals in the entries below,
    // so nothing here is owned or freed.
    const char* key;
    // Handed over together with the key. Captions belong with DuplicatesCaptionText and messages
    // with DuplicatesMessageText, since only the first applies markup.
    const char* builtIn;
};

namespace duplicates_text {
// clang-format off
inline constexpr DuplicatesCaption kCommand{"ButtonDuplicates", "Duplicates..."};
// An entry added to this list has to be added to kAll by hand as well; the array takes its size
// from what is listed there, so a forgotten entry raises no error.
inline constexpr DuplicatesCaption kTitle{"TitleDuplicates", "Duplicates"};
// The unit is part of the caption, so the number beside it can stand alone.
inline constexpr DuplicatesCaption kRadius{"LabelDuplicatesRadius", "Radius (m)"};
// The degree sign is the only character outside ASCII in the built-in texts, so this header has to
// stay encoded as UTF-8.
inline constexpr DuplicatesCaption kAngle{"LabelDuplicatesAngle", "Angle (°)"};
inline constexpr DuplicatesCaption kSearch{"ButtonDuplicatesSearch", "Search"};
// Kept apart from kSearch so that one button can carry either text.
inline constexpr DuplicatesCaption kCancel{"ButtonDuplicatesCancel", "Cancel"};
inline constexpr DuplicatesCaption kRemove{"ButtonDuplicatesRemove", "Remove Duplicates"};
inline constexpr DuplicatesCaption kClose{"ButtonDuplicatesClose", "Close"};
inline constexpr DuplicatesCaption kColumnKept{"LabelDuplicatesColumnKept", "Kept Camera"};
inline constexpr DuplicatesCaption kColumnCameras{"LabelDuplicatesColumnCameras", "Cameras"};
inline constexpr DuplicatesCaption kColumnType{"LabelDuplicatesColumnType", "Type"};
inline constexpr DuplicatesCaption kColumnSources{"LabelDuplicatesColumnSources", "Sources"};
inline constexpr DuplicatesCaption kColumnFarthest{"LabelDuplicatesColumnFarthest", "Farthest (m)"};
inline constexpr DuplicatesCaption kColumnRole{"LabelDuplicatesColumnRole", "Role"};
inline constexpr DuplicatesCaption kColumnCamera{"LabelDuplicatesColumnCamera", "Camera"};
inline constexpr DuplicatesCaption kColumnDistance{"LabelDuplicatesColumnDistance", "Distance (m)"};
// Together with kDuplicate this is a value for the role column, not a heading, hence the lower
// case.
inline constexpr DuplicatesCaption kKept{"LabelDuplicatesKept", "kept"};
inline constexpr DuplicatesCaption kDuplicate{"LabelDuplicatesDuplicate", "duplicate"};
// Messages, shown as written; %1, %2, %3 are numbers or file names.
inline constexpr DuplicatesCaption kFound{"MessageDuplicatesFound", "%1 groups with %2 duplicates among %3 cameras. Tick the groups whose duplicates should go."};
// Takes one number, where kFound takes three: groups, duplicates and cameras searched.
inline constexpr DuplicatesCaption kNone{"MessageDuplicatesNone", "No duplicates among %1 cameras."};
inline constexpr DuplicatesCaption kSearching{"MessageDuplicatesSearching", "Searching..."};
inline constexpr DuplicatesCaption kStopped{"MessageDuplicatesStopped", "The search was stopped."};
inline constexpr DuplicatesCaption kNotRead{"MessageDuplicatesNotRead", "%1 could not be read."};
// %1 counts cameras and %2 files: five duplicates spread over two files read "Remove 5 duplicates
// from 2 camera files?".
inline constexpr DuplicatesCaption kAskRemove{"MessageDuplicatesAskRemove", "Remove %1 duplicates from %2 camera files? The old files go to the trash."};
// Ends in a colon because the lines for the single files follow it.
inline constexpr DuplicatesCaption kRemoved{"MessageDuplicatesRemoved", "%1 lines left %2 camera files:"};
// This and the next three entries match the four values of DuplicateRemoval::File::Outcome.
inline constexpr DuplicatesCaption kFileRemoved{"MessageDuplicatesFileRemoved", "%1: %2 lines removed"};
// Covers a line that no longer holds its camera as well as a file that changed on disk before
// saving.
inline constexpr DuplicatesCaption kFileChanged{"MessageDuplicatesFileChanged", "%1: changed since the search, left as it was"};
inline constexpr DuplicatesCaption kFileNotRead{"MessageDuplicatesFileNotRead", "%1: could not be read, left as it was"};
inline constexpr DuplicatesCaption kFileNotWritten{"MessageDuplicatesFileNotWritten", "%1: could not be written, left as it was"};
inline constexpr DuplicatesCaption kDemo{"MessageDuplicatesDemo", "The demonstration files are never changed: the duplicates can be seen, not removed."};
// clang-format on

inline constexpr std::array kAll = {
    kCommand,        kTitle,       kRadius,       kAngle,          kSearch,         kCancel,
    kRemove,         kClose,       kColumnKept,   kColumnCameras,  kColumnType,     kColumnSources,
    kColumnFarthest, kColumnRole,  kColumnCamera, kColumnDistance, kKept,           kDuplicate,
    kFound,          kNone,        kSearching,    kStopped,        kNotRead,        kAskRemove,
    kRemoved,        kFileRemoved, kFileChanged,  kFileNotRead,    kFileNotWritten, kDemo};
} // namespace duplicates_text

// A caption in the chosen language, its markup applied.
QString DuplicatesCaptionText(const cNamesClass& names, const DuplicatesCaption& caption);
// A message in the chosen language, as written.
QString DuplicatesMessageText(const cNamesClass& names, const DuplicatesCaption& caption);

} // namespace rq
