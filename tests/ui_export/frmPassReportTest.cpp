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

class frmPassReportTest : public ::testing::Test, public test::ExportFixture
{
protected:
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
    EXPECT_EQ(model->index(0, 1).data().toULongLong(), 3u);
    EXPECT_EQ(model->index(2, 1).data().toULongLong(), 100u);
    table->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(model->index(0, 0).data().toString(), "/d/asc/a.asc");
    table->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(model->index(0, 2).data().toString(), "latitude 0");

    auto* totals = window.findChild<QLabel*>(QStringLiteral("LabelReportTotals"));
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(totals->text(), "2 fields: 2\nlatitude 0: 1");

    const std::string path = folder / "saved.tsv";
    dialogs.SetNextFileName(PathToQString(path));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("ButtonSaveReport")),
                      Qt::LeftButton);
    EXPECT_EQ(test::ReadBytes(path), report.ToTsv());
}

TEST_F(frmPassReportTest, ResultsWindowOpensTheReportOnlyWhenLinesWereSkipped)
{
    frmResults empty(state, names, store, nullptr);
    auto* details = empty.findChild<QPushButton*>(QStringLiteral("ButtonDetails"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->text(), QString::fromUtf8("Details\xE2\x80\xA6"));
    EXPECT_FALSE(details->isEnabled());

    state.exportReport = report;
    frmResults results(state, names, store, nullptr);
    details = results.findChild<QPushButton*>(QStringLiteral("ButtonDetails"));
    ASSERT_TRUE(details->isEnabled());
    int rows = -1;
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
