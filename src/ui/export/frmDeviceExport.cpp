// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/export/frmDeviceExport.h"

#include "core/UserSettings.h"
#include "duplicates/DuplicatesJob.h"
#include "export/ExportWorkList.h"
#include "localisation/captions/DeviceCaptions.h"
#include "localisation/captions/ExportCaptions.h"
#include "platform/ChildProcess.h"
#include "ui/common/UiText.h"
#include "ui/export/ExportCameras.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>

#include <cmath>
#include <vector>

namespace rq {

// Lets the user pick a device format, a target and a mode, then writes the cameras of the work
// list there in a background job. StartExport turns the controls into a DeviceExportRequest, locks
// them and starts m_job; the job's progress signal moves the bar, and its Finished signal leads to
// ExportFinished, which unlocks the controls and reports the outcome. FormatChanged works out from
// format, mode and job state whether Append, Browse and Export can be used. The work list in
// AppState must be built before the window opens, and a successful export leaves its counters and
// report there.
frmDeviceExport::frmDeviceExport(AppState& state, const cNamesClass& names,
                                 IUserSettingsStore& store, IDialogs& dialogs, QWidget* mainWindow,
                                 std::string gpsBabel)
    : QDialog(mainWindow), m_state(state), m_names(names), m_store(store), m_dialogs(dialogs),
      m_mainWindow(mainWindow), m_gpsBabel(std::move(gpsBabel))
{
    setObjectName(QStringLiteral("frmDeviceExport"));
    // Looked up before CreateControls, which greys the GPI entry by this flag; likewise m_job must
    // exist before FormatChanged, which asks it whether it is running.
    m_hasGpsBabel = !FindProgram(m_gpsBabel).empty();
    m_job = new Job<DeviceExportResult>(this);
    CreateControls();
    SetCaptions();
    // The last format and target chosen.
    const std::string last = m_store.Read(kSettingDeviceFormat).value_or("");
    // A stored name that yields no format leaves the first entry selected. So does GPI without its
    // program, since setCurrentIndex would select even a greyed entry.
    if (const auto format = DeviceFormatNamed(last);
        format && (*format != DeviceFormat::Gpi || m_hasGpsBabel))
        m_formatList->setCurrentIndex(static_cast<int>(*format));
    m_target->setText(PathToQString(m_store.Read(kSettingDeviceTarget).value_or("")));
    // The handlers are connected below, so restoring the format has not touched the buttons yet;
    // this call brings them in line with it.
    FormatChanged();
    connect(m_formatList, &QComboBox::currentIndexChanged, this, &frmDeviceExport::FormatChanged);
    connect(m_buttonBrowse, &QPushButton::clicked, this, &frmDeviceExport::Browse);
    connect(m_optionSaveAs, &QRadioButton::toggled, this, &frmDeviceExport::FormatChanged);
    connect(m_buttonExport, &QPushButton::clicked, this, &frmDeviceExport::StartExport);
    connect(m_buttonClose, &QPushButton::clicked, this, &frmDeviceExport::reject);
    connect(m_job, &JobRunner::ProgressChanged, this, [this](const JobProgress& progress) {
        m_progress->setValue(static_cast<int>(progress.done));
    });
    connect(m_job, &JobRunner::Finished, this, &frmDeviceExport::ExportFinished);
}

void frmDeviceExport::CreateControls()
{
    auto* grid = new QGridLayout(this);
    m_labelFormat = new QLabel(this);
    m_formatList = new QComboBox(this);
    m_formatList->setObjectName(QStringLiteral("DeviceFormatList"));
    // The index of an entry is cast to and from DeviceFormat, here and in SelectedFormat, so the
    // order of kDeviceFormats must match the enum values.
    for (const DeviceFormatInfo& info : kDeviceFormats)
        m_formatList->addItem(
            QString::fromUtf8(info.title.data(), static_cast<qsizetype>(info.title.size())));
    if (!m_hasGpsBabel) {
        // Greyed, with the reason beside it.
        auto* model = qobject_cast<QStandardItemModel*>(m_formatList->model());
        QStandardItem* gpi = model->item(static_cast<int>(DeviceFormat::Gpi));
        gpi->setEnabled(false);
        gpi->setToolTip(ToDisplay(m_names.Caption(device_caption::kNeedsGpsBabel)));
    }
    m_labelFormat->setBuddy(m_formatList);
    m_labelTarget = new QLabel(this);
    m_target = new QLineEdit(this);
    m_target->setObjectName(QStringLiteral("DeviceTarget"));
    m_target->setMinimumWidth(320);
    m_labelTarget->setBuddy(m_target);
    m_buttonBrowse = new QPushButton(this);
    m_buttonBrowse->setObjectName(QStringLiteral("ButtonDeviceBrowse"));
    m_optionReplace = new QRadioButton(this);
    m_optionReplace->setObjectName(QStringLiteral("OptionDeviceReplace"));
    m_optionReplace->setChecked(true);
    m_optionSaveAs = new QRadioButton(this);
    m_optionSaveAs->setObjectName(QStringLiteral("OptionDeviceSaveAs"));
    m_optionAppend = new QRadioButton(this);
    m_optionAppend->setObjectName(QStringLiteral("OptionDeviceAppend"));
    // The one setting behind both boxes: whoever opens this window sees what the export will do.
    m_checkLeaveOutDuplicates = new QCheckBox(this);
    m_checkLeaveOutDuplicates->setObjectName(QStringLiteral("CheckDeviceLeaveOutDuplicates"));
    // Set before the connection, so showing the current value does not write it back. A later
    // toggle goes straight to the state and stays there even when the window is closed without an
    // export.
    m_checkLeaveOutDuplicates->setChecked(m_state.exportLeaveOutDuplicates);
    connect(m_checkLeaveOutDuplicates, &QCheckBox::toggled, this,
            [this](bool on) { m_state.exportLeaveOutDuplicates = on; });
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("DeviceProgress"));
    // Thousandths of the export: StartExport reports its progress on the same scale, and the two
    // must change together.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_buttonExport = new QPushButton(this);
    m_buttonExport->setObjectName(QStringLiteral("ButtonDeviceExport"));
    m_buttonExport->setDefault(true);
    m_buttonClose = new QPushButton(this);
    m_buttonClose->setObjectName(QStringLiteral("ButtonDeviceClose"));

