// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/CaptionKey.h"

#include <array>

namespace rq::results_caption {

// The results of an export: the results window and the results file "Export Results.txt" the
// export writes.
// clang-format off
inline constexpr CaptionKey kFrameMainExported{"FrameMainExported", "Exported Speed Camera Results"};
inline constexpr CaptionKey kFrameMainAppended{"FrameMainAppended", "Appended Speed Camera Results"};
inline constexpr CaptionKey kLabelFilesProcessed{"LabelFilesProcessed", "Files Processed"};
inline constexpr CaptionKey kLabelExportedCameras{"LabelExportedCameras", "Exported Cameras"};
inline constexpr CaptionKey kLabelAppendedCameras{"LabelAppendedCameras", "Appended Cameras"};
inline constexpr CaptionKey kLabelSkippedCameras{"LabelSkippedCameras", "Skipped Cameras"};
inline constexpr CaptionKey kFrameAllTypes{"FrameAllTypes", "All Types"};
inline constexpr CaptionKey kLabelTotalFilesAndCameras{"LabelTotalFilesAndCameras", "Total Files #and Cameras"};
inline constexpr CaptionKey kButtonCloseResults{"ButtonCloseResults", "Close"};
inline constexpr CaptionKey kCheckShowResults{"CheckShowResults", "Show results summary after exporting speed cameras", CaptionForm::AsWritten};
// The export went well, but "Export Results.txt" could not be written; the file follows.
inline constexpr CaptionKey kResultsFileNotWritten{"MessageResultsFileNotWritten", "The export is complete, but its results file could not be written.", CaptionForm::Verbatim};
// How many cameras the export left out as the same camera from a second source.
inline constexpr CaptionKey kLeftOutDuplicates{"LabelLeftOutDuplicates", "Left out as duplicates: %1", CaptionForm::Verbatim};
// clang-format on

inline constexpr std::array kTable = {
    kFrameMainExported,    kFrameMainAppended,   kLabelFilesProcessed,   kLabelExportedCameras,
    kLabelAppendedCameras, kLabelSkippedCameras, kFrameAllTypes,         kLabelTotalFilesAndCameras,
    kButtonCloseResults,   kCheckShowResults,    kResultsFileNotWritten, kLeftOutDuplicates};

} // namespace rq::results_caption
