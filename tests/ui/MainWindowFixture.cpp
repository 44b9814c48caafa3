// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QTest>

namespace rq::test {

namespace {
// One pattern per type, so a file's name says where Classify Files puts it.
constexpr const char* kSettings = "[Type1]\r\nfixed*.asc\r\n"
                                  "[Type2]\r\nredspeed*.asc\r\n"
                                  "[Type3]\r\nredlight*.asc\r\n"
                                  "[Type4]\r\nsection*.asc\r\n"
                                  "[Type5]\r\nmobile*.asc\r\n";
} // namespace

// Only the folder tree and its path are set here. The window is made in Open(), so a test can
// still add files and settings before the load runs.
MainWindowFixture::MainWindowFixture()
{
    state.programFolder = folder.Path();
    folder.Write("Settings.ini", kSettings);
    folder.MakeFolder("lang");
    folder.MakeFolder("asc");
    folder.MakeFolder("demo/asc_demo");
}

MainWindowFixture::~MainWindowFixture()
{
    // The window goes while the state, store and dialogs it was built with still exist. As the
    // last member it would go before them anyway; the reset keeps that true if the members are
    // reordered.
    m_window.reset();
}

void MainWindowFixture::AddCameraFiles(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        folder.Write(std::string("asc/") + name, "0.1, 0.2, \"Camera\"\r\n");
}

void MainWindowFixture::AddDemoCameraFiles(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        folder.Write(std::string("demo/asc_demo/") + name, "0.1, 0.2, \"Camera\"\r\n");
}

frmMain& MainWindowFixture::Open()
{
    // On a second call the new window is built before the assignment destroys the old one.
    // References from the earlier call dangle after that.
    m_window = std::make_unique<frmMain>(state, store, dialogs);
    Show();
    return *m_window;
}

void MainWindowFixture::Show()
{
    m_window->show();
    m_window->activateWindow();
    // Focus belongs to the active window, so FocusName() means little before this wait ends.
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
}

QAbstractButton* MainWindowFixture::Button(const char* name) const
{
    auto* button = m_window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    // An ASSERT cannot stand in a function that returns a value, so a missing button is reported
    // here and callers get null.
    EXPECT_NE(button, nullptr) << name;
    return button;
}

void MainWindowFixture::Click(const char* name) const
{
    QAbstractButton* button = Button(name);
    if (button)
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

QStringList MainWindowFixture::Entries(int list) const
{
    QStringList entries;
    const QAbstractItemModel* model = m_window->List(list)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        entries << model->index(row, 0).data().toString();
    return entries;
}

QStringList MainWindowFixture::Selected(int list) const
{
    QStringList selected;
    QListView* view = m_window->List(list);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        // The loop walks the rows, so the result is in list order whatever the order of the
        // clicks.
        if (view->selectionModel()->isSelected(index))
            selected << index.data().toString();
    }
    return selected;
}

void MainWindowFixture::ClickRow(int list, int row, Qt::KeyboardModifiers modifiers) const
{
    QListView* view = m_window->List(list);
    const QModelIndex index = view->model()->index(row, 0);
    // The ASSERT leaves this function only; the test that called it goes on, without the click.
    ASSERT_TRUE(index.isValid()) << "list " << list << " row " << row;
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      view->visualRect(index).center());
}

QString MainWindowFixture::FocusName() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<none>");
}

} // namespace rq::test
