// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"

#include <QString>

#include <array>

namespace rq {

// The captions of the Export For Device window: a key of the language files and the built-in
// English text, with the captions' markup ("#" before a word that stays in lower case).
struct DeviceCaption
{
    const char* key;
    const char* builtIn;
};

namespace device_text {
// clang-format off
inline constexpr DeviceCaption kCommand{"ButtonExportForDevice", "Export For Device..."};
inline constexpr DeviceCaption kTitle{"TitleExportForDevice", "Export For Device"};
inline constexpr DeviceCaption kFormat{"LabelDeviceFormat", "Format"};
inline constexpr DeviceCaption kTarget{"LabelDeviceTarget", "File #or Folder"};
inline constexpr DeviceCaption kBrowse{"ButtonDeviceBrowse", "Browse..."};
inline constexpr DeviceCaption kReplace{"OptionDeviceReplace", "Replace"};
inline constexpr DeviceCaption kSaveAs{"OptionDeviceSaveAs", "Save As..."};
inline constexpr DeviceCaption kAppend{"OptionDeviceAppend", "Append"};
inline constexpr DeviceCaption kExport{"ButtonDeviceExport", "Export"};
inline constexpr DeviceCaption kClose{"ButtonDeviceClose", "Close"};
// Messages and tooltips, shown as written.
inline constexpr DeviceCaption kNeedsGpsBabel{"MessageDeviceNeedsGpsBabel", "Writing GPI needs GPSBabel (Debian package gpsbabel)."};
inline constexpr DeviceCaption kNoTarget{"MessageDeviceNoTarget", "Choose the file or folder to write to."};
inline constexpr DeviceCaption kFailed{"MessageDeviceFailed", "The export failed; every file was left as it was."};
inline constexpr DeviceCaption kReplaceFiles{"MessageDeviceReplaceFiles", "This folder already holds files of this format. Replace them?"};
// clang-format on

inline constexpr std::array kAll = {kCommand,       kTitle,    kFormat, kTarget,      kBrowse,
                                    kReplace,       kSaveAs,   kAppend, kExport,      kClose,
                                    kNeedsGpsBabel, kNoTarget, kFailed, kReplaceFiles};
} // namespace device_text

// A caption in the chosen language, its markup applied.
QString DeviceCaptionText(const cNamesClass& names, const DeviceCaption& caption);
// A message in the chosen language, as written.
QString DeviceMessageText(const cNamesClass& names, const DeviceCaption& caption);

} // namespace rq
