// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::add_caption {

// Adding cameras: from files (the Add Cameras window) and from OpenStreetMap.
// clang-format off
inline constexpr CaptionKey kButtonAddCameras{"ButtonAddCameras", "Add Cameras\xE2\x80\xA6"};
// With no form given, a caption is ProperCase, and that applies to a translation as well as to the
// English text.
inline constexpr CaptionKey kTitleAddCameras{"TitleAddCameras", "Add Cameras"};
// The lookup uses the key string, not the constant's name, and the two differ here. Renaming the
// string would cut the caption off from its translations; renaming the constant would not.
inline constexpr CaptionKey kTitleChooseSources{"TitleAddCamerasDialogue", "Add Cameras From Files"};
inline constexpr CaptionKey kFilterSources{"FileFilterCameraSources", "Camera Lists"};
inline constexpr CaptionKey kFilterAll{"FileFilterAllFiles", "All Files"};
inline constexpr CaptionKey kLabelAdding{"LabelAddingCameras", "Adding Cameras"};
inline constexpr CaptionKey kLabelAdded{"LabelAddedCameras", "Added"};
// The "#" after the blank keeps the word lower case under ProperCase: this shows as "Not added".
inline constexpr CaptionKey kLabelNotAdded{"LabelNotAdded", "Not #added"};
// Every word after the first needs its own "#", because one mark covers one word only. It shows as
// "Stopped before the end; the files added so far are complete".
inline constexpr CaptionKey kLabelStopped{"LabelAddStopped", "Stopped #before #the #end; #the #files #added #so #far #are #complete"};
inline constexpr CaptionKey kButtonClose{"ButtonCloseAdd", "Close"};
// AsWritten passes by ProperCase, so the capitals inside the name stay as typed. The three escaped
// bytes are the UTF-8 form of the single ellipsis character.
inline constexpr CaptionKey kButtonAddFromOsm{"ButtonAddFromOsm", "Add From OpenStreetMap\xE2\x80\xA6", CaptionForm::AsWritten};
inline constexpr CaptionKey kTitleAddFromOsm{"TitleAddFromOsm", "Add From OpenStreetMap", CaptionForm::AsWritten};
// AsWritten is not Verbatim: a translation of this text still loses quotes and "&", has "#" read
// as markup and gets an upper-case first letter.
inline constexpr CaptionKey kLabelOsmArea{"LabelOsmArea", "Country code (DE) or box (south,west,north,east):", CaptionForm::AsWritten};
inline constexpr CaptionKey kLabelOverpassServer{"LabelOverpassServer", "Overpass server:", CaptionForm::AsWritten};
inline constexpr CaptionKey kButtonAskOverpass{"ButtonAskOverpass", "Ask"};
// Caption returns "%1" untouched, so the code that shows this text has to fill it in, and a
// translation must keep the mark for the amount to appear.
inline constexpr CaptionKey kLabelOverpassAsking{"LabelOverpassAsking", "Asking the server; received %1", CaptionForm::AsWritten};
inline constexpr CaptionKey kLabelOsmAreaInvalid{"LabelOsmAreaInvalid", "This is neither a country code nor a box of south, west, north and east in degrees.", CaptionForm::AsWritten};
// A full sentence needs AsWritten, or ProperCase would capitalise its words one by one, "http" and
// "https" included.
inline constexpr CaptionKey kLabelOverpassNoServer{"LabelOverpassNoServer", "The server must be an http or https address.", CaptionForm::AsWritten};
inline constexpr CaptionKey kLabelOverpassBusy{"LabelOverpassBusy", "The server is busy; try again later.", CaptionForm::AsWritten};
inline constexpr CaptionKey kLabelOverpassTooLarge{"LabelOverpassTooLarge", "The answer is too large; ask for a smaller area.", CaptionForm::AsWritten};
// Ends in a colon because a reason is meant to follow; a translation should leave room for it in
// the same way.
inline constexpr CaptionKey kLabelOverpassFailed{"LabelOverpassFailed", "The cameras could not be had from the server:", CaptionForm::AsWritten};
inline constexpr CaptionKey kLabelOverpassCancelled{"LabelOverpassCancelled", "Cancelled; nothing was added.", CaptionForm::AsWritten};
// clang-format on

inline constexpr std::array kTable = {
    kButtonAddCameras,    kTitleAddCameras,       kTitleChooseSources, kFilterSources,
    kFilterAll,           kLabelAdding,           kLabelAdded,         kLabelNotAdded,
    kLabelStopped,        kButtonClose,           kButtonAddFromOsm,   kTitleAddFromOsm,
    kLabelOsmArea,        kLabelOverpassServer,   kButtonAskOverpass,  kLabelOverpassAsking,
    kLabelOsmAreaInvalid, kLabelOverpassNoServer, kLabelOverpassBusy,  kLabelOverpassTooLarge,
    kLabelOverpassFailed, kLabelOverpassCancelled};

} // namespace rq::add_caption
