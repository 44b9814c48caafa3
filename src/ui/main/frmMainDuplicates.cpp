// SPDX-License-Identifier: GPL-3.0-or-later
// "Duplicates...": the same camera from two sources, found, shown and removed.
#include "ui/main/frmMain.h"

#include "core/UserSettings.h"
#include "export/ExportWorkList.h"
#include "localisation/captions/DuplicatesCaptions.h"
#include "ui/common/UiText.h"
#include "ui/duplicates/frmDuplicates.h"

#include <QPushButton>

namespace rq {

void frmMain::CreateDuplicatesCommand()
{
    m_buttonDuplicates = new QPushButton;
    m_buttonDuplicates->setObjectName(QStringLiteral("ButtonDuplicates"));
    m_buttonDuplicates->setEnabled(false);
    AddCommandButton(m_buttonDuplicates);
    connect(m_buttonDuplicates, &QPushButton::clicked, this, &frmMain::OnDuplicates);
}

void frmMain::ApplyDuplicatesCaption()
{
    m_buttonDuplicates->setText(ToDisplay(m_names.Caption(duplicates_caption::kCommand)));
}

void frmMain::UpdateDuplicatesButton()
{
    // It looks through what the export would write: the classified files.
    m_buttonDuplicates->setEnabled(AnyTypeListHoldsEntries());
}

void frmMain::OnDuplicates()
{
    if (!BuildExportWorkList(m_state))
        return;
    // Like Import and the map's edit mode: the demonstration tree stays as shipped.
    frmDuplicates window(m_state, m_names, m_store, m_dialogs, m_trash,
                         !GetUserFlag(m_store, kSettingDemoMode), this);
    window.exec();
    UpdateControlStates(false);
}

} // namespace rq