    grid->addWidget(m_labelFormat, 0, 0);
    grid->addWidget(m_formatList, 0, 1, 1, 2);
    grid->addWidget(m_labelTarget, 1, 0);
    grid->addWidget(m_target, 1, 1);
    grid->addWidget(m_buttonBrowse, 1, 2);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_optionReplace);
    modes->addWidget(m_optionSaveAs);
    modes->addWidget(m_optionAppend);
    modes->addStretch();
    grid->addLayout(modes, 2, 1, 1, 2);
    grid->addWidget(m_checkLeaveOutDuplicates, 3, 1, 1, 2);
    grid->addWidget(m_progress, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_buttonExport);
    buttons->addWidget(m_buttonClose);
    grid->addLayout(buttons, 5, 0, 1, 3);
}

void frmDeviceExport::SetCaptions()
{
    setWindowTitle(ToDisplay(m_names.Caption(device_caption::kTitle)));
    m_labelFormat->setText(ToDisplay(m_names.Caption(device_caption::kFormat)));
    m_labelTarget->setText(ToDisplay(m_names.Caption(device_caption::kTarget)));
    m_buttonBrowse->setText(ToDisplay(m_names.Caption(device_caption::kBrowse)));
    m_optionReplace->setText(ToDisplay(m_names.Caption(device_caption::kReplace)));
    m_optionSaveAs->setText(ToDisplay(m_names.Caption(device_caption::kSaveAs)));
    m_optionAppend->setText(ToDisplay(m_names.Caption(device_caption::kAppend)));
    m_checkLeaveOutDuplicates->setText(
        ToDisplay(m_names.Caption(device_caption::kLeaveOutDuplicates)));
    m_checkLeaveOutDuplicates->setToolTip(
        ToDisplay(m_names.Caption(device_caption::kLeaveOutDuplicatesTip)));
    m_buttonExport->setText(ToDisplay(m_names.Caption(device_caption::kExport)));
    m_buttonClose->setText(ToDisplay(m_names.Caption(device_caption::kClose)));
}

DeviceFormat frmDeviceExport::SelectedFormat() const
{
    // A combo box without a selection has index -1, which becomes 0 here, so callers get the first
    // format rather than an invalid enum value.
    return static_cast<DeviceFormat>(std::max(0, m_formatList->currentIndex()));
}

