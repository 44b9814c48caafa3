// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/MapEditSession.h"

#include "export/CameraLineRules.h"
#include "export/CameraRecordRules.h"
#include "export/ExportWorkList.h"
#include "map/WebMercator.h"
#include "platform/FileServices.h"
#include "platform/ITrash.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace rq {

// Keeps the cameras on the map and the text lines of their files in step while the user edits.
// Each edit first builds a MapEditStep holding line edits per file and a before and after state
// per camera, then applies the line edits to the documents, and last updates the camera set. Undo
// and Redo replay such a step, so steps must be undone and redone in stack order. m_files runs
// parallel to the file list of the camera set and m_lines to its cameras, tying each camera to a
// line id that outlasts changes of line numbers. Edits stay in memory until Save writes the
// modified documents.
struct MapEditSession::OpenFile
{
    CameraFileDocument doc;
    bool created = false; // not on disk when the session opened it
};

MapEditSession::MapEditSession(MapCameraSet& cameras, MapEditContext context)
    : m_cameras(cameras), m_context(std::move(context))
{
    // The other methods use the settings without a null test, so a context that brings none gets a
    // default object here.
    if (!m_context.settings)
        m_context.settings = std::make_shared<cSettingsClass>();
}

MapEditSession::~MapEditSession() = default;

rq::SourceStructure MapEditSession::SourceStructure() const
{
    return m_context.settings->SourceStructure();
}

int MapEditSession::TypeOf(const std::string& name, int fileType) const
{
    const TypeNameMatcher matcher(m_context.settings->TypeSearchPatterns());
    // The export searches the name as split, quotes and all.
    return CameraTypeOf(matcher.Match("\"" + name + "\""), fileType);
}

// Returns the document of a file, reading it at the first call and handing out the same one
// afterwards. On failure it returns null and fills error; the document is stored in m_files only
// once every check has passed.
MapEditSession::OpenFile* MapEditSession::Open(std::uint32_t file, std::string& error)
{
    // The camera set can gain files during the session, so the parallel list grows here before it
    // is indexed.
    if (m_files.size() < m_cameras.Files().size())
        m_files.resize(m_cameras.Files().size());
    if (m_files[file])
        return m_files[file].get();
    const std::string& path = m_cameras.Files()[file].path;
    auto open = std::make_unique<OpenFile>();
    const Status read = open->doc.Read(path);
    // A missing file is no error: it begins as a new document in the current source structure and
    // is marked created, which Save looks at later.
    if (read.Is(FailureKind::Missing)) {
        open->doc = CameraFileDocument::NewCameraFile(SourceStructure());
        open->created = true;
    } else if (!read) {
        error = path + ": cannot be read";
        return nullptr;
    }
    // The map read the file earlier: each of its cameras must still stand on its line.
    const std::vector<MapCamera>& all = m_cameras.Cameras();
    // New entries get kNoLine, which marks cameras not yet tied to a line.
    if (m_lines.size() < all.size())
        m_lines.resize(all.size(), kNoLine);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const MapCamera& camera = all[i];
        if (camera.file != file || m_lines[i] != kNoLine)
            continue;
        const std::size_t index = camera.line - 1;
        const auto parts = index < open->doc.LineCount()
                               ? CameraPartsOfLine(open->doc.TextAt(index))
                               : std::nullopt;
        const MapCameraText text = m_cameras.TextOf(camera);
        // The coordinates are compared as text, so even a different spelling of the same number
        // counts as a change. Skipped cameras are exempt, since their lines need not parse as a
        // camera, but they still receive a line id below if the line exists.
        if ((camera.flags & MapCamera::kSkipped) == 0 &&
            (!parts || parts->x != text.x || parts->y != text.y)) {
            error = path + ": changed on disk since the map read it";
            return nullptr;
        }
        if (index < open->doc.LineCount())
            m_lines[i] = open->doc.IdAt(index);
    }
    m_files[file] = std::move(open);
    return m_files[file].get();
}

