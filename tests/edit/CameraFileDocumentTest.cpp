// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/CameraFileDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace rq {
namespace {

// Everything a camera file may hold that the editor must leave alone: the header, an empty
// line, LF and CR LF ends, a comment, an unknown line, a stray CR inside a line, bytes above
// 127, blanks, and a last line without a line end.
const std::string kMixed = "; Generic Ascii file created by Radarquill.\r\n"
                           "\r\n"
                           "4.500000, 52.000000, \"Stra\xdf"
                           "e\", 0, 0\n"
                           "# a comment\r\n"
                           "  not a camera line at all  \r\n"
                           "5.1,52.2,\"cr\rinside\"\r\n"
                           "6.000000, 53.000000, \"last\"";

// One case of DocumentEdits: the edits to make to kMixed and the whole file expected after them.
// Since all the bytes are compared, a row also fails when a line its edits don't name comes out
// differently.
struct EditRow
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold
    // nothing GoogleTest refuses there, such as blanks or dashes.
    const char* name;
    // Builds the edits from the document (line identities are 1 to 7 in kMixed's order).
    std::function<std::vector<LineEdit>(CameraFileDocument&)> edits;
    std::string expected;
};

// clang-format off
const EditRow kEditRows[] = {
    {"ChangeOneLineKeepsItsLfEnd",
     [](CameraFileDocument&) { return std::vector{LineEdit::Change(3, "1.000000, 2.000000, \"n\"")}; },
     "; Generic Ascii file created by Radarquill.\r\n\r\n1.000000, 2.000000, \"n\"\n# a comment\r\n"
     "  not a camera line at all  \r\n5.1,52.2,\"cr\rinside\"\r\n6.000000, 53.000000, \"last\""},
    {"DeleteAMiddleLine",
     [](CameraFileDocument&) { return std::vector{LineEdit::Delete(4)}; },
     "; Generic Ascii file created by Radarquill.\r\n\r\n4.500000, 52.000000, \"Stra\xdf" "e\", 0, 0\n"
     "  not a camera line at all  \r\n5.1,52.2,\"cr\rinside\"\r\n6.000000, 53.000000, \"last\""},
    // The old last line is no longer last: it gets the CR LF every written line ends in.
    {"InsertAfterALastLineWithoutEnd",
     [](CameraFileDocument& d) { return std::vector{LineEdit::Insert(d.NewLineId(), 7, "7.0, 54.0, \"new\"")}; },
     kMixed.substr(0, kMixed.size()) + "\r\n7.0, 54.0, \"new\"\r\n"},
    {"InsertFirst",
     [](CameraFileDocument& d) { return std::vector{LineEdit::Insert(d.NewLineId(), kNoLine, "x")}; },
     "x\r\n" + kMixed},
    {"MoveTheLastLineToTheFrontGivesItCrLfAndTheNewLastNone",
     [](CameraFileDocument&) { return std::vector{LineEdit::Move(7, kNoLine)}; },
     "6.000000, 53.000000, \"last\"\r\n; Generic Ascii file created by Radarquill.\r\n\r\n"
     "4.500000, 52.000000, \"Stra\xdf" "e\", 0, 0\n# a comment\r\n  not a camera line at all  \r\n"
     "5.1,52.2,\"cr\rinside\"\r\n"},
    {"MoveDownPastTwoLines",
     [](CameraFileDocument&) { return std::vector{LineEdit::Move(3, 5)}; },
     "; Generic Ascii file created by Radarquill.\r\n\r\n# a comment\r\n  not a camera line at all  \r\n"
     "4.500000, 52.000000, \"Stra\xdf" "e\", 0, 0\n5.1,52.2,\"cr\rinside\"\r\n6.000000, 53.000000, \"last\""},
    {"DeleteEverything",
     [](CameraFileDocument&) {
         std::vector<LineEdit> all;
         for (LineId id = 1; id <= 7; ++id)
             all.push_back(LineEdit::Delete(id));
         return all;
     },
     ""},
    {"InsertedThenChangedThenMovedLineOfItsOwn",
     [](CameraFileDocument& d) {
         const LineId id = d.NewLineId();
         return std::vector{LineEdit::Insert(id, 2, "a"), LineEdit::Change(id, "b"), LineEdit::Move(id, 4)};
     },
     "; Generic Ascii file created by Radarquill.\r\n\r\n4.500000, 52.000000, \"Stra\xdf" "e\", 0, 0\n"
     "# a comment\r\nb\r\n  not a camera line at all  \r\n5.1,52.2,\"cr\rinside\"\r\n"
     "6.000000, 53.000000, \"last\""},
};
// clang-format on

void PrintTo(const EditRow& row, std::ostream* os)
{
    *os << row.name;
}

class DocumentEdits : public ::testing::TestWithParam<EditRow>
{
};