// Runs when the format changes, when Save As is switched on or off, and when a job has ended, so
// it derives the button states afresh instead of relying on the earlier ones.
void frmDeviceExport::FormatChanged()
{
    const DeviceFormatInfo& info = InfoOf(SelectedFormat());
    m_optionAppend->setEnabled(info.appends);
    // Disabling a radio button does not uncheck it. Without this step StartExport would still read
    // Append for a format that cannot append.
    if (!info.appends && m_optionAppend->isChecked())
        m_optionReplace->setChecked(true);
    // Save As asks for its target when exporting.
    m_buttonBrowse->setEnabled(!m_optionSaveAs->isChecked() && !m_job->IsRunning());
    const bool usable = SelectedFormat() != DeviceFormat::Gpi || m_hasGpsBabel;
    m_buttonExport->setEnabled(usable && !m_job->IsRunning());
    m_buttonExport->setToolTip(usable ? QString()
                                      : ToDisplay(m_names.Caption(device_caption::kNeedsGpsBabel)));
}

namespace {

FileDialogRequest FileRequest(const DeviceFormatInfo& info, const QString& title,
                              const QString& folder, const QString& proposedName)
{
    FileDialogRequest request;
    request.title = title;
    request.folder = folder;
    request.proposedName = proposedName;
    // The extension in the table begins with a dot, which the filter and the default suffix do
    // without: ".abc" gives "abc" and a filter ending in "(*.abc)". An empty extension would
    // underflow the length.
    const QString extension = QString::fromLatin1(
        info.extension.data() + 1, static_cast<qsizetype>(info.extension.size() - 1));
    request.filter =
        QString::fromUtf8(info.title.data(), static_cast<qsizetype>(info.title.size())) +
        QStringLiteral(" (*.") + extension + QStringLiteral(")");
    request.defaultSuffix = extension;
    return request;
}

// Where a folder dialog starts: the folder shown, or the one that holds what is shown (a file
// of another format, or a folder the export would make).
QString StartingFolder(const QString& shown)
{
    // With an existing file "/maps/out.abc" or a folder "/maps/new" not made yet, the dialog opens
    // in "/maps". An empty text is passed on as it is.
    const QFileInfo info(shown);
    return shown.isEmpty() || info.isDir() ? shown : info.absolutePath();
}

// The name proposed when the user has not chosen one: "cameras" plus the extension with its dot,
// so ".abc" gives "cameras.abc".
QString DefaultFileName(const DeviceFormatInfo& info)
{
    return info.format == DeviceFormat::Sygic
               ? QStringLiteral("offlinespeedcams.dat")
               : QStringLiteral("cameras") +
                     QString::fromLatin1(info.extension.data(),
                                         static_cast<qsizetype>(info.extension.size()));
}

} // namespace

// Fills in the target field and nothing more: the choice is stored by StartExport, and a cancelled
// dialog leaves the field unchanged.
void frmDeviceExport::Browse()
{
    const DeviceFormatInfo& info = InfoOf(SelectedFormat());
    if (info.folderTarget) {
        FileDialogRequest request;
        request.title = windowTitle();
        request.folder = StartingFolder(m_target->text().trimmed());
        if (const std::optional<QString> folder = m_dialogs.AskFolder(this, request))
            m_target->setText(*folder);
        return;
    }
    // Replace says what becomes of a file that is there: no question about it here.
    const FileDialogRequest request =
        FileRequest(info, windowTitle(), m_target->text(), DefaultFileName(info));
    // Appending needs a file that is already there, so it gets the open dialog; otherwise the save
    // dialog also accepts a new name.
    const std::optional<QString> path = m_optionAppend->isChecked()
                                            ? m_dialogs.AskOpenFile(this, request)
                                            : m_dialogs.AskSaveFile(this, request);
    if (path)
        m_target->setText(*path);
}

