// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliContext.h"

#include "core/DataFolders.h"
#include "platform/FilePlace.h"
#include "platform/FileServices.h"

#include <dirent.h>
#include <ostream>
#include <vector>

namespace rq::cli {

namespace {

struct Output
{
    std::string what; // "--report FILE"
    FilePlace place;
};

// A file an output may not be, or a folder it may not be in (with every file of it).
struct Guarded
{
    std::string what; // "the export target"
    FilePlace place;
    bool folder = false;
};

void AddFolder(std::vector<Guarded>& guarded, const std::string& folder, const std::string& what)
{
    const std::string path =
        folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    const auto place = PlaceOf(path);
    if (!place || !place->exists)
        return;
    const std::string text = what + " " + path;
    guarded.push_back({text, *place, true});
    // By inode too: a link or a hard link elsewhere to one of its files.
    DIR* listing = ::opendir(path.c_str());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (const auto file = PlaceOf(JoinPath(path, name)); file && file->exists)
            guarded.push_back({text, *file, false});
    }
    ::closedir(listing);
}

} // namespace

int CheckOutputPaths(CliContext& context, const std::optional<std::string>& exportTarget,
                     const std::optional<std::string>& resultsFile)
{
    std::vector<Output> outputs;
    const auto add = [&outputs](const std::string& what, const std::string& path) {
        if (const auto place = PlaceOf(path))
            outputs.push_back({what, *place});
    };
    if (const auto report = context.arguments.Value(CliOption::Report); report && !report->empty())
        add("--report " + *report, *report);
    if (context.json && *context.json != "-")
        add("--json " + *context.json, *context.json);
    if (resultsFile)
        add("the results file " + *resultsFile, *resultsFile);

    std::vector<Guarded> guarded;
    if (exportTarget)
        if (const auto place = PlaceOf(*exportTarget))
            guarded.push_back({"the export target " + *exportTarget, *place});
    const std::string& program = context.state.programFolder;
    const std::string settings =
        FindFileIgnoringCase(program, "Settings.ini").value_or(JoinPath(program, "Settings.ini"));
    if (const auto place = PlaceOf(settings))
        guarded.push_back({"the settings file " + settings, *place});
    // An output in one of these folders would be taken for one of their files.
    AddFolder(guarded, CameraFolder(context.state), "a file of the camera folder");
    AddFolder(guarded, LanguageFolder(program), "a file of the language folder");
    for (const Output& output : outputs)
        guarded.push_back({"also " + output.what, output.place});

    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output& output = outputs[i];
        for (const Guarded& g : guarded) {
            if (g.what == "also " + output.what)
                break; // only the outputs before this one
            if (output.place.SameAs(g.place) || (g.folder && output.place.InFolder(g.place))) {
                context.err << "radarquill-cli: " << output.what << " is " << g.what
                            << "; choose another file\n";
                return kExitUsage;
            }
        }
    }
    return kExitOk;
}

} // namespace rq::cli
