// SPDX-License-Identifier: GPL-3.0-or-later
#include "localisation/cNamesClass.h"

#include "localisation/TextDecoding.h"
#include "localisation/captions/CaptionTables.h"
#include "platform/FileServices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <vector>

namespace rq {
namespace {

// Checks how captions are found and formatted: the markup rules, the lookup in a language file,
// the fall back to the built-in English text and the decoding to UTF-8. LanguageFileTest writes a
// language file into a temporary folder and points a cNamesClass at it, after which each test asks
// for captions. The last test runs LanguageFileFailure and a cNamesClass on the same folder, so
// the reported reason and the caption shown are checked together.
TEST(FormatCaption, Markup)
{
    struct Case
    {
        const char* text;
        const char* proper;
        const char* asWritten;
    };
    // In proper case "#" flips the letter after it: "#cd" stays small at a word's start,
    // "speed#cam" gets a capital inside the word. As written, only the first letter is raised and
    // "#" just disappears. Quotes and "&" are dropped under both rules. A space starts a new word,
    // a tab or hyphen does not.
    const Case cases[] = {
        {"ab #cd ef", "Ab cd Ef", "Ab cd ef"},
        {"speed#cam list", "SpeedCam List", "Speedcam list"},
        {"SAVE FILE", "Save File", "SAVE FILE"},
        {"\"Start\"", "Start", "Start"},
        {"Save &As", "Save As", "Save As"},
        {"Total Files #and Cameras", "Total Files and Cameras", "Total Files and Cameras"},
        {"a ##b", "A b", "A b"},
        {"#start here", "Start Here", "Start here"},
        {"los", "Los", "Los"},
        {"OV2 files", "Ov2 Files", "OV2 files"},
        {"x-ray\tbox", "X-ray\tBox", "X-ray\tbox"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatCaption(c.text, CaseRule::ProperCase), c.proper);
        EXPECT_EQ(FormatCaption(c.text, CaseRule::AsWritten), c.asWritten);
    }
}

// With the captions off every key shows its English text; the English texts are written as
// they are shown, except where the markup says otherwise ("#").
TEST(cNamesClass, BuiltInTextsWhenNotEnabled)
{
    // Nothing is set here: the English texts need no path, section or language.
    cNamesClass names;
    EXPECT_EQ(names.Caption(results_caption::kLabelTotalFilesAndCameras),
              "Total Files and Cameras");
    EXPECT_EQ(names.Caption(add_caption::kLabelStopped),
              "Stopped before the end; the files added so far are complete");
    for (const CaptionTable& table : kCaptionTables) {
        for (const CaptionKey& key : table.keys) {
            // Where "#" is markup it is taken out of the shown text, so such a caption would not
            // equal key.english.
            if (key.english.find('#') != std::string_view::npos)
                continue;
            EXPECT_EQ(names.Caption(key), key.english) << table.family << ": " << key.name;
        }
    }
    EXPECT_EQ(names.Caption(results_caption::kCheckShowResults),
              "Show results summary after exporting speed cameras");
}

// GoogleTest builds a new fixture for each test, so no folder, language or cached caption carries
// over from one test to the next.
class LanguageFileTest : public ::testing::Test
{
protected:
    void Use(const std::string& fileName, const std::string& text, const std::string& language)
    {
        // The file must be there before the language is set and enabled below, since captions stay
        // as they were read at that switch.
        folder.Write("lang/" + fileName, text);
        names.SetPath(folder / "lang/");
        names.SetSection("Radarquill");
        names.SetLanguage(language);
        names.SetEnabled(true);
    }
    test::TempFolder folder;
    cNamesClass names;
};

TEST_F(LanguageFileTest, LookupRules)
{
    // The wrong value in [Other] comes first and the second ButtonStart last, so a lookup that
    // ignored sections or let the last duplicate win would show it.
    Use("German.ini",
        "; a comment\r\n"
        "[Other]\r\nButtonStart=wrong\r\n"
        "[radarquill]\r\n"
        "  buttonstart =  los  \r\n"
        "ButtonCancel=\"abbrechen\"\r\n"
        "ButtonFinish=\r\n"
        "ButtonExportCameras='export'\r\n"
        "CheckShowResults=ZUSAMMENFASSUNG zeigen\r\n"
        "LabelSpeedCamera = \"halb\r\n"
        "ButtonStart=second\r\n",
        "German");
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Los");
    EXPECT_EQ(names.Caption(import_caption::kButtonCancel), "Abbrechen");
    EXPECT_EQ(names.Caption(import_caption::kButtonFinish), "Finish"); // empty value: built-in text
    EXPECT_EQ(names.Caption(main_caption::kButtonExportCameras), "Export"); // single quotes removed
    // Proper case would give "Zusammenfassung Zeigen"; this key keeps the file's own capitals.
    EXPECT_EQ(names.Caption(results_caption::kCheckShowResults), "ZUSAMMENFASSUNG zeigen");
    EXPECT_EQ(names.Caption(main_caption::kLabelSpeedCamera),
              "Halb"); // a lone quote is never shown
    EXPECT_EQ(names.Caption(main_caption::kButtonReloadFiles),
              "Reload Files"); // missing key: built-in text
}

TEST_F(LanguageFileTest, ByteOrderMarkBeforeTheFirstSectionIsPassedOver)
{
    // Were the three mark bytes kept, the line would not begin with "[", the section would not be
    // found and the caption would be "Start".
    Use("German.ini", "\xEF\xBB\xBF[Radarquill]\r\nButtonStart=Los\r\n", "German");
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Los");
}

TEST_F(LanguageFileTest, FileNameAndLanguageIgnoreCase)
{
    Use("GERMAN.INI", "[Radarquill]\nButtonStart=los\n", "German");
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Los");
    names.SetEnabled(false);
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Start");
    names.SetEnabled(true);
    names.SetLanguage("French");
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Start"); // missing file: built-in text
}

TEST_F(LanguageFileTest, LongValuesAreCutTo254Characters)
{
    // The cut leaves 254 letters and the first is raised, hence "A" and 253 times "a".
    Use("X.ini", "[Radarquill]\nCheckShowResults=" + std::string(300, 'a') + "\n", "X");
    EXPECT_EQ(names.Caption(results_caption::kCheckShowResults), "A" + std::string(253, 'a'));
    // Characters, not bytes, when the file is UTF-8.
    std::string umlauts;
    // Each umlaut takes two bytes, so the value is 600 bytes long and 508 remain; a cut by bytes
    // would leave 254.
    for (int i = 0; i < 300; ++i)
        umlauts += "\xc3\xa4";
    Use("Y.ini", "[Radarquill]\nCheckShowResults=" + umlauts + "\n", "Y");
    EXPECT_EQ(names.Caption(results_caption::kCheckShowResults).size(), 254u * 2u);
}

TEST_F(LanguageFileTest, EmptiedByMarkupFallsBackToTheBuiltInText)
{
    // The value is not empty in the file, only after its markup is removed, so the fall back has
    // to look at the formatted text.
    Use("X.ini", "[Radarquill]\nButtonStart=&\"&\n", "X");
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Start");
}

TEST_F(LanguageFileTest, FileIsReadOncePerLanguageSwitch)
{
    Use("German.ini", "[Radarquill]\nButtonStart=los\n", "German");
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Los");
    // Edited behind the program's back: the captions stay those read at the switch...
    folder.Write("lang/German.ini", "[Radarquill]\nButtonStart=weiter\n");
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Los");
    // ...until the language is chosen again.
    names.SetLanguage("English");
    // English has no file here; coming back from it is what makes German be read again.
    names.SetLanguage("German");
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Weiter");
    // Off and on again reads it too, and a file gone leaves the built-in texts.
    ASSERT_TRUE(DeleteFile(folder / "lang/German.ini"));
    names.SetEnabled(false);
    names.SetEnabled(true);
    EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Start");
}

TEST(TextDecoding, Utf8KeptOtherwiseWindows1252)
{
    // The literal is split because "\x9f" followed directly by "e" would be read as one longer hex
    // escape.
    EXPECT_EQ(DecodeForDisplay("Gr\xc3\xb6\xc3\x9f"
                               "e"),
              "Gr\xc3\xb6\xc3\x9f"
              "e");
    // These two bytes are not valid UTF-8, so each is taken as a Windows-1252 letter and becomes
    // two bytes.
    EXPECT_EQ(DecodeForDisplay("Gr\xf6\xdf"
                               "e"),
              "Gr\xc3\xb6\xc3\x9f"
              "e");
    EXPECT_EQ(DecodeForDisplay("\x80"), "\xe2\x82\xac");
    // An overlong form of "/", and below it a surrogate: both have well-formed lead and
    // continuation bytes, yet UTF-8 forbids them.
    EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));
    EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));
}