// Settles the question of overwriting before it returns, because StartExport then runs a Save As
// in Replace mode. It leaves the target field alone, so a cancelled Save As keeps the earlier
// target.
std::optional<std::string> frmDeviceExport::AskSaveAsTarget()
{
    const DeviceFormatInfo& info = InfoOf(SelectedFormat());
    const QString shown = m_target->text().trimmed();
    const QFileInfo shownInfo(shown);
    if (info.folderTarget) {
        FileDialogRequest request;
        request.title = windowTitle();
        request.folder = StartingFolder(shown);
        const std::optional<QString> folder = m_dialogs.AskFolder(this, request);
        if (!folder || folder->isEmpty())
            return std::nullopt;
        // The folder dialog asks nothing: the files it would replace are asked about here.
        const std::string path = PathFromQString(*folder);
        const std::vector<std::string> there =
            TypeFolderFiles::FilesThere(path, info.extension, TypeCaptionsOf(m_names));
        // One question covers all the files found, each named on its own line. Answering No gives
        // up the whole export, not just those files.
        if (!there.empty()) {
            QString question =
                ToDisplay(m_names.Caption(device_caption::kReplaceFiles)) + QStringLiteral("\n");
            for (const std::string& name : there)
                question += QStringLiteral("\n") + ToDisplay(name);
            if (!m_dialogs.AskYesNo(this, windowTitle(), question))
                return std::nullopt;
        }
        return path;
    }
    // Beside the target shown, as the main export proposes "SpeedCamText - New"; Sygic reads
    // its database only by its own name.
    const bool shownIsFolder = !shown.isEmpty() && shownInfo.isDir();
    // The folder to open in: none for an empty field, the path itself when it is an existing
    // folder, otherwise the folder part. "/out/trip.abc" gives "/out".
    const QString folder = shown.isEmpty() ? QString()
                           : shownIsFolder ? shown
                                           : shownInfo.absolutePath();
    QString proposed = DefaultFileName(info);
    if (info.format != DeviceFormat::Sygic) {
        // completeBaseName cuts at the last dot only, so "trip.v2.abc" gives the stem "trip.v2"
        // and, with the suffix " - New", the proposal "trip.v2 - New.abc".
        QString stem = shown.isEmpty() || shownIsFolder ? QStringLiteral("cameras")
                                                        : shownInfo.completeBaseName();
        // A second Save As proposes the first one's name again, not "- New - New".
        const QString suffix = QStringLiteral(" - ") +
                               ToDisplay(m_names.Caption(export_caption::kFileNameSaveAsNewSuffix));
        if (!stem.endsWith(suffix))
            stem += suffix;
        proposed = stem + QString::fromLatin1(info.extension.data(),
                                              static_cast<qsizetype>(info.extension.size()));
    }
    FileDialogRequest request = FileRequest(info, windowTitle(), folder, proposed);
    // Browse leaves this at its default, but here the answer is written to at once, so the dialog
    // has to ask about an existing file.
    request.confirmOverwrite = true;
    const std::optional<QString> path = m_dialogs.AskSaveFile(this, request);
    if (!path || path->isEmpty())
        return std::nullopt;
    return PathFromQString(*path);
}

