// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/report/frmPassReport.h"

#include "ExportFixture.h"
#include "support/ScriptedDialogs.h"
#include "ui/common/UiText.h"
#include "ui/export/frmResults.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace rq {
namespace {

// Checks the window that lists skipped lines: its sorting, totals, display texts and saving, and
// the button in the results window that opens it. The constructor fills one small report, which
// the tests hand to the window directly or through state.exportReport. File dialogs and messages
// go to ScriptedDialogs, which is given its answer before the click and is read afterwards, so no
// real dialog has to be operated.
class frmPassReportTest : public ::testing::Test, public test::ExportFixture
{
protected:
    // The entries are out of order on purpose: b.asc comes before a.asc, and 3, 12 and 100 would
    // sort as 100, 12, 3 if compared as text. One reason occurs twice, so that the totals have
    // something to add up.
    frmPassReportTest()
    {
        report.Add("/d/asc/b.asc", 12, "2 fields", "4.7, 52.2");
        report.Add("/d/asc/a.asc", 3, "latitude 0", "5.5, 0.0, \"n\"");
        report.Add("/d/asc/a.asc", 100, "2 fields", "4.8, 52.3");
    }
    PassReport report;
};

TEST_F(frmPassReportTest, TableSortsByEveryColumnShowsTotalsAndSaves)
{
    test::ScriptedDialogs dialogs;
    frmPassReport window(report, names, &dialogs, nullptr);
    EXPECT_EQ(window.windowTitle(), "Lines Passed Over");
    auto* table = window.findChild<QTableView*>(QStringLiteral("TableReport"));
    ASSERT_NE(table, nullptr);
    QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Line");
    // Lines sort by their value, not their text (100 after 12).
    table->sortByColumn(1, Qt::AscendingOrder);
    // These conversions work because a line of an .asc file is shown as a bare number, without a
    // word before it.
    EXPECT_EQ(model->index(0, 1).data().toULongLong(), 3u);
    EXPECT_EQ(model->index(2, 1).data().toULongLong(), 100u);
    table->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(model->index(0, 0).data().toString(), "/d/asc/a.asc");
    // Descending puts "latitude 0" before "2 fields", as letters sort after digits.
    table->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(model->index(0, 2).data().toString(), "latitude 0");

    auto* totals = window.findChild<QLabel*>(QStringLiteral("LabelReportTotals"));
    ASSERT_NE(totals, nullptr);
    // One row per reason with its count, not per file: "2 fields" comes from both b.asc and a.asc.
    EXPECT_EQ(totals->text(), "2 fields: 2\nlatitude 0: 1");

    const std::string path = folder / "saved.tsv";
    // The answer must be in place before the click, which asks for the file name and writes the
    // file before mouseClick() returns.
    dialogs.SetNextFileName(PathToQString(path));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("ButtonSaveReport")),
                      Qt::LeftButton);
    EXPECT_EQ(test::ReadBytes(path), report.ToTsv());
}

// It opens by file, then line, ascending; numbers stand right; a cut-off text is whole in its
// tooltip; an OV2 record's place is its byte offset, and says so, and still sorts by value.
TEST_F(frmPassReportTest, OpensInFileAndLineOrderAndSaysWhatItsNumbersAre)
{
    // Added with the larger offset first. Compared as text, "byte 1234" would also come before
    // "byte 21", so the expected order proves a sort by value. The extension is in capitals and
    // must be recognised all the same.
    report.Add("/d/import/ov2/points.OV2", 1234, "record cut short", "");
    report.Add("/d/import/ov2/points.OV2", 21, "record cut short", "");
    test::ScriptedDialogs dialogs;
    frmPassReport window(report, names, &dialogs, nullptr);
    QAbstractItemModel* model =
        window.findChild<QTableView*>(QStringLiteral("TableReport"))->model();
    // Ends the test on a wrong count, since the loop below reads five fixed rows.
    ASSERT_EQ(model->rowCount(), 5);
    const std::vector<std::pair<QString, QString>> expected = {
        {"/d/asc/a.asc", "3"},
        {"/d/asc/a.asc", "100"},
        {"/d/asc/b.asc", "12"},
        {"/d/import/ov2/points.OV2", "byte 21"},
        {"/d/import/ov2/points.OV2", "byte 1234"},
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model->index(row, 0).data().toString(), expected[std::size_t(row)].first);
        EXPECT_EQ(model->index(row, 1).data().toString(), expected[std::size_t(row)].second);
        EXPECT_EQ(model->index(row, 1).data(Qt::TextAlignmentRole).toInt(),
                  int(Qt::AlignRight | Qt::AlignVCenter));
        // Column 1 is left out, as the tooltip rule is checked for the text columns. The last
        // column is empty in the OV2 rows, and its tooltip must then be empty too.
        for (int column : {0, 2, 3})
            EXPECT_EQ(model->index(row, column).data(Qt::ToolTipRole),
                      model->index(row, column).data());
    }
}

