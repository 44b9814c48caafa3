// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/MapEditMode.h"

#include "localisation/captions/MapEditCaptions.h"
#include "platform/FileServices.h"
#include "ui/common/UiText.h"
#include "ui/map/CameraListModel.h"
#include "ui/map/MapCanvas.h"
#include "ui/map/MapRenderer.h"
#include "ui/map/frmMap.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QUndoCommand>
#include <QUndoStack>

#include <cmath>
#include <functional>

namespace rq {

namespace {

// A press that moves less than this is a click, not a drag (as the canvas has it).
constexpr double kClickSlop = 4.0;

// Lets the user select, add, correct, move and delete cameras on the map. An event filter sees the
// canvas's input first and turns it into a selection, a pending new camera or a move; the panel
// supplies the fields. The session carries out each change and returns a step, or nothing and an
// error text. Push() puts the step on the undo stack and Refresh() brings window, selection and
// buttons into line. Commands refer to the session, so the stack must be emptied before the
// session is replaced. Questions to the user go through an interface, implemented first below.
class QtMapEditQuestions : public IMapEditQuestions
{
public:
    explicit QtMapEditQuestions(const cNamesClass& names) : m_names(names) {}
    Unsaved AskUnsaved(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, parent->windowTitle(), text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Save);
        const int answer = box.exec();
        // Closing the box or pressing Escape counts as Cancel, the answer that loses nothing.
        return answer == QMessageBox::Save      ? Unsaved::Save
               : answer == QMessageBox::Discard ? Unsaved::Discard
                                                : Unsaved::Cancel;
    }
    bool AskReload(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Warning, parent->windowTitle(), text, QMessageBox::Cancel,
                        parent);
        QPushButton* reload = box.addButton(ToDisplay(m_names.Caption(map_edit_caption::kReload)),
                                            QMessageBox::AcceptRole);
        box.exec();
        // The added button has no standard code to compare with, so the clicked button itself is
        // checked. Cancel and closing the box both give false.
        return box.clickedButton() == reload;
    }
    void Tell(QWidget* parent, const QString& text) override
    {
        QMessageBox::warning(parent, parent->windowTitle(), text);
    }

private:
    const cNamesClass& m_names;
};

// One step of the session on the undo stack. The step is applied when it is made; the stack's
// first redo is that.
class MapEditCommand : public QUndoCommand
{
public:
    MapEditCommand(MapEditSession& session, MapEditStep step, std::function<void()> refresh,
                   const QString& text)
        : QUndoCommand(text), m_session(session), m_step(std::move(step)),
          m_refresh(std::move(refresh))
    {
    }
    void redo() override
    {
        // QUndoStack::push() calls redo() at once, but the session has already made the change.
        // The flag swallows that first call, and later ones really redo. The refresh is skipped
        // with it, which is why Push() refreshes by itself.
        if (m_applied) {
            m_applied = false;
            return;
        }
        m_session.Redo(m_step);
        m_refresh();
    }
    void undo() override
    {
        m_session.Undo(m_step);
        m_refresh();
    }

private:
    // A reference, not a share in ownership: the command must be gone before the session is.
    MapEditSession& m_session;
    MapEditStep m_step;
    std::function<void()> m_refresh;
    bool m_applied = true;
};

} // namespace

