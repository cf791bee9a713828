#include "MainUnit.h"

#include "BatchRun.h"
#include "Codepage.h"
#include "FileBrowser.h"
#include "FileLook.h"
#include "KeyConfirmation.h"
#include "KeyEdit.h"
#include "MainUnitSupport.h"
#include "MessageBoxSeam.h"
#include "ProgressDisplay.h"
#include "ShownName.h"
#include "StrongLockBox.h"
#include "TesselApplication.h"
#include "WorkPlan.h"
#include "files/Folder.h"
#include "words/Sentences.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tessel {

void TMainForm::runOperation(char action) {
    if (m_running) {
        return;
    }
    if (!backupEntriesAcceptable()) {
        return;
    }
    const QStringList selected = FileListBox->FileNames();
    // Files chosen by a drop are taken while the list still selects what the drop selected.
    if (m_chosen.files.size() > 1 && selected == m_chosen.selection) {
        runBatch(action, std::exchange(m_chosen, {}));
        return;
    }
    m_chosen = {};
    if (selected.size() > 1) {
        Chosen listed{{}, {DirectoryListBox->Directory()}, selected};
        for (const QString& path : selected) {
            listed.files.push_back({DirectoryListBox->folder(), fileNamePart(path), DirectoryListBox->Directory()});
        }
        runBatch(action, listed);
        return;
    }
    const OperationSettings settings = readSettings();
    const QString input = fileNamePart(FileListBox->FileName());
    // What refuses the file or the names is said before a key word is used, asked for again or a
    // byte is read. Encode of a locked file with a backup asked for is left to the operation: it
    // copies the input first, and then refuses.
    const std::shared_ptr<const Folder>& folder = DirectoryListBox->folder();
    Quarnel.SetFolder(folder);
    Quarnel.SetFile_In(settings.input);
    Quarnel.SetFile_Out(settings.output);
    Quarnel.SetBackup(settings.backup);
    Quarnel.SetBackupDir(settings.backupDir);
    Quarnel.SetBackupFileName(settings.backupFileName);
    const std::uint8_t status = lookAt(*folder, settings.input).status;
    if (const auto refusal = WorkPlan::refusal(action, Quarnel, folder.get(), status == StatusLocked)) {
        refreshStatus();
        Quarnel.ShowResult(*refusal);
        return;
    }
    if (!applyAcceptedSettings(settings)) {
        return;
    }
    if (action == 'c' && status == StatusFree && !keyWordsConfirmed(input)) {
        return;
    }

    // The operation works on a copy of the component, in the folder browsed now, held open: whatever
    // the window does meanwhile (a click in the lists, a box ticked) can't reach the running one.
    TQuarnel job = Quarnel;
    auto result = std::make_shared<OperationResult>();
    m_result = result;
    startOperation(action, input, [job = std::move(job), result, action](OperationRunner::Worker& worker) mutable {
        job.SetProgress([&worker](std::uint64_t done, std::uint64_t total) { worker.report(done, total); });
        job.SetCancelCheck([&worker] { return worker.cancelled(); });
        WorkPlan(action, false, [&result](std::size_t, const OperationResult& told) { *result = told; }).run(job);
    });
}

bool TMainForm::keyWordsConfirmed(const QString& file, const QStringList& files, const QStringList& folders) {
    // A batch says how many files and where from, also when all but one were refused.
    const KeyWords typed{FirstPass->text(), SecondPass->text(), SOffSetNum->text(), OffSetNum->text()};
    std::optional<std::size_t> differing;
    // The question says what becomes of the originals: the Security box decides.
    const bool wipe = CheckSecurity->isChecked();
    // A strong Encode says again how hard the words are to guess.
    const std::optional<KeyStrength> strong = StrongLock->isChecked() ? StrongLock->strength() : std::nullopt;
    if (folders.isEmpty() ? KeyConfirmation::confirm(this, file, typed, wipe, &differing, strong)
                          : KeyConfirmation::confirmSeveral(this, files, folders, typed, wipe, &differing, strong)) {
        return true;
    }
    if (differing) {
        entryField(static_cast<Entry>(*differing))->setFocus();
    }
    return false;
}