TEST_F(LanguageFileTest, WindowTextsShowAsWrittenAndFallBackToEnglish)
{
    Use("German.ini",
        "[Radarquill]\r\n"
        "MessageRenameLeadingDot=Kein #Punkt \"vorn\" & so\r\n"
        "ToolTipButtonAdd=\r\n",
        "German");
    // For this key "#", quotes and "&" are plain text, not markup.
    EXPECT_EQ(names.Caption(rename_caption::kRenameLeadingDot), "Kein #Punkt \"vorn\" & so");
    EXPECT_EQ(names.Caption(main_caption::kToolTipAdd), main_caption::kToolTipAdd.english);
    // The key is missing from the file, and the small first letter of the English text stays.
    EXPECT_EQ(names.Caption(common_caption::kCountOf), "of");
}

} // namespace
} // namespace rq

namespace rq {
namespace {

// A language file that is there but cannot be read as one gives English, and says why: it
// once gave English without a word. Exactly 4 MB still reads; a missing file is no failure.
TEST(LanguageFileFailure, NamesTheFileAndWhy)
{
    const std::string head = "[Radarquill]\r\nButtonStart=Los\r\n";
    struct Case
    {
        const char* name;
        std::function<void(const test::TempFolder&)> make;
        std::string entry; // relative to lang/; "" when the file reads or is missing
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"missing", [](const test::TempFolder&) {}, "", ""},
        {"exactly 4 MB",
         [&](const test::TempFolder& f) {
             // The filler brings the file to exactly 4194304 bytes. It is one long comment line,
             // so ButtonStart still reads.
             f.Write("lang/German.ini", head + std::string(4u * 1024u * 1024u - head.size(), ';'));
         },
         "", ""},
        {"over 4 MB",
         [&](const test::TempFolder& f) {
             f.Write("lang/German.ini", head + std::string(4u * 1024u * 1024u, ';'));
         },
         "German.ini", "it is larger than 4 MB"},
        {"folder in other case", [](const test::TempFolder& f) { f.MakeFolder("lang/german.INI"); },
         "german.INI", "it is a folder"},
        {"FIFO",
         [](const test::TempFolder& f) {
             f.MakeFolder("lang");
             // Nobody writes to this FIFO, so a plain blocking open for reading would hang the
             // test.
             mkfifo((f / "lang/German.ini").c_str(), 0600);
         },
         "German.ini", "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no German.ini of an earlier case can be found.
        test::TempFolder folder;
        folder.MakeFolder("lang");
        c.make(folder);
        const auto failure = LanguageFileFailure(folder / "lang", "German");
        cNamesClass names;
        names.SetPath(folder / "lang/");
        names.SetSection("Radarquill");
        names.SetLanguage("German");
        names.SetEnabled(true);
        if (c.entry.empty()) {
            EXPECT_FALSE(failure.has_value());
            // Made a std::string because comparing two const char* would compare addresses.
            EXPECT_EQ(names.Caption(import_caption::kButtonStart),
                      std::string(c.name) == "missing" ? "Start" : "Los");
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        // The subject carries the name as it is on disk, "german.INI", not one built from the
        // language.
        EXPECT_EQ(failure->subject, folder / ("lang/" + c.entry));
        EXPECT_EQ(failure->detail, c.reason);
        EXPECT_EQ(failure->Message(), "the language file " + (folder / ("lang/" + c.entry)) +
                                          " cannot be read: " + c.reason);
        // English, and at once: a FIFO is never waited for.
        EXPECT_EQ(names.Caption(import_caption::kButtonStart), "Start");
    }
}

} // namespace
} // namespace rq
