// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the import window: where each sits, its caption, its tab order.
#include "ui/import/frmImport.h"

#include "localisation/cNamesClass.h"
#include "localisation/captions/ImportCaptions.h"
#include "ui/common/FitCaptions.h"
#include "ui/common/ThemeColours.h"
#include "ui/common/UiText.h"
#include "ui/import/ImportPictures.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <utility>

namespace rq {

namespace {
// The controls of FrameSelections are placed in window coordinates; the frame holds them.
constexpr int kSelectionsLeft = 8;
constexpr int kSelectionsTop = 16;
constexpr int kActionsLeft = 8;
constexpr int kActionsTop = 176;

QLabel* MakeLabel(QWidget* frame, const char* name, int x, int y, int width, int height)
{
    auto* label = MakeControl<QLabel>(frame, QString::fromLatin1(name), x - kSelectionsLeft,
                                      y - kSelectionsTop, width, height);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

void frmImport::CreateControls()
{
    // The frames come first so that the option buttons, which sit on the window over
    // FrameActions, are drawn on top of it.
    CreateSelections();
    CreateActions();
    m_buttonStart = MakeControl<QPushButton>(this, QStringLiteral("ButtonStart"), 72, 324, 113, 25);
    m_buttonCancel =
        MakeControl<QPushButton>(this, QStringLiteral("ButtonCancel"), 208, 324, 113, 25);
    m_buttonFinish =
        MakeControl<QPushButton>(this, QStringLiteral("ButtonFinish"), 344, 324, 113, 25);
    m_buttonFinish->setEnabled(false);
    // Nor does Enter start the run from another control, as a dialog's default button would.
    m_buttonStart->setAutoDefault(false);
    m_buttonStart->setDefault(false);
    // The lines or files the run passed over; enabled once a run has passed over any.
    m_buttonDetails =
        MakeControl<QPushButton>(this, QStringLiteral("ButtonDetails"), 464, 324, 57, 25);
    m_buttonDetails->setEnabled(false);
    m_escapeButton = m_buttonCancel;
    // What the run did, in words, once it has ended.
    m_labelImportSummary =
        MakeControl<QLabel>(this, QStringLiteral("LabelImportSummary"), 16, 358, 497, 17);
    m_labelImportSummary->setTextFormat(Qt::PlainText);
    m_labelImportSummary->setWordWrap(true);
    m_labelImportSummary->hide();
    SetTabOrder();
}

void frmImport::CreateSelections()
{
    m_frameSelections = MakeControl<QGroupBox>(this, QStringLiteral("FrameSelections"),
                                               kSelectionsLeft, kSelectionsTop, 513, 145);
    QGroupBox* frame = m_frameSelections;
    m_labelSourceName = MakeLabel(frame, "LabelSourceName", 32, 56, 161, 17);
    m_labelTargetName = MakeLabel(frame, "LabelTargetName", 336, 56, 161, 17);
    m_labelSourceFolder = MakeLabel(frame, "LabelSourceFolder", 48, 80, 129, 17);
    m_labelTargetFolder = MakeLabel(frame, "LabelTargetFolder", 352, 80, 129, 17);
    m_labelSourceFiles = MakeLabel(frame, "LabelSourceFiles", 32, 112, 161, 17);
    m_labelTargetFiles = MakeLabel(frame, "LabelTargetFiles", 336, 112, 161, 17);

    const qreal ratio = devicePixelRatioF();
    const auto picture = [&](const char* name, ImportPicture kind) {
        QLabel* label = MakeLabel(frame, name, 216, 48, kImportPictureWidth, kImportPictureHeight);
        label->setPixmap(DrawImportPicture(kind, ratio));
        label->hide();
        return label;
    };
    m_pictureNoDelete = picture("PictureNoDelete", ImportPicture::NoDelete);
    m_pictureDelete = picture("PictureDelete", ImportPicture::Delete);
    m_pictureFinished = picture("PictureFinished", ImportPicture::Finished);
    m_pictureIncomplete = picture("PictureIncomplete", ImportPicture::Incomplete);

    m_labelAddedRecords = MakeLabel(frame, "LabelAddedRecords", 176, 140, 177, 17);
    m_labelAddedRecords->setAlignment(Qt::AlignCenter);
}

void frmImport::CreateActions()
{
    m_frameActions = MakeControl<QGroupBox>(this, QStringLiteral("FrameActions"), kActionsLeft,
                                            kActionsTop, 513, 133);
    // Only the check box belongs to the frame.
    m_checkDelete = MakeControl<QCheckBox>(m_frameActions, QStringLiteral("CheckDelete"),
                                           24 - kActionsLeft, 200 - kActionsTop, 481, 28);
    m_checkDelete->setChecked(true);
    for (int i = 1; i <= 2; ++i)
        m_optionSource[std::size_t(i)] =
            MakeControl<QRadioButton>(this, QStringLiteral("OptionSource") + QString::number(i), 24,
                                      232 + 32 * (i - 1), 481, 28);
    m_optionSource[1]->setChecked(true);
}

void frmImport::SetTabOrder()
{
    // Labels, frames and pictures take no focus; the rest top to bottom, left to right.
    const std::array<QWidget*, 7> order = {m_checkDelete,  m_optionSource[1], m_optionSource[2],
                                           m_buttonStart,  m_buttonCancel,    m_buttonFinish,
                                           m_buttonDetails};
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void frmImport::ApplyCaptions()
{
    const cNamesClass& n = m_names;
    setWindowTitle(ToDisplay(n.Caption(import_caption::kTitleImportFiles)));
    // The caption keys LabelSourceFolder and LabelTargetFolder name the column headings; the
    // controls of those names show the folder patterns.
    m_labelSourceName->setText(ToDisplay(n.Caption(import_caption::kLabelSourceFolder)));
    m_labelTargetName->setText(ToDisplay(n.Caption(import_caption::kLabelTargetFolder)));
    m_frameSelections->setTitle(ToDisplay(n.Caption(import_caption::kFrameSelections)));
    m_frameActions->setTitle(ToDisplay(n.Caption(import_caption::kFrameActions)));
    m_buttonStart->setText(ToDisplay(n.Caption(import_caption::kButtonStart)));
    m_buttonCancel->setText(ToDisplay(n.Caption(import_caption::kButtonCancel)));
    m_buttonFinish->setText(ToDisplay(n.Caption(import_caption::kButtonFinish)));
    m_buttonDetails->setText(ToDisplay(n.Caption(import_caption::kButtonDetails)));
    m_optionSource[1]->setText(ToDisplay(n.Caption(import_caption::kOptionSourceOV2Files)));
    m_optionSource[2]->setText(ToDisplay(n.Caption(import_caption::kOptionSourceTXTFiles)));
    m_checkDelete->setText(ToDisplay(n.Caption(import_caption::kCheckDeleteExistingFiles)) +
                           QStringLiteral(" ..."));
    // The pictures and the camera count say nothing by themselves to a screen reader.
    const auto said = [&n](const CaptionKey& entry) { return ToDisplay(n.Caption(entry)); };
    const std::array<std::pair<QLabel*, CaptionKey>, 4> pictures = {{
        {m_pictureDelete, import_caption::kToolTipPictureDelete},
        {m_pictureNoDelete, import_caption::kToolTipPictureNoDelete},
        {m_pictureFinished, import_caption::kToolTipPictureFinished},
        {m_pictureIncomplete, import_caption::kToolTipPictureIncomplete},
    }};
    for (const auto& [picture, entry] : pictures) {
        picture->setAccessibleName(said(entry));
        picture->setToolTip(said(entry));
    }
    m_labelAddedRecords->setAccessibleName(
        ToDisplay(n.Caption(import_caption::kLabelNumberOfCameras)));
    FitCaptions();
}

void frmImport::FitCaptions()
{
    const std::array<QWidget*, 11> captioned = {
        m_labelSourceName, m_labelTargetName, m_frameSelections, m_frameActions,
        m_buttonStart,     m_buttonCancel,    m_buttonFinish,    m_buttonDetails,
        m_optionSource[1], m_optionSource[2], m_checkDelete,
    };
    rq::FitCaptions({captioned.begin(), captioned.end()}, font());
}

void frmImport::PlaceOver(QWidget* owner)
{
    // 1200 and 1580 twips from the owner's corner.
    if (owner)
        move(owner->pos() + QPoint(TwipsToPixels(1200), TwipsToPixels(1580)));
}

void frmImport::ColourHeadings()
{
    // The headings look like the frame captions around them.
    QColor colour;
    if (!GetThemeGroupBoxColour(colour))
        colour = QApplication::palette("QPushButton").color(QPalette::ButtonText);
    for (QLabel* heading : {m_labelSourceName, m_labelTargetName}) {
        if (heading->palette().color(QPalette::WindowText) == colour)
            continue;
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, colour);
        heading->setPalette(palette);
    }
}

} // namespace rq
