// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace rq::cli {

namespace {

// clang-format off
constexpr CliOptionSpec kOptions[] = {
    {CliOption::Help, "help", "h", nullptr, "show this help; after a command, that command's", kEveryCommand},
    {CliOption::Version, "version", nullptr, nullptr, "print the version and stop", kEveryCommand},
    {CliOption::ProgramFolder, "program-folder", nullptr, "DIR", "the program folder (default: the folder of this program\n"
                                                                   "when it holds Settings.ini, else ~/.local/share/Radarquill)", kEveryCommand},
    {CliOption::Demo, "demo", nullptr, nullptr, "work on the demonstration tree", kEveryCommand},
    {CliOption::Normal, "normal", nullptr, nullptr, "work on the normal tree (default for both: the program's\n"
                                                    "Demonstration Mode setting)", kEveryCommand},
    {CliOption::Language, "language", nullptr, "NAME", "the language of the results (default: the program's)", kEveryCommand},
    {CliOption::Json, "json", nullptr, "FILE", "also write the results as JSON to FILE ('-': standard output)", kEveryCommand},
    {CliOption::Quiet, "quiet", "q", nullptr, "print nothing but errors", kEveryCommand},
    {CliOption::Replace, "replace", nullptr, nullptr, "replace txt/SpeedCamText.txt (the default)", CliCommand::Export},
    {CliOption::SaveAs, "save-as", nullptr, "FILE", "create or replace FILE ('-': write to standard output)", CliCommand::Export},
    {CliOption::Append, "append", nullptr, "FILE", "add the cameras to FILE, which must start with the header", CliCommand::Export},
    {CliOption::ResultsFile, "results-file", nullptr, nullptr, "write Export Results.txt", CliCommand::Export},
    {CliOption::NoResultsFile, "no-results-file", nullptr, nullptr, "do not write Export Results.txt (default: the program's\n"
                                                                    "Save Results setting)", CliCommand::Export},
    {CliOption::Layout, "layout", nullptr, "plain|idx", "the layout of a new file: plain, or idx with an index column\n"
                                                        "(default: ExportLayout of Settings.ini; --append keeps the\n"
                                                        "file's own)", CliCommand::Export},
    {CliOption::NoTrash, "no-trash", nullptr, nullptr, "delete the files import removes from asc/ instead of moving\n"
                                                       "them to the desktop trash", CliCommand::Import},
    {CliOption::Report, "report", nullptr, "FILE", "write every line passed over to FILE (tab-separated: file,\n"
                                                   "line, reason, text) and its totals per reason on standard error",
     CliCommand::Export | CliCommand::Import | CliCommand::Add},
    {CliOption::Add, "add", nullptr, "LON,LAT,NAME[,DIRTYPE,DIRECTION]", "add a camera at the end of FILE (created when\n"
                                                                       "missing)", CliCommand::Edit},
    {CliOption::Delete, "delete", nullptr, "LINE", "delete the camera of line LINE (from 1)", CliCommand::Edit},
    {CliOption::Move, "move", nullptr, "LINE", "move the camera of line LINE to LON,LAT, given after FILE", CliCommand::Edit},
    {CliOption::Format, "format", nullptr, "FORMAT", "add: the format of the files: auto (the default: by content,\n"
                                                     "then extension), osm, gpx, kml, geojson, csv, ov2 or txt;\n"
                                                     "export: igo (the speed-camera text file, the default), ov2,\n"
                                                     "garmin-csv, gpi, sygic, gpx, kml or geojson (the target is a\n"
                                                     "folder for ov2 and garmin-csv, a file otherwise, '-' for gpx,\n"
                                                     "kml, geojson; appending takes gpx and sygic)", CliCommand::Export | CliCommand::Add},
    {CliOption::OsmArea, "osm-area", nullptr, "AREA", "ask OpenStreetMap's Overpass server for the cameras of AREA: a\n"
                                                      "country by its ISO 3166-1 code (DE) or a box\n"
                                                      "south,west,north,east in degrees", CliCommand::Add},
    {CliOption::Overpass, "overpass", nullptr, "URL", "the Overpass server for --osm-area (default: the program's\n"
                                                      "setting, else https://overpass-api.de/api/interpreter)", CliCommand::Add},
    {CliOption::DropDuplicates, "drop-duplicates", nullptr, nullptr, "leave out every camera that is a duplicate of another\n"
                                                                     "(see the duplicates command)", CliCommand::Export},
    {CliOption::Radius, "radius", nullptr, "METRES", "cameras at most this far apart can be duplicates (default 30)",
     CliCommand::Export | CliCommand::Duplicates},
    {CliOption::Angle, "angle", nullptr, "DEGREES", "directions of travel that differ by at most this agree\n"
                                                    "(default 30)", CliCommand::Export | CliCommand::Duplicates},
};
// clang-format on

constexpr bool RowsInIdOrder()
{
    // Evaluated by the compiler: each row must stand at the index its id converts to. Swapping two
    // rows or leaving one out in the middle stops the build here.
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        if (static_cast<std::size_t>(kOptions[i].id) != i)
            return false;
    }
    // The loop alone would accept a table that lacks its last rows; comparing the length with
    // Count catches an enumerator added without a row.
    return std::size(kOptions) == static_cast<std::size_t>(CliOption::Count);
}
static_assert(RowsInIdOrder(), "one row per CliOption, in the order of the enum");

