// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/duplicates/frmDuplicates.h"

#include "core/NumberText.h"
#include "localisation/captions/DuplicatesCaptions.h"
#include "localisation/captions/MainCaptions.h"
#include "map/WebMercator.h"
#include "ui/common/UiText.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/TileFetcher.h"
#include "ui/map/frmMap.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace rq {

namespace {

// The group's place in the result, kept with its row so that sorting moves it along.
constexpr int kGroupRole = Qt::UserRole + 1;
// The group list sorts by this value instead of the shown text, so that 9 comes before 12.
constexpr int kSortRole = Qt::UserRole + 2;

// The order must match the items appended in FillGroups and the headings set in SetCaptions. The
// kept column also carries the tick and the group's index.
enum GroupColumn { kKeptColumn, kCamerasColumn, kTypeColumn, kSourcesColumn, kFarthestColumn };

// Fills the numbered placeholders of a message: "%1: %2 lines removed" with "a.csv" and "3" gives
// "a.csv: 3 lines removed". A placeholder without a value becomes empty.
QString Arg(QString text, const QString& a, const QString& b = {}, const QString& c = {})
{
    text.replace(QStringLiteral("%1"), a);
    text.replace(QStringLiteral("%2"), b);
    text.replace(QStringLiteral("%3"), c);
    return text;
}

// Makes a read-only cell. Without a sort key the cell sorts by its text. The caller hands the item
// to a model, which then owns it.
QStandardItem* Item(const QString& text, const QVariant& sortKey = {})
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(sortKey.isValid() ? sortKey : QVariant(text), kSortRole);
    return item;
}

// The integer counts ten-millionths of a degree, so 515000000 means 51.5 degrees.
std::string DegreesText(std::int32_t e7)
{
    return FormatShortestDecimal(e7 * 1e-7);
}

// Any type outside 1 to 5 gets the caption for unclassified cameras.
std::string TypeName(const cNamesClass& names, int type)
{
    switch (type) {
    case 1:
        return names.Caption(main_caption::kLabelType1Description);
    case 2:
        return names.Caption(main_caption::kLabelType2Description);
    case 3:
        return names.Caption(main_caption::kLabelType3Description);
    case 4:
        return names.Caption(main_caption::kLabelType4Description);
    case 5:
        return names.Caption(main_caption::kLabelType5Description);
    default:
        return names.Caption(main_caption::kLabelUnclassifiedDescription);
    }
}

} // namespace

