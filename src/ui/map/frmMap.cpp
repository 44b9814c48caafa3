// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/frmMap.h"

#include "localisation/captions/ImportCaptions.h"
#include "localisation/captions/MapCaptions.h"
#include "ui/common/FolderTrouble.h"
#include "ui/common/UiText.h"
#include "ui/map/CameraListModel.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/MapEditMode.h"
#include "ui/map/MapLegend.h"
#include "ui/map/TileFetcher.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStringList>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace rq {

namespace {

// Builds and runs a window that shows cameras on a tile map, with a list of the clicked ones below
// it. The constructor makes the tile fetcher first and then the controls, whose signals carry the
// work: a click on the map fills the list, and a change in the list sends a highlight back to the
// map. Tile server, legend, geometry and view are kept in the settings store, the last two written
// on close or, failing that, in the destructor. The view is restored at the first show, once the
// canvas has its size.
QString CoordinateText(double lon, double lat)
{
    // X before Y, as the camera files write them.
    return QString::number(lon, 'f', 5) + QStringLiteral(", ") + QString::number(lat, 'f', 5);
}

} // namespace

// A missing setting gives the default server, while a stored blank one comes back as an empty
// string, which the rest of the window takes as no tile server.
QString frmMap::TileServer(const IUserSettingsStore& store)
{
    const auto value = store.Read(kSettingMapTileServer);
    return value ? QString::fromStdString(*value).trimmed()
                 : QString::fromLatin1(kDefaultTileServer);
}

QString frmMap::Attribution(const IUserSettingsStore& store, const QString& server)
{
    if (server.isEmpty())
        return {};
    // A stored attribution wins whatever the server is; the test is whether the setting exists,
    // not what it says.
    if (const auto value = store.Read(kSettingMapTileAttribution))
        return QString::fromStdString(*value);
    const QString host = QUrl(server).host();
    // The leading dot in the suffix keeps lookalike hosts out: tile.openstreetmap.org matches,
    // notopenstreetmap.org does not.
    if (host == QStringLiteral("openstreetmap.org") ||
        host.endsWith(QStringLiteral(".openstreetmap.org")))
        return QStringLiteral("\u00a9 OpenStreetMap contributors");
    return {};
}

// The index is built from m_cameras, not from the parameter, which has been moved from by then.
// This relies on m_cameras being declared before m_index in the class, since members are
// initialised in declaration order.
frmMap::frmMap(MapCameraSet cameras, const cNamesClass& names, IUserSettingsStore& store,
               QWidget* parent)
    : QWidget(parent, Qt::Window), m_cameras(std::move(cameras)), m_index(m_cameras.Cameras()),
      m_names(names), m_store(store)
{
    setObjectName(QStringLiteral("frmMap"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(ToDisplay(names.Caption(map_caption::kTitle)));
    // Must come before CreateControls, which hands this pointer to the canvas and connects to its
    // signals.
    m_tiles = std::make_unique<TileFetcher>(TileServer(store), TileFetcher::DefaultCacheFolder());
    CreateControls(names);
    m_canvas->SetAttribution(Attribution(store, TileServer(store)));
    const auto geometry = store.Read(kSettingMapGeometry);
    if (!geometry || !restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry))))
        PlaceFirstTime(parent);
}

// m_shown says there is a size and view to keep, m_saved that a close has already kept them. The
// splitter is deleted by hand because Qt would delete it in the base class destructor, after
// m_tiles is already gone.
frmMap::~frmMap()
{
    // Open when the main window closed: its size and view are kept all the same.
    if (m_shown && !m_saved)
        SaveState();
    // The canvas draws with the fetcher: it goes first.
    delete m_splitter;
}