void frmDeviceExport::StartExport()
{
    // A second start would clear m_report while the running job still writes to it.
    if (m_job->IsRunning())
        return;
    if (m_optionSaveAs->isChecked()) {
        const std::optional<std::string> chosen = AskSaveAsTarget();
        if (!chosen)
            return;
        // Shown and remembered as the target from now on.
        m_target->setText(PathToQString(*chosen));
    }
    // Read after the Save As answer has been put into the field, so the three modes share this one
    // path and the same test for an empty target.
    const std::string target = PathFromQString(m_target->text().trimmed());
    if (target.empty()) {
        m_dialogs.ShowExclamation(this, windowTitle(),
                                  ToDisplay(m_names.Caption(device_caption::kNoTarget)));
        return;
    }
    const DeviceFormatInfo& info = InfoOf(SelectedFormat());
    // Stored before the job starts, so the choice is remembered even if the export fails or is
    // stopped.
    m_store.Write(kSettingDeviceFormat, std::string(info.name));
    m_store.Write(kSettingDeviceTarget, target);
    DeviceExportRequest request;
    request.format = info.format;
    request.target = target;
    // Save As counts as Replace here, its question about existing files having been answered
    // already.
    request.mode = m_optionAppend->isChecked() ? DeviceExportRequest::Mode::Append
                                               : DeviceExportRequest::Mode::Replace;
    request.workList = m_state.exportWorkList;
    request.settings = m_state.settings;
    request.captions = TypeCaptionsOf(m_names);
    request.gpsBabel = m_gpsBabel;
    m_report.Clear();
    m_progress->setValue(0);
    // Close stays enabled, because during a job it is the way to stop it. The disabled fields keep
    // showing what the running export uses.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_formatList, m_target, m_buttonBrowse, m_optionReplace, m_optionSaveAs,
             m_optionAppend, m_checkLeaveOutDuplicates, m_buttonExport})
        control->setEnabled(false);
    // The report is the window's own until the job has ended.
    PassReport* report = &m_report;
    // Taken on the window thread: the job works on its captured values and touches neither the
    // widgets nor m_state. The report pointer is the exception, so this window must outlive the
    // job.
    const bool leaveOutDuplicates = m_state.exportLeaveOutDuplicates;
    m_job->Start([request, report, leaveOutDuplicates](std::stop_token stop,
                                                       const JobProgressCallback& progress) {
        DeviceExportRequest run = request;
        // This stage is given no progress callback, so the bar stays at 0 until the export proper
        // begins. If it fails, RunDeviceExport is not called and the target is not written.
        if (leaveOutDuplicates) {
            // The main window's Leave out duplicates: decided first, then left out.
            const DuplicatesResult duplicates = RunDuplicatesJob(
                DuplicatesRequest{request.workList, request.settings, DuplicateOptions{}}, stop);
            if (!duplicates.Succeeded()) {
                DeviceExportResult failed;
                // NotRead said of the camera file, or Stopped: as the export says them.
                failed.failure = duplicates.failure;
                return failed;
            }
            run.leaveOut =
                std::make_shared<const std::vector<ExportLeftOutLine>>(LeftOutLines(duplicates));
        }
        return RunDeviceExport(
            run, std::move(stop),
            [&progress](double fraction) {
                // A fraction of 0.4567 is reported as 457 of 1000, which the window sets on the
                // bar as it is.
                if (progress)
                    progress({static_cast<std::int64_t>(std::lround(fraction * 1000.0)), 1000, 0});
            },
            report);
    });
}

void frmDeviceExport::ExportFinished()
{
    // Browse, Append and Export are absent from this list because they depend on format and mode;
    // FormatChanged sets them next.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_formatList, m_target, m_optionReplace, m_optionSaveAs, m_checkLeaveOutDuplicates})
        control->setEnabled(true);
    FormatChanged();
    if (!m_job->HasResult())
        return;
    // Stored before the signal, so that a receiver can already read it through LastResult. The
    // signal also precedes the message or results window below.
    m_result = m_job->TakeResult();
    emit ExportEnded();
    if (!m_result.Succeeded()) {
        m_progress->setValue(0);
        // A stopped export was ended by the user, who needs no message about it; the bar just goes
        // back to 0.
        if (!m_result.Failed(FailureKind::Stopped))
            m_dialogs.ShowExclamation(this, windowTitle(),
                                      ToDisplay(m_names.Caption(device_caption::kFailed)) +
                                          QStringLiteral("\n\n") +
                                          ToDisplay(DeviceExportFailureText(m_result)));
        return;
    }
    m_progress->setValue(m_progress->maximum());
    // The results window and its Details... show what this export counted.
    m_state.exportCounters = m_result.counters;
    m_state.exportReport = m_report;
    if (GetUserFlag(m_store, kSettingShowResults))
        ShowExportResults(m_mainWindow, m_state, m_names, m_store);
}

// The Close button, Escape and the title bar all end up here. During a job the first attempt just
// asks for the stop and keeps the window, whose m_report the job still uses; once the job has
// ended, closing works as usual.
void frmDeviceExport::reject()
{
    // Closing while an export runs stops it; the targets stay as they were.
    if (m_job->IsRunning()) {
        m_job->Cancel();
        return;
    }
    QDialog::reject();
}

bool RunDeviceExportCommand(QWidget* mainWindow, AppState& state, const cNamesClass& names,
                            IUserSettingsStore& store, IDialogs& dialogs)
{
    // The window takes its work list from the state, so this has to come first. True means that
    // the window was shown, not that something was exported.
    if (!BuildExportWorkList(state))
        return false;
    frmDeviceExport window(state, names, store, dialogs, mainWindow);
    window.exec();
    return true;
}

} // namespace rq
