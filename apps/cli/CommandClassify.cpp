// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"
#include "CliJson.h"

#include "core/Classification.h"
#include "core/DataFolders.h"
#include "platform/FileServices.h"

#include <ostream>
#include <string_view>

namespace rq::cli {

// A control byte could end the line or fake another; a backslash keeps the escapes
// unambiguous.
void WriteEscapedName(std::ostream& out, std::string_view name)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : name) {
        // Going through unsigned char keeps bytes from 0x80 up above the 0x20 limit, so UTF-8
        // letters pass unchanged; a signed char would make them negative and escape them. An
        // escape byte 0x1B is written as \x1b: high half 1, low half 11, which is b.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\')
            out << "\\\\";
        else if (c == '\t')
            out << "\\t";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\n')
            out << "\\n";
        else if (u < 0x20 || u == 0x7F)
            out << "\\x" << kHex[u >> 4] << kHex[u & 15];
        else
            out << c;
    }
}

// The result is left in context.state.catalogue, where the commands read it. Nothing is returned
// or reported here, so callers run CameraFolderReadable first. The settings pointer is
// dereferenced and must be set.
void ListAndClassify(CliContext& context)
{
    PerType<bool> allAuto;
    allAuto.fill(true);
    ClassifyFiles(context.state.catalogue, *context.state.settings, allAuto);
}

namespace {

std::string CameraFolderName(const AppState& state)
{
    std::string folder = CameraFolder(state);
    // The size test keeps the root folder "/" from becoming empty; "/data/cams//" becomes
    // "/data/cams".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

bool CameraFolderReadable(CliContext& context)
{
    const std::string folder = CameraFolderName(context.state);
    const auto listing = ListFolderFiles(folder);
    // A listing that broke off part way counts as unreadable too, so no command goes on with only
    // some of the files.
    if (listing && listing->complete)
        return true;
    Fail(context, "the camera folder " + folder +
                      (FolderExists(folder) ? " cannot be read" : " does not exist"));
    return false;
}

int RunClassify(CliContext& context)
{
    if (!context.arguments.operands.empty())
        return UsageError(context.err, "classify takes no arguments");
    if (!CameraFolderReadable(context))
        return kExitFailed;
    ListAndClassify(context);

    const Catalogue& catalogue = context.state.catalogue;
    QJsonArray types;
    QJsonArray unclassified;
    qint64 classified = 0;
    // List 0 holds the files without a type. It has its own JSON array, and the continue below
    // keeps it out of both types and the classified count, so the total can add the two without
    // counting a file twice.
    for (int list : {1, 2, 3, 4, 5, 0}) {
        QJsonArray files;
        for (const auto& entry : catalogue.List(list).Entries()) {
            context.report << list << '\t';
            WriteEscapedName(context.report, entry.name);
            context.report << '\n';
            files.append(JsonText(entry.name));
        }
        if (list == 0) {
            unclassified = files;
            continue;
        }
        classified += files.size();
        QJsonObject type = JsonType(list);
        type["files"] = files;
        types.append(type);
    }
    const QJsonObject results{
        {"command", "classify"},
        {"cameraFolder", JsonText(CameraFolderName(context.state))},
        {"types", types},
        {"unclassified", unclassified},
        {"totals", QJsonObject{{"files", classified + unclassified.size()},
                               {"classified", classified},
                               {"unclassified", unclassified.size()}}},
        {"verdict", "done"},
    };
    return WriteJsonResults(context, results) ? kExitOk : kExitFailed;
}

} // namespace rq::cli