// Runs a row forwards and then back on one document, checking bytes and the modified state at each
// of the three points: as read, edited and undone.
TEST_P(DocumentEdits, TouchOnlyTheirLinesAndUndoGivesTheOriginalBytes)
{
    CameraFileDocument doc = CameraFileDocument::FromBytes(kMixed);
    ASSERT_EQ(doc.Bytes(), kMixed);
    EXPECT_FALSE(doc.Modified());
    // The edits are built from the very document they are applied to, as an insert needs an
    // identity this document hands out.
    const std::vector<LineEdit> edits = GetParam().edits(doc);
    std::vector<LineEdit> undo;
    ASSERT_TRUE(doc.ApplyAll(edits, &undo));
    EXPECT_EQ(doc.Bytes(), GetParam().expected);
    EXPECT_TRUE(doc.Modified());
    // The undo list is applied front to back just as it came, so ApplyAll has to hand it out with
    // the inverse of the last edit first.
    ASSERT_TRUE(doc.ApplyAll(undo, nullptr));
    EXPECT_EQ(doc.Bytes(), kMixed);
    // Edits were made and taken back, yet the document counts as unmodified again: Modified
    // follows the content, not whether edits have happened.
    EXPECT_FALSE(doc.Modified());
}

INSTANTIATE_TEST_SUITE_P(Rows, DocumentEdits, ::testing::ValuesIn(kEditRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraFileDocument, ReadsLinesWithTheirOwnEnds)
{
    const CameraFileDocument doc = CameraFileDocument::FromBytes(kMixed);
    ASSERT_EQ(doc.LineCount(), 7u);
    EXPECT_EQ(doc.EndAt(0), "\r\n");
    EXPECT_EQ(doc.EndAt(2), "\n");
    // A CR ends a line only together with an LF behind it. This one stands alone, so it stays in
    // the text and the line is not split.
    EXPECT_EQ(doc.TextAt(5), "5.1,52.2,\"cr\rinside\"");
    EXPECT_EQ(doc.EndAt(6), "");
    EXPECT_EQ(doc.IdAt(0), 1u);
    EXPECT_EQ(doc.IdAt(6), 7u);
    // No bytes give no lines, rather than one empty line. Nothing follows the last LF in the
    // second file either, so two line ends make two lines, not three.
    EXPECT_EQ(CameraFileDocument::FromBytes("").LineCount(), 0u);
    EXPECT_EQ(CameraFileDocument::FromBytes("\n\n").LineCount(), 2u);
}

// Covers what Apply turns down: a line that isn't there, an identity already taken, a place that
// cannot be followed and a text that would make two lines of one.
TEST(CameraFileDocument, RefusedEditsChangeNothing)
{
    struct Row
    {
        const char* label;
        LineEdit edit;
        const char* why; // the failure's detail
    };
    constexpr const char* kNoSuchLine = "the document holds no such line";
    // Also the answer to an insert under kNoLine: that value means "no line", so no line may take
    // it as its identity.
    constexpr const char* kHeld = "the document holds a line of that identity";
    constexpr const char* kLineEnd = "its text holds a line end";
    const Row rows[] = {
        {"ChangeUnknown", LineEdit::Change(99, "x"), kNoSuchLine},
        {"DeleteUnknown", LineEdit::Delete(99), kNoSuchLine},
        {"DeleteNoLine", LineEdit::Delete(kNoLine), kNoSuchLine},
        {"MoveUnknown", LineEdit::Move(99, 1), kNoSuchLine},
        {"MoveAfterUnknown", LineEdit::Move(3, 99), "it cannot follow line 99"},
        {"MoveAfterItself", LineEdit::Move(3, 3), "it cannot follow line 3"},
        {"InsertExisting", LineEdit::Insert(3, 1, "x"), kHeld},
        {"InsertNoLine", LineEdit::Insert(kNoLine, 1, "x"), kHeld},
        {"InsertAfterUnknown", LineEdit::Insert(50, 99, "x"), "it cannot follow line 99"},
        {"InsertTwoLines", LineEdit::Insert(50, 1, "x\r\ny"), kLineEnd},
        {"InsertTwoLinesByLf", LineEdit::Insert(50, 1, "x\ny"), kLineEnd},
        {"ChangeToTwoLines", LineEdit::Change(3, "x\ny"), kLineEnd},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A fresh document for each row, so that a refusal which did change something cannot spill
        // over into the next row.
        CameraFileDocument doc = CameraFileDocument::FromBytes(kMixed);
        const Status applied = doc.Apply(row.edit);
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.Error(),
                  (Failure{FailureKind::NotApplied,
                           "the edit of line " + std::to_string(row.edit.line), row.why}));
        EXPECT_EQ(doc.Bytes(), kMixed);
    }
}

