// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::device_caption {

// The Export For Device window.
// clang-format off
inline constexpr CaptionKey kCommand{"ButtonExportForDevice", "Export For Device..."};
// Has its own key, apart from the command's, because the command carries trailing dots and the
// title does not.
inline constexpr CaptionKey kTitle{"TitleExportForDevice", "Export For Device"};
inline constexpr CaptionKey kFormat{"LabelDeviceFormat", "Format"};
// Shows as "File or Folder": the "#" keeps "or" lower case while ProperCase capitalises the other
// words.
inline constexpr CaptionKey kTarget{"LabelDeviceTarget", "File #or Folder"};
// These are three plain dots, not the single ellipsis character, and the markup leaves them alone.
inline constexpr CaptionKey kBrowse{"ButtonDeviceBrowse", "Browse..."};
inline constexpr CaptionKey kReplace{"OptionDeviceReplace", "Replace"};
inline constexpr CaptionKey kSaveAs{"OptionDeviceSaveAs", "Save As..."};
inline constexpr CaptionKey kAppend{"OptionDeviceAppend", "Append"};
// Easily confused with the key of kCommand: "ButtonDeviceExport" belongs to this button,
// "ButtonExportForDevice" to the command. Swapping them would still compile and would show the
// wrong text.
inline constexpr CaptionKey kExport{"ButtonDeviceExport", "Export"};
// A key of its own, separate from "ButtonCloseAdd" of the Add Cameras captions, so a language file
// has to translate both.
inline constexpr CaptionKey kClose{"ButtonDeviceClose", "Close"};
// The main window's Leave out duplicates, shown and changed here too.
inline constexpr CaptionKey kLeaveOutDuplicates{"CheckDeviceLeaveOutDuplicates", "Leave out duplicates", CaptionForm::Verbatim};
// Messages and tooltips, shown as written.
inline constexpr CaptionKey kNeedsGpsBabel{"MessageDeviceNeedsGpsBabel", "Writing GPI needs GPSBabel (Debian package gpsbabel).", CaptionForm::Verbatim};
// Verbatim keeps the sentence's lower-case words, which the default form would capitalise. It also
// means that "#" in a translation is shown rather than read as markup.
inline constexpr CaptionKey kNoTarget{"MessageDeviceNoTarget", "Choose the file or folder to write to.", CaptionForm::Verbatim};
inline constexpr CaptionKey kFailed{"MessageDeviceFailed", "The export failed; every file was left as it was.", CaptionForm::Verbatim};
// Asked before a folder format replaces files of its own kind already in the folder.
inline constexpr CaptionKey kReplaceFiles{"MessageDeviceReplaceFiles", "This folder already holds files of this format. Replace them?", CaptionForm::Verbatim};
// Kept separate from the box's own label. Being Verbatim, a translation may use quotes or "&" here
// and both will show, whereas FormatCaption would drop them. Like the other values, it is cut
// after 254 characters when it comes from the language file; the built-in English is not cut.
inline constexpr CaptionKey kLeaveOutDuplicatesTip{"TipDeviceLeaveOutDuplicates", "The same choice as the main window's box: cameras that the duplicates search finds are not exported.", CaptionForm::Verbatim};
// clang-format on

inline constexpr std::array kTable = {kCommand,
                                      kTitle,
                                      kFormat,
                                      kTarget,
                                      kBrowse,
                                      kReplace,
                                      kSaveAs,
                                      kAppend,
                                      kExport,
                                      kClose,
                                      kLeaveOutDuplicates,
                                      kNeedsGpsBabel,
                                      kNoTarget,
                                      kFailed,
                                      kReplaceFiles,
                                      kLeaveOutDuplicatesTip};

} // namespace rq::device_caption
