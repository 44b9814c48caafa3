// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/add/frmAdd.h"

#include "import/ImportRun.h"
#include "localisation/captions/AddCaptions.h"
#include "localisation/captions/ImportCaptions.h"
#include "ui/common/JobRunner.h"
#include "ui/common/UiText.h"
#include "ui/common/WindowFont.h"
#include "ui/report/frmPassReport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace rq {

namespace {

// Carries one add from start to figures in a modal window. The constructor builds the controls and
// connects the job, and the first showEvent starts it. While it runs, the job's signals refresh
// the progress line; at the end Finish takes the result into m_result, writes the figures and
// swaps Cancel for Close. Details and FilesAdded read m_result, which is empty until then. A try
// to close the window during the run becomes a request to stop. Sizes are shown in millions of
// bytes with one decimal.
QString Megabytes(std::int64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

QString Count(std::int64_t count, const std::string& captionWord)
{
    return ToDisplay(CountText(count, captionWord));
}

} // namespace

// The request is moved in and belongs to the window. The names are kept by reference and the
// dialogs by pointer, neither owned here, so both have to outlive the window.
frmAdd::frmAdd(AddRequest request, const cNamesClass& names, IDialogs* dialogs, QWidget* parent)
    : QDialog(parent), m_request(std::move(request)), m_names(names), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmAdd"));
    setWindowTitle(ToDisplay(names.Caption(add_caption::kTitleAddCameras)));
    setModal(true);
    ApplyWindowFont(this);
    m_labelAdding = new QLabel(ToDisplay(names.Caption(add_caption::kLabelAdding)), this);
    m_labelAdding->setObjectName(QStringLiteral("LabelAddingCameras"));
    m_labelProgress = new QLabel(this);
    m_labelProgress->setObjectName(QStringLiteral("LabelAddProgress"));
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // such.
    m_labelProgress->setTextFormat(Qt::PlainText);
    m_figures = new QPlainTextEdit(this);
    m_figures->setObjectName(QStringLiteral("TextAddFigures"));
    m_figures->setReadOnly(true);
    m_figures->setMinimumSize(480, 200);
    m_buttonCancel = new QPushButton(ToDisplay(names.Caption(import_caption::kButtonCancel)), this);
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_buttonDetails =
        new QPushButton(ToDisplay(names.Caption(import_caption::kButtonDetails)), this);
    m_buttonDetails->setObjectName(QStringLiteral("ButtonDetails"));
    m_buttonDetails->setEnabled(false);
    m_buttonClose = new QPushButton(ToDisplay(names.Caption(add_caption::kButtonClose)), this);
    m_buttonClose->setObjectName(QStringLiteral("ButtonCloseAdd"));
    m_buttonClose->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_buttonCancel);
    buttons->addWidget(m_buttonDetails);
    buttons->addWidget(m_buttonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_labelAdding);
    layout->addWidget(m_labelProgress);
    layout->addWidget(m_figures, 1);
    layout->addLayout(buttons);

    // The window is the job's parent and deletes it. The signals are connected before Start can
    // run, so no progress or finish is missed.
    m_job = new Job<AddResult>(this);
    connect(m_job, &JobRunner::ProgressChanged, this,
            [this](JobProgress p) { ShowProgress(p.done, p.total, p.found); });
    connect(m_job, &JobRunner::Finished, this, &frmAdd::Finish);
    connect(m_buttonCancel, &QPushButton::clicked, m_job, &JobRunner::Cancel);
    connect(m_buttonClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_buttonDetails, &QPushButton::clicked, this, [this] {
        // Save starts in the data folder, above asc/.
        std::string folder = m_request.targetFolder;
        // Trailing slashes go first, or the cut below would remove just the slash: "data/asc/"
        // becomes "data/asc" here and "data" after the cut.
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        // With no slash left, rfind gives npos and the whole name stays.
        folder = folder.substr(0, folder.rfind('/'));
        if (m_result)
            ShowPassReport(m_result->passedOver, m_names, this, folder, m_dialogs);
    });
    // Fills the line with zeros, "0.0 MB / 0.0 MB" and no cameras, until the job reports.
    ShowProgress(0, 0, 0);
}

