// SPDX-License-Identifier: GPL-3.0-or-later
// "Add Cameras...": cameras of other sources into new camera files, listed at once.
#include "ui/main/frmMain.h"

#include "core/DataFolders.h"
#include "core/UserSettings.h"
#include "localisation/captions/AddCaptions.h"
#include "ui/add/frmAdd.h"
#include "ui/add/frmAddOsm.h"
#include "ui/common/Dialogs.h"
#include "ui/common/UiText.h"
#include "ui/map/frmMap.h"

#include <QPushButton>

#include <vector>

namespace rq {

namespace {

constexpr const char* kSourcePatterns =
    "*.osm.pbf *.pbf *.osm *.gpx *.kml *.geojson *.json *.csv *.ov2 *.txt";

} // namespace

void frmMain::CreateAddCommands()
{
    m_buttonAddCameras = new QPushButton;
    m_buttonAddCameras->setObjectName(QStringLiteral("ButtonAddCameras"));
    AddCommandButton(m_buttonAddCameras);
    connect(m_buttonAddCameras, &QPushButton::clicked, this, &frmMain::OnAddCameras);
}

void frmMain::ApplyAddCaptions()
{
    m_buttonAddCameras->setText(ToDisplay(m_names.Caption(add_caption::kButtonAddCameras)));
}

void frmMain::UpdateAddButton()
{
    // Like Import: never on the demonstration tree.
    m_buttonAddCameras->setEnabled(!GetUserFlag(m_store, kSettingDemoMode));
}

void frmMain::OnAddCameras()
{
    FileDialogRequest ask;
    ask.title = ToDisplay(m_names.Caption(add_caption::kTitleChooseSources));
    ask.filter = ToDisplay(m_names.Caption(add_caption::kFilterSources)) + QStringLiteral(" (") +
                 QLatin1String(kSourcePatterns) + QStringLiteral(");;") +
                 ToDisplay(m_names.Caption(add_caption::kFilterAll)) + QStringLiteral(" (*)");
    ask.fileMustExist = true;
    const std::optional<QStringList> chosen = m_dialogs.AskOpenFiles(this, ask);
    if (!chosen || chosen->isEmpty())
        return;
    AddRequest request;
    request.targetFolder = ImportTargetFolder(m_state);
    request.settings = m_state.settings;
    for (const QString& file : *chosen) {
        // Paths as bytes: names are never converted.
        const std::string path = file.toLocal8Bit().toStdString();
        request.sources.push_back(AddSource{path, path, SourceFormat::Auto});
    }
    RunAddWindow(std::move(request));
}

void frmMain::OnAddFromOsm(const QString& area)
{
    if (GetUserFlag(m_store, kSettingDemoMode))
        return;
    frmAddOsm ask(m_names, m_store, area, this);
    if (!m_overpassCacheFolder.empty())
        ask.SetCacheFolder(m_overpassCacheFolder);
    if (ask.exec() != QDialog::Accepted || !ask.Source())
        return;
    AddRequest request;
    request.targetFolder = ImportTargetFolder(m_state);
    request.settings = m_state.settings;
    request.sources.push_back(*ask.Source());
    RunAddWindow(std::move(request));
}

void frmMain::RunAddWindow(AddRequest request)
{
    frmAdd window(std::move(request), m_names, &m_dialogs, this);
    window.exec();
    // The new files join the unclassified list; nothing else in the lists moves.
    std::vector<MapFile> added;
    for (const std::string& name : window.FilesAdded()) {
        const CatalogueEntry entry{name.substr(0, name.size() - 4), name};
        m_state.catalogue.Insert(Catalogue::kMainList, entry);
        added.push_back(MapFileOfEntry(m_state, entry, Catalogue::kMainList));
    }
    if (added.empty())
        return;
    UpdateControlStates(false);
    // An open map shows them at once, as the list does, whether it asked for the add or not.
    if (auto* map = findChild<frmMap*>(QString(), Qt::FindDirectChildrenOnly))
        map->AddFiles(added, *m_state.settings);
}

} // namespace rq
