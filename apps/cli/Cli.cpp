// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "CliContext.h"
#include "CliJson.h"
#include "CliOptions.h"
#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "core/Version.h"
#include "platform/AsciiText.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>

namespace rq::cli {

namespace {

constexpr const char* kEnglish = "English";

// The user's settings as the batch command sees them: read from the user's store, with the
// choices of the command line (--demo, --normal) and anything a command writes kept here for
// this run only. The batch command never changes the program's settings.
class OverlayStore : public IUserSettingsStore
{
public:
    explicit OverlayStore(const IUserSettingsStore& base) : m_base(base) {}
    std::optional<std::string> Read(const std::string& key) const override
    {
        if (const auto found = m_values.find(key); found != m_values.end())
            return found->second;
        return m_base.Read(key);
    }
    void Write(const std::string& key, const std::string& value) override { m_values[key] = value; }

private:
    const IUserSettingsStore& m_base;
    std::map<std::string, std::string> m_values;
};

// The languages the program offers: English and every lang/*.ini, named as the language list
// names them, in its order.
std::vector<std::string> LanguagesFound(const std::string& programFolder)
{
    std::vector<std::string> languages{kEnglish};
    const std::string folder = WithoutTrailingSlashes(LanguageFolder(programFolder));
    for (const std::string& file : ListFilesWildcard(folder, "*.ini").names)
        languages.push_back(ProperCase(std::string_view(file).substr(0, file.size() - 4)));
    std::sort(languages.begin(), languages.end(), [](const std::string& a, const std::string& b) {
        return CompareIgnoringCase(a, b) < 0;
    });
    languages.erase(std::unique(languages.begin(), languages.end(),
                                [](const std::string& a, const std::string& b) {
                                    return EqualsIgnoringCase(a, b);
                                }),
                    languages.end());
    return languages;
}

void ChooseLanguage(cNamesClass& names, const std::string& language)
{
    names.SetLanguage(language);
    const std::string folder = WithoutTrailingSlashes(names.Path());
    names.SetEnabled(FindFileIgnoringCase(folder, language + ".ini").has_value());
}

// Takes nothing: the stream of --quiet.
class NullBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// The results (the classification, the table) must have reached standard output: a full disk
// or a failing device there fails the run, as it fails cat.
int CheckStandardOutput(const CliStreams& streams, int status)
{
    errno = 0;
    streams.out.flush();
    // A command that failed has said why already.
    if (streams.out || status != kExitOk)
        return status;
    int error = errno;
    // A write that failed earlier left its reason behind; the stream buffer tries again.
    if (error == 0 && &streams.out == &std::cout && std::fflush(stdout) != 0)
        error = errno;
    PrintFailure(streams.err,
                 "write error: " + (error != 0 ? std::generic_category().message(error)
                                               : std::string("the output was not taken")));
    return kExitFailed;
}

int RunCommand(CliContext& context)
{
    switch (context.arguments.command) {
    case CliCommand::Classify:
        return RunClassify(context);
    case CliCommand::Export:
        return RunExport(context);
    case CliCommand::Import:
        return RunImport(context);
    case CliCommand::Edit:
        return RunEdit(context);
    case CliCommand::Add:
        return RunAdd(context);
    case CliCommand::Duplicates:
        return RunDuplicates(context);
    case CliCommand::None:
        break;
    }
    return UsageError(context.err, "no command given");
}

} // namespace

int UsageError(std::ostream& err, std::string_view reason)
{
    err << "radarquill-cli: " << reason << "\n" << kUsageHint << "\n";
    return kExitUsage;
}

int PrintFailure(std::ostream& err, std::string_view reason)
{
    err << "radarquill-cli: " << reason << "\n";
    return kExitFailed;
}

int Fail(CliContext& context, std::string_view reason)
{
    context.failure = reason;
    return PrintFailure(context.err, reason);
}

int RunCli(const std::vector<std::string>& words, const DefaultProgramFolder& defaultFolder,
           const IUserSettingsStore& store, const CliStreams& streams)
{
    const CliParseResult parsed = ParseCliArguments(words);
    if (!parsed.arguments)
        return UsageError(streams.err, parsed.error);
    const CliArguments& arguments = *parsed.arguments;
    if (arguments.IsSet(CliOption::Help)) {
        streams.out << CliHelpText(arguments.command);
        return kExitOk;
    }
    if (arguments.IsSet(CliOption::Version)) {
        streams.out << "radarquill-cli " << kVersionText << "\n";
        return kExitOk;
    }
    if (arguments.command == CliCommand::None)
        return UsageError(streams.err, "no command given");

    const std::optional<std::string> json = arguments.Value(CliOption::Json);
    if (json && json->empty())
        return UsageError(streams.err, "--json needs a file name ('-' for standard output)");
    const bool fileToStdout =
        arguments.command == CliCommand::Export && arguments.Value(CliOption::SaveAs) == "-";
    if (json == "-" && fileToStdout)
        return UsageError(streams.err,
                          "--json - and --save-as - cannot both write to standard output");

    std::optional<std::string> chosenFolder = arguments.Value(CliOption::ProgramFolder);
    if (!chosenFolder && !defaultFolder.environment)
        chosenFolder = defaultFolder.executableFolder;
    const Result<ProgramFolder> placed =
        FindProgramFolder(chosenFolder, defaultFolder.executableFolder,
                          defaultFolder.environment.value_or(UserEnvironment{}));
    if (!placed)
        return PrintFailure(streams.err, placed.Message());
    const std::string& programFolder = placed->folder;

    std::optional<std::string> language = arguments.Value(CliOption::Language);
    if (language) {
        const std::vector<std::string> languages = LanguagesFound(programFolder);
        const auto found =
            std::find_if(languages.begin(), languages.end(), [&](const std::string& name) {
                return EqualsIgnoringCase(name, *language);
            });
        // A language asked for by name whose file cannot be read (a folder of that name is not
        // even listed) is not run in English instead: the run fails, naming the file.
        if (const auto unread = LanguageFileFailure(
                WithoutTrailingSlashes(LanguageFolder(programFolder)), *language))
            return PrintFailure(streams.err, unread->Message());
        if (found == languages.end()) {
            std::string list;
            for (const std::string& name : languages)
                list += (list.empty() ? "" : ", ") + name;
            return UsageError(streams.err, "unknown language '" + *language +
                                               "' (languages found: " + list + ")");
        }
        language = *found;
    }

    OverlayStore overlay(store);
    for (const CliOption option : arguments.OptionsInOrder()) {
        if (option == CliOption::Demo || option == CliOption::Normal)
            overlay.Write(kSettingDemoMode, FlagText(option == CliOption::Demo));
    }

    const bool quiet = arguments.IsSet(CliOption::Quiet);
    NullBuffer nothing;
    std::ostream silent(&nothing);
    std::ostream& report = quiet                           ? silent
                           : (fileToStdout || json == "-") ? streams.err
                                                           : streams.out;

    const bool progress = streams.errIsTerminal && !quiet;
    CliContext context{AppState{},  cNamesClass{}, overlay,  arguments, streams, report,
                       streams.err, json,          progress, {},        false};
    context.state.programFolder = programFolder;
    context.names.SetPath(LanguageFolder(programFolder));
    context.names.SetSection("Radarquill");
    ChooseLanguage(context.names,
                   language ? *language : GetUserSetting(overlay, kSettingLanguage, kEnglish));
    ReloadData(context.state, overlay);
    // English captions serve where the language file cannot be read, but not without a word.
    if (const auto unread = LanguageFileFailure(WithoutTrailingSlashes(context.names.Path()),
                                                context.names.Language()))
        streams.err << "radarquill-cli: warning: " << unread->Message()
                    << "; the texts are in English\n";
    // Without its settings every command would work on wrong premises (nothing classified,
    // an export of nothing in place of the user's file), so none runs.
    const std::optional<Failure>& unreadSettings = context.state.settings->ReadFailure();

    // The export checks its own, once its target is known.
    if ((arguments.command != CliCommand::Export || unreadSettings) &&
        CheckOutputPaths(context, std::nullopt, std::nullopt) != kExitOk)
        return kExitUsage;
    const int status =
        unreadSettings ? Fail(context, unreadSettings->Message()) : RunCommand(context);
    if (status == kExitFailed && !context.jsonWritten && !context.failure.empty()) {
        const QJsonObject failed{{"command", QString::fromStdString(arguments.commandName)},
                                 {"verdict", "failed"},
                                 {"error", JsonText(context.failure)}};
        WriteJsonResults(context, failed);
    }
    return CheckStandardOutput(streams, status);
}

int RunCli(const std::vector<std::string>& arguments, const DefaultProgramFolder& defaultFolder,
           const IUserSettingsStore& store, std::ostream& out, std::ostream& err)
{
    std::istringstream nothing;
    return RunCli(arguments, defaultFolder, store, CliStreams{nothing, out, err, false});
}

} // namespace rq::cli
