// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliReport.h"

#include "CliJson.h"

#include "platform/TextFile.h"

#include <QJsonArray>

#include <ostream>

namespace rq::cli {

// Gives what a pass skipped to two outputs: the JSON results, and the --report file with its
// totals on standard error. The JSON gets the totals whether or not --report was given.
void AddPassReport(QJsonObject& object, const PassReport& report)
{
    QJsonArray reasons;
    for (const auto& [reason, count] : report.Totals())
        reasons.append(
            QJsonObject{{"reason", JsonText(reason)}, {"count", static_cast<qint64>(count)}});
    object["passedOver"] =
        QJsonObject{{"total", static_cast<qint64>(report.Count())}, {"reasons", reasons}};
}

bool WritePassReport(CliContext& context, const PassReport& report)
{
    const auto file = context.arguments.Value(CliOption::Report);
    // No --report is success, so the caller's exit status does not change.
    if (!file)
        return true;
    for (const auto& [reason, count] : report.Totals())
        context.err << "radarquill-cli: passed over: " << PassReportText(reason) << ": " << count
                    << "\n";
    // The totals are already on standard error by now, so a failed write loses only the file.
    if (const Status written = WriteWholeFile(*file, report.ToTsv()); !written) {
        const std::string& reason = written.Error().detail;
        context.err << "radarquill-cli: cannot write the report " << *file
                    << (reason.empty() ? "" : ": ") << reason << "\n";
        return false;
    }
    return true;
}

} // namespace rq::cli
