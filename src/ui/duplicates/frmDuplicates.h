// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AppState.h"
#include "duplicates/DuplicatesJob.h"
#include "localisation/cNamesClass.h"
#include "map/CameraIndex.h"
#include "map/MapCameras.h"
#include "platform/IUserSettingsStore.h"
#include "ui/common/Dialogs.h"
#include "ui/common/JobRunner.h"
#include "ui/duplicates/DuplicateRemoval.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace rq {

class ITrash;
class MapCanvas;
class TileFetcher;

// The Duplicates window: the radius and angle of the rule, the search over the export's
// cameras as a job (progress, Cancel), the groups in a sortable list (the kept camera, how many
// cameras, the type, the files they come from, the farthest duplicate), the selected group on
// a map with its kept camera ringed, and the removal of the ticked groups' duplicates from
// their camera files (the old files to the trash), followed by a summary.
class frmDuplicates : public QDialog
{
    Q_OBJECT

public:
    // trash: where the old camera files go; with canRemove false (demonstration mode) the
    // duplicates are shown but never removed.
    frmDuplicates(const AppState& state, const cNamesClass& names, IUserSettingsStore& store,
                  IDialogs& dialogs, ITrash* trash, bool canRemove, QWidget* parent = nullptr);
    ~frmDuplicates() override;

    // Starts the search with the radius and angle shown (the window does it once when first
    // shown).
    void StartSearch();
    // What a search runs on the worker thread: RunDuplicatesJob, unless a test puts a search
    // in its place that waits for the Cancel it clicks.
    using Search = std::function<DuplicatesResult(const DuplicatesRequest&, std::stop_token,
                                                  const JobProgressCallback&)>;
    void SetSearch(Search search) { m_search = std::move(search); }
    bool Searching() const { return m_job->IsRunning(); }
    // The last search's result (valid once SearchEnded was seen).
    const DuplicatesResult& LastResult() const { return m_result; }
    const DuplicateRemoval& LastRemoval() const { return m_removal; }
    const MapCameraSet& MapCameras() const { return m_mapCameras; }
    MapCanvas* Canvas() const { return m_canvas; }

signals:
    void SearchEnded();
    // Camera files the removal rewrote.
    void FilesChanged(const QStringList& paths);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    // Asks before removing; a test answers instead.
    virtual bool ConfirmRemoval(const QString& question);

private:
    void CreateControls();
    void SetCaptions();
    void SearchFinished();
    void FillGroups();
    void ShowGroup(int group);
    void RemoveTicked();
    void UpdateButtons();
    QString CameraName(std::uint32_t camera) const;

    const AppState& m_state;
    const cNamesClass& m_names;
    IUserSettingsStore& m_store;
    IDialogs& m_dialogs;
    ITrash* m_trash;
    bool m_canRemove;
    bool m_searchedOnce = false;
    Job<DuplicatesResult>* m_job = nullptr;
    Search m_search;
    DuplicatesResult m_result;
    DuplicateRemoval m_removal;
    MapCameraSet m_mapCameras;
    CameraIndex m_mapIndex;
    std::int64_t m_keptOnMap = -1;
    double m_radiusLon = 0.0, m_radiusLat = 0.0; // the kept camera shown
    std::unique_ptr<TileFetcher> m_tiles;

    QLabel* m_labelRadius = nullptr;
    QDoubleSpinBox* m_radius = nullptr;
    QLabel* m_labelAngle = nullptr;
    QDoubleSpinBox* m_angle = nullptr;
    QPushButton* m_buttonSearch = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QTableView* m_groupList = nullptr;
    QStandardItemModel* m_groupModel = nullptr;
    MapCanvas* m_canvas = nullptr;
    QTableView* m_memberList = nullptr;
    QStandardItemModel* m_memberModel = nullptr;
    QPushButton* m_buttonRemove = nullptr;
    QPushButton* m_buttonClose = nullptr;
};

} // namespace rq