bool MapEditSession::IsEditable(std::uint32_t camera) const
{
    // The range test comes first and guards the array access. Removed cameras keep their number in
    // the set, so a number in range may still be refused.
    return camera < m_cameras.Size() &&
           (m_cameras.Cameras()[camera].flags & (MapCamera::kSkipped | MapCamera::kRemoved)) == 0;
}

std::optional<LineId> MapEditSession::LineOf(std::uint32_t camera, std::string& error)
{
    if (!IsEditable(camera)) {
        error = "this camera cannot be edited here (a line the export passes over)";
        return std::nullopt;
    }
    // Opening the file is what fills m_lines for its cameras, so this has to come before the
    // lookup. It also means that after a success the caller can use m_files for this camera's file
    // directly.
    if (!Open(m_cameras.Cameras()[camera].file, error))
        return std::nullopt;
    if (m_lines[camera] == kNoLine) {
        error = m_cameras.FileOf(m_cameras.Cameras()[camera]).path + ": the camera's line is gone";
        return std::nullopt;
    }
    return m_lines[camera];
}

void MapEditSession::Renumber(std::uint32_t file)
{
    const CameraFileDocument& doc = m_files[file]->doc;
    std::unordered_map<LineId, std::uint32_t> numbers;
    numbers.reserve(doc.LineCount());
    for (std::size_t i = 0; i < doc.LineCount(); ++i)
        numbers.emplace(doc.IdAt(i), static_cast<std::uint32_t>(i + 1));
    for (std::size_t i = 0; i < m_cameras.Size(); ++i) {
        MapCamera& camera = m_cameras.CameraAt(i);
        if (camera.file != file || i >= m_lines.size())
            continue;
        const auto found = numbers.find(m_lines[i]);
        if (found != numbers.end())
            camera.line = found->second;
    }
}

// Puts the camera side of a step into its after or before state. The documents must have been
// edited already, because Renumber reads the line order from them.
void MapEditSession::ApplyCameras(const MapEditStep& step, bool after)
{
    if (m_lines.size() < m_cameras.Size())
        m_lines.resize(m_cameras.Size(), kNoLine);
    for (const MapEditStep::CameraChange& change : step.cameras) {
        // The whole record is copied, including the line number it had when the step was made; the
        // renumbering below brings that up to date.
        m_cameras.CameraAt(change.camera) = after ? change.after : change.before;
        m_lines[change.camera] = after ? change.lineAfter : change.lineBefore;
    }
    // A camera that moved between files has both files in the step, so the lines of both are
    // renumbered.
    for (const MapEditStep::FileEdits& file : step.files)
        Renumber(file.file);
}

// A step on the undo stack was applied once: its edits and their inverses fit in turn.
void MapEditSession::Undo(const MapEditStep& step)
{
    // The files are taken in the reverse of the order in which they were edited. No inverses are
    // collected, as the step already holds both directions.
    for (auto it = step.files.rbegin(); it != step.files.rend(); ++it)
        static_cast<void>(m_files[it->file]->doc.ApplyAll(it->backward, nullptr));
    ApplyCameras(step, false);
}

void MapEditSession::Redo(const MapEditStep& step)
{
    // Documents first, cameras second, as in Undo, so that Renumber sees the final lines.
    for (const MapEditStep::FileEdits& file : step.files)
        static_cast<void>(m_files[file.file]->doc.ApplyAll(file.forward, nullptr));
    ApplyCameras(step, true);
}

