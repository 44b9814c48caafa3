// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "edit/CameraLineEdit.h"
#include "localisation/cNamesClass.h"

#include <QWidget>

#include <string>

class QComboBox;
class QDial;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace rq {

// The fields of the camera being added or corrected in edit mode: name, type, speed, DirType
// and direction, the direction on a compass dial (north up, clockwise) and in degrees.
class MapEditPanel : public QWidget
{
    Q_OBJECT
public:
    explicit MapEditPanel(const cNamesClass& names, QWidget* parent = nullptr);

    struct Fields
    {
        EditedCamera texts;
        int type = 1;
        std::string speedText;
    };
    // Shows a camera's fields; adding: a new camera (the title says so, Delete is off).
    void Show(const Fields& fields, bool adding);
    Fields Current() const;
    bool Adding() const { return m_adding; }
    int Direction() const;

signals:
    void ApplyRequested();
    void DeleteRequested();
    // The direction turned on the dial or typed: the arrow on the map follows it.
    void DirectionChanged();

private:
    QLabel* m_title = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_speed = nullptr;
    QSpinBox* m_dirType = nullptr;
    QDial* m_dial = nullptr;
    QSpinBox* m_direction = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_delete = nullptr;
    std::string m_shownName;
    QString m_newCamera;
    QString m_camera;
    bool m_adding = false;
};

// QDial's 0 is at the bottom; the compass's north at the top.
int DialValueOfDegrees(int degrees);
int DegreesOfDialValue(int value);

} // namespace rq
