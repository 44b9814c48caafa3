// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localisation/cNamesClass.h"
#include "map/CameraIndex.h"
#include "map/MapCameras.h"
#include "platform/IUserSettingsStore.h"

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;

namespace rq {

class CameraListModel;
class MapCanvas;
class MapEditMode;
class MapLegend;
struct MapEditContext;
class TileFetcher;

inline constexpr const char* kSettingMapGeometry = "MapGeometry";
inline constexpr const char* kSettingMapView = "MapView";
inline constexpr const char* kSettingMapTileServer = "MapTileServer";
inline constexpr const char* kSettingMapTileAttribution = "MapTileAttribution";
// "0" when the user hid the legend; shown otherwise.
inline constexpr const char* kSettingMapLegend = "MapLegend";
inline constexpr const char* kDefaultTileServer = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";

// The map window: the cameras it was given as markers and clusters over raster tiles (or a
// plain background with a graticule when there are none), and the cameras of a clicked marker
// or cluster in a list below. Not modal; its size and last view are kept in the per-user
// store when it closes, and its tile server is read there.
class frmMap : public QWidget
{
    Q_OBJECT
public:
    frmMap(MapCameraSet cameras, const cNamesClass& names, IUserSettingsStore& store,
           QWidget* parent = nullptr);
    ~frmMap() override;

    const MapCameraSet& Cameras() const { return m_cameras; }
    const CameraIndex& Index() const { return m_index; }
    MapCanvas* Canvas() const { return m_canvas; }
    TileFetcher* Tiles() const { return m_tiles.get(); }
    CameraListModel* List() const { return m_listModel; }
    QTableView* ListView() const { return m_list; }
    MapLegend* Legend() const { return m_legend; }

    // Edit mode (src/ui/map/MapEdit*): the owner says where the edits go; never in
    // demonstration mode.
    MapEditMode* EnableEditing(const MapEditContext& context);
    MapEditMode* Edit() const { return m_edit; }
    // The cameras were changed in place: the index, the list and the count follow them.
    void CamerasChanged();
    // Other cameras in place of these (a reload from the files).
    void ReplaceCameras(MapCameraSet cameras);
    // The cameras of more files after these (the files an add made), read as the export reads
    // them and shown at once; the view stays where it is. Edits under way go on: the cameras
    // and files already there keep their numbers.
    void AddFiles(const std::vector<MapFile>& files, const cSettingsClass& settings);

    // Shows a button (with that caption) that asks for the cameras of the visible area from
    // OpenStreetMap: AddFromOsmAsked with the view as a box.
    void EnableAddFromOsm(const QString& caption);
    // The visible area: south, west, north, east in degrees, within the map's world.
    std::array<double, 4> VisibleBox() const;

signals:
    // "south,west,north,east" of the view.
    void AddFromOsmAsked(const QString& box);

public:
    // The tile server's address as the store gives it ("" for none) and its attribution.
    static QString TileServer(const IUserSettingsStore& store);
    static QString Attribution(const IUserSettingsStore& store, const QString& server);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MapEditMode;

    void PlaceFirstTime(QWidget* owner);
    void CreateControls(const cNamesClass& names);
    void RestoreView();
    void SaveState();
    void OnItemClicked(int item);
    void OnTileServer();
    void ShowNotice(const QString& notice);
    void ShowLegend(bool shown);
    // The canvas rings the list's selected cameras, or all of its cameras when none is
    // selected (the clicked cluster).
    void UpdateHighlight();

    MapCameraSet m_cameras;
    CameraIndex m_index;
    const cNamesClass& m_names;
    IUserSettingsStore& m_store;
    std::unique_ptr<TileFetcher> m_tiles;
    MapCanvas* m_canvas = nullptr;
    CameraListModel* m_listModel = nullptr;
    QTableView* m_list = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_labelCursor = nullptr;
    QLabel* m_labelCount = nullptr;
    // "Map tiles could not be loaded: …", until a tile comes.
    QLabel* m_labelNotice = nullptr;
    QPushButton* m_buttonZoomIn = nullptr;
    QPushButton* m_buttonZoomOut = nullptr;
    QPushButton* m_buttonShowAll = nullptr;
    QPushButton* m_buttonTileServer = nullptr;
    QPushButton* m_buttonLegend = nullptr;
    MapLegend* m_legend = nullptr;
    QPushButton* m_buttonAddFromOsm = nullptr;
    QHBoxLayout* m_bar = nullptr;
    MapEditMode* m_edit = nullptr;
    bool m_shown = false;
    bool m_saved = false;
};

// Opens the map on the cameras of the files, as the export reads them, in place of any map
// window the owner has open. Returns the window (it deletes itself when closed).
// passedOver: lines the export passed over, shown marked where they give a place.
frmMap* ShowCamerasOnMap(QWidget* owner, const std::vector<MapFile>& files,
                         const cSettingsClass& settings, const cNamesClass& names,
                         IUserSettingsStore& store,
                         const std::vector<PassedOverLine>& passedOver = {});

} // namespace rq
