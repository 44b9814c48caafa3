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
    std::string_view key;
    std::string_view builtIn;
};

namespace add_text {
// clang-format off
inline constexpr AddCaption kButtonAddCameras{"ButtonAddCameras", "Add Cameras\xE2\x80\xA6"};
inline constexpr AddCaption kTitleAddCameras{"TitleAddCameras", "Add Cameras"};
inline constexpr AddCaption kTitleChooseSources{"TitleAddCamerasDialogue", "Add Cameras From Files"};
inline constexpr AddCaption kFilterSources{"FileFilterCameraSources", "Camera Lists"};
inline constexpr AddCaption kFilterAll{"FileFilterAllFiles", "All Files"};
inline constexpr AddCaption kLabelAdding{"LabelAddingCameras", "Adding Cameras"};
inline constexpr AddCaption kLabelAdded{"LabelAddedCameras", "Added"};
inline constexpr AddCaption kLabelNotAdded{"LabelNotAdded", "Not #added"};
inline constexpr AddCaption kLabelStopped{"LabelAddStopped", "Stopped #before #the #end; #the #files #added #so #far #are #complete"};
inline constexpr AddCaption kButtonClose{"ButtonCloseAdd", "Close"};
// clang-format on

inline constexpr std::array kAll = {
    kButtonAddCameras, kTitleAddCameras, kTitleChooseSources, kFilterSources, kFilterAll,
    kLabelAdding,      kLabelAdded,      kLabelNotAdded,      kLabelStopped,  kButtonClose};
} // namespace add_text

QString AddCaptionText(const cNamesClass& names, const AddCaption& caption);

} // namespace rq