// Plain indexing is enough because the assertion above ties position to id. CliOption::Count is
// the table's length and has no row, so it must not be passed.
const CliOptionSpec& Row(CliOption option)
{
    return kOptions[static_cast<std::size_t>(option)];
}

// One row serves both the parser, which compares the first operand with the name, and the help,
// which prints the other texts. A new command therefore needs its row here as well as a case in
// RunCommand.
struct CommandSpec
{
    const char* name;
    CliCommand command;
    // Printed whole in the command's own help, but cut before its first option in the general
    // help, so operands that should show in that list have to come before the options.
    const char* synopsis;
    // Stands on the rest of one line in the general help and is not wrapped, so it must hold no
    // line end.
    const char* summary;
    // Printed exactly as it is, so it carries its own line ends, including the last one.
    const char* description;
};

// The order here is the order of the general help. CliCommand::None has no row, which is how
// CliHelpText comes to print the general help for it.
const CommandSpec kCommands[] = {
    {"classify", CliCommand::Classify, "classify", "print the type and name of every camera file",
     "Lists the camera files, classifies them with every type's patterns and prints one line\n"
     "per file: the type (1 to 5, 0 for unclassified), a tab and the name.\n"},
    {"export", CliCommand::Export,
     "export [--format FORMAT] [--replace | --save-as PATH | --append FILE] [--results-file | "
     "--no-results-file]",
     "export the classified cameras into a speed-camera text file or for a device",
     "Classifies as 'classify' does and exports every classified camera into one speed-camera\n"
     "text file, or with --format into the files of a navigation device (OV2, Garmin POI\n"
     "Loader CSV, Garmin GPI through GPSBabel, Sygic) or GPX, KML or GeoJSON, then prints the\n"
     "results table (on standard error when the file goes to standard output).\n"},
    {"import", CliCommand::Import, "import ov2|txt [--no-trash] [FILE...]",
     "convert OV2 or speed-camera text files into camera files",
     "Empties asc/, then converts every OV2 file of import/ov2/ or every speed-camera text file\n"
     "of import/txt/ into camera files in asc/; with FILEs, those files instead ('-' reads one\n"
     "file from standard input). Not in demonstration mode.\n"},
    {"edit", CliCommand::Edit,
     "edit FILE --add LON,LAT,NAME[,DIRTYPE,DIRECTION] | --delete LINE | --move LINE LON,LAT",
     "add, delete or move one camera of a camera file",
     "Adds a camera at the end of the camera file FILE, deletes the camera of one line, or\n"
     "moves it to another place, and writes the file back through the safe writer with every\n"
     "other byte as it was. Coordinates are written with six decimals, the name in quotes, in\n"
     "the layout of SourceStructure. A line that holds no camera is refused (exit status 1)\n"
     "and the file left as it was. Not in demonstration mode.\n"},
    {"add", CliCommand::Add,
     "add [--format FORMAT] FILE... | add --osm-area AREA [--overpass URL] [FILE...]",
     "add the cameras of OpenStreetMap, GPX, KML, GeoJSON, CSV, OV2 or text files",
     "Reads each FILE ('-': standard input) and writes its cameras into new camera files in\n"
     "asc/, one per type and speed, named after the type, the source and the speed so that\n"
     "they classify themselves. Nothing already in asc/ is changed. A file that cannot be read\n"
     "adds nothing (exit status 1); the others are still added. With --osm-area, the cameras\n"
     "of that area are asked from an Overpass server first (one request; a fresh answer of\n"
     "the last day comes from the cache folder without asking) and added as one more source.\n"
     "Not in demonstration mode.\n"},
    {"duplicates", CliCommand::Duplicates, "duplicates [--radius METRES] [--angle DEGREES]",
     "list the cameras that stand for the same camera",
     "Classifies as 'classify' does and lists the groups of cameras that are the same camera:\n"
     "at most the radius apart on the WGS84 ellipsoid, of the same type after the export's\n"
     "decision, and with directions that agree (DirType 0 agrees with any; directions of\n"
     "travel within the angle, counted across north; DirType 2 counts both ways). The camera\n"
     "kept comes first in each group: one with a direction before one without, then one with\n"
     "a speed, then the first in the export's order.\n"},
};

