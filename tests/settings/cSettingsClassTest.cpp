// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/cSettingsClass.h"

#include "support/TempFolder.h"
#include "support/WithoutWriteAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace rq {
namespace {

// Turns an absent list into a marker item, so that a comparison tells a list that was never read
// from one that was read and is empty.
ItemList Slot(const PatternSlots& slots, int t)
{
    return slots[t].value_or(ItemList{"<absent>"});
}

// With no file nothing is filled in: the structure is Unread rather than the default, and the
// lists have no value at all.
TEST(cSettingsClass, MissingFileLeavesEveryListAbsentAndStructureZero)
{
    test::TempFolder program;
    const cSettingsClass settings(program.Path());
    EXPECT_EQ(settings.SourceStructure(), SourceStructure::Unread);
    EXPECT_FALSE(settings.UnitSearchPatterns().has_value());
    for (const int t : CameraTypes()) {
        EXPECT_FALSE(settings.TypeFileNamePatterns()[t].has_value());
        EXPECT_FALSE(settings.TypeSearchPatterns()[t].has_value());
    }
}

TEST(cSettingsClass, EmptyFileGivesEmptyListsAndStructureTwo)
{
    test::TempFolder program;
    program.Write("Settings.ini", "");
    const cSettingsClass settings(program.Path());
    // A file that was read but sets no option gives the default structure, unlike a missing file.
    EXPECT_EQ(settings.SourceStructure(), SourceStructure::DirTypeFirst);
    ASSERT_TRUE(settings.UnitSearchPatterns().has_value());
    EXPECT_TRUE(settings.UnitSearchPatterns()->empty());
    for (const int t : CameraTypes())
        EXPECT_EQ(Slot(settings.TypeFileNamePatterns(), t), ItemList{});
}

TEST(cSettingsClass, FileNameIsFoundIgnoringCase)
{
    test::TempFolder program;
    // The spelling differs in both parts of the name, so on a case-sensitive file system it is
    // found only by comparing folder entries without case.
    program.Write("settings.INI", "[Units]\r\nmph\r\n");
    EXPECT_EQ(cSettingsClass(program.Path()).UnitSearchPatterns(), ItemList{"mph"});
}

TEST(cSettingsClass, SectionsAndItems)
{
    struct Case
    {
        const char* name;
        const char* text;
        // One number picks the list to check: 7, for example, is search pattern 7 - 5 = 2, and 10
        // is search pattern 5, filled by [Mobile].
        int slot; // 1..5 file-name patterns, 6..10 search patterns, 11 units
        ItemList items;
    };
    // Lines of a section are joined as if by commas and then split, so "AB*" followed by "CD*,EF*"
    // gives three items. A bracket line that is no known header does not end the section. A
    // comment character counts only as the first non-blank of a line, which is why "mph;x" stays
    // whole. Trimming takes spaces off the ends of a line, but neither tabs nor blanks around
    // commas.
    const Case cases[] = {
        {"lines joined then split", "[Type2]\nAB*\nCD*,EF*\n", 2, {"AB*", "CD*", "EF*"}},
        {"repeated section continues", "[Type3]\na\n[Type1]\nx\n[Type3]\nb\n", 3, {"a", "b"}},
        {"header case ignored", "[fixed]\nx\n[FIXED]\ny\n", 6, {"x", "y"}},
        {"text after header lost", "[Units] speed units\nmph\n", 11, {"mph"}},
        {"Type10 is Type1", "[Type10]\nten\n", 1, {"ten"}},
        {"content before header dropped", "orphan\n[Units]\nkmh\n", 11, {"kmh"}},
        {"unknown bracket line is an item", "[Units]\n[Foo]\n", 11, {"[Foo]"}},
        {"items keep inner blanks", "[Units]\na, b\na , b\n", 11, {"a", " b", "a ", " b"}},
        {"empty items kept", "[Units]\na,,b\n", 11, {"a", "", "b"}},
        {"line trimmed of blanks only", "[Units]\n  \tmph  \n", 11, {"\tmph"}},
        {"comments anywhere",
         "[Units]\n;c\n  #c\n!c\n/c\n\\c\n:c\n\"c\n<c\n>c\n|c\nmph;x\n",
         11,
         {"mph;x"}},
        {"CR LF lines", "[Mobile]\r\nmobile\r\n", 10, {"mobile"}},
        {"section without lines", "[Type4]\n[Type5]\nx\n", 4, {}},
        {"byte-order mark before the first header", "\xEF\xBB\xBF[Type2]\nx\n", 2, {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto settings = cSettingsClass::FromText(c.text);
        if (c.slot <= 5)
            EXPECT_EQ(Slot(settings.TypeFileNamePatterns(), c.slot), c.items);
        else if (c.slot <= 10)
            EXPECT_EQ(Slot(settings.TypeSearchPatterns(), c.slot - 5), c.items);
        else
            EXPECT_EQ(settings.UnitSearchPatterns().value_or(ItemList{"<absent>"}), c.items);
    }
}

TEST(cSettingsClass, SourceStructureOptions)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // Case and blanks in the option do not matter, and the last valid value wins: 3 followed by 9
    // stays 3. A value outside the known ones, or with text after it, is skipped, so "1 ;note"
    // leaves the default 2.
    const Case cases[] = {
        {"[Settings]\nsource structure = 3\n", 3},
        {"[Settings]\nSourceStructure=1\nother\nSourceStructure=3\n", 3},
        {"[Settings]\nSourceStructure=4\n", 2},
        {"[Settings]\nSourceStructure=1 ;note\n", 2},
        {"[Settings]\nSourceStructure=1,SourceStructure=3\n", 3},
        {"[Settings]\nSOURCESTRUCTURE=1\n", 1},
        {"[Settings]\nSourceStructure=3\nSourceStructure=9\n", 3},
        {"", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(static_cast<int>(cSettingsClass::FromText(c.text).SourceStructure()), c.expected);
    }
}

TEST(cSettingsClass, ExportLayoutOption)
{
    struct Case
    {
        const char* text;
        ExportLayout expected;
    };
    // The option counts only inside [Settings], and the last one wins, also within one line:
    // "IDX,ExportLayout=Plain" ends as Plain. Trailing text makes the value unknown, which leaves
    // Plain.
    const Case cases[] = {
        {"", ExportLayout::Plain},
        {"[Settings]\nSourceStructure=3\n", ExportLayout::Plain},
        {"[Settings]\nExportLayout=IDX\n", ExportLayout::Idx},
        {"[Settings]\n export layout = idx \n", ExportLayout::Idx},
        {"[Settings]\nExportLayout=IDX,ExportLayout=Plain\n", ExportLayout::Plain},
        {"[Settings]\nExportLayout=IDX ;note\n", ExportLayout::Plain},
        {"[Units]\nExportLayout=IDX\n", ExportLayout::Plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cSettingsClass::FromText(c.text).ExportLayout(), c.expected);
    }
}

TEST(cSettingsClass, ImportTypesMapOtherTypeNumbers)
{
    // Text 31 is mapped to 1 and later to 4, so it ends as 4, while blanks around "101 = 5" are
    // dropped. "7=9" names no existing type, "=2" has no text before the sign and "x" has no sign,
    // so none of them adds a mapping; the "8=3" after them still counts.
    const auto settings = cSettingsClass::FromText("[Units]\nkmh\n[ImportTypes]\n"
                                                   "31=1, 101 = 5\n7=9,=2,x,8=3\n"
                                                   "; a comment\n31=4\n[Units]\nmph\n");
    struct Case
    {
        const char* typeText;
        int type;
    };
    // Zero means no mapping. A plain 1 or 5 answers with itself without being listed, while 6 is
    // no type and has no mapping.
    const Case cases[] = {
        {"1", 1},   {"5", 5},   {"31", 4}, // the last mapping of a text wins
        {"101", 5}, {"8", 3},   {"7", 0},  // no type 9
        {"6", 0},   {"031", 0},            // compared as text
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeText);
        EXPECT_EQ(settings.ImportTypeOf(c.typeText), c.type);
    }
    // The section is a section of its own: the units around it stay units.
    EXPECT_EQ(settings.UnitSearchPatterns(), (ItemList{"kmh", "mph"}));
    // Without the section the mapping is empty, not absent.
    EXPECT_TRUE(cSettingsClass::FromText("[Units]\nkmh\n").ImportTypes().empty());
}

} // namespace
} // namespace rq

