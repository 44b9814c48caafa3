// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SourceStructure.h"

#include <optional>
#include <string>
#include <string_view>

namespace rq {

// A camera as the user gives it to the editor: a place and the three texts of its line. The
// name is written between quotes, as the files hold names; the two direction fields are
// written only in layouts that have them.
struct EditedCamera
{
    double lon = 0.0;
    double lat = 0.0;
    std::string name;
    std::string dirType = "0";
    std::string direction = "0";
};

// A coordinate with six decimals, as the import writes them: "-0.123457", "52.000000". Our
// own digits, whatever the locale; halves round away from zero.
std::string FormatCoordinate(double value);

// Whether a place, written as FormatCoordinate writes it, is one the export takes
// (AreCoordinatesValid: within +-180 and +-90, latitude not 0).
bool IsEditablePlace(double lon, double lat);

// A DirType or Direction text the editor writes: a whole number of at most nine digits.
bool IsDirectionFieldText(std::string_view text);

// The name as a camera line can hold it between its quotes: a double quote becomes a single
// one, a comma "; ", a CR, LF or tab a blank, runs of blanks one, blanks at both ends gone
// (the import's rule for point names).
std::string CleanCameraName(std::string_view name);

// The record line of a camera in the layout of sourceStructure, without a line end.
std::string CameraRecordText(const EditedCamera& camera, SourceStructure sourceStructure);

// The fields of a line that holds a camera (neither empty nor a comment, well formed, three
// or five fields), with the name without its quotes; nullopt for any other line.
struct CameraLineParts
{
    std::string x, y, name;
    std::string fourth, fifth; // empty in a three-field line
    bool fiveFields = false;
};
std::optional<CameraLineParts> CameraPartsOfLine(std::string_view line);

// The line with its first two fields replaced by the place (six decimals), every other byte
// as it stood; nullopt when the line holds no camera.
std::optional<std::string> WithCoordinates(std::string_view line, double lon, double lat);

// The line with name, DirType and Direction replaced in the layout of sourceStructure (its
// place as it stood); a three-field line in a five-field layout gets the two fields.
std::optional<std::string> WithCameraTexts(std::string_view line, const EditedCamera& camera,
                                           SourceStructure sourceStructure);

// The collection file a camera of this type and speed belongs in ("Fixed_Camera_050.asc"),
// named as the import names its files, so that it classifies itself and gives that speed.
std::string CollectionFileName(int type, std::string_view speedText);

} // namespace rq
