#include "Cli.h"

#include "CliContext.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "core/Version.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"

#include <optional>
#include <ostream>

namespace rq::cli {

namespace {

constexpr const char* kUsage =
    "usage: radarquill-cli [--program-folder DIR] [--demo | --normal] [--language NAME] COMMAND\n"
    "\n"
    "commands:\n"
    "  classify            list the camera files and print \"<type>\\t<name>\" for each\n"
    "  export [--replace | --save-as FILE | --append FILE] [--results-file | --no-results-file]\n"
    "                      export every classified camera into a speed-camera text file\n"
    "  import ov2|txt      convert the import folder's OV2 or text files into camera files\n"
    "\n"
    "options:\n"
    "  --program-folder DIR  the program folder (default: the folder of this program)\n"
    "  --demo, --normal      the demonstration or the normal data tree\n"
    "                        (default: the program's Demonstration Mode setting)\n"
    "  --language NAME       the language of the results table (default: the program's)\n"
    "  --help, --version\n";

// Turns the demonstration choice into the value LoadDataFolders reads, without writing
// the user's store: the batch command never changes the program's settings.
class OverlayStore : public IUserSettingsStore
{
public:
    explicit OverlayStore(IUserSettingsStore& base) : m_base(base) {}
    void Override(const std::string& key, std::string value)
    {
        m_key = key;
        m_value = std::move(value);
    }
    std::optional<std::string> Read(const std::string& key) const override
    {
        if (m_value && key == m_key)
            return m_value;
        return m_base.Read(key);
    }
    void Write(const std::string& key, const std::string& value) override
    {
        m_base.Write(key, value);
    }

private:
    IUserSettingsStore& m_base;
    std::string m_key;
    std::optional<std::string> m_value;
};

void ChooseLanguage(cNamesClass& names, const std::string& language)
{
    names.SetLanguage(language);
    const std::string folder = names.Path().substr(0, names.Path().size() - 1);
    names.SetEnabled(FindFileIgnoringCase(folder, language + ".ini").has_value());
}

} // namespace

int RunCli(const std::vector<std::string>& arguments, const std::string& defaultProgramFolder,
           IUserSettingsStore& store, std::ostream& out, std::ostream& err, ITrash* trash)
{
    std::string programFolder = defaultProgramFolder;
    std::optional<bool> demo;
    std::optional<std::string> language;
    std::size_t i = 0;
    for (; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--help" || word == "-h") {
            out << kUsage;
            return kExitOk;
        }
        if (word == "--version") {
            out << "radarquill-cli " << kVersionText << "\n";
            return kExitOk;
        }
        if (word == "--program-folder" || word == "--language") {
            if (i + 1 >= arguments.size()) {
                err << "radarquill-cli: " << word << " needs a value\n" << kUsage;
                return kExitUsage;
            }
            (word == "--program-folder" ? programFolder : language.emplace()) = arguments[++i];
        } else if (word == "--demo" || word == "--normal") {
            demo = word == "--demo";
        } else if (!word.empty() && word[0] == '-') {
            err << "radarquill-cli: unknown option " << word << "\n" << kUsage;
            return kExitUsage;
        } else {
            break;
        }
    }
    if (i >= arguments.size()) {
        err << "radarquill-cli: no command given\n" << kUsage;
        return kExitUsage;
    }
    const std::string command = arguments[i];
    const std::vector<std::string> rest(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        arguments.end());
    if (command != "classify" && command != "export" && command != "import") {
        err << "radarquill-cli: unknown command " << command << "\n" << kUsage;
        return kExitUsage;
    }
    while (programFolder.size() > 1 && programFolder.back() == '/')
        programFolder.pop_back();
    if (!FolderExists(programFolder)) {
        err << "radarquill-cli: the program folder " << programFolder << " does not exist\n";
        return kExitFailed;
    }

    OverlayStore overlay(store);
    if (demo)
        overlay.Override(kSettingDemoMode, FlagText(*demo));

    CliContext context{AppState{}, cNamesClass{}, overlay, out, err};
    context.trash = trash;
    context.state.programFolder = programFolder;
    context.names.SetPath(LanguageFolder(programFolder));
    context.names.SetSection("Radarquill");
    ChooseLanguage(context.names,
                   language ? *language : GetUserSetting(overlay, kSettingLanguage, "English"));
    ReloadData(context.state, overlay);

    if (command == "classify")
        return RunClassify(context, rest);
    if (command == "export")
        return RunExport(context, rest);
    return RunImport(context, rest);
}

} // namespace rq::cli
