// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::duplicates_caption {

// The Duplicates window.
// clang-format off
inline constexpr CaptionKey kCommand{"ButtonDuplicates", "Duplicates..."};
// The constants without a third argument take CaptionKey's default form; the messages further down
// ask for CaptionForm::Verbatim. A new constant must also be entered in kTable by hand: one left
// out still compiles but is missing from the array, whose length is deduced from its entries.
inline constexpr CaptionKey kTitle{"TitleDuplicates", "Duplicates"};
inline constexpr CaptionKey kRadius{"LabelDuplicatesRadius", "Radius (m)"};
// The degree sign is not ASCII, so the file must stay in an encoding the compiler reads correctly.
inline constexpr CaptionKey kAngle{"LabelDuplicatesAngle", "Angle (°)"};
inline constexpr CaptionKey kSearch{"ButtonDuplicatesSearch", "Search"};
inline constexpr CaptionKey kCancel{"ButtonDuplicatesCancel", "Cancel"};
inline constexpr CaptionKey kRemove{"ButtonDuplicatesRemove", "Remove Duplicates"};
inline constexpr CaptionKey kClose{"ButtonDuplicatesClose", "Close"};
inline constexpr CaptionKey kColumnKept{"LabelDuplicatesColumnKept", "Kept Camera"};
inline constexpr CaptionKey kColumnCameras{"LabelDuplicatesColumnCameras", "Cameras"};
inline constexpr CaptionKey kColumnType{"LabelDuplicatesColumnType", "Type"};
inline constexpr CaptionKey kColumnSources{"LabelDuplicatesColumnSources", "Sources"};
inline constexpr CaptionKey kColumnFarthest{"LabelDuplicatesColumnFarthest", "Farthest (m)"};
inline constexpr CaptionKey kColumnRole{"LabelDuplicatesColumnRole", "Role"};
inline constexpr CaptionKey kColumnCamera{"LabelDuplicatesColumnCamera", "Camera"};
inline constexpr CaptionKey kColumnDistance{"LabelDuplicatesColumnDistance", "Distance (m)"};
// Has a key of its own beside kColumnKept, so the single word and the column heading can be worded
// separately.
inline constexpr CaptionKey kKept{"LabelDuplicatesKept", "Kept"};
inline constexpr CaptionKey kDuplicate{"LabelDuplicatesDuplicate", "Duplicate"};
// Messages, shown as written; %1, %2, %3 are numbers or file names.
inline constexpr CaptionKey kFound{"MessageDuplicatesFound", "%1 groups with %2 duplicates among %3 cameras. Tick the groups whose duplicates should go.", CaptionForm::Verbatim};
// The numbering is per message: the camera count is %1 here but %3 in kFound.
inline constexpr CaptionKey kNone{"MessageDuplicatesNone", "No duplicates among %1 cameras.", CaptionForm::Verbatim};
inline constexpr CaptionKey kSearching{"MessageDuplicatesSearching", "Searching...", CaptionForm::Verbatim};
inline constexpr CaptionKey kStopped{"MessageDuplicatesStopped", "The search was stopped.", CaptionForm::Verbatim};
// %1 is a file name. Unlike kFileNotRead, this text says nothing about the file being left as it
// was.
inline constexpr CaptionKey kNotRead{"MessageDuplicatesNotRead", "%1 could not be read.", CaptionForm::Verbatim};
// With 12 and 3 this reads "Remove 12 duplicates from 3 camera files?"; swapping the two values
// would still give a plausible but false question.
inline constexpr CaptionKey kAskRemove{"MessageDuplicatesAskRemove", "Remove %1 duplicates from %2 camera files? The old files go to the trash.", CaptionForm::Verbatim};
// Ends in a colon because the lines for the single files follow it. %1 is a count here, whereas in
// the kFile... texts %1 is the file's name.
inline constexpr CaptionKey kRemoved{"MessageDuplicatesRemoved", "%1 lines left %2 camera files:", CaptionForm::Verbatim};
inline constexpr CaptionKey kFileRemoved{"MessageDuplicatesFileRemoved", "%1: %2 lines removed", CaptionForm::Verbatim};
// This text and the next two promise that the file was left as it was, so they fit only where
// nothing has been written to it.
inline constexpr CaptionKey kFileChanged{"MessageDuplicatesFileChanged", "%1: changed since the search, left as it was", CaptionForm::Verbatim};
inline constexpr CaptionKey kFileNotRead{"MessageDuplicatesFileNotRead", "%1: could not be read, left as it was", CaptionForm::Verbatim};
inline constexpr CaptionKey kFileNotWritten{"MessageDuplicatesFileNotWritten", "%1: could not be written, left as it was", CaptionForm::Verbatim};
inline constexpr CaptionKey kDemo{"MessageDuplicatesDemo", "The demonstration files are never changed: the duplicates can be seen, not removed.", CaptionForm::Verbatim};
// clang-format on

inline constexpr std::array kTable = {
    kCommand,        kTitle,       kRadius,       kAngle,          kSearch,         kCancel,
    kRemove,         kClose,       kColumnKept,   kColumnCameras,  kColumnType,     kColumnSources,
    kColumnFarthest, kColumnRole,  kColumnCamera, kColumnDistance, kKept,           kDuplicate,
    kFound,          kNone,        kSearching,    kStopped,        kNotRead,        kAskRemove,
    kRemoved,        kFileRemoved, kFileChanged,  kFileNotRead,    kFileNotWritten, kDemo};

} // namespace rq::duplicates_caption
