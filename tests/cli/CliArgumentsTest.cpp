// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rq::cli {
namespace {

// Checks how command lines are read, and the texts of --help and --version. The first test runs a
// table of command lines over one program folder: WithFolder puts the folder's path into words and
// expected text, RunCli runs them, and status and error text are compared. The rows share folder
// and store, so a row that changed them could change a later one. Status 2 is a usage error, which
// ends with this hint; status 1 is a command line that was understood but could not be carried
// out. The second test checks how help texts begin and which options they name or leave out.
constexpr const char* kHint = "Try 'radarquill-cli --help'.";

// One command line and what it must give. The hint has no field, because the test expects it after
// the first line of each row with status 2 and makes no claim about further lines for the other
// rows.
struct CommandLineCase
{
    const char* name;
    // The words as RunCli takes them, without the program's own name. The test puts
    // --program-folder in front unless the first word already begins with it.
    std::vector<std::string> words;
    int status;
    // The first line on standard error ("" for none); "<P>" stands for the program folder.
    std::string firstErrorLine;
};

std::string WithFolder(std::string text, const std::string& folder)
{
    // Each turn looks from the start of the text and replaces one mark, three characters long,
    // until none is left. With the folder /tmp/p, the mark followed by /a.ov2 gives /tmp/p/a.ov2;
    // text without a mark comes back as it was. The folder's path must not hold the mark itself,
    // or the search would find it again in each turn.
    for (std::size_t at; (at = text.find("<P>")) != std::string::npos;)
        text.replace(at, 3, folder);
    return text;
}

// clang-format off
const CommandLineCase kCases[] = {
    {"NoCommand", {}, 2, "radarquill-cli: no command given"},
    {"OnlyOptions", {"--normal", "-q"}, 2, "radarquill-cli: no command given"},
    {"UnknownCommand", {"frobnicate"}, 2, "radarquill-cli: unknown command 'frobnicate'"},
    {"UnknownLongOption", {"--bogus", "classify"}, 2, "radarquill-cli: unknown option '--bogus'"},
    {"UnknownShortOption", {"classify", "-x"}, 2, "radarquill-cli: unknown option '-x'"},
    {"MissingValue", {"classify", "--program-folder"}, 2,
     "radarquill-cli: missing value after '--program-folder'"},
    {"ValueForAFlag", {"--normal=1", "classify"}, 2, "radarquill-cli: unexpected value after '--normal'"},
    {"ExtraWord", {"classify", "extra"}, 2, "radarquill-cli: classify takes no arguments"},
    {"OptionOfAnotherCommand", {"classify", "--save-as", "x.txt"}, 2,
     "radarquill-cli: classify does not take the option '--save-as'"},
    {"NoTrashIsAnImportOption", {"export", "--no-trash"}, 2,
     "radarquill-cli: export does not take the option '--no-trash'"},
    {"TwoExportModes", {"export", "--replace", "--append=x.txt"}, 2,
     "radarquill-cli: export takes only one of --replace, --save-as and --append"},
    {"EmptyFileName", {"export", "--save-as="}, 2, "radarquill-cli: --save-as needs a file name"},
    {"BothOnStandardOutput", {"export", "--save-as", "-", "--json=-"}, 2,
     "radarquill-cli: --json - and --save-as - cannot both write to standard output"},
    {"UnknownLanguage", {"--language", "Klingon", "classify"}, 2,
     "radarquill-cli: unknown language 'Klingon' (languages found: English, German)"},
    {"DuplicatesRadiusNotANumber", {"duplicates", "--radius", "near"}, 2,
     "radarquill-cli: --radius takes metres from 0.01 to 10000, not 'near'"},
    {"DuplicatesAngleTooWide", {"duplicates", "--angle=270"}, 2,
     "radarquill-cli: --angle takes degrees from 0 to 180, not '270'"},
    {"ExportRadiusWithoutDropping", {"export", "--angle", "10"}, 2,
     "radarquill-cli: export takes --radius and --angle only with --drop-duplicates"},
    {"DropDuplicatesOnImport", {"import", "txt", "--drop-duplicates"}, 2,
     "radarquill-cli: import does not take the option '--drop-duplicates'"},
    {"ImportWithoutKind", {"import"}, 2,
     "radarquill-cli: import takes ov2 or txt, then the files to convert (none: those of the "
     "import folder)"},
    {"ImportStandardInputTwice", {"import", "txt", "-", "-"}, 2,
     "radarquill-cli: import reads standard input ('-') only once"},
    {"ImportTwoFilesOneTarget", {"import", "ov2", "<P>/a.ov2", "<P>/sub/A.OV2"}, 2,
     "radarquill-cli: two of the files would both become asc/A.asc"},
    {"ImportInDemonstrationMode", {"--demo", "import", "txt"}, 2,
     "radarquill-cli: import is not available in demonstration mode (use --normal)"},
    {"ImportUnreadableFile", {"import", "txt", "<P>/missing.txt"}, 1,
     "radarquill-cli: cannot read <P>/missing.txt; nothing was imported"},
    {"EditWithoutAChange", {"edit", "<P>/asc/a.asc"}, 2,
     "radarquill-cli: edit takes FILE and one of --add LON,LAT,NAME[,DIRTYPE,DIRECTION], "
     "--delete LINE, --move LINE LON,LAT"},
    {"EditTwoChanges", {"edit", "<P>/asc/a.asc", "--delete=3", "--add=4.5,52.1,n"}, 2,
     "radarquill-cli: edit takes FILE and one of --add LON,LAT,NAME[,DIRTYPE,DIRECTION], "
     "--delete LINE, --move LINE LON,LAT"},
    {"EditMoveWithoutPlace", {"edit", "<P>/asc/a.asc", "--move", "3"}, 2,
     "radarquill-cli: --move LINE takes the place LON,LAT after FILE"},
    {"EditInDemonstrationMode", {"--demo", "edit", "<P>/asc/a.asc", "--delete", "3"}, 2,
     "radarquill-cli: edit is not available in demonstration mode (use --normal)"},
    {"EditLineNotANumber", {"edit", "<P>/asc/a.asc", "--delete", "third"}, 2,
     "radarquill-cli: LINE is a line number from 1, not 'third'"},
    {"EditLineZero", {"edit", "<P>/asc/a.asc", "--delete", "0"}, 2,
     "radarquill-cli: LINE is a line number from 1, not '0'"},
    {"EditLineWithoutCamera", {"edit", "<P>/asc/a.asc", "--delete", "1"}, 1,
     "radarquill-cli: <P>/asc/a.asc: line 1 holds no camera"},
    {"EditLinePastTheEnd", {"edit", "<P>/asc/a.asc", "--move", "9", "4.5,52.1"}, 1,
     "radarquill-cli: <P>/asc/a.asc: there is no line 9 (the file has 3 lines)"},
    {"EditMissingFile", {"edit", "<P>/asc/none.asc", "--delete", "3"}, 1,
     "radarquill-cli: <P>/asc/none.asc: no such file"},
    {"EditNoPlace", {"edit", "<P>/asc/a.asc", "--move", "3", "4.5,0"}, 2,
     "radarquill-cli: --move: '4.5,0' is no place LON,LAT a camera can be (longitude within "
     "+-180, latitude within +-90 and not 0)"},
    {"EditAddWithFourParts", {"edit", "<P>/asc/a.asc", "--add", "4.5,52.1,n,1"}, 2,
     "radarquill-cli: --add takes LON,LAT,NAME or LON,LAT,NAME,DIRTYPE,DIRECTION"},
    {"EditAddWithTextDirection", {"edit", "<P>/asc/a.asc", "--add", "4.5,52.1,n,1,north"}, 2,
     "radarquill-cli: --add: DIRTYPE and DIRECTION are whole numbers"},
    {"EditOptionOnAnotherCommand", {"classify", "--add", "4.5,52.1,n"}, 2,
     "radarquill-cli: classify does not take the option '--add'"},
    {"AddWithoutFiles", {"add"}, 2,
     "radarquill-cli: add takes the files to add ('-': standard input) or --osm-area AREA"},
    {"AddAreaNeitherCountryNorBox", {"add", "--osm-area", "50,8,49,9"}, 2,
     "radarquill-cli: --osm-area takes a country code (DE) or a box south,west,north,east in degrees"},
    {"AddOverpassWithoutArea", {"add", "--overpass", "http://127.0.0.1:9/", "a.gpx"}, 2,
     "radarquill-cli: --overpass goes with --osm-area"},
    {"AddOverpassNotHttp", {"add", "--osm-area", "DE", "--overpass", "file:///etc/passwd"}, 2,
     "radarquill-cli: --overpass takes an http or https address"},
    {"AddAreaOnAnotherCommand", {"classify", "--osm-area", "DE"}, 2,
     "radarquill-cli: classify does not take the option '--osm-area'"},
    {"AddUnknownFormat", {"add", "--format", "shp", "a.shp"}, 2,
     "radarquill-cli: unknown format 'shp' (auto, osm, gpx, kml, geojson, csv, ov2, txt)"},
    {"AddInDemonstrationMode", {"--demo", "add", "a.gpx"}, 2,
     "radarquill-cli: add is not available in demonstration mode (use --normal)"},
    {"ExportUnknownFormat", {"export", "--format", "shp", "--save-as", "<P>/x"}, 2,
     "radarquill-cli: --format takes igo, ov2, garmin-csv, gpi, sygic, gpx, kml or geojson, not 'shp'"},
    {"ExportDeviceFormatNeedsATarget", {"export", "--format", "ov2"}, 2,
     "radarquill-cli: --format ov2 needs --save-as FOLDER"},
    {"ExportDeviceFormatThatCannotAppend", {"export", "--format", "kml", "--append", "<P>/a.kml"}, 2,
     "radarquill-cli: --format kml cannot --append; use --save-as"},
    {"ExportBinaryFormatToStandardOutput", {"export", "--format", "sygic", "--save-as", "-"}, 2,
     "radarquill-cli: --format sygic cannot write to standard output"},
    {"ExportFolderFormatToStandardOutput", {"export", "--format", "garmin-csv", "--save-as", "-"}, 2,
     "radarquill-cli: --format garmin-csv cannot write to standard output"},
    {"ExportLayoutIsForIgo", {"export", "--format", "gpx", "--layout", "idx", "--save-as", "<P>/a.gpx"}, 2,
     "radarquill-cli: --layout is for --format igo only"},
    {"ExportIgoFormatIsTodaysExport", {"export", "--format", "IGO", "--save-as", "<P>/t.txt"}, 1,
     "radarquill-cli: no classified camera file to export in <P>/asc/"},
    {"FormatIsForAddOnly", {"import", "txt", "--format", "csv"}, 2,
     "radarquill-cli: import does not take the option '--format'"},
    {"MissingProgramFolder", {"--program-folder=<P>/missing", "classify"}, 1,
     "radarquill-cli: the program folder <P>/missing does not exist"},
    {"MissingCameraFolder", {"--demo", "classify"}, 1,
     "radarquill-cli: the camera folder <P>/demo/asc_demo does not exist"},
    {"GlobalOptionsAfterTheCommand", {"classify", "--language", "german", "-q"}, 0, ""},
    {"EqualsForm", {"--program-folder=<P>", "classify"}, 0, ""},
    {"DoubleDashEndsTheOptions", {"--", "classify"}, 0, ""},
    {"DoubleDashMakesAnOptionAWord", {"classify", "--", "--quiet"}, 2,
     "radarquill-cli: classify takes no arguments"},
    {"Help", {"--help"}, 0, ""},
    {"HelpAfterACommand", {"export", "-h"}, 0, ""},
    {"HelpWinsOverAMissingCommand", {"-q", "--help", "--normal"}, 0, ""},
    {"Version", {"classify", "--version"}, 0, ""},
};
// clang-format on

TEST(CliArguments, CommandLinesGiveTheirStatusAndFirstErrorLine)
{
    test::TempFolder program;
    // demo/asc_demo is not made: the row MissingCameraFolder expects the error that names it.
    program.MakeFolder("asc");
    // Makes German a language that is found. The row UnknownLanguage expects just English and
    // German in its message, so another file in lang could change that text.
    program.Write("lang/German.ini", "[Radarquill]\n");
    // The row ImportTwoFilesOneTarget names this file and sub/A.OV2: they lie in different folders
    // and differ in case, yet both would end as asc/A.asc.
    program.Write("a.ov2", "");
    program.Write("sub/A.OV2", "");
    program.Write("asc/a.asc", "; Generic Ascii file created by Radarquill.\r\n\r\n"
                               "4.5, 52.0, \"n\"\r\n");
    MemoryUserSettingsStore store;
    // Selects the normal mode for the rows that name none. The default is demonstration mode,
    // which refuses import, add and edit with a message of its own.
    store.Write("DemoMode", "0");
    for (const CommandLineCase& row : kCases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> words;
        for (const std::string& word : row.words)
            words.push_back(WithFolder(word, program.Path()));
        // rfind with position 0 asks whether the word begins with the option, which covers both
        // the form with a following value and the form with an equals sign. The row MissingValue
        // has the option at its end, so it still gets a folder in front. The empty list is tested
        // first, since words[0] would not exist.
        if (words.empty() || words[0].rfind("--program-folder", 0) != 0)
            words.insert(words.begin(), {"--program-folder", program.Path()});
        std::ostringstream out, err;
        // The folder passed here does not exist, so the classify rows with status 0 pass only when
        // the folder from --program-folder is used instead.
        const int status = RunCli(words, "/nonexistent", store, out, err);
        EXPECT_EQ(status, row.status);
        const std::string error = err.str();
        // With nothing on standard error, find gives npos and substr the whole empty string, which
        // matches the empty text of the rows that succeed.
        EXPECT_EQ(error.substr(0, error.find('\n')),
                  WithFolder(row.firstErrorLine, program.Path()));
        // A usage error is that one line and the hint, nothing more.
        if (row.status == 2) {
            // The comparison is exact, so a second message or a missing line end fails it. Without
            // any line break npos + 1 is 0, and the whole text is compared, which fails as well.
            EXPECT_EQ(error.substr(error.find('\n') + 1), std::string(kHint) + "\n");
        }
    }
}

// The folder stays empty here: help and version need neither Settings.ini nor camera files.
TEST(CliArguments, HelpDescribesTheCommandItFollows)
{
    test::TempFolder program;
    MemoryUserSettingsStore store;
    const auto help = [&](const std::vector<std::string>& words) {
        std::ostringstream out, err;
        // Checked inside the helper, so each text below also stands for status 0 and an empty
        // standard error.
        EXPECT_EQ(RunCli(words, program.Path(), store, out, err), 0);
        EXPECT_EQ(err.str(), "");
        return out.str();
    };
    const std::string overall = help({"--help"});
    EXPECT_EQ(overall.rfind("usage: radarquill-cli [OPTION...] COMMAND", 0), 0u);
    EXPECT_NE(overall.find("--json FILE"), std::string::npos);
    // The general help names a shared option such as --json but leaves out --save-as, which
    // belongs to export.
    EXPECT_EQ(overall.find("--save-as"), std::string::npos);

    const std::string exportHelp = help({"export", "--help"});
    EXPECT_EQ(exportHelp.rfind(
                  "usage: radarquill-cli [OPTION...] export [--format FORMAT] [--replace", 0),
              0u);
    EXPECT_NE(exportHelp.find("--save-as FILE"), std::string::npos);
    EXPECT_NE(exportHelp.find("garmin-csv, gpi, sygic, gpx, kml or geojson"), std::string::npos);
    // The command may stand before or after --help: both orders give the same text.
    EXPECT_EQ(help({"--help", "export"}), exportHelp);
    EXPECT_EQ(
        help({"import", "--help"}).rfind("usage: radarquill-cli [OPTION...] import ov2|txt", 0),
        0u);
    const std::string editHelp = help({"edit", "--help"});
    EXPECT_EQ(editHelp.rfind("usage: radarquill-cli [OPTION...] edit FILE --add", 0), 0u);
    EXPECT_NE(editHelp.find("--move LINE"), std::string::npos);
    EXPECT_NE(overall.find("  edit FILE  "), std::string::npos);
    EXPECT_EQ(overall.find("--delete"), std::string::npos);
    EXPECT_EQ(help({"add", "--help"}).rfind("usage: radarquill-cli [OPTION...] add [--format", 0),
              0u);
    const std::string duplicatesHelp = help({"duplicates", "--help"});
    EXPECT_EQ(duplicatesHelp.rfind("usage: radarquill-cli [OPTION...] duplicates [--radius", 0),
              0u);
    EXPECT_NE(duplicatesHelp.find("--angle DEGREES"), std::string::npos);
    // duplicates and export share --radius and --angle, but --drop-duplicates belongs to export,
    // so it must be missing here and present in the export help.
    EXPECT_EQ(duplicatesHelp.find("--drop-duplicates"), std::string::npos);
    EXPECT_NE(exportHelp.find("--drop-duplicates"), std::string::npos);
    // Only the beginning is compared, so the test does not depend on the version number.
    EXPECT_EQ(help({"--version"}).rfind("radarquill-cli ", 0), 0u);
}

} // namespace
} // namespace rq::cli
