// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/rename/frmRename.h"

#include "core/RenameCameraFile.h"
#include "localisation/captions/ImportCaptions.h"
#include "localisation/captions/MainCaptions.h"
#include "localisation/captions/RenameCaptions.h"
#include "ui/common/TitleBar.h"
#include "ui/common/UiText.h"
#include "ui/common/WindowFont.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace rq {

namespace {

// Layout in pixels at 96 dots per inch (the window's twips divided by 15).
constexpr int kInnerWidth = 233;
constexpr int kInnerHeight = 57;
constexpr int kMargin = 4;
constexpr QRect kTextFileName{4, 8, 225, 19};
constexpr QRect kButtonRename{108, 32, 57, 21};
constexpr QRect kButtonCancel{172, 32, 57, 21};
// The window's right edge keeps this far from the list's left edge.
constexpr int kGapToList = 3;

enum class Glyph { CheckMark, Cross };

// The two button glyphs are drawn, so they look the same whatever fonts are installed.
QIcon GlyphIcon(Glyph glyph, const QColor& colour, qreal devicePixelRatio)
{
    const int side = glyph == Glyph::CheckMark ? 13 : 9;
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, glyph == Glyph::CheckMark ? 2.2 : 1.6, Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    painter.setPen(pen);
    if (glyph == Glyph::CheckMark) {
        QPainterPath path;
        path.moveTo(1.5, 7.0);
        path.lineTo(5.0, 10.5);
        path.lineTo(11.5, 2.0);
        painter.drawPath(path);
    } else {
        painter.drawLine(QPointF(1.0, 1.0), QPointF(8.0, 8.0));
        painter.drawLine(QPointF(8.0, 1.0), QPointF(1.0, 8.0));
    }
    painter.end();
    return QIcon(pixmap);
}

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

frmRename::frmRename(QListView* mainList, int row, AppState& state, const cNamesClass& names,
                     QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_mainList(mainList), m_row(row), m_state(state), m_names(names)
{
    setObjectName(QStringLiteral("frmRename"));
    setModal(true);
    setWindowTitle(ToDisplay(names.Caption(main_caption::kButtonRenameFile)));
    ApplyWindowFont(this);
    CreateControls();
    m_textFileName->setAccessibleName(ToDisplay(names.Caption(main_caption::kButtonRenameFile)));
    m_buttonRename->setAccessibleName(ToDisplay(names.Caption(main_caption::kButtonRenameFile)));
    m_buttonRename->setToolTip(ToDisplay(names.Caption(main_caption::kButtonRenameFile)));
    m_buttonCancel->setToolTip(ToDisplay(names.Caption(import_caption::kButtonCancel)));
    m_buttonCancel->setAccessibleName(ToDisplay(names.Caption(import_caption::kButtonCancel)));

    const CatalogueList& list = m_state.catalogue.List(Catalogue::kMainList);
    if (m_row >= 0 && static_cast<std::size_t>(m_row) < list.Size())
        m_textFileName->setText(ToDisplay(list.At(static_cast<std::size_t>(m_row)).name));
    m_textFileName->selectAll();
    m_textFileName->setFocus();
    PlaceBesideEntry();
}

void frmRename::CreateControls()
{
    // The text box is as wide as MainList; the buttons keep to its right end.
    const int textWidth = m_mainList ? m_mainList->width() : kTextFileName.width();
    const int innerWidth = std::max(kInnerWidth, textWidth + 2 * kMargin);
    const int shift = kTextFileName.left() + textWidth - kButtonCancel.right() - 1;
    setFixedSize(innerWidth, kInnerHeight);

    m_textFileName = new QLineEdit(this);
    m_textFileName->setObjectName(QStringLiteral("TextFileName"));
    m_textFileName->setGeometry(kTextFileName.left(), kTextFileName.top(), textWidth,
                                kTextFileName.height());

    const QColor glyphColour = palette().color(QPalette::ButtonText);
    m_buttonRename = new QPushButton(this);
    m_buttonRename->setObjectName(QStringLiteral("ButtonRename"));
    m_buttonRename->setGeometry(kButtonRename.translated(shift, 0));
    m_buttonRename->setIcon(GlyphIcon(Glyph::CheckMark, glyphColour, devicePixelRatioF()));
    m_buttonRename->setIconSize(QSize(13, 13));

    m_buttonCancel = new QPushButton(this);
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_buttonCancel->setGeometry(kButtonCancel.translated(shift, 0));
    m_buttonCancel->setIcon(GlyphIcon(Glyph::Cross, glyphColour, devicePixelRatioF()));
    m_buttonCancel->setIconSize(QSize(9, 9));

    for (QPushButton* button : {m_buttonRename, m_buttonCancel}) {
        // Enter belongs to the window (it commits), never to the button that has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(m_textFileName, m_buttonRename);
    setTabOrder(m_buttonRename, m_buttonCancel);
    for (QWidget* control :
         {static_cast<QWidget*>(m_textFileName), static_cast<QWidget*>(m_buttonRename),
          static_cast<QWidget*>(m_buttonCancel)})
        control->installEventFilter(this);

    m_labelRefusal = new QLabel(this);
    m_labelRefusal->setObjectName(QStringLiteral("LabelRefusal"));
    m_labelRefusal->setWordWrap(true);
    m_labelRefusal->setTextFormat(Qt::PlainText);
    m_labelRefusal->hide();

    connect(m_buttonRename, &QPushButton::clicked, this, &frmRename::Commit);
    connect(m_buttonCancel, &QPushButton::clicked, this, &frmRename::reject);
    // A reason on screen follows the name being typed: it never speaks of a name gone.
    connect(m_textFileName, &QLineEdit::textEdited, this, &frmRename::OnNameEdited);
}

QMargins frmRename::FrameNow() const
{
    // Known only once the window manager has framed the window (and 0 without one).
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

void frmRename::PlaceBesideEntry()
{
    m_seenFrame = FrameNow();
    PlaceBesideEntry(m_seenFrame);
}

void frmRename::PlaceBesideEntry(const QMargins& frame)
{
    if (!m_mainList || !m_mainList->model())
        return;
    const QModelIndex index = m_mainList->model()->index(m_row, 0);
    if (!index.isValid())
        return;
    // An entry scrolled out of view would put the window beside nothing, or off the screen.
    m_mainList->scrollTo(index);
    const QRect line = m_mainList->visualRect(index);
    const int lineTop = m_mainList->viewport()->mapToGlobal(line.topLeft()).y();
    const int listLeft = m_mainList->mapToGlobal(QPoint(0, 0)).x();

    // The client area is placed, not the frame: a title bar that the window manager adds later
    // then goes above it instead of pushing the text box below the entry. Only the right
    // border of the frame moves the window, to keep the gap to the list.
    const int innerLeft = listLeft - kGapToList - frame.right() - width();
    const int innerTop = lineTop - m_textFileName->y();
    const QRect target(innerLeft, innerTop, width(), height());
    if (geometry() != target)
        setGeometry(target);
}

bool frmRename::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // A frame that arrives after the window was shown (the window manager reports it when it
    // has reparented the window) changes only the frame, not where the text box must be.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::UpdateRequest:
        if (isVisible() && FrameNow() != m_seenFrame) {
            m_seenFrame = FrameNow();
            PlaceBesideEntry(m_seenFrame);
        }
        break;
    default:
        break;
    }
    return handled;
}

void frmRename::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LimitTitleBarButtons(this, TitleBarButtons::None);
    PlaceBesideEntry();
    // Window managers report the frame after mapping the window; place it again then.
    QTimer::singleShot(0, this, [this] { PlaceBesideEntry(); });
}

bool frmRename::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnterKey(key->key())) {
            Commit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmRename::keyPressEvent(QKeyEvent* event)
{
    if (IsEnterKey(event->key())) {
        Commit();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmRename::Commit()
{
    const CatalogueList& list = m_state.catalogue.List(Catalogue::kMainList);
    if (m_row < 0 || static_cast<std::size_t>(m_row) >= list.Size()) {
        reject();
        return;
    }
    // A copy: a successful rename replaces the entry.
    const std::string oldName = list.At(static_cast<std::size_t>(m_row)).name;
    if (TryRename(oldName, m_textFileName->text()))
        accept();
}

bool frmRename::TryRename(const std::string& oldName, const QString& newText)
{
    // An untouched name keeps its bytes, even when they are not UTF-8.
    const std::string newName = newText == ToDisplay(oldName) ? oldName : FromDisplay(newText);
    const Result<Renaming> result =
        RenameCameraFile(m_state, static_cast<std::size_t>(m_row), newName);
    // The file system refused: the typed name stays for another try.
    if (!result)
        return false;
    switch (result->outcome) {
    case RenameOutcome::Unchanged:
        return true;
    case RenameOutcome::Refused:
        PutBackOldName(oldName);
        ShowRefusal(result->refusal);
        m_checkAsTyped = true;
        return false;
    case RenameOutcome::Renamed:
        break;
    }
    m_row = static_cast<int>(result->row);
    if (m_mainList && m_mainList->model() && m_mainList->selectionModel()) {
        const QModelIndex index = m_mainList->model()->index(m_row, 0);
        m_mainList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_mainList->scrollTo(index);
    }
    return true;
}

void frmRename::ShowRefusal(RenameRefusal refusal)
{
    const auto said = [this](const CaptionKey& entry) { return ToDisplay(m_names.Caption(entry)); };
    QString reason;
    switch (refusal) {
    case RenameRefusal::NameTaken:
        reason = said(rename_caption::kRenameNameTaken);
        break;
    case RenameRefusal::InvalidCharacter: {
        reason = said(rename_caption::kRenameInvalidCharacter);
        for (char c : kInvalidNameCharacters)
            reason += QStringLiteral(" ") + QLatin1Char(c);
        break;
    }
    case RenameRefusal::LeadingDot:
        reason = said(rename_caption::kRenameLeadingDot);
        break;
    case RenameRefusal::ControlCharacter:
        reason = said(rename_caption::kRenameControlCharacter);
        break;
    case RenameRefusal::None:
        break;
    }
    m_shownRefusal = refusal;
    m_labelRefusal->setText(reason);
    m_textFileName->setAccessibleDescription(reason);
    // The window grows downwards by the reason's lines; the text box stays beside the entry.
    const int labelWidth = m_textFileName->width();
    const int labelHeight = m_labelRefusal->heightForWidth(labelWidth);
    m_labelRefusal->setGeometry(kTextFileName.left(), kInnerHeight - 2, labelWidth, labelHeight);
    m_labelRefusal->setVisible(!reason.isEmpty());
    const QRect place = geometry();
    setFixedSize(width(), reason.isEmpty() ? kInnerHeight : kInnerHeight + labelHeight + 2);
    setGeometry(place.left(), place.top(), width(), height());
}

void frmRename::OnNameEdited(const QString& text)
{
    if (!m_checkAsTyped)
        return;
    const CatalogueList& list = m_state.catalogue.List(Catalogue::kMainList);
    if (m_row < 0 || static_cast<std::size_t>(m_row) >= list.Size())
        return;
    const std::string& oldName = list.At(static_cast<std::size_t>(m_row)).name;
    const std::string newName = text == ToDisplay(oldName) ? oldName : FromDisplay(text);
    const RenameRefusal refusal = NewNameRefusal(m_state, static_cast<std::size_t>(m_row), newName);
    if (refusal != m_shownRefusal)
        ShowRefusal(refusal);
}

void frmRename::PutBackOldName(const std::string& oldName)
{
    m_textFileName->setText(ToDisplay(oldName));
    m_textFileName->setFocus();
    m_textFileName->selectAll();
}

} // namespace rq
