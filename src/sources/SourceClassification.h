// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/CameraLineRules.h"
#include "formats/CameraRecord.h"
#include "settings/cSettingsClass.h"

#include <memory>
#include <string>
#include <string_view>

namespace rq {

// What a source that says nothing of a camera's type or speed leaves to the settings: the
// type from the camera's name by the [Fixed] to [Mobile] texts (as the export decides), else
// from its folder's name by the same texts, else from the source file's own name tested with
// the [Type1] to [Type5] patterns as if it were a camera file; the speed from "@NN" in the
// name (Garmin's way), else from a number at its end (a unit of [Units] cut off first).
class SourceClassification
{
public:
    // sourceName: the source file's name without its folder ("UK_Mobile_Cameras.gpx").
    SourceClassification(std::shared_ptr<const cSettingsClass> settings,
                         std::string_view sourceName);

    // The type the type texts find in a name (a KML folder's, a camera's), 0 for none. The
    // English type captions ("Section Speed Camera") and names ("Section") count too, as the
    // device export writes them.
    int TypeOfText(std::string_view text) const;
    // The type the source file's name gives by the file-name patterns, 0 for none.
    int FileType() const { return m_fileType; }

    // Fills in what the source left open: a type of 0 (folderName: the name of the folder
    // holding the camera, empty for none), and, unless speedGiven, the speed from the name. A
    // speed taken from the name leaves it ("A1 north@50", "A1 north 50" give "A1 north").
    void Complete(CameraRecord& record, bool speedGiven, std::string_view folderName = {}) const;

    // The speed "@NN" or a number at the end of the name gives, 0 for none; the name without
    // it in nameLeft, a view of name's bytes (name itself when there is no speed).
    int SpeedFromName(std::string_view name, std::string_view& nameLeft) const;

    const cSettingsClass& Settings() const { return *m_settings; }

private:
    std::shared_ptr<const cSettingsClass> m_settings;
    TypeNameMatcher m_matcher;
    int m_fileType = 0;
};

// The type the file-name patterns of Settings.ini give a camera file name ("x.asc"), trying
// types 1 to 5 in turn; 0 for none.
int TypeOfCameraFileName(const cSettingsClass& settings, std::string_view fileName);

// The type a type text of a source names: "1" to "5", a type name ("Fixed", "RedSpeed", …) or
// an English caption ("Fixed Speed Camera"), letter case ignored; 0 otherwise.
int TypeOfTypeText(std::string_view text);

} // namespace rq
