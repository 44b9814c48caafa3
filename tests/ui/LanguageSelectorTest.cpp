// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindowFixture.h"

#include "platform/FileServices.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace rq::test {
namespace {

// Runs the main window with language files written for each test and checks the list of languages,
// the captions and the remembered choice. Tests write files and the stored language first, then
// call Open, which reads them; later changes go through Choose, which works the real combo box by
// keyboard. The helpers look the widgets up in m_window on each call, so they show the state of
// the moment.
class LanguageList : public MainWindowFixture
{
protected:
    void WriteLanguage(const std::string& file, const std::string& classifyCaption)
    {
        folder.Write("lang/" + file, "[Radarquill]\r\nButtonClassifyFiles=" + classifyCaption +
                                         "\r\nLabelSpeedCamera=Blitzer\r\n");
    }
    QComboBox* Combo() const
    {
        return m_window->findChild<QComboBox*>(QStringLiteral("LanguageList"));
    }
    QStringList Languages() const
    {
        QStringList names;
        for (int i = 0; i < Combo()->count(); ++i)
            names << Combo()->itemText(i);
        return names;
    }
    QString ClassifyCaption() const { return Button("ButtonClassifyFiles")->text(); }
    // Chooses an entry with the keyboard, as a user does.
    void Choose(const QString& language)
    {
        // The default search is exact and minds case, so the name must be given as the list shows
        // it: "German", not "german".
        const int target = Combo()->findText(language);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_GE(target, 0) << language.toStdString();
        Combo()->setFocus();
        // One key press moves one entry, so the entries in between are chosen on the way: from
        // English to German in English, French, German, French is in use for a moment.
        while (Combo()->currentIndex() != target) {
            const int before = Combo()->currentIndex();
            QTest::keyClick(Combo(), before < target ? Qt::Key_Down : Qt::Key_Up);
            // Without this a key press that moves nothing would loop for ever.
            ASSERT_NE(Combo()->currentIndex(), before);
        }
    }
};

TEST_F(LanguageList, FilesInProperCaseSortedWithEnglish)
{
    WriteLanguage("german.ini", "Zuordnen");
    WriteLanguage("FRENCH.INI", "Classer");
    folder.Write("lang/readme.txt", "x");
    Open();
    // The names come from the .ini files whatever their case, readme.txt is passed over, and
    // English is listed though it has no file.
    EXPECT_EQ(Languages(), (QStringList{"English", "French", "German"}));
}

TEST_F(LanguageList, EmptyStoreAndNoFilesGiveBuiltInEnglish)
{
    Open();
    EXPECT_EQ(Languages(), QStringList{"English"});
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("English"));
    EXPECT_EQ(ClassifyCaption(), QStringLiteral("Classify Files"));
    // The store was empty, so opening the window alone writes the language in use.
    EXPECT_EQ(store.Read("Language"), std::optional<std::string>("English"));
}

TEST_F(LanguageList, StoredLanguageIsFoundIgnoringCaseAndRewritten)
{
    WriteLanguage("German.ini", "Dateien #zuordnen");
    store.Write("Language", "german");
    Open();
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("German"));
    EXPECT_EQ(store.Read("Language"), std::optional<std::string>("German"));
    // The "#" in the file's caption does not show in the button's text.
    EXPECT_EQ(ClassifyCaption(), QStringLiteral("Dateien zuordnen"));
    // Only "Blitzer" comes from the language file; the rest of the label is put around it.
    EXPECT_EQ(m_window->findChild<QLabel*>(QStringLiteral("LabelTypeList2"))->text(),
              QStringLiteral("Blitzer Type \"2\" (Red Speed Camera)"));
}

TEST_F(LanguageList, ChoosingALanguageReappliesEveryCaption)
{
    WriteLanguage("german.ini", "Zuordnen");
    Open();
    Choose(QStringLiteral("German"));
    EXPECT_EQ(ClassifyCaption(), QStringLiteral("Zuordnen"));
    EXPECT_EQ(m_window->Names().Language(), "German");
    EXPECT_EQ(store.Read("Language"), std::optional<std::string>("German"));
    Choose(QStringLiteral("English"));
    EXPECT_EQ(ClassifyCaption(), QStringLiteral("Classify Files"));
    EXPECT_EQ(store.Read("Language"), std::optional<std::string>("English"));
}

TEST_F(LanguageList, EnglishComesFromItsFileWhenThereIsOne)
{
    WriteLanguage("English.ini", "Sort #them");
    Open();
    // Its file does not add a second English beside the built-in one.
    EXPECT_EQ(Languages(), QStringList{"English"});
    EXPECT_EQ(ClassifyCaption(), QStringLiteral("Sort them"));
}

TEST_F(LanguageList, TypedTextSnapsBackAtOnce)
{
    WriteLanguage("German.ini", "Zuordnen");
    store.Write("Language", "German");
    Open();
    QLineEdit* edit = Combo()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "Fre");
    // Checked before Return is pressed: the text is put back while typing, not when the entry is
    // finished.
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("German"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("German"));
    // English and German only: Return in an editable combo box can add the typed text as a new
    // entry, and must not here.
    EXPECT_EQ(Combo()->count(), 2);
    EXPECT_EQ(ClassifyCaption(), QStringLiteral("Zuordnen"));
}

TEST_F(LanguageList, RememberedLanguageWithoutFileFallsBackToEnglish)
{
    WriteLanguage("German.ini", "Zuordnen");
    store.Write("Language", "Spanish");
    Open();
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("English"));
    // The name that has no file is replaced in the store too, not just passed over for this run.
    EXPECT_EQ(store.Read("Language"), std::optional<std::string>("English"));
}

