// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/add/frmAddOsm.h"

#include "localisation/captions/AddCaptions.h"
#include "localisation/captions/ImportCaptions.h"
#include "platform/IUserSettingsStore.h"
#include "platform/qt/OverpassFetcher.h"
#include "ui/common/UiText.h"
#include "ui/common/WindowFont.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rq {

namespace {

// Asks an Overpass server for the cameras of one area and hands the answer on as a source to add.
// Ask checks both fields, remembers the server, locks the fields and starts the fetcher; its
// Progress signal updates the status line and its Finished signal leads to OnFinished. That either
// stores m_source and accepts the window, or shows what happened and lets the user try again.
// m_area links the two halves: Ask sets it, and OnFinished names the source after it.
QString Megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

// BoxText(47.1, 8.2, 47.5, 8.9) gives "47.1000,8.2000,47.5000,8.9000". QString::number writes a
// decimal point whatever the locale, so the commas can serve as separators.
QString frmAddOsm::BoxText(double south, double west, double north, double east)
{
    // Four decimals: some ten metres, plenty for a view on the screen.
    const auto degrees = [](double value) { return QString::number(value, 'f', 4); };
    return degrees(south) + u',' + degrees(west) + u',' + degrees(north) + u',' + degrees(east);
}

// Names and store are kept by reference and have to outlive the window; the fetcher is its child
// and goes with it. The area is put in the field unchecked, as Ask parses whatever stands there.
frmAddOsm::frmAddOsm(const cNamesClass& names, IUserSettingsStore& store, const QString& area,
                     QWidget* parent)
    : QDialog(parent), m_names(names), m_store(store), m_fetcher(new OverpassFetcher(this)),
      m_cacheFolder(OverpassFetcher::DefaultCacheFolder())
{
    setObjectName(QStringLiteral("frmAddOsm"));
    setWindowTitle(ToDisplay(names.Caption(add_caption::kTitleAddFromOsm)));
    setModal(true);
    ApplyWindowFont(this);

    m_editArea = new QLineEdit(area, this);
    m_editArea->setObjectName(QStringLiteral("EditOsmArea"));
    m_editArea->setMinimumWidth(360);
    m_editServer = new QLineEdit(OverpassEndpoint(store), this);
    m_editServer->setObjectName(QStringLiteral("EditOverpassServer"));
    m_labelStatus = new QLabel(this);
    m_labelStatus->setObjectName(QStringLiteral("LabelOverpassStatus"));
    // The status can hold a reason that comes with the fetch result, which is to be shown
    // literally and not read as markup.
    m_labelStatus->setTextFormat(Qt::PlainText);
    m_labelStatus->setWordWrap(true);
    m_buttonAsk = new QPushButton(ToDisplay(names.Caption(add_caption::kButtonAskOverpass)), this);
    m_buttonAsk->setObjectName(QStringLiteral("ButtonAskOverpass"));
    // Enter in either field then presses Ask.
    m_buttonAsk->setDefault(true);
    m_buttonCancel = new QPushButton(ToDisplay(names.Caption(import_caption::kButtonCancel)), this);
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));

    auto* fields = new QFormLayout;
    fields->addRow(ToDisplay(names.Caption(add_caption::kLabelOsmArea)), m_editArea);
    fields->addRow(ToDisplay(names.Caption(add_caption::kLabelOverpassServer)), m_editServer);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_buttonAsk);
    buttons->addWidget(m_buttonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_labelStatus);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_buttonAsk, &QPushButton::clicked, this, &frmAddOsm::Ask);
    connect(m_buttonCancel, &QPushButton::clicked, this, &frmAddOsm::reject);
    connect(m_fetcher, &OverpassFetcher::Progress, this, [this](qint64 bytes) {
        ShowStatus(
            ToDisplay(m_names.Caption(add_caption::kLabelOverpassAsking)).arg(Megabytes(bytes)));
    });
    connect(m_fetcher, &OverpassFetcher::Finished, this, &frmAddOsm::OnFinished);
}

