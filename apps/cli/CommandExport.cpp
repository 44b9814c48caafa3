#include "CliContext.h"
#include "InterruptGuard.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "export/ExportPass.h"
#include "export/ExportResults.h"
#include "export/ExportWorkList.h"
#include "formats/SpeedCameraTextFormat.h"

#include <optional>
#include <ostream>

namespace rq::cli {

namespace {

constexpr const char* kExportUsage =
    "usage: radarquill-cli [global options] export [--replace | --save-as FILE | --append FILE]"
    " [--results-file | --no-results-file]\n";

// The export driver's message for an append target that fails the header test.
constexpr const char* kInvalidAppendTarget =
    "Selected file is not a valid 'iGO 2006SE Plus' speed camera file.          ";

struct ExportOptions
{
    int mode = kReplaceFile;
    std::string file;
    std::optional<bool> resultsFile;
};

// Nullopt after a usage error, which it has reported.
std::optional<ExportOptions> ParseOptions(CliContext& context,
                                          const std::vector<std::string>& arguments)
{
    ExportOptions options;
    bool modeGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--replace" || word == "--save-as" || word == "--append") {
            if (modeGiven) {
                context.err << "radarquill-cli: export takes only one of --replace, --save-as "
                               "and --append\n"
                            << kExportUsage;
                return std::nullopt;
            }
            modeGiven = true;
            if (word == "--replace") {
                options.mode = kReplaceFile;
                continue;
            }
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                context.err << "radarquill-cli: " << word << " needs a file\n" << kExportUsage;
                return std::nullopt;
            }
            options.mode = word == "--save-as" ? kSaveFileAs : kAppendToFile;
            options.file = arguments[++i];
        } else if (word == "--results-file" || word == "--no-results-file") {
            options.resultsFile = word == "--results-file";
        } else {
            context.err << "radarquill-cli: unknown export option " << word << "\n" << kExportUsage;
            return std::nullopt;
        }
    }
    return options;
}

std::string FailureText(const ExportPassResult& result)
{
    switch (result.failure) {
    case ExportPassResult::Failure::TargetNotOpened:
        return "cannot write the speed camera file " + result.path;
    case ExportPassResult::Failure::CameraFileNotRead:
        return "cannot read the camera file " + result.path +
               "; the speed camera file was left as it was";
    case ExportPassResult::Failure::TargetNotWritten:
        return "writing the speed camera file " + result.path + " failed; it was left as it was";
    case ExportPassResult::Failure::TargetBusy:
        return "another export is writing the speed camera file " + result.path +
               " at this moment; this export wrote nothing to it";
    case ExportPassResult::Failure::Interrupted:
        return "the export was interrupted; the speed camera file " + result.path +
               " was left as it was";
    case ExportPassResult::Failure::None:
        break;
    }
    return {};
}

} // namespace

int RunExport(CliContext& context, const std::vector<std::string>& arguments)
{
    const auto options = ParseOptions(context, arguments);
    if (!options)
        return kExitUsage;
    AppState& state = context.state;

    ListAndClassify(context);
    if (!BuildExportWorkList(state)) {
        context.err << "radarquill-cli: no classified camera file to export in "
                    << CameraFolder(state) << "\n";
        return kExitFailed;
    }

    state.exportMode = options->mode;
    std::string target = options->mode == kReplaceFile ? SpeedCameraTextFile(state) : options->file;
    if (options->mode == kAppendToFile && !IsSpeedCameraTextFile(target)) {
        context.err << "radarquill-cli: " << kInvalidAppendTarget << "\n";
        return kExitFailed;
    }

    InterruptGuard interrupt;
    ExportPassOptions passOptions;
    passOptions.interrupted = [&interrupt] { return interrupt.Requested(); };
    const ExportPassResult result = RunExportPassDetailed(state, target, {}, passOptions);
    if (!result.leftover.empty())
        context.err << "radarquill-cli: note: " << result.leftover << "\n";
    if (!result.Succeeded()) {
        context.err << "radarquill-cli: " << FailureText(result) << "\n";
        interrupt.EndIfInterrupted();
        return kExitFailed;
    }

    const bool writeResults = options->resultsFile
                                  ? *options->resultsFile
                                  : GetUserFlag(context.store, kSettingSaveResults);
    if (writeResults && !WriteExportResultsFile(state, context.names))
        context.err << "radarquill-cli: warning: cannot write " << ExportResultsFile(state) << "\n";
    context.out << ExportResultsText(state.exportCounters, state.exportMode, context.names);
    return kExitOk;
}

} // namespace rq::cli
