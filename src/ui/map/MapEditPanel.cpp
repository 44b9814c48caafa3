// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/map/MapEditPanel.h"

#include "formats/Windows1252.h"
#include "localisation/captions/MainCaptions.h"
#include "localisation/captions/MapEditCaptions.h"
#include "ui/common/UiText.h"

#include <QComboBox>
#include <QDial>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace rq {

// Builds the row of fields for one camera and converts between the texts of a camera record and
// the widgets. Show fills the widgets, Current reads them back, and the buttons and keys only emit
// signals, so the panel itself changes no camera. The dial and the degree box hold one direction
// between them: each one's handler sets the other with its signals blocked. The two conversions
// below differ from plain degrees by half a turn, so north (0) is dial value 180 and east (90) is
// 270.
int DialValueOfDegrees(int degrees)
{
    return ((degrees % 360) + 360 + 180) % 360;
}

// The half turn is its own inverse, so this is the same sum: dial value 270 gives 810 % 360 = 90.
// Adding 360 before the last remainder keeps the result in 0 to 359 for a negative input too, as
// C++ remainders take the sign of the dividend.
int DegreesOfDialValue(int value)
{
    return ((value % 360) + 360 + 180) % 360;
}

MapEditPanel::MapEditPanel(const cNamesClass& names, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelMapEdit"));
    using namespace map_edit_caption;
    // Both titles are fetched here because Show switches between them and the names object is not
    // kept.
    m_newCamera = ToDisplay(names.Caption(kNewCamera));
    m_camera = ToDisplay(names.Caption(kCamera));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("LabelMapEditTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("TextMapName"));
    m_name->setMinimumWidth(160);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("ComboMapType"));
    m_type->addItems({ToDisplay(names.Caption(main_caption::kLabelType1Description)),
                      ToDisplay(names.Caption(main_caption::kLabelType2Description)),
                      ToDisplay(names.Caption(main_caption::kLabelType3Description)),
                      ToDisplay(names.Caption(main_caption::kLabelType4Description)),
                      ToDisplay(names.Caption(main_caption::kLabelType5Description))});
    m_speed = new QLineEdit(this);
    m_speed->setObjectName(QStringLiteral("TextMapSpeed"));
    // The validator still lets the field stand empty while typing, which is why Current has to
    // handle an empty speed.
    m_speed->setValidator(new QIntValidator(0, 999, m_speed));
    m_speed->setMaximumWidth(m_speed->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                             12);
    m_dirType = new QSpinBox(this);
    m_dirType->setObjectName(QStringLiteral("SpinMapDirType"));
    m_dirType->setRange(0, 9);
    m_dial = new QDial(this);
    m_dial->setObjectName(QStringLiteral("DialMapDirection"));
    m_dial->setRange(0, 359);
    m_dial->setWrapping(true);
    m_dial->setNotchesVisible(true);
    m_dial->setNotchTarget(8.0);
    m_dial->setFixedSize(56, 56);
    m_direction = new QSpinBox(this);
    m_direction->setObjectName(QStringLiteral("SpinMapDirection"));
    m_direction->setRange(0, 359);
    // Wrapping lets a step up from 359 land on 0, matching the dial, which wraps as well.
    m_direction->setWrapping(true);
    m_direction->setSuffix(QStringLiteral("\u00b0"));
    m_apply = new QPushButton(ToDisplay(names.Caption(kApply)), this);
    m_apply->setObjectName(QStringLiteral("ButtonMapApply"));
    m_apply->setDefault(true);
    m_delete = new QPushButton(ToDisplay(names.Caption(kDelete)), this);
    m_delete->setObjectName(QStringLiteral("ButtonMapDelete"));

    const auto labelled = [this](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        return label;
    };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_title);
    row->addSpacing(8);
    row->addWidget(labelled(ToDisplay(names.Caption(kName)), m_name));
    row->addWidget(m_name, 1);
    row->addWidget(labelled(ToDisplay(names.Caption(kType)), m_type));
    row->addWidget(m_type);
    row->addWidget(labelled(ToDisplay(names.Caption(kSpeed)), m_speed));
    row->addWidget(m_speed);
    row->addWidget(labelled(ToDisplay(names.Caption(kDirType)), m_dirType));
    row->addWidget(m_dirType);
    row->addWidget(m_dial);
    row->addWidget(labelled(ToDisplay(names.Caption(kDirection)), m_direction));
    row->addWidget(m_direction);
    row->addWidget(m_apply);
    row->addWidget(m_delete);

    connect(m_dial, &QDial::valueChanged, this, [this](int value) {
        // Without the blocker the degree box would run its own handler, and one turn of the dial
        // would emit DirectionChanged twice.
        const QSignalBlocker block(m_direction);
        m_direction->setValue(DegreesOfDialValue(value));
        emit DirectionChanged();
    });
    connect(m_direction, &QSpinBox::valueChanged, this, [this](int degrees) {
        const QSignalBlocker block(m_dial);
        m_dial->setValue(DialValueOfDegrees(degrees));
        emit DirectionChanged();
    });
    connect(m_dirType, &QSpinBox::valueChanged, this, &MapEditPanel::DirectionChanged);
    connect(m_apply, &QPushButton::clicked, this, &MapEditPanel::ApplyRequested);
    connect(m_name, &QLineEdit::returnPressed, this, &MapEditPanel::ApplyRequested);
    connect(m_delete, &QPushButton::clicked, this, &MapEditPanel::DeleteRequested);
}