TEST_F(LanguageList, FileRemovedBeforeItIsChosenKeepsTheLanguageInUse)
{
    WriteLanguage("German.ini", "Zuordnen");
    WriteLanguage("French.ini", "Classer");
    store.Write("Language", "German");
    Open();
    // Removed after Open has listed it, so the list still offers a file that is gone.
    ASSERT_TRUE(DeleteFile(folder / "lang/French.ini"));
    // Choose aims at index 1, French, and starts from German at 2. One key up picks French; the
    // list is then rebuilt without it and German moves to 1, which ends the loop with German still
    // current.
    Choose(QStringLiteral("French"));
    EXPECT_EQ(Languages(), (QStringList{"English", "German"}));
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("German"));
    EXPECT_EQ(ClassifyCaption(), QStringLiteral("Zuordnen"));
    EXPECT_EQ(store.Read("Language"), std::optional<std::string>("German"));
}

TEST_F(LanguageList, ALongTranslationIsDrawnSmallerNotCut)
{
    WriteLanguage("Long.ini", "Dateien #automatisch #einordnen");
    Open();
    QAbstractButton* classify = Button("ButtonClassifyFiles");
    const qreal windowPoints = m_window->font().pointSizeF();
    // The English caption fits at the window's own size, so the smaller size below is due to the
    // long text.
    EXPECT_EQ(classify->font().pointSizeF(), windowPoints);
    Choose(QStringLiteral("Long"));
    EXPECT_LT(classify->font().pointSizeF(), windowPoints);
    EXPECT_LE(classify->fontMetrics().horizontalAdvance(classify->text()), classify->width());
    Choose(QStringLiteral("English"));
    // The size goes back up with a short caption; it does not stay at what the long one needed.
    EXPECT_EQ(classify->font().pointSizeF(), windowPoints);
}

// Qt's own texts (file dialogs, message and input boxes) follow the chosen language, by the
// language file's LanguageCode, and turn English again with English.
TEST_F(LanguageList, QtsOwnTextsFollowTheLanguage)
{
    folder.Write("lang/German.ini", "[Radarquill]\r\nLanguageCode=de\r\n");
    folder.Write("lang/French.ini", "[Radarquill]\r\nLanguageCode=fr\r\n");
    // A code that is a path and not a language: it must load nothing, and Qt's texts stay English.
    folder.Write("lang/Klingon.ini", "[Radarquill]\r\nLanguageCode=../../x\r\n");
    Open();
    // Translated anew on each call, so every row sees the language chosen just before.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    struct Row
    {
        const char* language;
        const char* cancel;
        const char* lookIn;
    };
    // Klingon comes last on purpose of the check: going there from English passes French and
    // German in the sorted list, so German texts left behind by the step before would show up.
    for (const Row& row :
         {Row{"German", "Abbrechen", "Suchen in:"}, Row{"French", "Annuler", "Voir dans :"},
          Row{"English", "Cancel", "Look in:"}, Row{"Klingon", "Cancel", "Look in:"}}) {
        SCOPED_TRACE(row.language);
        Choose(QString::fromLatin1(row.language));
        EXPECT_EQ(cancel(), QString::fromUtf8(row.cancel));
        EXPECT_EQ(lookIn(), QString::fromUtf8(row.lookIn));
    }
}

} // namespace
} // namespace rq::test

namespace rq::test {
namespace {

// A language file that cannot be read is said in a message box naming it and why, and English
// serves; said once per choice, not again while typing is undone. It once gave English in
// silence.
TEST_F(LanguageList, AnUnreadableLanguageFileIsSaid)
{
    WriteLanguage("German.ini", "Zuordnen");
    // The filler alone is exactly 4 MB; the lines before it take the file over the limit.
    folder.Write("lang/French.ini", "[Radarquill]\r\nButtonClassifyFiles=Classer\r\n" +
                                        std::string(4u * 1024u * 1024u, ';'));
    // A folder with a language file's name exists but cannot be read as a file.
    folder.MakeFolder("lang/Dutch.ini");
    store.Write("Language", "Dutch");
    Open();
    // The remembered language's file is a folder: not listed, English, and said.
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("English"));
    // Stops here if the count is wrong, since the next check reads the first message.
    ASSERT_EQ(dialogs.messageTexts.size(), 1);
    EXPECT_EQ(dialogs.messageTexts[0],
              QStringLiteral("The language file could not be read; the texts are shown in "
                             "English.\n\n") +
                  QString::fromStdString(folder / "lang/Dutch.ini") +
                  QStringLiteral("\nit is a folder"));

    Choose(QStringLiteral("French"));
    // French can be chosen from the list, but its Classer is not used: the caption stays the
    // built-in one.
    EXPECT_EQ(ClassifyCaption(), QStringLiteral("Classify Files"));
    ASSERT_EQ(dialogs.messageTexts.size(), 2);
    EXPECT_TRUE(
        dialogs.messageTexts[1].endsWith(QString::fromStdString(folder / "lang/French.ini") +
                                         QStringLiteral("\nit is larger than 4 MB")))
        << dialogs.messageTexts[1].toStdString();
    // The typed letter is undone, which must not count as choosing French again and repeat the
    // message.
    QTest::keyClicks(Combo()->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(dialogs.messageTexts.size(), 2);

    // German is the entry next to French, so no other file is tried on the way and the count of
    // messages stays at 2.
    Choose(QStringLiteral("German"));
    EXPECT_EQ(ClassifyCaption(), QStringLiteral("Zuordnen"));
    EXPECT_EQ(dialogs.messageTexts.size(), 2);
}

} // namespace
} // namespace rq::test
