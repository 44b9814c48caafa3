// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/cProgressBar.h"

#include "widgets/Rounding.h"

#include <QPainter>

namespace rq {

QString PercentageText(double share)
{
    return QString::number(RoundHalfEven(share * 100)) + QLatin1Char('%');
}

void cProgressBar::SetPicBox(PictureBox* picBox)
{
    if (!picBox)
        return;
    picBox->SetPersistentImage(true);
    picBox->setFrameStyle(QFrame::NoFrame);
    m_picBox = picBox;
}

void cProgressBar::SetMin(std::int32_t value)
{
    m_min = value;
    Draw();
}

void cProgressBar::SetMax(std::int32_t value)
{
    m_max = value;
    Draw();
}

void cProgressBar::SetValue(std::int32_t value)
{
    m_value = value;
    Draw();
}

void cProgressBar::SetShowText(bool show)
{
    m_showText = show;
    Draw();
}

void cProgressBar::SetBackColor(OleColour colour)
{
    m_backColor = colour;
    Draw();
}

void cProgressBar::SetForeColor(OleColour colour)
{
    m_foreColor = colour;
    Draw();
}

void cProgressBar::SetFont(const QFont& font)
{
    m_font = font;
    Draw();
}

void cProgressBar::SetBarColor(OleColour colour)
{
    m_barColor = colour;
    Draw();
}

void cProgressBar::SetBarForeColor(OleColour colour)
{
    m_barForeColor = colour;
    Draw();
}

void cProgressBar::Draw()
{
    if (!m_picBox)
        return;
    const QRect rect = m_picBox->ClientRect();
    {
        QPainter painter(&m_picBox->Image());
        PaintBar(painter, rect, m_picBox->palette());
    }
    m_picBox->Refresh();
}

void cProgressBar::PaintBar(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    if (const auto back = FillColour(m_backColor, palette))
        painter.fillRect(rect, *back);

    // Equal Min and Max would divide by zero; such a bar is drawn empty.
    double share =
        m_max == m_min ? 0.0 : (double(m_value) - double(m_min)) / (double(m_max) - double(m_min));
    if (share > 1)
        share = 1;
    if (share < 0)
        share = 0;
    m_percent = share * 100;
    const QString text = PercentageText(share);

    const QColor textFallback = palette.color(QPalette::Active, QPalette::ButtonText);
    const QColor barTextFallback = palette.color(QPalette::Active, QPalette::HighlightedText);
    if (m_showText)
        DrawCentredText(painter, rect, text, TranslateColour(m_foreColor, palette), textFallback);

    const int barRight = rect.left() + RoundHalfEven(double(rect.width()) * share);
    const QRect barRect(QPoint(rect.left(), rect.top()), QPoint(barRight - 1, rect.bottom()));
    if (barRect.width() > 0) {
        painter.save();
        painter.setClipRect(barRect);
        if (const auto bar = FillColour(m_barColor, palette))
            painter.fillRect(barRect, *bar);
        // The same text over the whole box: the clip lets only its part over the bar change
        // colour, so the text does not move.
        if (m_showText)
            DrawCentredText(painter, rect, text, TranslateColour(m_barForeColor, palette),
                            barTextFallback);
        painter.restore();
    }

    DrawSunkenBorder(painter, rect, palette);
}

void cProgressBar::DrawCentredText(QPainter& painter, const QRect& rect, const QString& text,
                                   const std::optional<QColor>& colour, const QColor& fallback)
{
    painter.setFont(m_font);
    // A colour that does not translate is drawn in the style's own text colour.
    painter.setPen(colour.value_or(fallback));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void cProgressBar::DrawSunkenBorder(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    const QColor shadow = SystemColour(16, palette).value_or(Qt::darkGray);
    const QColor light = SystemColour(20, palette).value_or(Qt::white);
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width();  // exclusive, as the client rectangle gives it
    const int bottom = rect.top() + rect.height(); // exclusive
    // Each segment includes its start point and excludes its end point.
    // Shadow: (left, bottom - 1) up to (left, top), then across to (right, top).
    painter.fillRect(QRect(left, top + 1, 1, bottom - 1 - top), shadow);
    painter.fillRect(QRect(left, top, right - left, 1), shadow);
    // Highlight: (right - 1, top + 1) down to (right - 1, bottom - 1), then back to
    // (left, bottom - 1).
    painter.fillRect(QRect(right - 1, top + 1, 1, bottom - 1 - (top + 1)), light);
    painter.fillRect(QRect(left + 1, bottom - 1, right - 1 - left, 1), light);
}

} // namespace rq