void MapEditPanel::Show(const Fields& fields, bool adding)
{
    m_adding = adding;
    m_title->setText(adding ? m_newCamera : m_camera);
    // The raw bytes are kept beside the displayed text so that Current can tell an untouched name
    // from a typed one.
    m_shownName = fields.texts.name;
    m_name->setText(ToDisplay(fields.texts.name));
    // Types count from 1 and list entries from 0. The clamp keeps the index valid: type 3 selects
    // entry 2, type 0 selects entry 0 and type 9 selects entry 4.
    m_type->setCurrentIndex(std::clamp(fields.type, 1, 5) - 1);
    m_speed->setText(ToDisplay(fields.speedText));
    {
        // Filling three widgets would otherwise emit DirectionChanged in between, with the new
        // DirType but the old degrees. The blockers end with this scope, and one signal follows
        // below when all the values fit together.
        const QSignalBlocker a(m_dirType), b(m_direction), c(m_dial);
        m_dirType->setValue(QString::fromStdString(fields.texts.dirType).toInt());
        // A text that is no number becomes 0 through toInt, and a full turn is folded: 360 shows
        // as 0 and 450 as 90.
        const int degrees = QString::fromStdString(fields.texts.direction).toInt() % 360;
        m_direction->setValue(degrees);
        m_dial->setValue(DialValueOfDegrees(degrees));
    }
    m_delete->setEnabled(!adding);
    setEnabled(true);
    emit DirectionChanged();
}

int MapEditPanel::Direction() const
{
    // DirType 0 yields -1 whatever the degree box shows, so callers must test for -1 before using
    // the result as an angle.
    return m_dirType->value() == 0 ? -1 : m_direction->value();
}

MapEditPanel::Fields MapEditPanel::Current() const
{
    Fields fields;
    // The files hold single-byte names: an untouched name keeps its bytes, a typed one is
    // written in Windows-1252, as the windows read such bytes.
    fields.texts.name = m_name->text() == ToDisplay(m_shownName)
                            ? m_shownName
                            : Utf8ToWindows1252(m_name->text().toStdString());
    // Undoes the shift made in Show: entry 0 is type 1.
    fields.type = m_type->currentIndex() + 1;
    const QString speed = m_speed->text().trimmed();
    // An emptied speed field counts as "0", so speedText is never empty here.
    fields.speedText = (speed.isEmpty() ? QStringLiteral("0") : speed).toStdString();
    fields.texts.dirType = std::to_string(m_dirType->value());
    fields.texts.direction = std::to_string(m_direction->value());
    return fields;
}

} // namespace rq
