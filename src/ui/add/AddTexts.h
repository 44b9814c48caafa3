// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"

#include <QString>

#include <array>
#include <string_view>

namespace rq {

// The captions of adding cameras: keys of the shipped language files, English built in.
struct AddCaption
{
    // Both views point at text they do not own. The string literals below last as long as the
    // program; a caption made from a temporary string would be left dangling.
    std::string_view key;
    std::string_view builtIn;
    // Messages and sentences are shown as written.
    CaseRule rule = CaseRule::ProperCase;
};

namespace add_text {
// clang-format off
inline constexpr AddCaption kButtonAddCameras{"ButtonAddCameras", "Add Cameras\xE2\x80\xA6"};
inline constexpr AddCaption kTitleAddCameras{"TitleAddCameras", "Add Cameras"};
// The lookup goes by the key, which need not match the constant's name, as here. Renaming the
// constant changes nothing on screen, while a changed key no longer meets its entry in the
// language files.
inline constexpr AddCaption kTitleChooseSources{"TitleAddCamerasDialogue", "Add Cameras From Files"};
inline constexpr AddCaption kFilterSources{"FileFilterCameraSources", "Camera Lists"};
inline constexpr AddCaption kFilterAll{"FileFilterAllFiles", "All Files"};
inline constexpr AddCaption kLabelAdding{"LabelAddingCameras", "Adding Cameras"};
inline constexpr AddCaption kLabelAdded{"LabelAddedCameras", "Added"};
inline constexpr AddCaption kLabelNotAdded{"LabelNotAdded", "Not #added"};
// The # marks stand in captions that keep the default ProperCase; the AsWritten ones carry none.
inline constexpr AddCaption kLabelStopped{"LabelAddStopped", "Stopped #before #the #end; #the #files #added #so #far #are #complete"};
inline constexpr AddCaption kButtonClose{"ButtonCloseAdd", "Close"};
// E2 80 A6 is the ellipsis character in UTF-8. A hex escape takes in every hex digit after it, so
// a letter from a to f straight after these bytes would break the text.
inline constexpr AddCaption kButtonAddFromOsm{"ButtonAddFromOsm", "Add From OpenStreetMap\xE2\x80\xA6", CaseRule::AsWritten};
inline constexpr AddCaption kTitleAddFromOsm{"TitleAddFromOsm", "Add From OpenStreetMap", CaseRule::AsWritten};
// The order south, west, north, east is also the one frmAddOsm::BoxText writes, so the two have to
// change together.
inline constexpr AddCaption kLabelOsmArea{"LabelOsmArea", "Country code (DE) or box (south,west,north,east):", CaseRule::AsWritten};
inline constexpr AddCaption kLabelOverpassServer{"LabelOverpassServer", "Overpass server:", CaseRule::AsWritten};
inline constexpr AddCaption kButtonAskOverpass{"ButtonAskOverpass", "Ask"};
// A translation has to keep the %1, the place QString::arg fills; without it the figure has
// nowhere to go.
inline constexpr AddCaption kLabelOverpassAsking{"LabelOverpassAsking", "Asking the server; received %1", CaseRule::AsWritten};
inline constexpr AddCaption kLabelOsmAreaInvalid{"LabelOsmAreaInvalid", "This is neither a country code nor a box of south, west, north and east in degrees.", CaseRule::AsWritten};
inline constexpr AddCaption kLabelOverpassNoServer{"LabelOverpassNoServer", "The server must be an http or https address.", CaseRule::AsWritten};
inline constexpr AddCaption kLabelOverpassBusy{"LabelOverpassBusy", "The server is busy; try again later.", CaseRule::AsWritten};
inline constexpr AddCaption kLabelOverpassTooLarge{"LabelOverpassTooLarge", "The answer is too large; ask for a smaller area.", CaseRule::AsWritten};
inline constexpr AddCaption kLabelOverpassFailed{"LabelOverpassFailed", "The cameras could not be had from the server:", CaseRule::AsWritten};
// A caption added here needs its own entry in kAll below as well; the array takes its length from
// that list.
inline constexpr AddCaption kLabelOverpassCancelled{"LabelOverpassCancelled", "Cancelled; nothing was added.", CaseRule::AsWritten};
// clang-format on

inline constexpr std::array kAll = {
    kButtonAddCameras,    kTitleAddCameras,       kTitleChooseSources, kFilterSources,
    kFilterAll,           kLabelAdding,           kLabelAdded,         kLabelNotAdded,
    kLabelStopped,        kButtonClose,           kButtonAddFromOsm,   kTitleAddFromOsm,
    kLabelOsmArea,        kLabelOverpassServer,   kButtonAskOverpass,  kLabelOverpassAsking,
    kLabelOsmAreaInvalid, kLabelOverpassNoServer, kLabelOverpassBusy,  kLabelOverpassTooLarge,
    kLabelOverpassFailed, kLabelOverpassCancelled};
} // namespace add_text

QString AddCaptionText(const cNamesClass& names, const AddCaption& caption);

} // namespace rq
