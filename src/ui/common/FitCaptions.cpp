// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/FitCaptions.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace rq {

namespace {

// Shrinks the font of controls whose caption is too wide for them. For each control FitCaptions
// reads the caption, works out the width left for it and lowers the size in steps until the text
// fits or this limit is reached. At the limit a caption may still be too wide.
constexpr qreal kSmallestCaptionPoints = 6.5;

// The room a caption has inside its control.
int CaptionRoom(QWidget* widget)
{
    QStyle* style = widget->style();
    // The style supplies the sizes of the indicator and its gap, so the room follows the
    // platform's look.
    if (qobject_cast<QCheckBox*>(widget))
        return widget->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget) - 2;
    if (qobject_cast<QRadioButton*>(widget))
        return widget->width() -
               style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) -
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget) - 2;
    if (qobject_cast<QPushButton*>(widget))
        return widget->width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget) -
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    if (qobject_cast<QGroupBox*>(widget))
        return widget->width() - 16;
    return widget->width();
}

QString CaptionOf(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    // Other controls count as having no caption; its width is 0, so they keep the window font
    // unless their room is negative.
    return {};
}

} // namespace

void FitCaptions(const std::vector<QWidget*>& controls, const QFont& windowFont)
{
    for (QWidget* widget : controls) {
        // Starts from the window font and not the control's present one, so a control shrunk
        // earlier can grow back.
        QFont fitted = windowFont;
        const QString caption = CaptionOf(widget);
        const int room = CaptionRoom(widget);
        // From 9 pt the sizes tried are 9, 8.75, 8.5 and so on, reaching 6.5 after ten steps. A
        // font set in pixels reports -1 points and is left alone.
        while (fitted.pointSizeF() > kSmallestCaptionPoints &&
               QFontMetrics(fitted).horizontalAdvance(caption) > room)
            fitted.setPointSizeF(fitted.pointSizeF() - 0.25);
        // Exact comparison works because an unshrunk copy has the very same size. An empty QFont
        // clears the control's own font, so it follows later changes of the window's.
        if (fitted.pointSizeF() == windowFont.pointSizeF())
            widget->setFont(QFont());
        else
            widget->setFont(fitted);
    }
}

} // namespace rq
