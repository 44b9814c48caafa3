// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CameraLineRules.h"
#include "export/CameraLineScan.h"
#include "formats/CameraAsciiFormat.h"
#include "platform/PaddedScan.h"
#include "settings/SourceStructure.h"

#include <cstddef>
#include <string_view>

namespace rq {

// What the export makes of one camera line: a record of some type, a camera skipped under
// some type, or nothing at all. The export pass writes and counts by it; every other reader
// that must agree with the export (the map) asks the same functions.
struct CameraRecordDecision
{
    enum class Verdict {
        Nothing,  // empty, comment or fewer than two fields
        Exported, // a record of `type`
        Skipped,  // counted as skipped under `type`
        Zero,     // both coordinates holding "0.0": neither exported nor counted, only reported
    };
    Verdict verdict = Verdict::Nothing;
    int type = 0;
    // Set when the line had the 3 or 5 fields of a record: X, Y and the name as split, and
    // DirType and Direction as the record takes them ("0" when it takes none).
    bool recordShape = false;
    std::string_view x, y, name;
    std::string_view dirType, direction;
};

// The type a camera gets: the lowest type whose search patterns its name matches (matched,
// 0 for none), otherwise its file's type.
constexpr int CameraTypeOf(int matched, int fileType)
{
    return matched != 0 ? matched : fileType;
}

namespace record_detail {
// "0" followed by padding, so that the direction fields of every record are padded views.
inline constexpr char kZeroField[kScanPadding + 1] = "0";

// A quoted direction holding a comma would give the record a seventh field; a CR that is not
// part of a line end (CR CR LF line ends, say) would split the record line in two. The field
// is padded: string_view::find_first_of would call memchr once per byte.
inline bool BreaksRecord(std::string_view field)
{
    const char* end = field.data() + field.size();
    return FindEitherPadded(field.data(), end, ',', '\r') != end;
}
} // namespace record_detail

// A line of 3 or 5 well-formed fields, views into padded text (a TextReader's buffer).
// typeOfName(name) gives the lowest type whose search patterns match the name, or 0 (a
// TypeNameMatcher, perhaps with a cache in front). coordinates: what a scan already knows of
// AreCoordinatesValid; directionsPlain: the direction fields are known to hold no comma or CR.
template <class TypeOfName>
inline CameraRecordDecision
DecideCameraRecord(const std::string_view* fields, std::size_t count,
                   ScannedCameraLine::Coordinates coordinates, bool directionsPlain, int fileType,
                   SourceStructure sourceStructure, TypeOfName&& typeOfName)
{
    CameraRecordDecision d;
    const int matched = typeOfName(fields[2]);
    d.type = CameraTypeOf(matched, fileType);
    d.recordShape = true;
    d.x = fields[0];
    d.y = fields[1];
    d.name = fields[2];
    const bool valid = coordinates == ScannedCameraLine::Coordinates::Undecided
                           ? AreCoordinatesValid(d.x, d.y)
                           : coordinates == ScannedCameraLine::Coordinates::Valid;
    d.dirType = std::string_view(record_detail::kZeroField, 1);
    d.direction = d.dirType;
    if (!valid) {
        d.verdict = AreZeroCoordinates(d.x, d.y) ? CameraRecordDecision::Verdict::Zero
                                                 : CameraRecordDecision::Verdict::Skipped;
        return d;
    }
    const bool withDirections = count == kRecordFieldsWithDirections;
    if (withDirections && sourceStructure == SourceStructure::DirTypeFirst) {
        d.dirType = fields[3];
        d.direction = fields[4];
    } else if (withDirections && SwapsDirections(sourceStructure)) {
        d.dirType = fields[4];
        d.direction = fields[3];
    }
    if (!directionsPlain &&
        (record_detail::BreaksRecord(d.dirType) || record_detail::BreaksRecord(d.direction))) {
        d.verdict = CameraRecordDecision::Verdict::Skipped;
        return d;
    }
    d.verdict = CameraRecordDecision::Verdict::Exported;
    return d;
}

// A trimmed line that is neither empty nor a comment, split by the general rule into `fields`
// (scratch that the decision's views may point into).
template <class TypeOfName>
inline CameraRecordDecision DecideOtherCameraLine(std::string_view line, CameraLineFields& fields,
                                                  int fileType, SourceStructure sourceStructure,
                                                  TypeOfName&& typeOfName)
{
    SplitPaddedCameraLine(line, fields);
    if (!fields.wellFormed || !IsRecordFieldCount(fields.count)) {
        CameraRecordDecision d;
        d.type = fileType;
        // A line of one field (no comma) is not a record at all.
        d.verdict = fields.count > 1 ? CameraRecordDecision::Verdict::Skipped
                                     : CameraRecordDecision::Verdict::Nothing;
        return d;
    }
    return DecideCameraRecord(fields.fields.data(), fields.count,
                              ScannedCameraLine::Coordinates::Undecided, false, fileType,
                              sourceStructure, typeOfName);
}

// A line as ScanCameraLine left it.
template <class TypeOfName>
inline CameraRecordDecision
DecideScannedCameraLine(const ScannedCameraLine& line, CameraLineFields& scratch, int fileType,
                        SourceStructure sourceStructure, TypeOfName&& typeOfName)
{
    if (line.shape == ScannedCameraLine::Shape::Common)
        return DecideCameraRecord(line.fields.data(), line.count, line.coordinates,
                                  line.directionsPlain, fileType, sourceStructure, typeOfName);
    if (line.shape == ScannedCameraLine::Shape::Other)
        return DecideOtherCameraLine(line.line, scratch, fileType, sourceStructure, typeOfName);
    return {};
}

} // namespace rq