MapEditMode::MapEditMode(frmMap& window, const cNamesClass& names, MapEditContext context)
    : QObject(&window), m_window(window), m_names(names), m_context(std::move(context))
{
    using namespace map_edit_caption;
    // Works on the window's own camera set, so the list and the canvas see edits without a copy.
    // The window's canvas, list and list model must exist before this constructor runs, as it
    // connects to them below.
    m_session = std::make_unique<MapEditSession>(window.m_cameras, m_context);
    m_ownQuestions = std::make_unique<QtMapEditQuestions>(names);
    m_questions = m_ownQuestions.get();
    m_undo = new QUndoStack(this);

    m_bar = new QWidget(&window);
    m_bar->setObjectName(QStringLiteral("BarMapEdit"));
    m_buttonEdit = new QPushButton(ToDisplay(names.Caption(kEdit)), m_bar);
    m_buttonEdit->setObjectName(QStringLiteral("ButtonMapEdit"));
    m_buttonEdit->setCheckable(true);
    m_buttonEdit->setToolTip(QStringLiteral("E"));
    m_buttonSave = new QPushButton(ToDisplay(names.Caption(kSave)), m_bar);
    m_buttonSave->setObjectName(QStringLiteral("ButtonMapSave"));
    m_buttonUndo = new QPushButton(ToDisplay(names.Caption(kUndo)), m_bar);
    m_buttonUndo->setObjectName(QStringLiteral("ButtonMapUndo"));
    m_buttonUndo->setToolTip(QStringLiteral("Ctrl+Z"));
    m_buttonRedo = new QPushButton(ToDisplay(names.Caption(kRedo)), m_bar);
    m_buttonRedo->setObjectName(QStringLiteral("ButtonMapRedo"));
    m_buttonRedo->setToolTip(QStringLiteral("Ctrl+Shift+Z"));
    m_hint = new QLabel(ToDisplay(names.Caption(kEditHint)), m_bar);
    m_hint->setObjectName(QStringLiteral("LabelMapEditHint"));
    m_hint->setWordWrap(true);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : {static_cast<QWidget*>(m_buttonEdit), static_cast<QWidget*>(m_buttonSave),
                       static_cast<QWidget*>(m_buttonUndo), static_cast<QWidget*>(m_buttonRedo)})
        row->addWidget(w);
    row->addSpacing(12);
    row->addWidget(m_hint, 1);
    m_panel = new MapEditPanel(names, &window);
    m_panel->hide();

    // The actions belong to the window and work wherever the focus is in it. Undo and redo act
    // outside edit mode too, while DeleteSelection() checks the mode itself.
    const auto action = [this](const QKeySequence& keys, auto slot) {
        auto* a = new QAction(&m_window);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        m_window.addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QKeySequence(Qt::Key_E), [this] { SetActive(!m_active); });
    action(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { m_undo->undo(); });
    action(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { m_undo->redo(); });
    action(QKeySequence(Qt::Key_Delete), [this] { DeleteSelection(); });

    connect(m_buttonEdit, &QPushButton::toggled, this, &MapEditMode::SetActive);
    connect(m_buttonSave, &QPushButton::clicked, this, &MapEditMode::Save);
    connect(m_buttonUndo, &QPushButton::clicked, m_undo, &QUndoStack::undo);
    connect(m_buttonRedo, &QPushButton::clicked, m_undo, &QUndoStack::redo);
    connect(m_undo, &QUndoStack::indexChanged, this, &MapEditMode::UpdateButtons);
    connect(m_panel, &MapEditPanel::ApplyRequested, this, &MapEditMode::OnApply);
    connect(m_panel, &MapEditPanel::DeleteRequested, this, &MapEditMode::DeleteSelection);
    // The overlay's arrow is drawn from the panel's direction, so a change there needs a repaint.
    connect(m_panel, &MapEditPanel::DirectionChanged, window.m_canvas,
            qOverload<>(&QWidget::update));
    // Going through the list selects the camera for editing, but only in edit mode. A model reset
    // can leave no current row, which is ignored.
    connect(window.m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_active || !current.isValid())
                    return;
                const std::optional<std::uint32_t> camera =
                    m_window.m_listModel->CameraAt(current.row());
                if (camera)
                    Select({*camera});
            });
    // The filter gets the canvas's events before the canvas does, and what it returns true for
    // never reaches the canvas.
    window.m_canvas->installEventFilter(this);
    window.m_canvas->SetOverlay([this](QPainter& painter) { PaintOverlay(painter); });
    UpdateButtons();
}

MapEditMode::~MapEditMode() = default;