namespace rq {
namespace {

// A Settings.ini that is there but cannot be read is named with the reason, never taken for a
// missing one in silence; every list stays absent, as after any failed
// read. A missing file, and a folder beside a readable file of that name, are no failure.
TEST(cSettingsClass, AnUnreadableFileIsNamedWithItsReason)
{
    // Each case prepares its folder through make before the settings are constructed, because the
    // constructor does the reading. An empty entry means that no failure is expected.
    struct Case
    {
        const char* name;
        std::function<void(const test::TempFolder&)> make;
        std::string entry;  // the path named, relative to the program folder; "" for none
        std::string reason; // expected ReadFailure reason
    };
    const std::vector<Case> cases = {
        {"missing", [](const test::TempFolder&) {}, "", ""},
        {"folder", [](const test::TempFolder& p) { p.MakeFolder("Settings.ini"); }, "Settings.ini",
         "it is a folder"},
        {"folder in other case", [](const test::TempFolder& p) { p.MakeFolder("SETTINGS.ini"); },
         "SETTINGS.ini", "it is a folder"},
        {"folder beside a file",
         [](const test::TempFolder& p) {
             // Two entries whose names differ only in case, which needs a case-sensitive file
             // system. The readable file must be chosen over the folder, whichever is found first.
             p.MakeFolder("settings.ini");
             p.Write("Settings.INI", "[Type1]\r\nFixed*\r\n");
         },
         "", ""},
        {"line over 16 MB",
         [](const test::TempFolder& p) {
             // The first item line has 16,777,217 characters, one more than 16 MB. The sections
             // around it are well formed, which shows that nothing from a file given up partway is
             // kept.
             p.Write("Settings.ini", "[Type1]\r\n" + std::string(16u * 1024u * 1024u + 1, 'a') +
                                         "\r\n[Units]\r\nmph\r\n");
         },
         "Settings.ini", "it has a line longer than 16 MB"},
        {"link to nothing",
         [](const test::TempFolder& p) {
             // The link is listed in the folder although opening it fails, so it counts as a file
             // that cannot be read, with the system's own error text, and not as missing.
             std::filesystem::create_symlink(p / "gone.ini", p / "Settings.ini");
         },
         "Settings.ini", "No such file or directory"},
        {"FIFO", [](const test::TempFolder& p) { mkfifo((p / "Settings.ini").c_str(), 0600); },
         "Settings.ini", "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder program;
        c.make(program);
        const cSettingsClass settings(program.Path());
        if (c.entry.empty()) {
            EXPECT_FALSE(settings.ReadFailure().has_value());
            continue;
        }
        // Fatal, because the lines below dereference the failure.
        ASSERT_TRUE(settings.ReadFailure().has_value());
        // The path carries the spelling found on disk, such as SETTINGS.ini, not the usual one.
        EXPECT_EQ(settings.ReadFailure()->subject, program / c.entry);
        EXPECT_EQ(settings.ReadFailure()->detail, c.reason);
        EXPECT_EQ(settings.ReadFailure()->Message(),
                  "the settings file " + (program / c.entry) + " cannot be read: " + c.reason);
        // Unread rather than the default 2, so a failed read cannot be mistaken for a file that
        // sets nothing.
        EXPECT_EQ(settings.SourceStructure(), SourceStructure::Unread);
        EXPECT_FALSE(settings.TypeFileNamePatterns()[1].has_value());
        EXPECT_FALSE(settings.UnitSearchPatterns().has_value());
    }
}

TEST(cSettingsClass, AFileWithoutReadPermissionIsNamed)
{
    test::TempFolder program;
    const std::string path = program.Write("Settings.ini", "[Type1]\r\nFixed*\r\n");
    // All permission bits are cleared, so opening the file for reading fails for an ordinary user,
    // even its owner.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // As root the file would read anyway; the child reads it as an unprivileged user.
    const auto named = test::RunWithoutWriteAccess(program.Path(), [&] {
        const cSettingsClass settings(program.Path());
        const auto& failure = settings.ReadFailure();
        // The checks are folded into one exit code, 0 when all of them hold, because a test
        // failure recorded in a child process would not reach the parent.
        return failure && failure->subject == path && failure->detail == "Permission denied" &&
                       !settings.TypeFileNamePatterns()[1]
                   ? 0
                   : 1;
    });
    // An empty result means the check could not be run at all, so the test is skipped, not failed.
    if (!named)
        GTEST_SKIP() << "no child process without the superuser's rights";
    EXPECT_EQ(*named, 0);
}

} // namespace
} // namespace rq
