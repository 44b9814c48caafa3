#include "CliContext.h"
#include "ImportInterrupt.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "import/ImportRun.h"
#include "localisation/TextDecoding.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"

#include <csignal>
#include <ostream>

namespace rq::cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
}

// The batch command shows nothing while it runs; it only hands Ctrl-C to the run.
class CliImportObserver : public IImportObserver
{
public:
    bool CancelRequested() override { return ImportInterruptRequested(); }
    void ProcessPendingInput() override {}
    void UpdateImportStatus(ImportStatusMode) override {}
    void ShowCameraCount(std::int32_t) override {}
    void TargetEmptied() override {}
};

} // namespace

struct ImportInterruptScope::Saved
{
    struct sigaction previous;
};

ImportInterruptScope::ImportInterruptScope() : m_saved(new Saved{})
{
    g_interrupted = 0;
    struct sigaction action
    {
    };
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_saved->previous);
}

ImportInterruptScope::~ImportInterruptScope()
{
    sigaction(SIGINT, &m_saved->previous, nullptr);
    delete m_saved;
}

bool ImportInterruptRequested()
{
    return g_interrupted != 0;
}

int RunImport(CliContext& context, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1 ||
        (!EqualsIgnoringCase(arguments[0], "ov2") && !EqualsIgnoringCase(arguments[0], "txt"))) {
        context.err << "radarquill-cli: import takes one argument: ov2 or txt\n";
        return kExitUsage;
    }
    if (GetUserFlag(context.store, kSettingDemoMode)) {
        context.err << "radarquill-cli: import is not available in demonstration mode "
                       "(use --normal)\n";
        return kExitUsage;
    }
    const ImportSourceKind kind =
        EqualsIgnoringCase(arguments[0], "ov2") ? ImportSourceKind::Ov2 : ImportSourceKind::Text;

    ImportVerdict verdict;
    CliImportObserver observer;
    ImportRun run(context.state, observer);
    {
        ImportInterruptScope interrupt;
        verdict = run.Run(kind);
    }
    const std::string target = ImportTargetFolder(context.state);
    if (verdict == ImportVerdict::TargetNotEmptied) {
        context.err << "radarquill-cli: the target folder " << target
                    << (FolderExists(target) ? " could not be emptied" : " does not exist")
                    << "; nothing was imported\n";
        return kExitFailed;
    }

    const std::string files = DecodeForDisplay(context.names.LabelNumberOfFiles());
    const std::int32_t sources =
        CountFolderFiles(ImportSourceFolder(context.state, kind), ImportSourceExtension(kind));
    context.out << DecodeForDisplay(context.names.LabelSourceFolder()) << "  "
                << ImportSourcePattern(kind) << "  " << CountText(sources, files) << "\n";
    context.out << DecodeForDisplay(context.names.LabelTargetFolder()) << "  "
                << ImportTargetPattern() << "  "
                << CountText(CountFolderFiles(target, ".asc"), files) << "\n";
    if (kind == ImportSourceKind::Text) {
        context.out << CountText(run.Text().CamerasRead(),
                                 DecodeForDisplay(context.names.LabelNumberOfCameras()))
                    << "\n";
    }

    // Why a run is incomplete, for the log of whoever runs the batch.
    if (ImportInterruptRequested())
        context.err << "radarquill-cli: the import was cancelled\n";
    if (run.FailedOv2Files() > 0)
        context.err << "radarquill-cli: " << run.FailedOv2Files()
                    << " OV2 file(s) could not be converted\n";
    if (const auto types = run.Text().SkippedRecords() - run.Text().CarriageReturnRecords();
        types > 0)
        context.err << "radarquill-cli: " << types
                    << " line(s) with a camera type other than 1 to 5 skipped\n";
    if (run.Text().CarriageReturnRecords() > 0)
        context.err << "radarquill-cli: " << run.Text().CarriageReturnRecords()
                    << " line(s) with a carriage return inside a field skipped\n";
    if (run.Text().FailedFiles() > 0)
        context.err << "radarquill-cli: " << run.Text().FailedFiles()
                    << " file(s) could not be read or written, or held no readable line\n";

    const bool finished = verdict == ImportVerdict::Finished;
    context.out << (finished ? "Finished" : "Incomplete") << "\n";
    return finished ? kExitOk : kExitFailed;
}

} // namespace rq::cli
