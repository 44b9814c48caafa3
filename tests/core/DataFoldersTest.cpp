// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DataFolders.h"

#include "platform/MemoryUserSettingsStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

// Checks how the stored DemoMode text decides, through LoadDataFolders or ReloadData, which folder
// tree an AppState works in. Each test sets programFolder before loading, because the expected
// paths and the listed files lie under it, and then asks the path functions or the catalogue for
// the outcome.
TEST(DataFolders, DemoModeIsOnExactlyForTheTextOne)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> stored;
        bool demo;
    };
    // Nothing stored means on while a stored empty text means off, so the two must stay distinct;
    // "1 " shows that the text is not trimmed before it is compared.
    const Case cases[] = {
        {"nothing stored", std::nullopt, true},
        {"one", "1", true},
        {"zero", "0", false},
        {"empty", "", false},
        {"yes", "yes", false},
        {"one blank", "1 ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryUserSettingsStore store;
        if (c.stored)
            store.Write("DemoMode", *c.stored);
        AppState state;
        state.programFolder = "/p";
        LoadDataFolders(state, store);
        EXPECT_EQ(CameraFolder(state), c.demo ? "/p/demo/asc_demo/" : "/p/asc/");
        EXPECT_EQ(SpeedCameraTextFile(state),
                  c.demo ? "/p/demo/txt_demo/SpeedCamText.txt" : "/p/txt/SpeedCamText.txt");
        EXPECT_EQ(ExportResultsFile(state),
                  c.demo ? "/p/demo/Export Results.txt" : "/p/Export Results.txt");
    }
}

TEST(DataFolders, LanguagesAndSettingsAreSharedByBothTrees)
{
    AppState state;
    state.programFolder = "/p";
    MemoryUserSettingsStore store;
    // The empty store turns demo mode on, which puts "demo" into the OV2 path below; the language
    // path takes the program folder alone.
    LoadDataFolders(state, store);
    EXPECT_EQ(LanguageFolder(state.programFolder), "/p/lang/");
    EXPECT_EQ(ImportOv2Folder(state), "/p/demo/import/ov2");
}

TEST(DataFolders, ReloadDataReadsTheSettingsAndListsTheChosenTree)
{
    test::TempFolder program;
    program.Write("Settings.ini", "[Type1]\n*\n");
    program.Write("demo/asc_demo/Demo.asc", "");
    program.Write("asc/Mine.asc", "");
    MemoryUserSettingsStore store;
    AppState state;
    state.programFolder = program.Path();

    ReloadData(state, store);
    ASSERT_EQ(state.catalogue.List(0).Size(), 1u);
    EXPECT_EQ(state.catalogue.List(0).At(0).name, "Demo");
    EXPECT_EQ(state.settings->SourceStructure(), SourceStructure::DirTypeFirst);

    // The same state is loaded again, so finding Mine alone shows that a reload replaces the Demo
    // entry.
    store.Write("DemoMode", "0");
    ReloadData(state, store);
    ASSERT_EQ(state.catalogue.List(0).Size(), 1u);
    EXPECT_EQ(state.catalogue.List(0).At(0).name, "Mine");
}

} // namespace
} // namespace rq
