// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/common/UiText.h"
#include "ui/map/MapTexts.h"

#include <array>

namespace rq {

// The captions of the map's edit mode, in the map's own way (MapCaption): keys of the shipped
// language files, English built in, shown as written (MapEditCaption).
namespace map_edit_text {
// clang-format off
inline constexpr MapCaption kEdit{"ButtonMapEdit", "Edit"};
inline constexpr MapCaption kSave{"ButtonMapSave", "Save"};
inline constexpr MapCaption kUndo{"ButtonMapUndo", "Undo"};
inline constexpr MapCaption kRedo{"ButtonMapRedo", "Redo"};
inline constexpr MapCaption kDelete{"ButtonMapDelete", "Delete"};
inline constexpr MapCaption kApply{"ButtonMapApply", "Apply"};
inline constexpr MapCaption kNewCamera{"LabelMapNewCamera", "New camera"};
inline constexpr MapCaption kCamera{"LabelMapCamera", "Camera"};
inline constexpr MapCaption kName{"LabelMapName", "Name"};
inline constexpr MapCaption kType{"LabelMapType", "Type"};
inline constexpr MapCaption kSpeed{"LabelMapSpeed", "Speed"};
inline constexpr MapCaption kDirType{"LabelMapDirType", "DirType"};
inline constexpr MapCaption kDirection{"LabelMapDirectionDegrees", "Direction in degrees"};
inline constexpr MapCaption kEditHint{"LabelMapEditHint", "Click on the map to add a camera, drag a camera to move it, Shift+drag to select several"};
inline constexpr MapCaption kUnsaved{"TextMapUnsaved", "The camera files have changes that are not saved."};
inline constexpr MapCaption kChangedOnDisk{"TextMapChangedOnDisk", "Another program has changed this camera file since the map read it; nothing was saved:"};
inline constexpr MapCaption kReload{"ButtonMapReload", "Reload"};
inline constexpr MapCaption kSaveFailed{"TextMapSaveFailed", "This camera file could not be written; it is as it was:"};
inline constexpr MapCaption kEditRefused{"TextMapEditRefused", "The edit was not made:"};
// clang-format on

inline constexpr std::array kAll = {kEdit,          kSave,      kUndo,       kRedo,       kDelete,
                                    kApply,         kNewCamera, kCamera,     kName,       kType,
                                    kSpeed,         kDirType,   kDirection,  kEditHint,   kUnsaved,
                                    kChangedOnDisk, kReload,    kSaveFailed, kEditRefused};
} // namespace map_edit_text

// Edit mode's captions are shown as written (sentences, and names such as DirType).
inline QString MapEditCaption(const cNamesClass& names, const MapCaption& caption)
{
    return ToDisplay(names.Caption(caption.key, caption.builtIn, CaseRule::AsWritten));
}

} // namespace rq