// Prepares the window but does not search yet; the first showEvent does that. The order of the
// steps matters, because the controls and captions use the job and the tile fetcher.
frmDuplicates::frmDuplicates(const AppState& state, const cNamesClass& names,
                             IUserSettingsStore& store, IDialogs& dialogs, ITrash* trash,
                             bool canRemove, QWidget* parent)
    : QDialog(parent), m_state(state), m_names(names), m_store(store), m_dialogs(dialogs),
      m_trash(trash), m_canRemove(canRemove)
{
    setObjectName(QStringLiteral("frmDuplicates"));
    // Made before SetCaptions and UpdateButtons, which both ask whether it is running. As a child
    // of the dialog it is deleted with it, and its destructor stops a running search and waits for
    // it.
    m_job = new Job<DuplicatesResult>(this);
    // Must exist before CreateControls, which passes it to the map canvas.
    m_tiles =
        std::make_unique<TileFetcher>(frmMap::TileServer(store), TileFetcher::DefaultCacheFolder());
    CreateControls();
    SetCaptions();
    // One button starts and stops the search; SetCaptions changes its text to match.
    connect(m_buttonSearch, &QPushButton::clicked, this, [this] {
        if (m_job->IsRunning())
            m_job->Cancel();
        else
            StartSearch();
    });
    connect(m_buttonRemove, &QPushButton::clicked, this, &frmDuplicates::RemoveTicked);
    connect(m_buttonClose, &QPushButton::clicked, this, &frmDuplicates::reject);
    // The bar runs from 0 to 100, so the job's done value is used as a percentage.
    connect(m_job, &JobRunner::ProgressChanged, this, [this](const JobProgress& progress) {
        m_progress->setValue(static_cast<int>(progress.done));
    });
    connect(m_job, &JobRunner::Finished, this, &frmDuplicates::SearchFinished);
    // Ticking or unticking a group arrives here and decides whether Remove is available.
    connect(m_groupModel, &QStandardItemModel::itemChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

frmDuplicates::~frmDuplicates()
{
    // The canvas draws with the fetcher: it goes first.
    delete m_canvas;
    m_canvas = nullptr;
}

// Builds the controls and their layout without texts, which SetCaptions adds. The group list is on
// the left, with the map above the member list on the right.
void frmDuplicates::CreateControls()
{
    auto* top = new QHBoxLayout;
    m_labelRadius = new QLabel(this);
    m_radius = new QDoubleSpinBox(this);
    m_radius->setObjectName(QStringLiteral("DuplicatesRadius"));
    m_radius->setRange(DuplicateOptions::kLeastRadius, DuplicateOptions::kMostRadius);
    m_radius->setDecimals(2);
    m_radius->setValue(DuplicateOptions::kDefaultRadius);
    m_labelRadius->setBuddy(m_radius);
    m_labelAngle = new QLabel(this);
    m_angle = new QDoubleSpinBox(this);
    m_angle->setObjectName(QStringLiteral("DuplicatesAngle"));
    m_angle->setRange(0.0, 180.0);
    m_angle->setDecimals(1);
    m_angle->setValue(DuplicateOptions::kDefaultAngle);
    m_labelAngle->setBuddy(m_angle);
    m_buttonSearch = new QPushButton(this);
    m_buttonSearch->setObjectName(QStringLiteral("ButtonDuplicatesSearch"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("DuplicatesProgress"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    top->addWidget(m_labelRadius);
    top->addWidget(m_radius);
    top->addSpacing(12);
    top->addWidget(m_labelAngle);
    top->addWidget(m_angle);
    top->addSpacing(12);
    top->addWidget(m_buttonSearch);
    top->addWidget(m_progress, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LabelDuplicatesStatus"));
    m_status->setWordWrap(true);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_groupModel = new QStandardItemModel(0, 5, this);
    // Works with the sort keys that Item stores in each cell.
    m_groupModel->setSortRole(kSortRole);
    m_groupList = new QTableView(splitter);
    m_groupList->setObjectName(QStringLiteral("DuplicatesGroupList"));
    m_groupList->setModel(m_groupModel);
    m_groupList->setSortingEnabled(true);
    m_groupList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_groupList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groupList->verticalHeader()->hide();
    m_groupList->horizontalHeader()->setStretchLastSection(true);
    // Largest groups come first until the user picks another column.
    m_groupList->sortByColumn(kCamerasColumn, Qt::DescendingOrder);

    auto* right = new QSplitter(Qt::Vertical, splitter);
    // The canvas is built on the two members that ShowGroup later refills in place, which is why
    // ShowGroup has to tell it about each change.
    m_canvas = new MapCanvas(m_mapCameras, m_mapIndex, m_tiles.get(), right);
    m_canvas->setObjectName(QStringLiteral("DuplicatesMap"));
    m_canvas->SetAttribution(frmMap::Attribution(m_store, frmMap::TileServer(m_store)));
    m_canvas->setMinimumSize(320, 240);
    // The group shown, drawn over the map's markers (which merge cameras a few metres apart
    // into one disc even at the closest zoom): the radius around the kept camera, a line to
    // each duplicate, the duplicates as orange dots, the kept camera ringed in green.
    m_canvas->SetOverlay([this](QPainter& painter) {
        // m_keptOnMap is -1 while no group is shown, and then nothing is drawn.
        if (m_keptOnMap < 0 || std::size_t(m_keptOnMap) >= m_mapCameras.Size())
            return;
        const MapViewport view = m_canvas->Viewport();
        const auto pixel = [&view](const MapCamera& c) {
            return QPointF(view.PixelX(c.WorldX()), view.PixelY(c.WorldY()));
        };
        const MapCamera& kept = m_mapCameras.Cameras()[std::size_t(m_keptOnMap)];
        const QPointF at = pixel(kept);
        painter.setRenderHint(QPainter::Antialiasing);
        // Metres to pixels here, from a point the radius north of the kept camera.
        const WorldPoint north =
            ToWorld(m_radiusLon, m_radiusLat + m_result.options.radius / 111320.0);
        // A radius of 50 m is about 0.00045 degrees of latitude. Going north needs no correction
        // for the shorter degrees of longitude, and Mercator stretches both directions alike at a
        // point, so this one distance serves as the radius of the circle. Pixel rows grow
        // southwards, hence the absolute value.
        const double radius = std::abs(view.PixelY(north.y) - at.y());
        painter.setPen(QPen(QColor(0, 120, 0, 160), 1.0, Qt::DashLine));
        painter.setBrush(QColor(0, 160, 0, 28));
        painter.drawEllipse(at, radius, radius);
        painter.setPen(QPen(QColor(40, 40, 40), 1.5));
        // The lines come before the dots, so the dots cover their ends. The kept camera's own line
        // has no length.
        for (const MapCamera& c : m_mapCameras.Cameras())
            painter.drawLine(at, pixel(c));
        painter.setBrush(QColor(255, 140, 0));
        for (std::size_t i = 0; i < m_mapCameras.Size(); ++i)
            if (std::int64_t(i) != m_keptOnMap)
                painter.drawEllipse(pixel(m_mapCameras.Cameras()[i]), 4.0, 4.0);
        // Drawn after the duplicates, so that the kept camera stays visible when one lies almost
        // on top of it.
        painter.setBrush(QColor(0, 160, 0));
        painter.drawEllipse(at, 4.5, 4.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 160, 0), 3.0));
        painter.drawEllipse(at, 11.0, 11.0);
    });
    m_memberModel = new QStandardItemModel(0, 3, this);
    m_memberList = new QTableView(right);
    m_memberList->setObjectName(QStringLiteral("DuplicatesMemberList"));
    m_memberList->setModel(m_memberModel);
    m_memberList->verticalHeader()->hide();
    m_memberList->horizontalHeader()->setStretchLastSection(true);
    m_memberList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    right->setSizes({400, 150});
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({400, 560});

    auto* bottom = new QHBoxLayout;
    m_buttonRemove = new QPushButton(this);
    m_buttonRemove->setObjectName(QStringLiteral("ButtonDuplicatesRemove"));
    m_buttonClose = new QPushButton(this);
    m_buttonClose->setObjectName(QStringLiteral("ButtonDuplicatesClose"));
    bottom->addStretch(1);
    bottom->addWidget(m_buttonRemove);
    bottom->addWidget(m_buttonClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_status);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    // Each change of the current row redraws the map and the member list. Without a current row,
    // -1 empties both.
    connect(m_groupList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                ShowGroup(
                    current.isValid()
                        ? m_groupModel->item(current.row(), kKeptColumn)->data(kGroupRole).toInt()
                        : -1);
            });
    resize(980, 640);
}

// Called again whenever a search starts or ends, because the search button's text depends on the
// job's state.
void frmDuplicates::SetCaptions()
{
    using namespace duplicates_caption;
    setWindowTitle(ToDisplay(m_names.Caption(kTitle)));
    m_labelRadius->setText(ToDisplay(m_names.Caption(kRadius)));
    m_labelAngle->setText(ToDisplay(m_names.Caption(kAngle)));
    m_buttonSearch->setText(ToDisplay(m_names.Caption(m_job->IsRunning() ? kCancel : kSearch)));
    m_buttonRemove->setText(ToDisplay(m_names.Caption(kRemove)));
    m_buttonClose->setText(ToDisplay(m_names.Caption(kClose)));
    // These labels follow the order of GroupColumn.
    m_groupModel->setHorizontalHeaderLabels(
        {ToDisplay(m_names.Caption(kColumnKept)), ToDisplay(m_names.Caption(kColumnCameras)),
         ToDisplay(m_names.Caption(kColumnType)), ToDisplay(m_names.Caption(kColumnSources)),
         ToDisplay(m_names.Caption(kColumnFarthest))});
    m_memberModel->setHorizontalHeaderLabels({ToDisplay(m_names.Caption(kColumnRole)),
                                              ToDisplay(m_names.Caption(kColumnCamera)),
                                              ToDisplay(m_names.Caption(kColumnDistance))});
    if (!m_canRemove)
        m_buttonRemove->setToolTip(ToDisplay(m_names.Caption(kDemo)));
}

// Only the first showing starts a search; hiding the window and showing it again keeps the result.
void frmDuplicates::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_searchedOnce) {
        m_searchedOnce = true;
        StartSearch();
    }
}

// Clears the old groups and starts a search with the current radius and angle. It does nothing
// while one is running. The result arrives later in SearchFinished.
void frmDuplicates::StartSearch()
{
    if (m_job->IsRunning())
        return;
    // Put together on the window thread and moved into the job, so the worker does not read the
    // spin boxes.
    DuplicatesRequest request{m_state.exportWorkList, m_state.settings,
                              DuplicateOptions{m_radius->value(), m_angle->value()}};
    m_groupModel->removeRows(0, m_groupModel->rowCount());
    // Empties the map and member list; m_result itself keeps the previous search until the new one
    // ends.
    ShowGroup(-1);
    m_progress->setValue(0);
    m_status->setText(ToDisplay(m_names.Caption(duplicates_caption::kSearching)));
    // A function in m_search takes the place of RunDuplicatesJob. It is copied into the job, so
    // the worker does not use the member.
    m_job->Start([request = std::move(request),
                  search = m_search](std::stop_token stop, const JobProgressCallback& progress) {
        return search ? search(request, std::move(stop), progress)
                      : RunDuplicatesJob(request, std::move(stop), progress);
    });
    // Called after Start, when IsRunning is already true: the button now reads Cancel and the spin
    // boxes are disabled.
    SetCaptions();
    UpdateButtons();
}

// Takes over the result, picks the status text and refills the list, whether the search succeeded,
// failed or was stopped.
void frmDuplicates::SearchFinished()
{
    using namespace duplicates_caption;
    // The worker thread has been joined before Finished is emitted, so the result can be moved
    // out. The indexes used by the lists and the map refer to this copy.
    m_result = m_job->TakeResult();
    SetCaptions();
    m_progress->setValue(m_result.Succeeded() ? 100 : 0);
    // Being stopped is one of the failures, so it has to be tested before the general case, which
    // names a file that could not be read.
    if (m_result.Failed(FailureKind::Stopped)) {
        m_status->setText(ToDisplay(m_names.Caption(kStopped)));
    } else if (!m_result.Succeeded()) {
        m_status->setText(
            Arg(ToDisplay(m_names.Caption(kNotRead)), PathToQString(m_result.failure->subject)));
    } else if (m_result.groups.empty()) {
        m_status->setText(
            Arg(ToDisplay(m_names.Caption(kNone)), QString::number(m_result.cameras.size())));
    } else {
        m_status->setText(Arg(ToDisplay(m_names.Caption(kFound)),
                              QString::number(m_result.groups.size()),
                              QString::number(m_result.findings.duplicates.size()),
                              QString::number(m_result.cameras.size())));
    }
    // Also needed after a failure, where it only leaves the list empty.
    FillGroups();
    UpdateButtons();
    // Emitted last, when the list, status and buttons already show the new result.
    emit SearchEnded();
}

// Gives the file name and line number, such as "a.csv:12".
QString frmDuplicates::CameraName(std::uint32_t camera) const
{
    return ToDisplay(m_result.FileNameOf(camera)) + QLatin1Char(':') +
           QString::number(m_result.lines[camera].line);
}

// Writes one row per group, ticked where removal is allowed, and then selects the top row.
void frmDuplicates::FillGroups()
{
    // Sorting stays off while rows are added; switching it on again sorts them once by the column
    // and order the header already has.
    m_groupList->setSortingEnabled(false);
    m_groupModel->removeRows(0, m_groupModel->rowCount());
    if (!m_result.Succeeded())
        return;
    for (std::size_t g = 0; g < m_result.groups.size(); ++g) {
        const DuplicateGroup& group = m_result.groups[g];
        // A set names each file once, in work-list order, however many of the group's cameras it
        // holds.
        std::set<std::uint32_t> files{m_result.lines[group.kept].file};
        float farthest = 0.0f;
        for (const DuplicateOf& d : group.members) {
            files.insert(m_result.lines[d.camera].file);
            farthest = std::max(farthest, d.metres);
        }
        QStringList sources;
        for (const std::uint32_t f : files) {
            const std::string& path = m_result.workList[f].path;
            // "/data/a.csv" becomes "a.csv". Without a slash, npos + 1 wraps to 0 and the whole
            // path stays.
            sources << ToDisplay(path.substr(path.find_last_of('/') + 1));
        }
        QStandardItem* kept =
            Item(CameraName(group.kept), QVariant::fromValue<qulonglong>(qulonglong{group.kept}));
        kept->setData(static_cast<int>(g), kGroupRole);
        // Without a check box the item reports Unchecked, so UpdateButtons and RemoveTicked pass
        // over it.
        kept->setCheckable(m_canRemove);
        if (m_canRemove)
            kept->setCheckState(Qt::Checked);
        const int type = m_result.cameras[group.kept].type;
        // Members holds only the duplicates, so 1 is added for the kept camera: two duplicates
        // show as 3. The distance is shown in whole metres but sorted unrounded, so 12.3 comes
        // before 12.4 though both read 12.
        m_groupModel->appendRow(
            {kept,
             Item(QString::number(group.members.size() + 1),
                  static_cast<qulonglong>(group.members.size() + 1)),
             Item(ToDisplay(TypeName(m_names, type)), type),
             Item(sources.join(QStringLiteral(", "))),
             Item(QString::number(std::lround(farthest)), static_cast<double>(farthest))});
    }
    m_groupList->setSortingEnabled(true);
    m_groupList->resizeColumnsToContents();
    // Done after sorting, so row 0 is the one at the top; selecting it makes ShowGroup run.
    if (m_groupModel->rowCount() > 0)
        m_groupList->selectRow(0);
}

// Rebuilds the map's cameras and the member list from one group of m_result. An index out of
// range, such as -1, leaves both empty.
void frmDuplicates::ShowGroup(int group)
{
    m_memberModel->removeRows(0, m_memberModel->rowCount());
    m_mapCameras = MapCameraSet();
    m_keptOnMap = -1;
    if (group >= 0 && std::size_t(group) < m_result.groups.size()) {
        const DuplicateGroup& g = m_result.groups[std::size_t(group)];
        // The kept camera goes first and is marked by a null pointer. The other pointers refer
        // into m_result, which does not change during this call.
        std::vector<std::pair<std::uint32_t, const DuplicateOf*>> cameras{{g.kept, nullptr}};
        for (const DuplicateOf& d : g.members)
            cameras.emplace_back(d.camera, &d);
        for (const auto& [camera, duplicate] : cameras) {
            const DuplicateCamera& c = m_result.cameras[camera];
            const ExportWorkItem& file = m_result.workList[m_result.lines[camera].file];
            const std::uint32_t f = m_mapCameras.AddFile(
                {file.path, m_result.FileNameOf(camera), c.type, file.speedText});
            const std::string x = DegreesText(c.lonE7);
            const std::string y = DegreesText(c.latE7);
            const std::string dirType = std::to_string(int{c.dirType});
            // With a dirType of 0 the direction is written as "0", whatever degrees holds.
            const std::string direction =
                c.dirType == 0 ? std::string("0") : FormatShortestDecimal(c.degrees);
            m_mapCameras.Add(f, static_cast<std::uint32_t>(m_result.lines[camera].line), c.type,
                             c.Lon(), c.Lat(), {x, y, "", dirType, direction}, false);
            m_memberModel->appendRow(
                {Item(ToDisplay(m_names.Caption(duplicate ? duplicates_caption::kDuplicate
                                                          : duplicates_caption::kKept))),
                 Item(CameraName(camera)),
                 Item(duplicate ? QString::number(std::lround(duplicate->metres)) : QString())});
        }
        // The kept camera was added first, so its index is 0.
        m_keptOnMap = 0;
        // The overlay needs the position in degrees to work out the radius in pixels.
        m_radiusLon = m_result.cameras[g.kept].Lon();
        m_radiusLat = m_result.cameras[g.kept].Lat();
    }
    // Rebuilt once all cameras are in, and also when there are none, so the index matches the set
    // before the canvas is told to fit and refresh.
    m_mapIndex = CameraIndex(m_mapCameras.Cameras());
    m_memberList->resizeColumnsToContents();
    m_canvas->FitCameras();
    m_canvas->IndexChanged();
}

// Removal needs permission, at least one ticked group and no running search. The radius and angle
// are locked while the job runs.
void frmDuplicates::UpdateButtons()
{
    bool ticked = false;
    // Stops at the first ticked row, since one is enough.
    for (int row = 0; row < m_groupModel->rowCount() && !ticked; ++row)
        ticked = m_groupModel->item(row, kKeptColumn)->checkState() == Qt::Checked;
    m_buttonRemove->setEnabled(m_canRemove && ticked && !m_job->IsRunning());
    m_radius->setEnabled(!m_job->IsRunning());
    m_angle->setEnabled(!m_job->IsRunning());
}

// Any answer other than Yes, including closing the box, counts as no.
bool frmDuplicates::ConfirmRemoval(const QString& question)
{
    return QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
}

// Collects the duplicates of the ticked groups, asks, removes them, reports on each file and
// searches again.
void frmDuplicates::RemoveTicked()
{
    using namespace duplicates_caption;
    // During a search m_result still holds the previous result, so nothing may be removed on its
    // basis.
    if (!m_canRemove || m_job->IsRunning())
        return;
    std::vector<std::uint32_t> chosen;
    // Counts the distinct files for the question; several duplicates in one file count once.
    std::set<std::uint32_t> files;
    for (int row = 0; row < m_groupModel->rowCount(); ++row) {
        const QStandardItem* item = m_groupModel->item(row, kKeptColumn);
        if (item->checkState() != Qt::Checked)
            continue;
        // Only the group's members are collected; g.kept stays out of the list.
        const DuplicateGroup& g = m_result.groups[std::size_t(item->data(kGroupRole).toInt())];
        for (const DuplicateOf& d : g.members) {
            chosen.push_back(d.camera);
            files.insert(m_result.lines[d.camera].file);
        }
    }
    // With nothing chosen the question is not asked.
    if (chosen.empty() ||
        !ConfirmRemoval(Arg(ToDisplay(m_names.Caption(kAskRemove)), QString::number(chosen.size()),
                            QString::number(files.size()))))
        return;
    // Runs on the window thread, so the window waits until every file is done.
    m_removal = RemoveDuplicateLines(m_result, chosen, m_trash);
    // The totals cover what was really removed, which can be less than what was asked for if a
    // file had to be left alone.
    QStringList summary{Arg(ToDisplay(m_names.Caption(kRemoved)),
                            QString::number(m_removal.LinesRemoved()),
                            QString::number(m_removal.FilesRemovedFrom()))};
    QStringList changed;
    for (const DuplicateRemoval::File& f : m_removal.files) {
        const QString name = PathToQString(f.path.substr(f.path.find_last_of('/') + 1));
        switch (f.outcome) {
        case DuplicateRemoval::File::Outcome::Removed:
            summary << Arg(ToDisplay(m_names.Caption(kFileRemoved)), name,
                           QString::number(f.lines));
            // Only rewritten files are collected for FilesChanged, with their full paths, while
            // the summary shows just the names.
            changed << PathToQString(f.path);
            break;
        case DuplicateRemoval::File::Outcome::Changed:
            summary << Arg(ToDisplay(m_names.Caption(kFileChanged)), name);
            break;
        case DuplicateRemoval::File::Outcome::NotRead:
            summary << Arg(ToDisplay(m_names.Caption(kFileNotRead)), name);
            break;
        case DuplicateRemoval::File::Outcome::WriteFailed:
            summary << Arg(ToDisplay(m_names.Caption(kFileNotWritten)), name);
            break;
        }
    }
    m_dialogs.ShowExclamation(this, windowTitle(), summary.join(QLatin1Char('\n')));
    // Sent before the next search reads the work list from m_state, and only if a file was
    // rewritten.
    if (!changed.isEmpty())
        emit FilesChanged(changed);
    // The lines have moved: what is left is searched again.
    StartSearch();
}

// The Close button and the Escape key both end here.
void frmDuplicates::reject()
{
    if (m_job->IsRunning()) {
        // Closing stops the search; the window goes once it has.
        connect(m_job, &JobRunner::Finished, this, &QDialog::reject, Qt::SingleShotConnection);
        // This only asks the job to stop; Finished comes later through the event queue.
        // SearchFinished was connected first, so it runs before the dialog closes.
        m_job->Cancel();
        return;
    }
    QDialog::reject();
}

} // namespace rq
