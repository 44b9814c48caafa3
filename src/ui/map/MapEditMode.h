// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "map/WebMercator.h"
#include "ui/map/MapEditPanel.h"
#include "ui/map/MapEditSession.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QLabel;
class QPainter;
class QPushButton;
class QUndoStack;
class QWidget;

namespace rq {

class frmMap;

// The questions edit mode asks, behind a seam so that a test answers them in advance.
class IMapEditQuestions
{
public:
    enum class Unsaved { Save, Discard, Cancel };
    virtual ~IMapEditQuestions() = default;
    virtual Unsaved AskUnsaved(QWidget* parent, const QString& text) = 0;
    // True: reload the map from the files, dropping the edits.
    virtual bool AskReload(QWidget* parent, const QString& text) = 0;
    virtual void Tell(QWidget* parent, const QString& text) = 0;
};

// Edit mode of the map window: the Edit, Save, Undo and Redo buttons, the panel of the camera
// being added or corrected, the mouse and keys on the canvas (click adds, drag moves, arrows
// nudge, Del deletes, Shift+drag selects), every step on a QUndoStack over a MapEditSession.
class MapEditMode : public QObject
{
    Q_OBJECT
public:
    MapEditMode(frmMap& window, const cNamesClass& names, MapEditContext context);
    ~MapEditMode() override;

    void SetQuestions(IMapEditQuestions* questions) { m_questions = questions; }
    bool Active() const { return m_active; }
    void SetActive(bool on);
    QUndoStack* UndoStack() const { return m_undo; }
    MapEditPanel* Panel() const { return m_panel; }
    QWidget* Bar() const { return m_bar; }
    const std::set<std::uint32_t>& Selection() const { return m_selection; }
    void Select(const std::vector<std::uint32_t>& cameras);
    bool Modified() const;

    // Save, as the button does; true when nothing is left unsaved.
    bool Save();
    // Whether the window may close: asks to save, discard or cancel when edits are unsaved.
    bool MayClose();
    // Starts adding a camera at a place, as a click on the map does.
    void BeginAdd(double lon, double lat);
    // Moves the selection by pixels, as the arrow keys do.
    void Nudge(QPointF pixels);
    void DeleteSelection();

signals:
    // After a save: the files written, and those of them that are new.
    void FilesSaved(const QStringList& saved, const QStringList& created);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Push(std::optional<MapEditStep> step, const QString& text);
    void Refresh();
    void PaintOverlay(QPainter& painter);
    void OnApply();
    void ShowSelected();
    void Reload();
    std::vector<std::uint32_t> CamerasIn(const QRectF& pixels) const;
    QPointF PixelOf(std::uint32_t camera) const;
    void UpdateButtons();

    frmMap& m_window;
    const cNamesClass& m_names;
    MapEditContext m_context;
    std::unique_ptr<MapEditSession> m_session;
    IMapEditQuestions* m_questions = nullptr;
    std::unique_ptr<IMapEditQuestions> m_ownQuestions;
    QUndoStack* m_undo = nullptr;
    QWidget* m_bar = nullptr;
    MapEditPanel* m_panel = nullptr;
    QPushButton* m_buttonEdit = nullptr;
    QPushButton* m_buttonSave = nullptr;
    QPushButton* m_buttonUndo = nullptr;
    QPushButton* m_buttonRedo = nullptr;
    QLabel* m_hint = nullptr;
    bool m_active = false;
    std::set<std::uint32_t> m_selection;
    // The press that may become a drag of the selection, a rectangle, or a click.
    enum class Press { None, Camera, Rectangle, Map };
    Press m_press = Press::None;
    QPointF m_pressAt;
    QPointF m_dragBy;
    bool m_dragging = false;
    QRectF m_rectangle;
    // A camera being added: its place until Apply.
    std::optional<LonLat> m_pending;
};

} // namespace rq