void MapEditMode::UpdateButtons()
{
    // This can emit toggled(), which calls SetActive() again. That call ends at once because the
    // mode already has the value.
    m_buttonEdit->setChecked(m_active);
    m_buttonSave->setEnabled(Modified());
    m_buttonUndo->setEnabled(m_undo->canUndo());
    m_buttonRedo->setEnabled(m_undo->canRedo());
    m_hint->setVisible(m_active);
}

void MapEditMode::SetActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    // Leaving or entering the mode drops the selection, the pending camera and a press under way.
    // The undo stack and unsaved changes stay, so Save still works afterwards.
    m_selection.clear();
    m_pending.reset();
    m_press = Press::None;
    m_panel->setVisible(on);
    m_panel->setEnabled(false);
    UpdateButtons();
    m_window.m_canvas->update();
}

bool MapEditMode::Modified() const
{
    return m_session->Modified();
}

void MapEditMode::Refresh()
{
    // The window catches up first, as the steps after it read the cameras in their new state.
    m_window.CamerasChanged();
    for (auto it = m_selection.begin(); it != m_selection.end();) {
        // Undoing an add, for instance, can leave a selected number that may no longer be edited.
        // erase() returns the next position, so the loop advances itself only when it keeps an
        // entry.
        if (!m_session->IsEditable(*it))
            it = m_selection.erase(it);
        else
            ++it;
    }
    UpdateButtons();
    // Shows the values after an undo or redo. A pending camera owns the panel, and its unsaved
    // entries must not be overwritten.
    if (m_selection.size() == 1 && !m_pending)
        ShowSelected();
}

void MapEditMode::Push(std::optional<MapEditStep> step, const QString& text)
{
    if (!step)
        return;
    // The stack takes ownership of the command and discards steps that had been undone. Pushing
    // does not refresh, hence the call after it.
    m_undo->push(new MapEditCommand(
        *m_session, std::move(*step), [this] { Refresh(); }, text));
    Refresh();
}

void MapEditMode::Select(const std::vector<std::uint32_t>& cameras)
{
    m_selection.clear();
    for (const std::uint32_t camera : cameras) {
        // Cameras that can't be edited are left out silently, so the selection can be smaller than
        // what was asked for, or empty.
        if (m_session->IsEditable(camera))
            m_selection.insert(camera);
    }
    m_pending.reset();
    // The panel edits one camera. With none or several selected it is disabled, though moving and
    // deleting still work on the whole selection.
    if (m_selection.size() == 1)
        ShowSelected();
    else
        m_panel->setEnabled(false);
    m_window.m_canvas->update();
}

void MapEditMode::ShowSelected()
{
    const MapEditSession::CameraFields fields = m_session->FieldsOf(*m_selection.begin());
    m_panel->Show({fields.texts, fields.type, fields.speedText}, false);
}

void MapEditMode::BeginAdd(double lon, double lat)
{
    // Selection and pending camera exclude each other, and OnApply() looks at the pending one
    // first. Nothing enters the session until Apply, so giving up needs no undo step.
    m_selection.clear();
    m_pending = LonLat{lon, lat};
    MapEditPanel::Fields fields;
    fields.texts.lon = lon;
    fields.texts.lat = lat;
    fields.type = 1;
    fields.speedText = "50";
    m_panel->Show(fields, true);
    m_window.m_canvas->update();
}

void MapEditMode::OnApply()
{
    std::string error;
    const MapEditPanel::Fields fields = m_panel->Current();
    std::optional<MapEditStep> step;
    if (m_pending) {
        EditedCamera camera = fields.texts;
        // A new camera goes where the map was clicked, whatever position the form returns. A
        // correction below passes the form's texts on as they are.
        camera.lon = m_pending->lon;
        camera.lat = m_pending->lat;
        step = m_session->AddCamera(camera, fields.type, fields.speedText, error);
        if (step) {
            // Cleared only after success: a refused camera stays pending, so its fields can be
            // corrected and applied again.
            m_pending.reset();
            // Read before the step is moved into the command, after which its list can't be relied
            // on.
            const std::uint32_t added = step->cameras.back().camera;
            Push(std::move(step), ToDisplay(m_names.Caption(map_edit_caption::kNewCamera)));
            // Selected after the push, when the window already knows the new camera.
            Select({added});
            return;
        }
    } else if (m_selection.size() == 1) {
        step = m_session->CorrectCamera(*m_selection.begin(), fields.texts, fields.type,
                                        fields.speedText, error);
    } else {
        return;
    }
    // Both the add and the correction get here when refused. The session gave no step, so nothing
    // goes on the undo stack.
    if (!step) {
        m_questions->Tell(&m_window, ToDisplay(m_names.Caption(map_edit_caption::kEditRefused)) +
                                         QStringLiteral(" ") + ToDisplay(error));
        return;
    }
    Push(std::move(step), ToDisplay(m_names.Caption(map_edit_caption::kCamera)));
}

