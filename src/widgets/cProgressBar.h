// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/PictureBox.h"
#include "widgets/SystemColours.h"

#include <QFont>
#include <QPointer>

#include <cstdint>
#include <optional>

class QPainter;

namespace rq {

// The percentage shown for a share 0 to 1: the nearest whole per cent (halves to the even
// neighbour) and "%", so 0.125 reads 12% and 0.375 reads 38%.
QString PercentageText(double share);

// A flat progress bar drawn into a picture box that the caller owns: background, a filled
// part proportional to the progress, an optional centred percentage that changes colour where
// the bar covers it, and a one-pixel sunken border. Every property change repaints the whole
// box into its persistent image and shows it at once. The percentage is drawn in the
// application's font until the owner passes its window's font in (SetFont).
class cProgressBar
{
public:
    PictureBox* PicBox() const { return m_picBox; }
    // An empty pointer keeps the previous surface. Does not paint.
    void SetPicBox(PictureBox* picBox);

    std::int32_t Min() const { return m_min; }
    void SetMin(std::int32_t value);
    std::int32_t Max() const { return m_max; }
    void SetMax(std::int32_t value);
    std::int32_t Value() const { return m_value; }
    void SetValue(std::int32_t value);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool show);
    // The share drawn at the last paint, 0 to 100.
    double Percent() const { return m_percent; }

    void Draw();

    OleColour BackColor() const { return m_backColor; }
    void SetBackColor(OleColour colour);
    OleColour ForeColor() const { return m_foreColor; }
    void SetForeColor(OleColour colour);
    const QFont& Font() const { return m_font; }
    void SetFont(const QFont& font);
    OleColour BarColor() const { return m_barColor; }
    void SetBarColor(OleColour colour);
    void SetBarForeColor(OleColour colour);

private:
    void PaintBar(QPainter& painter, const QRect& rect, const QPalette& palette);
    void DrawSunkenBorder(QPainter& painter, const QRect& rect, const QPalette& palette);
    void DrawCentredText(QPainter& painter, const QRect& rect, const QString& text,
                         const std::optional<QColor>& colour, const QColor& fallback);

    QPointer<PictureBox> m_picBox;
    QFont m_font;
    OleColour m_backColor = kNoColour;
    OleColour m_foreColor = RgbColour(0, 0, 0);
    OleColour m_barColor = kNoColour;
    OleColour m_barForeColor = RgbColour(255, 255, 255);
    std::int32_t m_min = 0;
    std::int32_t m_max = 100;
    std::int32_t m_value = 0;
    bool m_showText = false;
    double m_percent = 0;
};

} // namespace rq
