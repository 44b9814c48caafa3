// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PictureBox.h"
#include "widgets/cProgressBar.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <memory>

namespace rq {
namespace {

// Paints the progress bar into a picture box of known size and checks single pixels of the
// resulting image. MakeBox attaches a box with a fixed palette, and Plain adds a maximum and two
// colours; after that, setting a value repaints at once, with no event loop needed. BarEnd turns
// the painted row into one number, the column where the bar stops. The colours are all different,
// so a pixel tells which part of the drawing produced it.
constexpr QRgb kBack = 0xFF2040C0; // the colours the tests give the bar, as the image holds them
constexpr QRgb kBar = 0xFF20C040;
constexpr QRgb kShadow = 0xFF404040;
constexpr QRgb kLight = 0xFFF0F0F0;
constexpr QRgb kButtonFace = 0xFFD4D0C8;
constexpr QRgb kHighlight = 0xFF0A246A;

// Passes the channels separately, so the constants need not know how OleColour orders them; the
// alpha byte is dropped.
OleColour Ole(QRgb rgb)
{
    return RgbColour(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

class ProgressBarTest : public ::testing::Test
{
protected:
    void MakeBox(int width, int height)
    {
        // A second call destroys the box the bar was attached to, so the bar must not be used
        // again before SetPicBox below.
        box = std::make_unique<PictureBox>();
        QPalette palette = box->palette();
        palette.setColor(QPalette::Dark, QColor::fromRgb(kShadow));
        palette.setColor(QPalette::Light, QColor::fromRgb(kLight));
        palette.setColor(QPalette::Button, QColor::fromRgb(kButtonFace));
        palette.setColor(QPalette::Highlight, QColor::fromRgb(kHighlight));
        box->setPalette(palette);
        box->resize(width, height);
        bar.SetPicBox(box.get());
    }
    // A bar without text in the two test colours, from 0 to max.
    void Plain(int width, int height, int max)
    {
        MakeBox(width, height);
        bar.SetMax(max);
        bar.SetBackColor(Ole(kBack));
        bar.SetBarColor(Ole(kBar));
    }
    QRgb Pixel(int x, int y) { return box->Image().pixel(x, y); }
    // The first column of the middle row, left of the border, that does not show the bar.
    int BarEnd()
    {
        // Starts at column 1 because column 0 is border: an empty bar gives 1, and a full one in a
        // box 200 wide gives 199.
        const int y = box->Image().height() / 2;
        int x = 1;
        while (x < box->Image().width() - 1 && Pixel(x, y) == kBar)
            ++x;
        return x;
    }

    // Declared before bar, so that it outlives the bar that paints into it.
    std::unique_ptr<PictureBox> box;
    cProgressBar bar;
};

TEST_F(ProgressBarTest, FillsAQuarterAt50Of200)
{
    Plain(200, 20, 200);
    bar.SetValue(50);
    // 50 of 200 is a quarter of 200 pixels. The bar covers columns 0 to 49, with the border drawn
    // over column 0, so column 50 is the first without it.
    EXPECT_EQ(BarEnd(), 50);
    EXPECT_EQ(Pixel(49, 10), kBar);
    EXPECT_EQ(Pixel(50, 10), kBack);
    EXPECT_EQ(Pixel(150, 10), kBack);
    EXPECT_DOUBLE_EQ(bar.Percent(), 25.0);
}

// One half of 101 pixels is 50.5, which goes to the even 50; rounding halves up would give 51.
TEST_F(ProgressBarTest, HalfOfAnOddWidthRoundsToTheEvenNeighbour)
{
    Plain(101, 20, 2);
    bar.SetValue(1); // 50.5 pixels
    EXPECT_EQ(BarEnd(), 50);
}

TEST_F(ProgressBarTest, ClampsTheShare)
{
    struct Row
    {
        const char* name;
        int value;
        double percent;
        int barEnd;
    };
    const Row rows[] = {{"above Max", 250, 100.0, 199}, {"below Min", -5, 0.0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Plain(200, 20, 200);
        bar.SetValue(row.value);
        EXPECT_DOUBLE_EQ(bar.Percent(), row.percent);
        EXPECT_EQ(BarEnd(), row.barEnd); // the last column is the border
    }
}

// Min and Max are both 0 here, so the share has no range to divide by; it counts as 0 even though
// the value is above Max.
TEST_F(ProgressBarTest, EqualMinAndMaxDrawAnEmptyBar)
{
    Plain(100, 20, 0);
    bar.SetValue(5);
    EXPECT_DOUBLE_EQ(bar.Percent(), 0.0);
    EXPECT_EQ(Pixel(50, 10), kBack);
}

// Takes a share from 0 to 1, unlike Percent with its 0 to 100. 0.125 and 0.375 are exact in
// binary, so 12.5 and 37.5 are true ties and go to the even 12 and 38.
TEST(PercentageText, RoundsHalvesToEven)
{
    EXPECT_EQ(PercentageText(0.125), "12%");
    EXPECT_EQ(PercentageText(0.375), "38%");
    EXPECT_EQ(PercentageText(0.25), "25%");
    EXPECT_EQ(PercentageText(1.0), "100%");
    EXPECT_EQ(PercentageText(0.0), "0%");
}

TEST_F(ProgressBarTest, SunkenBorderHasDarkTopLeftAndLightBottomRight)
{
    Plain(60, 20, 100);
    bar.SetValue(100);
    const int r = 59;
    const int b = 19;
    struct Row
    {
        const char* name;
        int x, y;
        QRgb colour;
    };
    // The corners decide who wins where two edges meet: the dark edges keep the top right and
    // bottom left corners, so the light ones start at y 1 and x 1.
    const Row rows[] = {
        {"top left", 0, 0, kShadow},
        {"left, bottom corner", 0, b, kShadow},
        {"left edge", 0, 10, kShadow},
        {"top edge", 30, 0, kShadow},
        {"top right corner", r, 0, kShadow},
        {"right edge below the top", r, 1, kLight},
        {"right edge", r, 10, kLight},
        {"bottom right corner", r, b, kLight},
        {"bottom edge", 30, b, kLight},
        {"bottom edge at x 1", 1, b, kLight},
        {"inside", 1, 1, kBar},
        {"inside bottom right", r - 1, b - 1, kBar},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Pixel(row.x, row.y), row.colour);
    }
}

TEST_F(ProgressBarTest, SystemColoursFillWithThePalette)
{
    MakeBox(100, 20);
    bar.SetMax(100);
    bar.SetBackColor(kSysButtonFace);
    bar.SetBarColor(kSysHighlight);
    bar.SetValue(50);
    EXPECT_EQ(Pixel(10, 10), kHighlight);
    EXPECT_EQ(Pixel(80, 10), kButtonFace);
}

TEST_F(ProgressBarTest, AnUnsetColourFillsNothing)
{
    MakeBox(100, 20);
    // Magenta is used by no part of the bar, so a pixel that still has it was not painted.
    box->Image().fill(QColor(Qt::magenta));
    bar.SetMax(100);
    bar.SetValue(50); // both colours still the initial -1
    EXPECT_EQ(Pixel(10, 10), QColor(Qt::magenta).rgb());
    EXPECT_EQ(Pixel(80, 10), QColor(Qt::magenta).rgb());
    EXPECT_EQ(Pixel(0, 10), kShadow);

    // Setting a colour repaints without a new value. Only the bar's half changes, as the
    // background colour is still unset.
    bar.SetBarColor(Ole(kBar));
    EXPECT_EQ(Pixel(10, 10), kBar);
    EXPECT_EQ(Pixel(80, 10), QColor(Qt::magenta).rgb());
}

TEST_F(ProgressBarTest, TextChangesColourWhereTheBarCoversIt)
{
    Plain(200, 24, 100);
    bar.SetForeColor(RgbColour(0, 0, 0));
    bar.SetBarForeColor(RgbColour(255, 255, 255));
    bar.SetShowText(true);
    bar.SetValue(50); // "50%" centred across the bar's end at x = 100

    const auto nearly = [](QRgb p, int r, int g, int b) {
        // The tolerance accepts smoothed text pixels but neither fill: the green of the background
        // is 64 and that of the bar 192, both 40 or more away from 0 and from 255.
        return std::abs(qRed(p) - r) < 40 && std::abs(qGreen(p) - g) < 40 &&
               std::abs(qBlue(p) - b) < 40;
    };
    int whiteOverBar = 0, blackOverBar = 0, whiteOverBack = 0, blackOverBack = 0;
    // Leaves out the border, whose light edges at 240 per channel would count as white text over
    // the background.
    for (int y = 1; y < 23; ++y) {
        for (int x = 1; x < 199; ++x) {
            const QRgb p = Pixel(x, y);
            const bool overBar = x < 100;
            if (nearly(p, 255, 255, 255))
                ++(overBar ? whiteOverBar : whiteOverBack);
            if (nearly(p, 0, 0, 0))
                ++(overBar ? blackOverBar : blackOverBack);
        }
    }
    EXPECT_GT(whiteOverBar, 0);
    EXPECT_EQ(blackOverBar, 0);
    EXPECT_GT(blackOverBack, 0);
    EXPECT_EQ(whiteOverBack, 0);
}

TEST_F(ProgressBarTest, NoTextWhenShowTextIsOff)
{
    Plain(200, 24, 100);
    bar.SetValue(50);
    // Row 12 is the middle row, where a centred text would interrupt the fill.
    for (int x = 1; x < 99; ++x)
        ASSERT_EQ(Pixel(x, 12), kBar) << x;
    for (int x = 100; x < 199; ++x)
        ASSERT_EQ(Pixel(x, 12), kBack) << x;
}

// A null box is ignored rather than detaching the bar, so later values are still painted into the
// old one.
TEST_F(ProgressBarTest, AnEmptyPictureBoxKeepsThePreviousSurface)
{
    Plain(100, 20, 100);
    bar.SetPicBox(nullptr);
    EXPECT_EQ(bar.PicBox(), box.get());
    bar.SetValue(100);
    EXPECT_EQ(Pixel(80, 10), kBar);
}

TEST(ProgressBarWithoutBox, SettingPropertiesOnlyStoresThem)
{
    cProgressBar bar;
    bar.SetMax(200);
    bar.SetValue(50);
    EXPECT_EQ(bar.Value(), 50);
    // The share is worked out while painting: 50 of 200 would be 25, but without a box it stays at
    // its initial 0.
    EXPECT_DOUBLE_EQ(bar.Percent(), 0.0); // nothing was painted
    EXPECT_EQ(bar.BackColor(), kNoColour);
}

} // namespace
} // namespace rq