void MapEditMode::DeleteSelection()
{
    if (!m_active || m_selection.empty())
        return;
    std::string error;
    std::optional<MapEditStep> step = m_session->DeleteCameras(
        std::vector<std::uint32_t>(m_selection.begin(), m_selection.end()), error);
    if (!step) {
        m_questions->Tell(&m_window, ToDisplay(m_names.Caption(map_edit_caption::kEditRefused)) +
                                         QStringLiteral(" ") + ToDisplay(error));
        return;
    }
    // Emptied before the push, so that the refresh has no deleted camera to show. A refusal
    // returns earlier and keeps the selection.
    m_selection.clear();
    m_panel->setEnabled(false);
    Push(std::move(step), ToDisplay(m_names.Caption(map_edit_caption::kDelete)));
}

void MapEditMode::Nudge(QPointF pixels)
{
    if (m_selection.empty())
        return;
    const MapViewport view = m_window.m_canvas->Viewport();
    std::vector<MapEditSession::Move> moves;
    // The whole selection goes to the session in one call, so one undo takes all of it back. The
    // shift is in pixels, so the same key press moves a camera less far on the ground the closer
    // the zoom.
    for (const std::uint32_t camera : m_selection) {
        const QPointF at = PixelOf(camera) + pixels;
        const LonLat place = ToLonLat(view.WorldAt(at.x(), at.y()));
        moves.push_back({camera, place.lon, place.lat});
    }
    std::string error;
    std::optional<MapEditStep> step = m_session->MoveCameras(moves, error);
    // A refusal concerns the move as a whole: no step is pushed.
    if (!step) {
        m_questions->Tell(&m_window, ToDisplay(m_names.Caption(map_edit_caption::kEditRefused)) +
                                         QStringLiteral(" ") + ToDisplay(error));
        return;
    }
    Push(std::move(step), ToDisplay(m_names.Caption(map_edit_caption::kCamera)));
}

QPointF MapEditMode::PixelOf(std::uint32_t camera) const
{
    const MapViewport view = m_window.m_canvas->Viewport();
    const MapCamera& c = m_window.m_cameras.Cameras()[camera];
    // The stored position, without a drag under way; callers add that shift. The result can lie
    // outside the canvas.
    return {view.PixelX(c.WorldX()), view.PixelY(c.WorldY())};
}

std::vector<std::uint32_t> MapEditMode::CamerasIn(const QRectF& pixels) const
{
    const MapViewport view = m_window.m_canvas->Viewport();
    // Expects a normalized rectangle, with left not beyond right and top not beyond bottom, or the
    // comparison below matches nothing. World y grows downwards like pixel y.
    const WorldPoint a = view.WorldAt(pixels.left(), pixels.top());
    const WorldPoint b = view.WorldAt(pixels.right(), pixels.bottom());
    std::vector<std::uint32_t> inside;
    const auto& cameras = m_window.m_cameras.Cameras();
    // Goes through the cameras, not the drawn items, so those hidden inside a cluster are found as
    // well. Cameras exactly on the edge count as inside.
    for (std::uint32_t i = 0; i < cameras.size(); ++i) {
        const double x = cameras[i].WorldX();
        const double y = cameras[i].WorldY();
        if (x >= a.x && x <= b.x && y >= a.y && y <= b.y && m_session->IsEditable(i))
            inside.push_back(i);
    }
    return inside;
}