namespace {

// Applies each file's edits, keeping the inverses; all or nothing.
bool ApplyFileEdits(MapEditStep& step,
                    const std::function<CameraFileDocument&(std::uint32_t)>& docOf)
{
    // If file i refuses its edits, the files before it are put back from the inverses just
    // collected, last one first: a failure at i = 2 restores 1, then 0, and a failure at 0
    // restores nothing. File i itself is not restored here, so this relies on ApplyAll leaving a
    // document as it was when it fails.
    for (std::size_t i = 0; i < step.files.size(); ++i) {
        MapEditStep::FileEdits& file = step.files[i];
        if (!docOf(file.file).ApplyAll(file.forward, &file.backward)) {
            for (std::size_t j = i; j-- > 0;)
                static_cast<void>(
                    docOf(step.files[j].file).ApplyAll(step.files[j].backward, nullptr));
            return false;
        }
    }
    return true;
}

// Finds or creates the one entry a file has in the step, so that its edits reach ApplyAll
// together. The reference points into a vector and can dangle after the next call that adds a
// file, so use it at once.
MapEditStep::FileEdits& EditsOf(MapEditStep& step, std::uint32_t file)
{
    for (MapEditStep::FileEdits& edits : step.files) {
        if (edits.file == file)
            return edits;
    }
    step.files.push_back({file, {}, {}});
    return step.files.back();
}

} // namespace

// Moves one or more cameras as a single undo step. The loop only prepares edits, so an unsuitable
// place or a camera that cannot be edited, even as the last of several, returns before any
// document line or camera record has changed.
std::optional<MapEditStep> MapEditSession::MoveCameras(const std::vector<Move>& moves,
                                                       std::string& error)
{
    MapEditStep step;
    for (const Move& move : moves) {
        if (!IsEditablePlace(move.lon, move.lat)) {
            error = "no camera can stand there (latitude 0, or off the map)";
            return std::nullopt;
        }
        const std::optional<LineId> line = LineOf(move.camera, error);
        if (!line)
            return std::nullopt;
        const MapCamera& camera = m_cameras.Cameras()[move.camera];
        CameraFileDocument& doc = m_files[camera.file]->doc;
        const std::optional<std::string> text =
            WithCoordinates(doc.TextAt(*doc.IndexOf(*line)), move.lon, move.lat);
        if (!text) {
            error = "the camera's line holds no camera any more";
            return std::nullopt;
        }
        EditsOf(step, camera.file).forward.push_back(LineEdit::Change(*line, *text));
        // A move rewrites the line in place, so the line id is the same before and after.
        MapEditStep::CameraChange change{move.camera, camera, camera, *line, *line};
        MapCameraSet::SetPlace(change.after, move.lon, move.lat);
        // Only the two coordinates get new texts; name, DirType and direction are carried over as
        // they were.
        const MapCameraText old = m_cameras.TextOf(camera);
        const std::string x = FormatCoordinate(move.lon);
        const std::string y = FormatCoordinate(move.lat);
        change.after.text = m_cameras.StoreTexts({x, y, old.name, old.dirType, old.direction});
        step.cameras.push_back(change);
    }
    if (!ApplyFileEdits(
            step, [this](std::uint32_t f) -> CameraFileDocument& { return m_files[f]->doc; })) {
        error = "two moves of one camera in one step";
        return std::nullopt;
    }
    // The camera records change only now, after every document has accepted its edits.
    ApplyCameras(step, true);
    return step;
}

// Deletes cameras as one undo step. The line leaves the document, but the camera stays in the set
// with the removed flag, so the camera numbers held by other steps remain valid.
std::optional<MapEditStep> MapEditSession::DeleteCameras(const std::vector<std::uint32_t>& cameras,
                                                         std::string& error)
{
    MapEditStep step;
    for (const std::uint32_t number : cameras) {
        const std::optional<LineId> line = LineOf(number, error);
        if (!line)
            return std::nullopt;
        const MapCamera& camera = m_cameras.Cameras()[number];
        EditsOf(step, camera.file).forward.push_back(LineEdit::Delete(*line));
        // The line id is kept on both sides, so after an undo the camera refers to its line by the
        // same id.
        MapEditStep::CameraChange change{number, camera, camera, *line, *line};
        change.after.flags |= MapCamera::kRemoved;
        step.cameras.push_back(change);
    }
    if (!ApplyFileEdits(
            step, [this](std::uint32_t f) -> CameraFileDocument& { return m_files[f]->doc; })) {
        error = "a camera was deleted twice";
        return std::nullopt;
    }
    ApplyCameras(step, true);
    return step;
}