frmAdd::~frmAdd() = default;

bool frmAdd::Running() const
{
    return m_job->IsRunning();
}

void frmAdd::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window is shown again, for instance after it was hidden;
    // the flag keeps that from starting a second add.
    if (!m_started)
        Start();
}

void frmAdd::Start()
{
    m_started = true;
    // The lambda takes its own copy of the request, so the job does not reach into the window's
    // members while it works.
    m_job->Start([request = m_request](std::stop_token stop, const JobProgressCallback& progress) {
        return RunAdd(request, std::move(stop), progress);
    });
}

// Closing while it runs asks the job to stop; the window closes once it has.
void frmAdd::reject()
{
    // During a run this returns without QDialog::reject, so the window is still there when Finish
    // writes the figures. Once the job no longer runs, the same call closes it.
    if (m_job->IsRunning()) {
        m_job->Cancel();
        return;
    }
    QDialog::reject();
}

// Example: 1500000 of 5000000 bytes reads "1.5 MB / 5.0 MB", followed by the count of cameras.
void frmAdd::ShowProgress(std::int64_t done, std::int64_t total, std::int64_t cameras)
{
    m_labelProgress->setText(
        Megabytes(done) + QStringLiteral(" / ") + Megabytes(total) + QStringLiteral("   ") +
        Count(cameras, m_names.Caption(import_caption::kLabelNumberOfCameras)));
}

// Needs no window, just a result. Each source gets a line with its outcome, then an indented line
// for each of its files with that file's cameras; the stop notice and the total come last.
QString frmAdd::FiguresText(const AddResult& result, const cNamesClass& names)
{
    QStringList lines;
    const std::string files = names.Caption(import_caption::kLabelNumberOfFiles);
    const std::string cameras = names.Caption(import_caption::kLabelNumberOfCameras);
    for (const AddSourceResult& source : result.sources) {
        QString line = ToDisplay(source.displayName) + QStringLiteral(": ");
        if (source.Added()) {
            line += ToDisplay(names.Caption(add_caption::kLabelAdded)) + QStringLiteral(" ") +
                    Count(static_cast<std::int64_t>(source.cameras), cameras) +
                    QStringLiteral(", ") +
                    Count(static_cast<std::int64_t>(source.files.size()), files);
        } else {
            // Relies on failure being set whenever Added() is false.
            line += ToDisplay(names.Caption(add_caption::kLabelNotAdded)) + QStringLiteral(": ") +
                    ToDisplay(source.failure->detail);
        }
        lines << line;
        for (const AddedFile& f : source.files)
            lines << QStringLiteral("    ") + ToDisplay(f.name) + QStringLiteral("  ") +
                         QString::number(f.cameras);
    }
    if (result.stopped)
        lines << ToDisplay(names.Caption(add_caption::kLabelStopped));
    // The total is taken from the result as it stands, not summed from the lines above.
    lines << Count(static_cast<std::int64_t>(result.cameras), cameras);
    return lines.join(QLatin1Char('\n'));
}

void frmAdd::Finish()
{
    // Comes first, since everything below reads m_result. A stopped add is shown the same way,
    // with its notice among the figures.
    m_result = m_job->TakeResult();
    m_figures->setPlainText(FiguresText(*m_result, m_names));
    m_buttonCancel->setEnabled(false);
    m_buttonDetails->setEnabled(!m_result->passedOver.Empty());
    m_buttonClose->setEnabled(true);
    // Enter now closes the window; the focus is moved too, as Cancel may have held it and has just
    // been disabled.
    m_buttonClose->setDefault(true);
    m_buttonClose->setFocus(Qt::OtherFocusReason);
}

// Lists the names source by source, in the order of the result and without removing duplicates. An
// empty list can mean that the add has not finished or that it wrote nothing; Result() tells the
// two apart.
std::vector<std::string> frmAdd::FilesAdded() const
{
    std::vector<std::string> names;
    if (m_result) {
        for (const AddSourceResult& source : m_result->sources) {
            for (const AddedFile& f : source.files)
                names.push_back(f.name);
        }
    }
    return names;
}

} // namespace rq
