// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliContext.h"

#include "core/PassReport.h"

#include <QJsonObject>

namespace rq::cli {

// "passedOver": {"total": n, "reasons": [{"reason": "type 31", "count": 12}, ...]}, the totals
// of the lines a pass passed over.
void AddPassReport(QJsonObject& object, const PassReport& report);

// With --report FILE: writes the report there as tab-separated UTF-8 and its totals per reason
// on standard error. False (after the error line) when the file cannot be written.
bool WritePassReport(CliContext& context, const PassReport& report);

} // namespace rq::cli