// A report that cannot be written is said, with the file and why, in the chosen language; the
// dialog starts in the program folder.
TEST_F(frmPassReportTest, ASaveThatFailsSaysSoInTheChosenLanguage)
{
    // English has to come first: the language set on names in the second round stays there for the
    // rest of the test.
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        if (german) {
            folder.Write("lang/German.ini", "[Radarquill]\r\nMessageReportNotSaved=Nicht "
                                            "gespeichert.\r\nMessageExportFolderMissing=Fehlt.\r\n"
                                            "FilterTabSeparatedText=TSV-Text (*.tsv)\r\n");
            names.SetPath(folder / "lang/");
            names.SetSection("Radarquill");
            names.SetLanguage("German");
            names.SetEnabled(true);
        }
        test::ScriptedDialogs dialogs;
        // Nothing creates the folder "gone", so writing fails after the dialog has returned a
        // name.
        const std::string path = folder / "gone/saved.tsv";
        dialogs.SetNextFileName(PathToQString(path));
        frmPassReport window(report, names, &dialogs, nullptr);
        window.SetSaveFolder(PathToQString(folder.Path()));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("ButtonSaveReport")),
                          Qt::LeftButton);
        // Exactly one request: after the failure the user gets a message and is not asked for
        // another name.
        ASSERT_EQ(dialogs.saveRequests.size(), 1u);
        EXPECT_EQ(dialogs.saveRequests[0].folder, PathToQString(folder.Path()));
        EXPECT_EQ(dialogs.saveRequests[0].filter,
                  german ? QStringLiteral("TSV-Text (*.tsv)")
                         : QStringLiteral("Tab-Separated Text (*.tsv)"));
        ASSERT_EQ(dialogs.messageTexts.size(), 1);
        // The message is built from three parts: the sentence, a blank line and the path, then the
        // reason on its own line. Sentence and reason are looked up separately, so both must
        // change with the language.
        EXPECT_EQ(dialogs.messageTexts[0],
                  (german ? QStringLiteral("Nicht gespeichert.\n\n")
                          : QStringLiteral("The report could not be saved.\n\n")) +
                      PathToQString(path) +
                      (german ? QStringLiteral("\nFehlt.")
                              : QStringLiteral("\nThe folder does not exist.")));
    }
}

TEST_F(frmPassReportTest, ResultsWindowOpensTheReportOnlyWhenLinesWereSkipped)
{
    frmResults empty(state, names, store, nullptr);
    auto* details = empty.findChild<QPushButton*>(QStringLiteral("ButtonDetails"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(), QString::fromUtf8("Details\xE2\x80\xA6"));
    EXPECT_FALSE(details->isEnabled());

    // The report has to be in state before the second window is built; the state of the button is
    // read right after construction.
    state.exportReport = report;
    frmResults results(state, names, store, nullptr);
    details = results.findChild<QPushButton*>(QStringLiteral("ButtonDetails"));
    ASSERT_TRUE(details->isEnabled());
    // Stays -1 if the timer finds no visible report window, so the check at the end fails in that
    // case as well.
    int rows = -1;
    // Set before the click, because the click does not return while the report is open. The timer
    // fires in the report's own event loop, counts the rows and accepts the window, which lets
    // mouseClick() return.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<frmPassReport*>(top); window && window->isVisible()) {
                rows = window->findChild<QTableView*>()->model()->rowCount();
                window->accept();
            }
        }
    });
    QTest::mouseClick(details, Qt::LeftButton);
    EXPECT_EQ(rows, 3);
}

} // namespace
} // namespace rq