bool MapEditMode::Save()
{
    const MapSaveResult result = m_session->Save();
    QStringList saved, created;
    for (const std::string& path : result.saved)
        saved << PathToQString(path);
    for (const std::string& path : result.created)
        created << PathToQString(path);
    // Emitted before the result is judged: a save that stops at one file may already have written
    // others, and listeners need to hear of those.
    if (!saved.isEmpty())
        emit FilesSaved(saved, created);
    if (result.kind == MapSaveResult::Kind::Saved) {
        // Undo reaches back to the last save, not past it.
        m_undo->clear();
        UpdateButtons();
        return true;
    }
    // The save stopped partway, so what is still unsaved has to be asked again.
    UpdateButtons();
    const QString file = PathToQString(result.stoppedAt);
    if (result.kind == MapSaveResult::Kind::ChangedOnDisk) {
        // Cancel leaves the edits and the undo stack as they are. Even after a reload Save()
        // returns false, so a window that was closing stays open.
        if (m_questions->AskReload(&m_window,
                                   ToDisplay(m_names.Caption(map_edit_caption::kChangedOnDisk)) +
                                       QStringLiteral("\n") + file))
            Reload();
    } else {
        m_questions->Tell(&m_window, ToDisplay(m_names.Caption(map_edit_caption::kSaveFailed)) +
                                         QStringLiteral("\n") + file);
    }
    // The keys act on the map again after the message, whatever was answered.
    m_window.m_canvas->setFocus(Qt::OtherFocusReason);
    return false;
}

void MapEditMode::Reload()
{
    // Copied out first, because ReplaceCameras() replaces the set that holds this list. Files that
    // no longer exist are left out.
    std::vector<MapFile> files;
    for (const MapCameraSet::File& file : m_window.m_cameras.Files()) {
        if (FileExists(file.path))
            files.push_back({file.path, file.name, file.fileType, file.speedText});
    }
    MapCameraSet cameras;
    LoadMapCameras(files, *m_context.settings, cameras);
    // The order matters. Clearing the stack removes commands that refer to the session and can
    // trigger UpdateButtons(), which asks the session, so the session must still exist. It then
    // goes before the set it works on is replaced, and a new one is made on the new set. Unsaved
    // edits are lost.
    m_undo->clear();
    m_selection.clear();
    m_pending.reset();
    m_session.reset();
    m_window.ReplaceCameras(std::move(cameras));
    m_session = std::make_unique<MapEditSession>(m_window.m_cameras, m_context);
    m_panel->setEnabled(false);
    UpdateButtons();
}

bool MapEditMode::MayClose()
{
    if (!Modified())
        return true;
    switch (m_questions->AskUnsaved(&m_window,
                                    ToDisplay(m_names.Caption(map_edit_caption::kUnsaved)))) {
    case IMapEditQuestions::Unsaved::Save:
        // A failed save keeps the window open, since its result is the answer.
        return Save();
    case IMapEditQuestions::Unsaved::Discard:
        return true;
    case IMapEditQuestions::Unsaved::Cancel:
        break;
    }
    m_window.m_canvas->setFocus(Qt::OtherFocusReason);
    return false;
}

