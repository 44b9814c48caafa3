// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::report_caption {

// The report of lines passed over: its window, its columns and the saving of it.
// clang-format off
inline constexpr CaptionKey kTitlePassReport{"TitlePassReport", "Lines Passed Over"};
inline constexpr CaptionKey kLabelReportFile{"LabelReportFile", "File"};
inline constexpr CaptionKey kLabelReportLine{"LabelReportLine", "Line"};
inline constexpr CaptionKey kLabelReportReason{"LabelReportReason", "Reason"};
inline constexpr CaptionKey kLabelReportText{"LabelReportText", "Text"};
inline constexpr CaptionKey kFrameReportTotals{"FrameReportTotals", "Totals"};
inline constexpr CaptionKey kButtonSaveReport{"ButtonSaveReport", "Save"};
inline constexpr CaptionKey kButtonCloseReport{"ButtonCloseReport", "Close"};
inline constexpr CaptionKey kTitleSaveReportDialogue{"TitleSaveReportDialogue", "Save Lines Passed Over"};
// A report of lines passed over that could not be saved; the file and the folder's trouble
// follow.
inline constexpr CaptionKey kReportNotSaved{"MessageReportNotSaved", "The report could not be saved.", CaptionForm::Verbatim};
inline constexpr CaptionKey kFilterTsvFile{"FilterTabSeparatedText", "Tab-Separated Text (*.tsv)", CaptionForm::Verbatim};
// Where in an OV2 file a record passed over starts: "byte 1234".
inline constexpr CaptionKey kReportByte{"LabelReportByte", "byte", CaptionForm::Verbatim};
// clang-format on

inline constexpr std::array kTable = {
    kTitlePassReport,         kLabelReportFile,   kLabelReportLine,  kLabelReportReason,
    kLabelReportText,         kFrameReportTotals, kButtonSaveReport, kButtonCloseReport,
    kTitleSaveReportDialogue, kReportNotSaved,    kFilterTsvFile,    kReportByte};

} // namespace rq::report_caption
