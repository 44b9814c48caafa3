// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::import_caption {

// The import window: its folders, options, buttons, status pictures and the sentence that sums up
// a run.
// clang-format off
inline constexpr CaptionKey kTitleImportFiles{"TitleImportFiles", "Import Files"};
// As in the other caption headers, kTable repeats the constants by hand; a new one has to be added
// there too, or the table lacks it without any compile error.
inline constexpr CaptionKey kFrameSelections{"FrameSelections", "Selections"};
inline constexpr CaptionKey kLabelSourceFolder{"LabelSourceFolder", "Source Folder"};
inline constexpr CaptionKey kLabelTargetFolder{"LabelTargetFolder", "Target Folder"};
// The text is the bare singular word although the key speaks of a number; the same holds for
// kLabelNumberOfCameras.
inline constexpr CaptionKey kLabelNumberOfFiles{"LabelNumberOfFiles", "File"};
inline constexpr CaptionKey kLabelNumberOfCameras{"LabelNumberOfCameras", "Camera"};
inline constexpr CaptionKey kFrameActions{"FrameActions", "Actions"};
// Ends in "then" because the sentence runs on into one of the two conversion options below. A
// changed text has to stay open at its end in the same way.
inline constexpr CaptionKey kCheckDeleteExistingFiles{"CheckDeleteExistingFiles", "Delete any existing files in target folder, then", CaptionForm::AsWritten};
// Continues the sentence begun by kCheckDeleteExistingFiles, yet must also make sense alone, when
// nothing is deleted first.
inline constexpr CaptionKey kOptionSourceOV2Files{"OptionSourceOV2Files", "Convert all OV2 source files to Ascii and save in target folder", CaptionForm::AsWritten};
// Differs from the OV2 option only in the source format, so the two texts should be changed
// together.
inline constexpr CaptionKey kOptionSourceTXTFiles{"OptionSourceTXTFiles", "Convert all TXT source files to Ascii and save in target folder", CaptionForm::AsWritten};
inline constexpr CaptionKey kButtonStart{"ButtonStart", "Start"};
inline constexpr CaptionKey kButtonCancel{"ButtonCancel", "Cancel"};
inline constexpr CaptionKey kButtonFinish{"ButtonFinish", "Finish"};
// The three escapes are the UTF-8 bytes of the single character U+2026, the ellipsis, which keeps
// this literal independent of the source file's encoding. A hex escape swallows every hex digit
// after it, so a digit or a letter from a to f must not be put directly behind \xA6.
inline constexpr CaptionKey kButtonDetails{"ButtonDetails", "Details\xE2\x80\xA6"};
// What an import did, in a sentence under the buttons: "3 of 4 files read; 1 could not be
// read - see Details...".
inline constexpr CaptionKey kImportFilesRead{"MessageImportFilesRead", "%1 of %2 files read", CaptionForm::Verbatim};
// A clause, not a sentence: no full stop, because it is joined to kImportFilesRead. With 4 files
// of which 1 fails, the two give "3 of 4 files read" and "1 could not be read".
inline constexpr CaptionKey kImportFilesFailed{"MessageImportFilesFailed", "%1 could not be read", CaptionForm::Verbatim};
// The number stands last, behind a colon, so the wording is right for 1 as well as for 20 and
// needs no singular form.
inline constexpr CaptionKey kImportLinesPassedOver{"MessageImportLinesPassedOver", "lines passed over: %1", CaptionForm::Verbatim};
// Refers to the button of kButtonDetails by its word, so renaming that button means changing this
// text too.
inline constexpr CaptionKey kImportSeeDetails{"MessageImportSeeDetails", "see Details", CaptionForm::Verbatim};
// A full sentence with its own full stop, unlike the clauses above. It tells the user that
// stopping does not undo the files already written.
inline constexpr CaptionKey kImportStopped{"MessageImportStopped", "The import was stopped; the files written so far stay.", CaptionForm::Verbatim};
inline constexpr CaptionKey kImportNotEmptied{"MessageImportNotEmptied", "Nothing was imported: the camera folder could not be emptied.", CaptionForm::Verbatim};
// Tooltips of the import window's status pictures.
inline constexpr CaptionKey kToolTipPictureDelete{"ToolTipPictureDelete", "The camera files of the target folder will be moved to the trash", CaptionForm::Verbatim};
// The counterpart of kToolTipPictureDelete. It speaks of camera files only, so the folder may
// still hold other files.
inline constexpr CaptionKey kToolTipPictureNoDelete{"ToolTipPictureNoDelete", "The target folder holds no camera files", CaptionForm::Verbatim};
inline constexpr CaptionKey kToolTipPictureFinished{"ToolTipPictureFinished", "The import has finished", CaptionForm::Verbatim};
inline constexpr CaptionKey kToolTipPictureIncomplete{"ToolTipPictureIncomplete", "The import is incomplete", CaptionForm::Verbatim};
// clang-format on

inline constexpr std::array kTable = {kTitleImportFiles,
                                      kFrameSelections,
                                      kLabelSourceFolder,
                                      kLabelTargetFolder,
                                      kLabelNumberOfFiles,
                                      kLabelNumberOfCameras,
                                      kFrameActions,
                                      kCheckDeleteExistingFiles,
                                      kOptionSourceOV2Files,
                                      kOptionSourceTXTFiles,
                                      kButtonStart,
                                      kButtonCancel,
                                      kButtonFinish,
                                      kButtonDetails,
                                      kImportFilesRead,
                                      kImportFilesFailed,
                                      kImportLinesPassedOver,
                                      kImportSeeDetails,
                                      kImportStopped,
                                      kImportNotEmptied,
                                      kToolTipPictureDelete,
                                      kToolTipPictureNoDelete,
                                      kToolTipPictureFinished,
                                      kToolTipPictureIncomplete};

} // namespace rq::import_caption