QString FromBytes(const std::string& bytes)
{
    // Latin-1 maps every byte to one character and back: file names pass through unchanged.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The way back from FromBytes. It is exact only for characters up to U+00FF, which are the only
// ones FromBytes makes.
std::string ToBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

// Gives "  -q, --quiet" for an option with a short name and "  --radius METRES" for one with a
// value. The two leading blanks count towards the description column.
std::string OptionSynopsis(const CliOptionSpec& option)
{
    std::string text = "  ";
    if (option.shortName) {
        text += "-";
        text += option.shortName;
        text += ", ";
    }
    text += "--";
    text += option.name;
    if (option.valueName) {
        text += " ";
        text += option.valueName;
    }
    return text;
}

// With kEveryCommand it lists just the options that every command takes; with a single command,
// that command's own and shared ones, but not the general ones, which the command's help refers to
// separately.
void AppendOptionLines(std::string& text, CliCommands commands)
{
    constexpr std::size_t kColumn = 26;
    for (const CliOptionSpec& option : kOptions) {
        // A command's help lists the options it shares with other commands too.
        const bool listed = option.commands == commands ||
                            (commands != kEveryCommand && option.commands != kEveryCommand &&
                             option.commands.Overlaps(commands));
        if (!listed)
            continue;
        std::string line = OptionSynopsis(option);
        // At least two blanks separate the synopsis from the description. "  --radius METRES" has
        // 17 characters and is filled up to 26; the synopsis of --add has 40, so its description
        // starts at 42 and only the lines after it return to column 26.
        line.resize(std::max(line.size() + 2, kColumn), ' ');
        std::string_view description = option.description;
        // Writes each part of the description that ends in a line end; the first shares its line
        // with the synopsis, and later ones start with 26 blanks. The last part, or a description
        // of one line, is left to the statements after the loop.
        for (std::size_t end; (end = description.find('\n')) != std::string_view::npos;) {
            text += line;
            text += description.substr(0, end);
            text += '\n';
            line.assign(kColumn, ' ');
            description.remove_prefix(end + 1);
        }
        text += line;
        text += description;
        text += '\n';
    }
}

std::string UnknownOptionText(const QString& name)
{
    // Qt gives the name without its dashes, so they are put back by length: "x" becomes '-x' and
    // "colour" becomes '--colour'.
    return "unknown option '" + std::string(name.size() == 1 ? "-" : "--") + ToBytes(name) + "'";
}

// Qt's own reasons ("Missing value after '--save-as'.") as the rest of our lines are written.
std::string ReasonText(const QString& qtText)
{
    std::string text = ToBytes(qtText);
    // Takes off a single full stop, because the reason is printed after "radarquill-cli: " like
    // the reasons written in this program, which have none.
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    // Lowers only an ASCII capital, so "Missing value after '--save-as'" starts with a small m; a
    // first byte outside A to Z is left alone.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace

// The long name without its dashes. The text belongs to the static table, so the pointer stays
// good for the whole run.
const char* CliOptionName(CliOption option)
{
    return Row(option).name;
}

// Looks in the list of occurrences, which holds options with a value as well as plain flags.
bool CliArguments::IsSet(CliOption option) const
{
    return std::find(m_order.begin(), m_order.end(), option) != m_order.end();
}

std::optional<std::string> CliArguments::Value(CliOption option) const
{
    // Searches from the end, so the last occurrence wins: after --json a --json b the value is
    // "b". An empty value, as from --json=, is still a value and differs from nullopt; RunCli
    // relies on that to refuse an empty file name.
    for (auto it = m_values.rbegin(); it != m_values.rend(); ++it) {
        if (it->first == option)
            return it->second;
    }
    return std::nullopt;
}

// Turns the words into CliArguments in stages: Qt splits them by the option table, the occurrences
// are recorded in the order written, the command is looked up, and the options are checked against
// it. The first stage that fails returns no arguments and a reason, which RunCli prints as a usage
// error.
struct CliParser
{
    static CliParseResult Parse(const std::vector<std::string>& words)
    {
        QCommandLineParser parser;
        // Lets short options be joined, so -hq means -h -q; a long name needs both dashes.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        // Allows options after the command and between its operands, as in "edit FILE --delete 3".
        // A word that starts with a dash is therefore an operand only after "--"; a lone "-" is
        // one as it stands.
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        for (const CliOptionSpec& row : kOptions) {
            // Both names go into one QCommandLineOption, so Qt collects their values together
            // whichever of the two was written.
            QStringList names{QString::fromLatin1(row.name)};
            if (row.shortName)
                names.prepend(QString::fromLatin1(row.shortName));
            QCommandLineOption option(names);
            // To Qt, an option with a value name takes a value and one without is a flag, so
            // valueName in the table decides how the next word is read.
            if (row.valueName)
                option.setValueName(QString::fromLatin1(row.valueName));
            parser.addOption(option);
        }
        // Qt takes the first entry for the program's name and skips it. The words come without
        // that name, so leaving this entry out would lose the first of them.
        QStringList list{QStringLiteral("radarquill-cli")};
        for (const std::string& word : words)
            list.append(FromBytes(word));
        // parse reports errors through its result, whereas process would print them and end the
        // program itself. That leaves the message and the exit status to RunCli.
        if (!parser.parse(list)) {
            // Unknown options are worded here and only the first is named; for other errors, such
            // as a missing value, Qt's own text is used.
            const QStringList unknown = parser.unknownOptionNames();
            return {std::nullopt, unknown.isEmpty() ? ReasonText(parser.errorText())
                                                    : UnknownOptionText(unknown[0])};
        }

        CliArguments arguments;
        // Qt gives one name per occurrence (the one written); the table speaks long names.
        std::vector<std::size_t> valueIndex(std::size(kOptions), 0);
        // An option given twice appears twice here, which keeps the order for OptionsInOrder:
        // RunCli goes through --demo and --normal in turn, and the later one wins.
        for (const QString& found : parser.optionNames()) {
            const auto row =
                std::find_if(std::begin(kOptions), std::end(kOptions), [&](const auto& s) {
                    return found == QLatin1String(s.name) ||
                           (s.shortName && found == QLatin1String(s.shortName));
                });
            if (row == std::end(kOptions))
                continue;
            arguments.m_order.push_back(row->id);
            if (row->valueName) {
                // Qt returns the values of all occurrences in one list, so a counter per option
                // pairs them up. With --report a --report b the first pass takes index 0, "a", and
                // the second takes index 1, "b".
                const QStringList values = parser.values(QString::fromLatin1(row->name));
                std::size_t& next = valueIndex[static_cast<std::size_t>(row->id)];
                if (next < static_cast<std::size_t>(values.size()))
                    arguments.m_values.emplace_back(row->id,
                                                    ToBytes(values[static_cast<qsizetype>(next)]));
                ++next;
            }
        }
        const QStringList positional = parser.positionalArguments();
        for (qsizetype i = 0; i < positional.size(); ++i) {
            // The first operand is the command and the rest belong to it: "--quiet add a.gpx -"
            // gives the command name "add" and the operands "a.gpx" and "-".
            if (i == 0)
                arguments.commandName = ToBytes(positional[0]);
            else
                arguments.operands.push_back(ToBytes(positional[i]));
        }
        // Having no command is no error at this point, since --help and --version may stand alone;
        // RunCli answers those first and then refuses a missing command. The check of options
        // against the command is passed over too.
        if (positional.isEmpty())
            return {std::move(arguments), {}};

        // The name must match exactly, in small letters and unabbreviated.
        const auto command =
            std::find_if(std::begin(kCommands), std::end(kCommands),
                         [&](const CommandSpec& c) { return arguments.commandName == c.name; });
        if (command == std::end(kCommands))
            return {std::nullopt, "unknown command '" + arguments.commandName + "'"};
        arguments.command = command->command;
        // Can run only now that the command is known, because options may come before it. The
        // first misplaced one in the order written is reported by its long name: "classify
        // --radius 5" fails with "classify does not take the option '--radius'".
        for (const CliOption option : arguments.m_order) {
            if (!Row(option).commands.Contains(arguments.command))
                return {std::nullopt, arguments.commandName + " does not take the option '--" +
                                          Row(option).name + "'"};
        }
        return {std::move(arguments), {}};
    }
};

CliParseResult ParseCliArguments(const std::vector<std::string>& words)
{
    return CliParser::Parse(words);
}

// A command with a row in kCommands gets its own help and returns from inside the loop; any other
// value, such as None, falls through to the general help.
std::string CliHelpText(CliCommand command)
{
    std::string text;
    for (const CommandSpec& row : kCommands) {
        if (row.command != command)
            continue;
        text += "usage: radarquill-cli [OPTION...] ";
        text += row.synopsis;
        text += "\n\n";
        text += row.description;
        // Decides whether the heading is printed at all: classify takes only the general options,
        // and would otherwise show "classify options:" with nothing below it.
        bool ownOptions = false;
        for (const CliOptionSpec& option : kOptions)
            ownOptions = ownOptions ||
                         (option.commands != kEveryCommand && option.commands.Contains(command));
        if (ownOptions) {
            text += "\n";
            text += row.name;
            text += " options:\n";
            AppendOptionLines(text, command);
        }
        text += "\nThe options of every command: radarquill-cli --help\n";
        return text;
    }

    text += "usage: radarquill-cli [OPTION...] COMMAND [ARGUMENT...]\n\ncommands:\n";
    for (const CommandSpec& row : kCommands) {
        std::string line = "  ";
        // The name and its operands, without the options: "export", "edit FILE".
        const std::string_view synopsis = row.synopsis;
        // Cuts before the first option, in brackets or bare. "import ov2|txt [--no-trash]
        // [FILE...]" leaves "import ov2|txt", and "edit FILE --add ..." is caught by the second
        // search. With neither, as in "classify", cut stays npos and substr takes the whole text.
        std::size_t cut = synopsis.find(" [--");
        if (cut == std::string_view::npos)
            cut = synopsis.find(" --");
        line += synopsis.substr(0, cut);
        // Fills up to column 28 so the summaries line up, while a longer entry still keeps two
        // blanks before its summary.
        line.resize(std::max(line.size() + 2, std::size_t{28}), ' ');
        text += line + row.summary + "\n";
    }
    text += "\noptions (before or after the command):\n";
    // Options of single commands are left out here; the text below says where to find them.
    AppendOptionLines(text, kEveryCommand);
    // These numbers are written out by hand and have to agree with the kExit constants in
    // CliContext.h.
    text += "\nA command's own options: radarquill-cli COMMAND --help\n"
            "Exit status: 0 done, 1 failed, 2 wrong usage, 130 interrupted (Ctrl-C).\n";
    return text;
}

} // namespace rq::cli