void TMainForm::startOperation(char action, const QString& input, OperationRunner::Work work) {
    m_action = action;
    m_input = input;
    m_progressLabel = (action == 'c' ? tr("Encoding %1...") : tr("Decoding %1...")).arg(shownName(input, font()));
    m_progressFile.clear();
    m_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_took.start();
    m_runner->start(std::move(work));
}

void TMainForm::runBatch(char action, const Chosen& chosen) {
    OperationSettings settings = readSettings();
    if (!applyAcceptedSettings(settings)) {
        return;
    }
    // What is refused as things stand is left out before the key words are asked for again.
    auto batch = std::make_shared<BatchRun>(Quarnel, action, chosen.files);
    if (batch->planned() == 0) {
        showBatchOutcome(*batch);
        return;
    }
    const QString files = tr("%1 files").arg(batch->planned());
    if (action == 'c' && !keyWordsConfirmed(files, batch->plannedPaths(), chosen.folders)) {
        return;
    }
    m_batch = batch;
    startOperation(action, files, [batch](OperationRunner::Worker& worker) { batch->run(worker); });
}

void TMainForm::showBatchOutcome(const BatchRun& batch) {
    const QString summary = batch.summary();
    showOutcome(summary);
    // Encode said so before it began; Decode asks nothing before.
    const QString names = batch.action() == 'd' ? tr("Each file took its own name back: Outer File and "
                                                     "the backup File Name are for one file.")
                                                : QString();
    if (batch.allDone()) {
        MessageBoxSeam::information(this, informationCaption(), summary, {}, names);
    } else {
        MessageBoxSeam::warning(this, informationCaption(), summary, batch.details(), names);
    }
}

void TMainForm::endBatch() {
    const std::shared_ptr<BatchRun> batch = std::exchange(m_batch, nullptr);
    if (batch->allDone() && !KeepKeyWords->isChecked()) {
        clearKeyWords();
    }
    FileListBox->Update();
    // The new files are what the user wants to see next: selected, the first one's status shown.
    QStringList outputs;
    for (const QString& path : batch->outputs()) {
        if (QFileInfo(path).absolutePath() == FileListBox->Directory()) {
            outputs << path;
        }
    }
    if (!outputs.isEmpty()) {
        FileListBox->SetFileNames(outputs);
    }
    if (FileListBox->FileName() != m_shownFile) {
        FileListBoxClick();
    } else {
        refreshStatus();
    }
    showBatchOutcome(*batch);
}

void TMainForm::clearKeyWords() {
    for (QLineEdit* field : {FirstPass, SecondPass, SOffSetNum, OffSetNum}) {
        field->clear();
    }
}