TEST(CameraFileDocument, AListThatFailsHalfwayIsUndoneWhole)
{
    CameraFileDocument doc = CameraFileDocument::FromBytes(kMixed);
    const std::vector<LineEdit> edits = {LineEdit::Delete(3), LineEdit::Change(5, "changed"),
                                         LineEdit::Move(7, 1), LineEdit::Delete(3)};
    std::vector<LineEdit> undo;
    // The second delete of line 3 does not fit.
    const Status applied = doc.ApplyAll(edits, &undo);
    EXPECT_TRUE(applied.Is(FailureKind::NotApplied));
    EXPECT_EQ(applied.Error().subject, "the edit of line 3");
    // Nothing is left applied, so the caller must get no undo steps: running them would alter a
    // document that is already as it was.
    EXPECT_TRUE(undo.empty());
    EXPECT_EQ(doc.Bytes(), kMixed);
}

TEST(CameraFileDocument, IdentitiesOutliveEditsAroundThem)
{
    CameraFileDocument doc = CameraFileDocument::FromBytes(kMixed);
    const LineId fresh = doc.NewLineId();
    EXPECT_GT(fresh, 7u);
    ASSERT_TRUE(doc.Apply(LineEdit::Delete(1)));
    ASSERT_TRUE(doc.Apply(LineEdit::Insert(fresh, kNoLine, "first")));
    EXPECT_EQ(doc.IndexOf(3), std::optional<std::size_t>(2));
    EXPECT_EQ(doc.IndexOf(1), std::nullopt);
    EXPECT_EQ(doc.TextAt(*doc.IndexOf(6)), "5.1,52.2,\"cr\rinside\"");
    // An identity handed out once is not given again, or an edit kept for one line could hit
    // another.
    EXPECT_NE(doc.NewLineId(), fresh);
}

// Long random edit lists, each applied and then undone step by step in reverse: the original
// bytes come back after every list, and after each undo step the bytes are those from before
// the step.
TEST(CameraFileDocument, RandomEditListsUndoToTheOriginal)
{
    // The seed is fixed, so a failing round, named by the trace, comes back on the next run of the
    // same build.
    std::mt19937 random(27);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        CameraFileDocument doc = CameraFileDocument::FromBytes(kMixed);
        std::vector<std::string> before;
        std::vector<LineEdit> undo;
        for (int step = 0; step < 12; ++step) {
            const std::size_t count = doc.LineCount();
            // Picks the identity of a line at random. On an empty document it must give kNoLine
            // before the range is built, as count - 1 would wrap around to a huge number.
            const auto pick = [&]() -> LineId {
                return count == 0 ? kNoLine
                                  : doc.IdAt(std::uniform_int_distribution<std::size_t>(
                                        0, count - 1)(random));
            };
            LineEdit edit;
            switch (random() % 4) {
            case 0:
                // About a third of the inserts go to the front through kNoLine. The ends are mixed
                // as well, so the undo has to bring back LF and CR LF lines alike.
                edit = LineEdit::Insert(doc.NewLineId(), random() % 3 == 0 ? kNoLine : pick(),
                                        "ins" + std::to_string(step),
                                        random() % 2 == 0 ? "\r\n" : "\n");
                break;
            case 1:
                edit = LineEdit::Delete(pick());
                break;
            case 2:
                edit = LineEdit::Change(pick(), "chg" + std::to_string(step));
                break;
            default:
                // Both picks may give the same line, and a line cannot follow itself. Such moves
                // are refused and test the branch below.
                edit = LineEdit::Move(pick(), random() % 3 == 0 ? kNoLine : pick());
                break;
            }
            const std::string bytes = doc.Bytes();
            LineEdit inverse;
            // A refused edit must leave the bytes alone. It is not recorded, so before and undo
            // stay the same length and their last entries belong to the same step.
            if (!doc.Apply(edit, &inverse)) {
                EXPECT_EQ(doc.Bytes(), bytes);
                continue;
            }
            before.push_back(bytes);
            undo.push_back(inverse);
        }
        while (!undo.empty()) {
            // The newest step is taken back first, as an older inverse may name a line that a
            // later step deleted and that has to return first.
            ASSERT_TRUE(doc.Apply(undo.back()));
            undo.pop_back();
            EXPECT_EQ(doc.Bytes(), before.back());
            before.pop_back();
        }
        EXPECT_EQ(doc.Bytes(), kMixed);
    }
}

TEST(CameraFileDocument, NewCameraFileHasTheHeaderOfItsLayout)
{
    const CameraFileDocument doc = CameraFileDocument::NewCameraFile(SourceStructure::DirTypeFirst);
    EXPECT_EQ(doc.Bytes(), "; Generic Ascii file created by Radarquill. (Extended with DirType and "
                           "Direction).\r\n\r\n");
    // No edit was made, but the header is on no disk yet. If this were unmodified, a save would
    // find nothing to write.
    EXPECT_TRUE(doc.Modified());
    // The stamp records that there was no file, which lets a save tell a new file from one
    // somebody else has put there.
    EXPECT_FALSE(doc.Stamp().exists);
    EXPECT_EQ(CameraFileDocument::NewCameraFile(SourceStructure::Basic).Bytes(),
              "; Generic Ascii file created by Radarquill.\r\n\r\n");
}

} // namespace
} // namespace rq