// Finds the index of the file that collects cameras of this type and speed. It looks for the exact
// path in the set, then for a file on disk whose name differs only in letter case, and adds a new
// entry to the set if neither is known.
std::optional<std::uint32_t> MapEditSession::CollectionFile(int type, const std::string& speedText,
                                                            std::string& error)
{
    if (type < 1 || type > 5) {
        error = "choose one of the five camera types";
        return std::nullopt;
    }
    const std::string name = CollectionFileName(type, speedText);
    const std::string path = JoinPath(m_context.cameraFolder, name);
    const auto& files = m_cameras.Files();
    for (std::uint32_t i = 0; i < files.size(); ++i) {
        if (files[i].path == path)
            return i;
    }
    // A file of that name, whatever its letter case, is the one the lists show.
    std::string actual = path;
    if (const auto found = FindFileIgnoringCase(m_context.cameraFolder, name))
        actual = JoinPath(m_context.cameraFolder, *found);
    // The name found on disk may be spelled differently from the computed one and yet already be
    // in the set, so the search runs again; otherwise the file would be listed twice.
    for (std::uint32_t i = 0; i < files.size(); ++i) {
        if (files[i].path == actual)
            return i;
    }
    // With no slash in the path, rfind returns npos, and npos + 1 wraps to 0, so the whole text is
    // the entry. The speed is then read from the name without its last four characters, the
    // extension with its dot.
    const std::string entry = actual.substr(actual.rfind('/') + 1);
    MapFile file{actual, entry, type,
                 SpeedFromFileName(entry.substr(0, entry.size() - 4),
                                   m_context.settings->UnitSearchPatterns())};
    const std::uint32_t index = m_cameras.AddFile(file);
    if (!Open(index, error))
        return std::nullopt;
    return index;
}

std::optional<MapEditStep> MapEditSession::AddCamera(const EditedCamera& camera, int type,
                                                     const std::string& speedText,
                                                     std::string& error)
{
    // Both checks come before CollectionFile, which may add a file to the set, so rejected input
    // leaves the set alone.
    if (!IsEditablePlace(camera.lon, camera.lat)) {
        error = "no camera can stand there (latitude 0, or off the map)";
        return std::nullopt;
    }
    if (!IsDirectionFieldText(camera.dirType) || !IsDirectionFieldText(camera.direction)) {
        error = "DirType and Direction are whole numbers";
        return std::nullopt;
    }
    const std::optional<std::uint32_t> file = CollectionFile(type, speedText, error);
    if (!file)
        return std::nullopt;
    CameraFileDocument& doc = m_files[*file]->doc;
    const LineId line = doc.NewLineId();
    // The new line goes after the last one; kNoLine stands for the start of an empty document.
    const LineId after = doc.LineCount() == 0 ? kNoLine : doc.IdAt(doc.LineCount() - 1);
    MapEditStep step;
    EditsOf(step, *file)
        .forward.push_back(
            LineEdit::Insert(line, after, CameraRecordText(camera, SourceStructure())));

    // The camera joins the set removed, so that the step's "before" is a camera not drawn.
    const std::string x = FormatCoordinate(camera.lon);
    const std::string y = FormatCoordinate(camera.lat);
    // Built piece by piece: GCC 12 warns falsely on "\"" + std::string in Release builds.
    std::string name = "\"";
    name += CleanCameraName(camera.name);
    name += '"';
    // A structure without direction fields cannot store them, so the map record gets "0" for both
    // instead of the values typed.
    const bool directions = HasDirections(SourceStructure());
    const std::string dirType = directions ? camera.dirType : "0";
    const std::string direction = directions ? camera.direction : "0";
    // The size before Add is the number the new camera will have.
    const std::uint32_t number = static_cast<std::uint32_t>(m_cameras.Size());
    // The line is not inserted yet, so its number is one past the present count: with 10 lines it
    // will be 11.
    m_cameras.Add(*file, static_cast<std::uint32_t>(doc.LineCount() + 1),
                  TypeOf(CleanCameraName(camera.name), type), camera.lon, camera.lat,
                  {x, y, name, dirType, direction}, false);
    MapCamera before = m_cameras.Cameras()[number];
    before.flags |= MapCamera::kRemoved;
    m_lines.resize(m_cameras.Size(), kNoLine);
    step.cameras.push_back({number, before, m_cameras.Cameras()[number], kNoLine, line});
    // The camera waits in its removed state until the document has taken the line. If that fails,
    // the entry stays in the set but is not drawn, and numbers given out earlier do not shift.
    m_cameras.CameraAt(number) = before;
    if (!ApplyFileEdits(
            step, [this](std::uint32_t f) -> CameraFileDocument& { return m_files[f]->doc; })) {
        error = "the camera could not be added";
        return std::nullopt;
    }
    ApplyCameras(step, true);
    return step;
}

