// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader says for the main window's controls that show no words of their own
// (lists, pictures, the triangle buttons), and the tooltips of those that show only a glyph.
#include "ui/main/frmMain.h"

#include "localisation/captions/MainCaptions.h"
#include "ui/common/UiText.h"
#include "ui/main/CatalogueListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace rq {

void frmMain::ApplyAccessibleTexts()
{
    const cNamesClass& n = m_names;
    const auto said = [&n](const CaptionKey& entry) { return ToDisplay(n.Caption(entry)); };
    const std::array<std::string, 6> descriptions = TypeDescriptions();
    m_languageList->setAccessibleName(m_labelSelectLanguage->text());
    View(Catalogue::kMainList)->setAccessibleName(m_labelMainList->text());
    const QString add = said(main_caption::kToolTipAdd);
    const QString remove = said(main_caption::kToolTipRemove);
    const QString automatic = said(main_caption::kToolTipAuto);
    for (const int t : CameraTypes()) {
        const QString type = ToDisplay(descriptions[t]);
        const QString inBrackets = QStringLiteral(" (") + type + QStringLiteral(")");
        View(int(t))->setAccessibleName(m_labelTypeList[t]->text());
        m_picture[t]->setAccessibleName(type);
        m_picture[t]->setToolTip(type);
        m_checkAuto[t]->setAccessibleName(m_checkAuto[t]->text() + inBrackets);
        m_checkAuto[t]->setToolTip(automatic);
        m_buttonAdd[t]->setAccessibleName(add + inBrackets);
        m_buttonAdd[t]->setToolTip(add);
        m_buttonRemove[t]->setAccessibleName(remove + inBrackets);
        m_buttonRemove[t]->setToolTip(remove);
    }
}

} // namespace rq