bool MapEditMode::eventFilter(QObject* watched, QEvent* event)
{
    // Outside edit mode the canvas behaves as if there were no filter.
    if (watched != m_window.m_canvas || !m_active)
        return QObject::eventFilter(watched, event);
    MapCanvas* canvas = m_window.m_canvas;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_pressAt = mouse->position();
        m_dragBy = {};
        m_dragging = false;
        // Tested before the markers, so a rectangle can start on top of one. The canvas doesn't
        // see this press and can't take the focus itself, so it is set here.
        if (mouse->modifiers() & Qt::ShiftModifier) {
            m_press = Press::Rectangle;
            m_rectangle = QRectF(m_pressAt, m_pressAt);
            canvas->setFocus(Qt::MouseFocusReason);
            return true;
        }
        const int hit = CameraIndex::HitTest(canvas->Items(), m_pressAt.x(), m_pressAt.y());
        // Only a marker standing for a single camera can be grabbed. A cluster, or a camera that
        // can't be edited, is left to the canvas.
        if (hit >= 0 && canvas->Items()[std::size_t(hit)].count == 1) {
            const std::uint32_t camera =
                m_window.m_index.CamerasOf(canvas->Items()[std::size_t(hit)]).front();
            if (m_session->IsEditable(camera)) {
                // Pressing a camera that is already selected keeps the others, so that a drag
                // moves the group. Any other camera becomes the sole selection.
                if (!m_selection.count(camera))
                    Select({camera});
                m_press = Press::Camera;
                canvas->setFocus(Qt::MouseFocusReason);
                return true;
            }
        }
        // The canvas pans on a drag; a click on no marker adds a camera there.
        m_press = hit >= 0 ? Press::None : Press::Map;
        // The press goes on to the canvas, which needs it to pan or to report a click on a
        // cluster.
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_press == Press::Rectangle) {
            // Dragging up or left works too: from (100, 80) to (40, 120) gives left 40, top 80,
            // width 60 and height 40.
            m_rectangle = QRectF(m_pressAt, mouse->position()).normalized();
            canvas->update();
            return true;
        }
        if (m_press == Press::Camera) {
            m_dragBy = mouse->position() - m_pressAt;
            // Once a drag, always a drag until the release, even if the mouse comes back to within
            // the slop.
            m_dragging = m_dragging || QLineF(QPointF(), m_dragBy).length() >= kClickSlop;
            if (m_dragging)
                canvas->update();
            return true;
        }
        // This far it is a pan, not a click, so the release must not add a camera. The canvas gets
        // the move either way.
        if (m_press == Press::Map && QLineF(m_pressAt, mouse->position()).length() >= kClickSlop)
            m_press = Press::None;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const Press press = m_press;
        // Reset before acting, because a refused move opens a message box and the press must be
        // over by then.
        m_press = Press::None;
        if (press == Press::Rectangle) {
            // The rectangle replaces the selection. Shift and a click without a move leave it
            // without size, so unless a camera lies exactly there, nothing stays selected.
            Select(CamerasIn(m_rectangle));
            m_rectangle = {};
            canvas->update();
            return true;
        }
        if (press == Press::Camera) {
            if (m_dragging) {
                // Ended before Nudge(): it changes the stored positions and may show a message,
                // and a repaint in between would add the shift a second time.
                m_dragging = false;
                Nudge(m_dragBy);
                m_dragBy = {};
            } else {
                // A click on a marker also lists it, as outside edit mode.
                canvas->ClickAt(mouse->position());
            }
            canvas->update();
            return true;
        }
        // Still a click on free map. The canvas gets the release as well, to end the drag it began
        // with the press. Clicks beyond the world's edge add nothing.
        if (press == Press::Map) {
            const WorldPoint world =
                canvas->Viewport().WorldAt(mouse->position().x(), mouse->position().y());
            if (world.x >= 0 && world.x <= 1 && world.y >= 0 && world.y <= 1) {
                const LonLat place = ToLonLat(world);
                BeginAdd(place.lon, place.lat);
            }
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys move the selection by 1 pixel, or by 10 with Shift. With nothing selected the
        // key goes on to the canvas, which pans.
        const double step = (key->modifiers() & Qt::ShiftModifier) ? 10.0 : 1.0;
        QPointF by;
        switch (key->key()) {
        case Qt::Key_Left:
            by = {-step, 0};
            break;
        case Qt::Key_Right:
            by = {step, 0};
            break;
        case Qt::Key_Up:
            by = {0, -step};
            break;
        case Qt::Key_Down:
            by = {0, step};
            break;
        case Qt::Key_Escape:
            // The first Escape gives up the pending camera or the selection. With neither, the key
            // is passed on.
            if (m_pending || !m_selection.empty()) {
                m_pending.reset();
                Select({});
                return true;
            }
            break;
        default:
            break;
        }
        if (!by.isNull() && !m_selection.empty()) {
            Nudge(by);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MapEditMode::PaintOverlay(QPainter& painter)
{
    if (!m_active)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const MapViewport view = m_window.m_canvas->Viewport();
    // Degrees run clockwise from straight up. Pixel y grows downwards, hence the minus before the
    // cosine: 0 puts the tip 22 pixels above, 90 puts it 22 to the right.
    const auto arrow = [&painter](QPointF at, double degrees) {
        const double a = degrees * M_PI / 180.0;
        const QPointF tip = at + QPointF(std::sin(a), -std::cos(a)) * 22.0;
        painter.setPen(QPen(QColor(20, 20, 20), 2.5));
        painter.drawLine(at, tip);
        // Each barb goes 7 pixels back along the shaft and 4.2 to one side. For 90 degrees the
        // barbs end 7 pixels left of the tip, 4.2 above and below it.
        const QPointF back = (at - tip) / QLineF(at, tip).length() * 7.0;
        const QPointF side(-back.y() * 0.6, back.x() * 0.6);
        painter.drawLine(tip, tip + back + side);
        painter.drawLine(tip, tip + back - side);
    };
    // The selection: a ring around each camera, where a drag is taking it.
    painter.setBrush(Qt::NoBrush);
    for (const std::uint32_t camera : m_selection) {
        const QPointF at = PixelOf(camera) + (m_dragging ? m_dragBy : QPointF());
        // The margin of 20 pixels lets rings that are partly outside still be drawn.
        if (at.x() < -20 || at.y() < -20 || at.x() > view.width + 20 || at.y() > view.height + 20)
            continue;
        // The canvas keeps drawing the camera at its stored position during a drag, so a filled
        // marker shows where it is going.
        if (m_dragging) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(MarkerColour(m_window.m_cameras.Cameras()[camera].type));
            painter.drawEllipse(at, CameraIndex::kMarkerRadius, CameraIndex::kMarkerRadius);
            painter.setBrush(Qt::NoBrush);
        }
        painter.setPen(QPen(QColor(255, 200, 0), 3.0));
        painter.drawEllipse(at, CameraIndex::kMarkerRadius + 4, CameraIndex::kMarkerRadius + 4);
    }
    // The arrow follows the panel, not the stored camera, so a direction shows before it is
    // applied. A negative direction means there is none to draw.
    if (m_selection.size() == 1 && m_panel->isEnabled() && !m_pending && m_panel->Direction() >= 0)
        arrow(PixelOf(*m_selection.begin()) + (m_dragging ? m_dragBy : QPointF()),
              m_panel->Direction());
    if (m_pending) {
        // Kept as longitude and latitude and converted on each frame, so the mark stays on its
        // place while the map is panned or zoomed.
        const WorldPoint world = ToWorld(m_pending->lon, m_pending->lat);
        const QPointF at(view.PixelX(world.x), view.PixelY(world.y));
        painter.setPen(QPen(Qt::white, 2.0));
        // Read from the form on each paint, so the colour matches the type chosen there.
        painter.setBrush(MarkerColour(m_panel->Current().type));
        painter.drawEllipse(at, CameraIndex::kMarkerRadius, CameraIndex::kMarkerRadius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 200, 0), 2.0, Qt::DashLine));
        painter.drawEllipse(at, CameraIndex::kMarkerRadius + 4, CameraIndex::kMarkerRadius + 4);
        if (m_panel->Direction() >= 0)
            arrow(at, m_panel->Direction());
    }
    // Null means no width and no height, so the frame appears with the first move and goes when
    // the release resets it.
    if (!m_rectangle.isNull()) {
        painter.setPen(QPen(QColor(30, 90, 200), 1.0, Qt::DashLine));
        painter.setBrush(QColor(30, 90, 200, 40));
        painter.drawRect(m_rectangle);
    }
}

} // namespace rq