// Rewrites the name and direction fields of a camera and, if the type or speed now calls for
// another file, moves its line there. Line edits and camera record form one step, so a single undo
// reverses both.
std::optional<MapEditStep> MapEditSession::CorrectCamera(std::uint32_t number,
                                                         const EditedCamera& texts, int type,
                                                         const std::string& speedText,
                                                         std::string& error)
{
    if (!IsDirectionFieldText(texts.dirType) || !IsDirectionFieldText(texts.direction)) {
        error = "DirType and Direction are whole numbers";
        return std::nullopt;
    }
    const std::optional<LineId> line = LineOf(number, error);
    if (!line)
        return std::nullopt;
    const MapCamera camera = m_cameras.Cameras()[number];
    const CameraFields now = FieldsOf(number);
    std::uint32_t targetFile = camera.file;
    // The file names computed from the old and new values are compared, not the path the camera is
    // in. A camera in a file with some other name therefore stays there as long as type and speed
    // are left alone, and so does one whose new speed text leads to the same name.
    if (type != now.type ||
        CollectionFileName(type, speedText) != CollectionFileName(now.type, now.speedText)) {
        const std::optional<std::uint32_t> file = CollectionFile(type, speedText, error);
        if (!file)
            return std::nullopt;
        targetFile = *file;
    }
    CameraFileDocument& doc = m_files[camera.file]->doc;
    const std::optional<std::string> text =
        WithCameraTexts(doc.TextAt(*doc.IndexOf(*line)), texts, SourceStructure());
    if (!text) {
        error = "the camera's line holds no camera any more";
        return std::nullopt;
    }
    MapEditStep step;
    MapEditStep::CameraChange change{number, camera, camera, *line, *line};
    if (targetFile == camera.file) {
        EditsOf(step, camera.file).forward.push_back(LineEdit::Change(*line, *text));
    } else {
        CameraFileDocument& target = m_files[targetFile]->doc;
        const LineId moved = target.NewLineId();
        const LineId after =
            target.LineCount() == 0 ? kNoLine : target.IdAt(target.LineCount() - 1);
        // A move between files is a deletion in one document and an insertion at the end of the
        // other. Line ids belong to a document, so the camera takes a new one from the target, and
        // lineBefore still leads back to the old line on undo.
        EditsOf(step, camera.file).forward.push_back(LineEdit::Delete(*line));
        EditsOf(step, targetFile).forward.push_back(LineEdit::Insert(moved, after, *text));
        change.after.file = targetFile;
        change.lineAfter = moved;
    }
    // The name is read back from the rewritten line, so the map holds what the file will hold and
    // not the raw input.
    const auto parts = CameraPartsOfLine(*text);
    const MapCameraText old = m_cameras.TextOf(camera);
    const std::string name = "\"" + parts->name + "\"";
    const bool directions = HasDirections(SourceStructure());
    // Where the structure has no direction fields, the old texts stay and the input is ignored.
    const std::string dirType = directions ? texts.dirType : std::string(old.dirType);
    const std::string direction = directions ? texts.direction : std::string(old.direction);
    change.after.text = m_cameras.StoreTexts({old.x, old.y, name, dirType, direction});
    MapCameraSet::SetDirection(change.after, dirType, direction);
    // The type is worked out from the name and the type of the target file, so a matching name
    // pattern can give a different type from the one chosen in the panel.
    change.after.type =
        static_cast<std::uint8_t>(TypeOf(parts->name, m_cameras.Files()[targetFile].fileType));
    step.cameras.push_back(change);
    if (!ApplyFileEdits(
            step, [this](std::uint32_t f) -> CameraFileDocument& { return m_files[f]->doc; })) {
        error = "the camera could not be changed";
        return std::nullopt;
    }
    ApplyCameras(step, true);
    return step;
}

