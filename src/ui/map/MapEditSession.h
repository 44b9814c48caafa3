// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "edit/CameraFileDocument.h"
#include "edit/CameraLineEdit.h"
#include "map/MapCameras.h"
#include "settings/cSettingsClass.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rq {

class ITrash;

// Where the edits of a map go: the camera folder that new collection files are made in, the
// settings the cameras are read and written by, the trash for the old versions.
struct MapEditContext
{
    std::string cameraFolder;
    std::shared_ptr<const cSettingsClass> settings;
    ITrash* trash = nullptr;
};

// One undoable step: the line edits of each file it touched and the cameras it changed on the
// map, before and after (with the line each one stands for).
struct MapEditStep
{
    struct FileEdits
    {
        std::uint32_t file = 0;
        std::vector<LineEdit> forward;
        std::vector<LineEdit> backward; // in the order to apply them
    };
    struct CameraChange
    {
        std::uint32_t camera = 0;
        MapCamera before, after;
        LineId lineBefore = kNoLine, lineAfter = kNoLine;
    };
    std::vector<FileEdits> files;
    std::vector<CameraChange> cameras;
};

// The result of Save: the files written (and which of them are new), or the file that stopped
// it and why.
struct MapSaveResult
{
    enum class Kind { Saved, ChangedOnDisk, WriteFailed };
    Kind kind = Kind::Saved;
    std::vector<std::string> saved;
    std::vector<std::string> created;
    std::string stoppedAt;
};

// The edits of one map window over its cameras' files: each file is read into a
// CameraFileDocument the first time one of its cameras is edited, each step changes the
// documents and the map's cameras together, and undo and redo apply a step's two halves.
// Plain C++: the window drives it, the tests too.
class MapEditSession
{
public:
    MapEditSession(MapCameraSet& cameras, MapEditContext context);
    ~MapEditSession();

    // Each returns the step, already applied, or nullopt with the reason in error. moves:
    // camera numbers and their new places.
    struct Move
    {
        std::uint32_t camera;
        double lon, lat;
    };
    std::optional<MapEditStep> MoveCameras(const std::vector<Move>& moves, std::string& error);
    std::optional<MapEditStep> DeleteCameras(const std::vector<std::uint32_t>& cameras,
                                             std::string& error);
    // A new camera at the end of the collection file of its type and speed.
    std::optional<MapEditStep> AddCamera(const EditedCamera& camera, int type,
                                         const std::string& speedText, std::string& error);
    // New texts (place as it stands), and when type or speed change, the line moves to the
    // collection file of the new ones.
    std::optional<MapEditStep> CorrectCamera(std::uint32_t camera, const EditedCamera& texts,
                                             int type, const std::string& speedText,
                                             std::string& error);

    void Undo(const MapEditStep& step);
    void Redo(const MapEditStep& step);

    // The camera's name without quotes, DirType and Direction as its line holds them, its type
    // and speed as the export gives them.
    struct CameraFields
    {
        EditedCamera texts;
        int type = 0;
        std::string speedText;
    };
    CameraFields FieldsOf(std::uint32_t camera) const;
    bool IsEditable(std::uint32_t camera) const;

    bool Modified() const;
    // Saves every changed file, each through the safe writer, its old version to the trash;
    // first makes sure that none of them changed on disk, so that a save stops before writing
    // anything rather than halfway.
    MapSaveResult Save();
    rq::SourceStructure SourceStructure() const;

private:
    struct OpenFile;

    OpenFile* Open(std::uint32_t file, std::string& error);
    // The file (of the set, added when new) that holds the collection file of type and speed.
    std::optional<std::uint32_t> CollectionFile(int type, const std::string& speedText,
                                                std::string& error);
    std::optional<LineId> LineOf(std::uint32_t camera, std::string& error);
    void ApplyCameras(const MapEditStep& step, bool after);
    void Renumber(std::uint32_t file);
    int TypeOf(const std::string& name, int fileType) const;

    MapCameraSet& m_cameras;
    MapEditContext m_context;
    std::vector<std::unique_ptr<OpenFile>> m_files; // by the set's file number
    std::vector<LineId> m_lines;                    // by camera number; kNoLine: not yet known
};

} // namespace rq
