// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/duplicates/DuplicateRemoval.h"

#include "DuplicatesFixture.h"
#include "export/ExportWorkList.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

namespace rq {
namespace {

// Searches two small camera files for duplicates, has the found lines removed, and compares the
// files on disk byte for byte. The constructor writes both files and builds the work list,
// Search() runs the job on it directly, and its result tells RemoveDuplicateLines which lines to
// take out. That result describes the files as they were when read, so the second test changes a
// file in between and expects it to be left alone. The old file moves into a trash folder that
// counts what it is offered.
class DuplicateRemovalTest : public testing::Test, public test::ExportFixture
{
protected:
    DuplicateRemovalTest() : trash(folder / "trash")
    {
        AddCameraFile(1, "Fixed_Camera_050", test::kFirstSource);
        AddCameraFile(1, "Fixed_Camera_more_050", test::kSecondSource);
        // EXPECT, because an ASSERT macro returns from its function and cannot be used in a
        // constructor.
        EXPECT_TRUE(BuildExportWorkList(state));
    }

    DuplicatesResult Search() const
    {
        DuplicatesResult result =
            RunDuplicatesJob({state.exportWorkList, state.settings, DuplicateOptions{}});
        EXPECT_TRUE(result.Succeeded());
        return result;
    }

    static std::vector<std::uint32_t> AllDuplicates(const DuplicatesResult& result)
    {
        std::vector<std::uint32_t> cameras;
        for (const DuplicateOf& d : result.findings.duplicates)
            cameras.push_back(d.camera);
        return cameras;
    }

    std::string Bytes(const std::string& name) const
    {
        // An unreadable file yields a text no fixture contains, so the comparison fails and shows
        // why.
        return ReadWholeFile(folder / ("asc/" + name)).ValueOr("<missing>");
    }

    test::FolderTrash trash;
};

TEST_F(DuplicateRemovalTest, TakesTheDuplicateLinesOutKeepingEveryOtherByte)
{
    const DuplicatesResult result = Search();
    ASSERT_EQ(result.findings.duplicates.size(), 2u);
    // A kept camera asked for as well is never removed.
    std::vector<std::uint32_t> asked = AllDuplicates(result);
    // Three cameras are now asked for, two duplicates and one kept, and the counts below stay at
    // 2.
    asked.push_back(result.groups[0].kept);
    const DuplicateRemoval removal = RemoveDuplicateLines(result, asked, &trash);
    ASSERT_EQ(removal.files.size(), 1u);
    EXPECT_EQ(removal.files[0].outcome, DuplicateRemoval::File::Outcome::Removed);
    EXPECT_EQ(removal.files[0].lines, 2u);
    EXPECT_EQ(removal.LinesRemoved(), 2u);
    EXPECT_EQ(removal.FilesRemovedFrom(), 1u);
    EXPECT_EQ(Bytes("Fixed_Camera_more_050.asc"), "5.000000, 52.000000, \"Alone\"\r\n");
    EXPECT_EQ(Bytes("Fixed_Camera_050.asc"), test::kFirstSource);
    // The old version is in the trash, whole.
    EXPECT_EQ(trash.offered, 1);
    EXPECT_EQ(ReadWholeFile(folder / "trash/Fixed_Camera_more_050.asc").ValueOr(""),
              test::kSecondSource);
    // Searched again, nothing is left to remove.
    EXPECT_TRUE(Search().findings.duplicates.empty());
}

TEST_F(DuplicateRemovalTest, AFileThatIsNoLongerWhatTheSearchReadIsLeftAsItWas)
{
    const DuplicatesResult result = Search();
    struct Row
    {
        const char* what;
        std::string bytes; // the second file after the search; empty: removed
        DuplicateRemoval::File::Outcome outcome;
    };
    // In the first row every line moves down by one; in the second a longitude differs in its last
    // digits, 4.890060 for 4.890050; in the third the first duplicate is intact but the second is
    // missing, and still nothing may be taken out.
    const Row rows[] = {
        {"a line put before the duplicates", "; new\r\n" + std::string(test::kSecondSource),
         DuplicateRemoval::File::Outcome::Changed},
        {"a duplicate moved",
         "4.890060, 52.370000, \"Dam again\"\r\n4.900000, 52.370100, \"x\"\r\n",
         DuplicateRemoval::File::Outcome::Changed},
        {"cut short", "4.890050, 52.370000, \"Dam again\"\r\n",
         DuplicateRemoval::File::Outcome::Changed},
        {"gone", "", DuplicateRemoval::File::Outcome::NotRead},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = folder / "asc/Fixed_Camera_more_050.asc";
        if (row.bytes.empty())
            std::filesystem::remove(path);
        else
            folder.Write("asc/Fixed_Camera_more_050.asc", row.bytes);
        const DuplicateRemoval removal =
            RemoveDuplicateLines(result, AllDuplicates(result), &trash);
        ASSERT_EQ(removal.files.size(), 1u);
        EXPECT_EQ(removal.files[0].outcome, row.outcome);
        EXPECT_EQ(removal.LinesRemoved(), 0u);
        if (!row.bytes.empty()) {
            EXPECT_EQ(Bytes("Fixed_Camera_more_050.asc"), row.bytes);
        }
        // The count runs on across the rows, so it also shows that no earlier row offered a file.
        EXPECT_EQ(trash.offered, 0);
    }
}

} // namespace
} // namespace rq
