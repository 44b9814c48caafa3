// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/captions/AddCaptions.h"
#include "localisation/captions/CommonCaptions.h"
#include "localisation/captions/DeviceCaptions.h"
#include "localisation/captions/DuplicatesCaptions.h"
#include "localisation/captions/ExportCaptions.h"
#include "localisation/captions/ImportCaptions.h"
#include "localisation/captions/MainCaptions.h"
#include "localisation/captions/MapCaptions.h"
#include "localisation/captions/MapEditCaptions.h"
#include "localisation/captions/RenameCaptions.h"
#include "localisation/captions/ReportCaptions.h"
#include "localisation/captions/ResultsCaptions.h"

#include <array>
#include <span>
#include <string_view>

namespace rq {

// One family's table of captions.
struct CaptionTable
{
    // A plain label, not an identifier: "map edit" has a blank where its namespace has an
    // underscore.
    std::string_view family;
    // A view that owns nothing. It may point at a kTable because those are namespace-scope
    // constants that live as long as the program. The span also hides each table's length, so the
    // 22 captions of "add" and the 4 of "common" fit the same entry type. A caption left out of
    // its family's kTable is not reached through this view, even though Caption can still look it
    // up.
    std::span<const CaptionKey> keys;
};

// Every family's table: the keys the shipped language files are checked against. A new
// family's table joins this list.
inline constexpr std::array kCaptionTables = {
    CaptionTable{"main", main_caption::kTable},
    CaptionTable{"export", export_caption::kTable},
    CaptionTable{"results", results_caption::kTable},
    CaptionTable{"import", import_caption::kTable},
    CaptionTable{"report", report_caption::kTable},
    CaptionTable{"rename", rename_caption::kTable},
    CaptionTable{"common", common_caption::kTable},
    CaptionTable{"map", map_caption::kTable},
    CaptionTable{"map edit", map_edit_caption::kTable},
    CaptionTable{"add", add_caption::kTable},
    CaptionTable{"device", device_caption::kTable},
    CaptionTable{"duplicates", duplicates_caption::kTable},
};

} // namespace rq