MapEditSession::CameraFields MapEditSession::FieldsOf(std::uint32_t number) const
{
    CameraFields fields;
    const MapCamera& camera = m_cameras.Cameras()[number];
    const MapCameraText text = m_cameras.TextOf(camera);
    // The projected position supplies the starting values; the coordinate texts of the record are
    // then read over them, which avoids the rounding of a trip through map coordinates.
    const LonLat place = ToLonLat({camera.WorldX(), camera.WorldY()});
    double lon = place.lon;
    double lat = place.lat;
    ReadCoordinate(text.x, lon);
    ReadCoordinate(text.y, lat);
    std::string_view name = text.name;
    // Strips one pair of enclosing quotes, so "A1" in quotes becomes plain A1. The length test
    // keeps a lone quote, which is both first and last character, from counting as a pair.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    fields.texts = {lon, lat, std::string(name), std::string(text.dirType),
                    std::string(text.direction)};
    fields.type = camera.type;
    fields.speedText = m_cameras.FileOf(camera).speedText;
    return fields;
}

bool MapEditSession::Modified() const
{
    // Entries are null for files not opened in this session, and those count as unmodified.
    return std::any_of(m_files.begin(), m_files.end(),
                       [](const auto& file) { return file && file->doc.Modified(); });
}

MapSaveResult MapEditSession::Save()
{
    MapSaveResult result;
    // All modified files are checked before the first is written, so a file changed by another
    // program stops the save while nothing is half done.
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i] && m_files[i]->doc.Modified() &&
            m_files[i]->doc.ChangedOnDisk(m_cameras.Files()[i].path)) {
            result.kind = MapSaveResult::Kind::ChangedOnDisk;
            result.stoppedAt = m_cameras.Files()[i].path;
            return result;
        }
    }
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (!m_files[i] || !m_files[i]->doc.Modified())
            continue;
        // A new file whose cameras all went again (an undone add) is not made at all.
        if (m_files[i]->created && m_files[i]->doc.LineCount() <= 2)
            continue;
        const std::string& path = m_cameras.Files()[i].path;
        const SaveOutcome saved = m_files[i]->doc.Save(path, m_context.trash);
        // A file can still change or fail during the writing itself. The save then stops there,
        // and result.saved lists the files already written, which stay written.
        if (saved.kind == SaveOutcome::Kind::ChangedOnDisk ||
            saved.kind == SaveOutcome::Kind::WriteFailed) {
            result.kind = saved.kind == SaveOutcome::Kind::ChangedOnDisk
                              ? MapSaveResult::Kind::ChangedOnDisk
                              : MapSaveResult::Kind::WriteFailed;
            result.stoppedAt = path;
            return result;
        }
        result.saved.push_back(path);
        if (m_files[i]->created)
            result.created.push_back(path);
        // From now on the file exists on disk: a later save reports it as saved but not as new,
        // and the exception for nearly empty new files no longer applies to it.
        m_files[i]->created = false;
    }
    return result;
}

} // namespace rq