frmAddOsm::~frmAddOsm() = default;

void frmAddOsm::ShowStatus(const QString& text)
{
    m_labelStatus->setText(text);
}

void frmAddOsm::reject()
{
    // Cancel (or Escape, or closing) while asking aborts the request and stays open.
    if (m_fetcher->Running()) {
        // The window stays, and the outcome arrives through OnFinished, which unlocks the fields
        // and says that nothing was added.
        m_fetcher->Cancel();
        return;
    }
    QDialog::reject();
}

void frmAddOsm::Ask()
{
    // A second request must not start here: it would replace m_area while the running one still
    // needs it for the name of its source.
    if (m_fetcher->Running())
        return;
    // Text that does not parse leaves m_area empty, which ends the attempt before anything is
    // stored or sent.
    m_area = ParseOverpassArea(m_editArea->text().toStdString());
    if (!m_area) {
        ShowStatus(ToDisplay(m_names.Caption(add_caption::kLabelOsmAreaInvalid)));
        m_editArea->setFocus();
        return;
    }
    const QString server = m_editServer->text().trimmed();
    // Checked before the write below, so an unusable address never replaces the stored server.
    if (!OverpassFetcher::IsUsableEndpoint(server)) {
        ShowStatus(ToDisplay(m_names.Caption(add_caption::kLabelOverpassNoServer)));
        m_editServer->setFocus();
        return;
    }
    // The server is the user's setting from now on; the public one is stored as nothing.
    m_store.Write(kSettingOverpassEndpoint, server == QLatin1String(kDefaultOverpassEndpoint)
                                                ? std::string()
                                                : server.toStdString());
    OverpassFetchRequest request;
    request.endpoint = server;
    request.query = OverpassQueryText(*m_area);
    request.cacheFolder = m_cacheFolder;
    // Locking comes before Start, so that OnFinished has the last word on these controls however
    // soon the answer comes. Until then the fields keep showing what was asked.
    m_buttonAsk->setEnabled(false);
    m_editArea->setEnabled(false);
    m_editServer->setEnabled(false);
    ShowStatus(ToDisplay(m_names.Caption(add_caption::kLabelOverpassAsking)).arg(Megabytes(0)));
    m_fetcher->Start(request);
}

void frmAddOsm::OnFinished()
{
    // Unlocks before looking at the status, so each outcome that keeps the window open leaves it
    // ready for another try.
    m_buttonAsk->setEnabled(true);
    m_editArea->setEnabled(true);
    m_editServer->setEnabled(true);
    const OverpassFetchResult& result = m_fetcher->Result();
    using Status = OverpassFetchResult::Status;
    // There is no default case, which lets a compiler warn when a new status is not handled here.
    switch (result.status) {
    case Status::Answer:
        // m_area holds a value here, since Ask starts the fetcher just after a successful parse.
        // The source is set before accept(), so the caller finds it as soon as the window closes.
        m_source = AddSource{result.path, OverpassSourceName(*m_area), SourceFormat::Osm};
        accept();
        return;
    case Status::Cancelled:
        ShowStatus(ToDisplay(m_names.Caption(add_caption::kLabelOverpassCancelled)));
        return;
    case Status::Busy:
        ShowStatus(ToDisplay(m_names.Caption(add_caption::kLabelOverpassBusy)) + u'\n' +
                   QString::fromStdString(result.Reason()));
        return;
    case Status::TooLarge:
        ShowStatus(ToDisplay(m_names.Caption(add_caption::kLabelOverpassTooLarge)));
        return;
    case Status::TimedOut:
    case Status::Failed:
        // Both statuses share one caption; the reason on the next line tells them apart.
        ShowStatus(ToDisplay(m_names.Caption(add_caption::kLabelOverpassFailed)) + u'\n' +
                   QString::fromStdString(result.Reason()));
        return;
    }
}

} // namespace rq
