// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/cSettingsClass.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

ItemList Slot(const PatternSlots& slots, int t)
{
    return slots[t].value_or(ItemList{"<absent>"});
}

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
    EXPECT_EQ(settings.SourceStructure(), SourceStructure::DirTypeFirst);
    ASSERT_TRUE(settings.UnitSearchPatterns().has_value());
    EXPECT_TRUE(settings.UnitSearchPatterns()->empty());
    for (const int t : CameraTypes())
        EXPECT_EQ(Slot(settings.TypeFileNamePatterns(), t), ItemList{});
}

TEST(cSettingsClass, FileNameIsFoundIgnoringCase)
{
    test::TempFolder program;
    program.Write("settings.INI", "[Units]\r\nmph\r\n");
    EXPECT_EQ(cSettingsClass(program.Path()).UnitSearchPatterns(), ItemList{"mph"});
}

TEST(cSettingsClass, SectionsAndItems)
{
    struct Case
    {
        const char* name;
        const char* text;
        int slot; // 1..5 file-name patterns, 6..10 search patterns, 11 units
        ItemList items;
    };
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
    const auto settings = cSettingsClass::FromText("[Units]\nkmh\n[ImportTypes]\n"
                                                   "31=1, 101 = 5\n7=9,=2,x,8=3\n"
                                                   "; a comment\n31=4\n[Units]\nmph\n");
    struct Case
    {
        const char* typeText;
        int type;
    };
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
    EXPECT_TRUE(cSettingsClass::FromText("[Units]\nkmh\n").ImportTypes().empty());
}

} // namespace
} // namespace rq