// The first time: a good size that fits the screen, in the middle of the screen of the window
// that opened it.
void frmMap::PlaceFirstTime(QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Width and height are capped separately at 85% of the screen. On the 1024 x 768 fallback that
    // gives 870 x 653, which the move below puts at (76, 57).
    const QSize size = QSize(900, 680).boundedTo(available.size() * 0.85);
    resize(size);
    move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

// Only the first call has an effect: a later one returns early and leaves the first caption in
// place.
void frmMap::EnableAddFromOsm(const QString& caption)
{
    if (m_buttonAddFromOsm != nullptr)
        return;
    m_buttonAddFromOsm = new QPushButton(caption, this);
    m_buttonAddFromOsm->setObjectName(QStringLiteral("ButtonMapAddFromOsm"));
    m_bar->insertWidget(m_bar->indexOf(m_buttonTileServer) + 1, m_buttonAddFromOsm);
    connect(m_buttonAddFromOsm, &QPushButton::clicked, this, [this] {
        // The box is read at the click, so it matches the view of that moment. QString::number
        // writes a decimal point in any locale, so the commas can only be separators, as in
        // "51.2500,-0.5000,51.7500,0.2500".
        const std::array<double, 4> box = VisibleBox();
        const auto degrees = [](double value) { return QString::number(value, 'f', 4); };
        emit AddFromOsmAsked(degrees(box[0]) + u',' + degrees(box[1]) + u',' + degrees(box[2]) +
                             u',' + degrees(box[3]));
    });
}

std::array<double, 4> frmMap::VisibleBox() const
{
    // The top left pixel gives north and west, the bottom right one south and east. The limits
    // matter when the view reaches past the world's edge: a west edge of -200 is returned as -180.
    const MapViewport view = m_canvas->Viewport();
    const LonLat northWest = ToLonLat(view.WorldAt(0, 0));
    const LonLat southEast = ToLonLat(view.WorldAt(view.width, view.height));
    return {std::max(southEast.lat, -90.0), std::max(northWest.lon, -180.0),
            std::min(northWest.lat, 90.0), std::min(southEast.lon, 180.0)};
}

void frmMap::CreateControls(const cNamesClass& names)
{
    m_buttonZoomIn = new QPushButton(QStringLiteral("+"), this);
    m_buttonZoomIn->setObjectName(QStringLiteral("ButtonMapZoomIn"));
    m_buttonZoomOut = new QPushButton(QStringLiteral("\u2212"), this);
    m_buttonZoomOut->setObjectName(QStringLiteral("ButtonMapZoomOut"));
    for (QPushButton* b : {m_buttonZoomIn, m_buttonZoomOut})
        b->setFixedWidth(b->sizeHint().height() + 6);
    m_buttonShowAll = new QPushButton(ToDisplay(names.Caption(map_caption::kShowAll)), this);
    m_buttonShowAll->setObjectName(QStringLiteral("ButtonMapShowAll"));
    m_buttonTileServer = new QPushButton(
        ToDisplay(names.Caption(map_caption::kTileServer)) + QStringLiteral("..."), this);
    m_buttonTileServer->setObjectName(QStringLiteral("ButtonMapTileServer"));
    m_buttonLegend = new QPushButton(ToDisplay(names.Caption(map_caption::kLegend)), this);
    m_buttonLegend->setObjectName(QStringLiteral("ButtonMapLegend"));
    m_buttonLegend->setCheckable(true);
    m_labelCursor = new QLabel(this);
    m_labelCursor->setObjectName(QStringLiteral("LabelMapCursor"));
    // Room for the longest coordinates is reserved up front, so the bar does not shift as the
    // cursor moves.
    m_labelCursor->setMinimumWidth(
        m_labelCursor->fontMetrics().horizontalAdvance(CoordinateText(-179.99999, -89.99999)));
    m_labelNotice = new QLabel(this);
    m_labelNotice->setObjectName(QStringLiteral("LabelMapNotice"));
    m_labelNotice->setTextFormat(Qt::PlainText);
    // A long reason is cut at the bar's end (whole in the tooltip) rather than widening the
    // window.
    m_labelNotice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_labelNotice->hide();
    m_labelCount = new QLabel(this);
    m_labelCount->setObjectName(QStringLiteral("LabelMapCount"));
    m_labelCount->setText(QString::number(m_cameras.Size()) + QStringLiteral(" ") +
                          ToDisplay(names.Caption(import_caption::kLabelNumberOfCameras)) +
                          QStringLiteral("(s)"));

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_canvas = new MapCanvas(m_cameras, m_index, m_tiles.get(), m_splitter);
    // Decided once from the cameras at construction; the legend is told whether there are skipped
    // ones to explain.
    const bool anySkipped =
        std::any_of(m_cameras.Cameras().begin(), m_cameras.Cameras().end(),
                    [](const MapCamera& c) { return (c.flags & MapCamera::kSkipped) != 0; });
    m_legend = new MapLegend(names, anySkipped, m_canvas);
    m_listModel = new CameraListModel(m_cameras, names, this);
    m_list = new QTableView(m_splitter);
    m_list->setObjectName(QStringLiteral("MapCameraList"));
    m_list->setModel(m_listModel);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(CameraListModel::File, 200);
    m_list->setColumnWidth(CameraListModel::Line, 60);
    m_list->setColumnWidth(CameraListModel::Name, 240);
    m_list->setColumnWidth(CameraListModel::Type, 190);
    m_list->setColumnWidth(CameraListModel::Speed, 60);
    // The order fixes the indexes used below: 0 is the canvas, which takes most of any extra
    // height and cannot be collapsed, 1 is the list.
    m_splitter->addWidget(m_canvas);
    m_splitter->addWidget(m_list);
    m_splitter->setStretchFactor(0, 4);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setCollapsible(0, false);

    auto* bar = new QHBoxLayout;
    m_bar = bar;
    bar->addWidget(m_buttonZoomIn);
    bar->addWidget(m_buttonZoomOut);
    bar->addWidget(m_buttonShowAll);
    bar->addWidget(m_buttonTileServer);
    bar->addWidget(m_buttonLegend);
    bar->addSpacing(12);
    bar->addWidget(m_labelNotice, 1);
    bar->addSpacing(12);
    bar->addWidget(m_labelCount);
    bar->addSpacing(16);
    bar->addWidget(m_labelCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(m_splitter, 1);

    connect(m_buttonZoomIn, &QPushButton::clicked, m_canvas, [this] { m_canvas->ZoomBy(1); });
    connect(m_buttonZoomOut, &QPushButton::clicked, m_canvas, [this] { m_canvas->ZoomBy(-1); });
    connect(m_buttonShowAll, &QPushButton::clicked, m_canvas, &MapCanvas::FitCameras);
    connect(m_buttonTileServer, &QPushButton::clicked, this, &frmMap::OnTileServer);
    // The legend is shown unless "0" is stored. This runs before toggled is connected, so setting
    // the initial state does not write the setting.
    const auto legend = m_store.Read(kSettingMapLegend);
    ShowLegend(!legend || *legend != "0");
    connect(m_buttonLegend, &QPushButton::toggled, this, [this](bool shown) {
        ShowLegend(shown);
        m_store.Write(kSettingMapLegend, shown ? "1" : "0");
        m_canvas->setFocus(Qt::OtherFocusReason);
    });
    // Connected only after setModel, because the view gets a new selection model with each model
    // it is given.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmMap::UpdateHighlight);
    // A model reset clears the selection without selectionChanged, so the highlight needs this
    // second trigger to follow a new set of rows.
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &frmMap::UpdateHighlight);
    connect(m_canvas, &MapCanvas::CursorMoved, this,
            [this](double lon, double lat) { m_labelCursor->setText(CoordinateText(lon, lat)); });
    connect(m_canvas, &MapCanvas::CursorLeft, m_labelCursor, &QLabel::clear);
    connect(m_canvas, &MapCanvas::ItemClicked, this, &frmMap::OnItemClicked);
    connect(m_tiles.get(), &TileFetcher::TileFailed, this, [this](const QString& why) {
        ShowNotice(Said(m_names, map_caption::kMapTilesFailed) + QLatin1Char(' ') + why);
    });
    // A stored address the fetcher will not use (file://, put there by hand) is said at once.
    const QString server = TileServer(m_store);
    if (!server.isEmpty() && !TileFetcher::IsFetchableTemplate(server))
        ShowNotice(Said(m_names, map_caption::kMapTilesFailed) + QLatin1Char(' ') +
                   Said(m_names, map_caption::kMapTileAddressNotWeb));
    // The first tile to arrive takes down whatever notice is showing, since a later failure will
    // put one up again.
    connect(m_tiles.get(), &TileFetcher::TileArrived, m_labelNotice, &QLabel::hide);
    setTabOrder(m_canvas, m_list);
    // Escape and Ctrl+W close the map, as they close a viewer's window.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void frmMap::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What was saved at an earlier close is out of date once the window is open again, so the
    // destructor may have to save anew.
    m_saved = false;
    if (!m_shown) {
        m_shown = true;
        // Done at the first show, when the splitter has its real height: 600 pixels give 420 to
        // the map and 180 to the list. It precedes RestoreView, which tests the cameras against
        // the canvas size.
        m_splitter->setSizes({m_splitter->height() * 7 / 10, m_splitter->height() * 3 / 10});
        RestoreView();
        m_canvas->setFocus(Qt::OtherFocusReason);
    }
}

// The last view when it shows every one of these cameras, otherwise a view of all of them: a
// new set of cameras is never left half outside an old view.
void frmMap::RestoreView()
{
    const auto saved = m_store.Read(kSettingMapView);
    if (saved) {
        const QStringList parts = QString::fromStdString(*saved).split(QLatin1Char(' '));
        bool okLon = false, okLat = false, okZoom = false;
        // The text must be what SaveState writes: longitude, latitude and zoom, separated by
        // single spaces. A wrong count or a part that is not a number falls through to FitCameras.
        if (parts.size() == 3) {
            const double lon = parts[0].toDouble(&okLon);
            const double lat = parts[1].toDouble(&okLat);
            const int zoom = parts[2].toInt(&okZoom);
            if (okLon && okLat && okZoom) {
                // The saved view is applied first, because the pixel test below needs the canvas's
                // own viewport. If a camera falls outside, FitCameras replaces it.
                m_canvas->SetView(ToWorld(lon, lat), zoom);
                const MapViewport view = m_canvas->Viewport();
                // Starting from false for an empty set sends a map without cameras to FitCameras;
                // otherwise the loop would find nothing outside and keep the old view.
                bool all = m_cameras.Size() > 0;
                for (const MapCamera& camera : m_cameras.Cameras()) {
                    if (camera.flags & MapCamera::kRemoved)
                        continue;
                    // The stored position is scaled by kUnits to world coordinates, converted to
                    // double first so that no fraction is lost. The far edges are exclusive: in a
                    // view 900 wide, 899.5 is inside and 900 is not.
                    const double px = view.PixelX(double(camera.x) / MapCamera::kUnits);
                    const double py = view.PixelY(double(camera.y) / MapCamera::kUnits);
                    if (px < 0 || py < 0 || px >= view.width || py >= view.height) {
                        all = false;
                        break;
                    }
                }
                if (all)
                    return;
            }
        }
    }
    m_canvas->FitCameras();
}

void frmMap::SaveState()
{
    m_saved = true;
    // The geometry is raw bytes and the store holds text, hence base64, which the constructor
    // decodes.
    m_store.Write(kSettingMapGeometry, saveGeometry().toBase64().toStdString());
    const MapViewport view = m_canvas->Viewport();
    const LonLat centre = ToLonLat(view.centre);
    m_store.Write(kSettingMapView, (QString::number(centre.lon, 'f', 6) + QLatin1Char(' ') +
                                    QString::number(centre.lat, 'f', 6) + QLatin1Char(' ') +
                                    QString::number(view.zoom))
                                       .toStdString());
}

void frmMap::closeEvent(QCloseEvent* event)
{
    // Edit mode can veto the close. The window then stays open and nothing is saved, so m_saved
    // stays false.
    if (m_edit && !m_edit->MayClose()) {
        event->ignore();
        return;
    }
    SaveState();
    QWidget::closeEvent(event);
}

void frmMap::OnItemClicked(int item)
{
    // The item must be a valid position in the canvas's current items, as it is used unchecked.
    // The rows it yields are positions in m_cameras.
    std::vector<std::uint32_t> rows = m_index.CamerasOf(m_canvas->Items()[std::size_t(item)]);
    // File and line order, as a reader of the files would look them up.
    std::sort(rows.begin(), rows.end(), [this](std::uint32_t a, std::uint32_t b) {
        const MapCamera& ca = m_cameras.Cameras()[a];
        const MapCamera& cb = m_cameras.Cameras()[b];
        return ca.file != cb.file ? ca.file < cb.file : ca.line < cb.line;
    });
    // Taken before the move below, after which the size of rows can no longer be relied on.
    const bool single = rows.size() == 1;
    m_listModel->SetCameras(std::move(rows));
    // A single camera's row is selected, so that list and map show the same one.
    if (single)
        m_list->selectionModel()->setCurrentIndex(m_listModel->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
}

void frmMap::ShowLegend(bool shown)
{
    m_legend->setVisible(shown);
    // Without the blocker, a change made from code would fire toggled, which writes the setting
    // and moves the focus as if the user had clicked.
    const QSignalBlocker quiet(m_buttonLegend);
    m_buttonLegend->setChecked(shown);
}

void frmMap::UpdateHighlight()
{
    std::vector<std::uint32_t> cameras;
    for (const QModelIndex& row : m_list->selectionModel()->selectedRows())
        if (const auto camera = m_listModel->CameraAt(row.row()))
            cameras.push_back(*camera);
    // With nothing selected, every listed camera counts: a clicked cluster of 12 is ringed whole,
    // and selecting two rows narrows it to those two. An empty list passes on an empty highlight.
    if (cameras.empty())
        for (int row = 0; row < m_listModel->rowCount(); ++row)
            if (const auto camera = m_listModel->CameraAt(row))
                cameras.push_back(*camera);
    m_canvas->SetHighlight(cameras);
}

void frmMap::ShowNotice(const QString& notice)
{
    m_labelNotice->setText(notice);
    m_labelNotice->setToolTip(notice);
    m_labelNotice->show();
}

void frmMap::OnTileServer()
{
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("DialogMapTileServer"));
    dialog.setWindowTitle(ToDisplay(m_names.Caption(map_caption::kTileServer)));
    dialog.setLabelText(ToDisplay(m_names.Caption(map_caption::kTileServerPrompt)));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(TileServer(m_store));
    // The same dialog is run again after a refusal, which is what keeps the typed text. Cancel
    // leaves the stored server untouched.
    for (;;) {
        const bool ok = dialog.exec() == QDialog::Accepted;
        // The keys act on the map again, whatever the dialog's answer.
        m_canvas->setFocus(Qt::OtherFocusReason);
        if (!ok)
            return;
        const QString server = dialog.textValue().trimmed();
        // A blank address is accepted and means no tile server.
        if (server.isEmpty() || TileFetcher::IsFetchableTemplate(server))
            break;
        // Refused, and asked again with the address as typed, so it can be mended.
        QMessageBox refusal(QMessageBox::Warning, dialog.windowTitle(),
                            Said(m_names, map_caption::kMapTileServerRefused) + QLatin1Char(' ') +
                                Said(m_names, map_caption::kMapTileAddressNotWeb) +
                                QStringLiteral("\n\n") + server,
                            QMessageBox::Ok, this);
        refusal.setObjectName(QStringLiteral("MessageMapTileServerRefused"));
        refusal.exec();
    }
    m_store.Write(kSettingMapTileServer, dialog.textValue().trimmed().toStdString());
    m_labelNotice->hide();
    // The server is read back through TileServer, so the fetcher and the attribution work from
    // what the store now holds, just as at the next start.
    m_tiles->SetTemplate(TileServer(m_store));
    m_canvas->SetAttribution(Attribution(m_store, TileServer(m_store)));
}

frmMap* ShowCamerasOnMap(QWidget* owner, const std::vector<MapFile>& files,
                         const cSettingsClass& settings, const cNamesClass& names,
                         IUserSettingsStore& store, const std::vector<PassedOverLine>& passedOver)
{
    MapCameraSet cameras;
    LoadMapCameras(files, settings, cameras);
    AddPassedOverLines(cameras, passedOver);
    if (owner) {
        if (frmMap* old = owner->findChild<frmMap*>(QString(), Qt::FindDirectChildrenOnly)) {
            // A close that goes through writes the old window's size and view to the store before
            // the new window's constructor reads them.
            old->close();
            old->deleteLater();
            // deleteLater acts only when control returns to the event loop. Detaching the old
            // window now keeps findChild from finding it again in the meantime.
            old->setParent(nullptr);
        }
    }
    auto* window = new frmMap(std::move(cameras), names, store, owner);
    // Reverses the constructor's setting, so the returned pointer is good only until the window
    // closes.
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace rq