void TMainForm::endOperation() {
    m_progress.reset();
    QApplication::restoreOverrideCursor();
    m_running = false;
    // A long run the user turned away from: the desktop is asked to draw attention to the window.
    if (m_took.elapsed() >= m_notifyAfterMs && !isActiveWindow()) {
        ++m_notifications;
        QApplication::alert(this);
        notifyDesktop((m_action == 'c' ? tr("Encoding %1 has ended") : tr("Decoding %1 has ended")).arg(m_input));
    }
    // Shown key words are hidden again once they were used; after a success they are cleared,
    // unless the user keeps them for the session.
    m_keyToggle->setShown(false);
    if (m_batch) {
        endBatch();
        return;
    }
    const OperationResult result = *std::exchange(m_result, nullptr);
    const char action = m_action;
    const QString input = m_input;
    const bool cancelAsked = m_runner->cancelAsked();
    if (result.ok() && !KeepKeyWords->isChecked()) {
        clearKeyWords();
    }
    FileListBox->Update();
    if (result.ok()) {
        // The new file is what the user wants to see next: selected, with its status.
        // Named as the component names it: relative to the browsed folder.
        const QFileInfo output(QDir(DirectoryListBox->Directory()),
                               QFile::decodeName(QByteArray::fromStdString(result.output)));
        if (QFileInfo(output.absolutePath()).canonicalFilePath() == DirectoryListBox->Directory()) {
            selectFile(output);
        }
    }
    // The list keeps the file while it exists; the window shows whatever the list selects now,
    // also when the change came while the operation held the window.
    if (FileListBox->FileName() != m_shownFile) {
        FileListBoxClick();
    } else {
        refreshStatus();
    }
    switch (result.kind) {
    case OperationResult::Kind::Done:
    case OperationResult::Kind::DoneWithWarning: {
        // The footer names files as they are, without quotes: they stand alone after the name.
        const QuoteName bare = [](const std::string& name) { return name; };
        QStringList said{QStringLiteral("%1 %2").arg(input, QFile::decodeName(QByteArray::fromStdString(resultLine(
                                                                action == 'c', result.output, result, bare))))};
        if (cancelAsked) {
            said << tr("too late to cancel: %1 was already being removed").arg(input);
        }
        showOutcome(said.join(QStringLiteral("; ")));
        Quarnel.ShowResult(result);
        // A file opened with wrong bytes looks like any other: the user is told in a box, not only
        // in the footer, when its bytes could not be checked.
        if (const std::string unchecked = uncheckedOpening(result.output, result.integrity); !unchecked.empty()) {
            MessageBoxSeam::warning(this, informationCaption(),
                                    QFile::decodeName(QByteArray::fromStdString(unchecked)));
        }
        break;
    }
    case OperationResult::Kind::Cancelled: {
        // What is left is said exactly: a copy made before the cancel stays.
        const QuoteName bare = [](const std::string& name) { return name; };
        showOutcome(
            tr("%1 of %2 cancelled: %3")
                .arg(action == 'c' ? tr("Encoding") : tr("Decoding"), input,
                     QFile::decodeName(QByteArray::fromStdString(cancelledLine(localName(input), result, bare)))));
        break;
    }
    case OperationResult::Kind::Refused:
    case OperationResult::Kind::Failed:
        Quarnel.ShowResult(result);
        break;
    }
}

void TMainForm::reportProgress(quint64 done, quint64 total, const QString& current) {
    if (!current.isEmpty()) {
        m_progressFile = current;
    }
    // A report still queued when the operation ended has nothing left to show.
    if (!m_running || total <= m_progressThreshold) {
        return;
    }
    const int permille = static_cast<int>(std::min(done, total) * 1000 / total);
    if (!m_progress) {
        m_progress = std::make_unique<ProgressDisplay>(m_progressLabel, this);
        m_progress->setObjectName(QStringLiteral("Progress"));
        m_progress->setWindowTitle(tr("Tessel: %1").arg(m_progressLabel.chopped(3)));
        m_progress->setWindowIcon(windowIcon());
        m_progress->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        connect(m_progress.get(), &ProgressDisplay::canceled, m_runner.get(), &OperationRunner::cancel);
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        m_progress->show();
    } else if (permille == m_progress->permille() && current.isEmpty()) {
        return;
    }
    m_progress->setPermille(permille);
    if (m_batch) {
        // Bytes of input over the whole batch: how fast it goes and how long the rest will take.
        const double seconds = static_cast<double>(std::max<qint64>(m_took.elapsed(), 1)) / 1000.0;
        const double speed = static_cast<double>(done) / seconds;
        const QLocale locale;
        QString line = tr("%1 of %2, %3/s")
                           .arg(locale.formattedDataSize(static_cast<qint64>(done)),
                                locale.formattedDataSize(static_cast<qint64>(total)),
                                locale.formattedDataSize(static_cast<qint64>(speed)));
        if (speed > 0 && done < total) {
            line += tr(", about %1 s left").arg(std::ceil(static_cast<double>(total - done) / speed));
        }
        m_progress->setDetail(m_progressFile + QLatin1Char('\n') + line);
    }
}

void TMainForm::notifyDesktop(const QString& text) {
    // Through the desktop's tray where it has one that shows messages; otherwise the alert alone.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
        return;
    }
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(windowIcon(), this);
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] { activateWindow(); });
    }
    m_tray->show();
    // Only what ended is told here; how it went the window says, where nothing else can read it.
    m_tray->showMessage(QStringLiteral("Tessel"), text, QSystemTrayIcon::Information, NotificationMs);
    QTimer::singleShot(NotificationMs, m_tray, &QSystemTrayIcon::hide);
}

} // namespace tessel
