#include "BatchRun.h"

#include "Codepage.h"
#include "FileLook.h"
#include "MainUnitSupport.h"
#include "OutputName.h"
#include "Preflight.h"
#include "files/Folder.h"
#include "strong/StrongKeys.h"
#include "words/Sentences.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <memory>

namespace tessel {

namespace {

QString said(const std::string& text) {
    return QString::fromStdString(cp1252ToUtf8(text));
}

} // namespace

BatchRun::BatchRun(const TQuarnel& model, char action, const std::vector<BatchFile>& files) : m_action(action) {
    // One password hash for the batch's new files, and one for each salt among the files opened.
    const auto keyring = std::make_shared<StrongKeyring>();
    const bool oneFolder = std::all_of(files.begin(), files.end(),
                                       [&files](const BatchFile& file) { return file.where == files.front().where; });
    for (const auto& [folder, name, where] : files) {
        const QString shown = oneFolder ? name : where + QLatin1Char('/') + name;
        // Worked on in the folder it was chosen in, held open, whatever is browsed meanwhile.
        TQuarnel quarnel = model;
        const std::string input = localName(name);
        const FileLook look = lookAt(*folder, input);
        const bool locked = look.status == StatusLocked;
        const QString output =
            action == 'c' ? name + QLatin1String(kLockedSuffix) : proposedOutputName(name, locked, nameTakenIn(folder));
        quarnel.SetFile_In(input);
        quarnel.SetFile_Out(localName(output));
        quarnel.SetBackupFileName(localName(name + QStringLiteral(".Backup")));
        quarnel.SetFolder(folder);
        quarnel.SetStrongKeyring(keyring);
        // Encode of a locked file with a backup asked for copies first and then refuses, as one file does.
        if (action == 'd' || !quarnel.Backup() || !locked) {
            OperationResult check = Preflight(quarnel, action, folder.get());
            if (!check.ok()) {
                m_refused.emplace_back(shown, std::move(check));
                continue;
            }
        }
        m_files.push_back({shown, where, std::move(quarnel), look.size, {}});
    }
}

QStringList BatchRun::plannedPaths() const {
    QStringList paths;
    for (const File& file : m_files) {
        paths << file.where + QLatin1Char('/') + QFile::decodeName(QByteArray::fromStdString(file.quarnel.File_In()));
    }
    return paths;
}

void BatchRun::run(OperationRunner::Worker& worker) {
    std::uint64_t total = 0;
    for (const File& file : m_files) {
        total += file.size;
    }
    Batch batch([this](std::size_t index, const OperationResult& result) { m_files[index].result = result; });
    std::uint64_t before = 0;
    for (std::size_t index = 0; index < m_files.size(); ++index) {
        File& file = m_files[index];
        worker.setCurrent(QCoreApplication::translate("BatchRun", "file %1 of %2: %3")
                              .arg(index + 1)
                              .arg(m_files.size())
                              .arg(file.name));
        TQuarnel quarnel = file.quarnel;
        quarnel.SetProgress([&worker, before, total, size = file.size](std::uint64_t done, std::uint64_t of) {
            worker.report(before + (of == 0 ? size : size * std::min(done, of) / of), total);
        });
        quarnel.SetCancelCheck([&worker] { return worker.cancelled(); });
        worker.report(before, total);
        batch.add(quarnel.request(m_action == 'c' ? Action::Encode : Action::Decode));
        before += file.size;
    }
    batch.finish();
    worker.report(total, total);
}

QString BatchRun::summary() const {
    int done = 0;
    std::size_t strong = 0;
    int refused = static_cast<int>(m_refused.size());
    int failed = 0;
    int cancelled = 0;
    for (const File& file : m_files) {
        switch (file.result.kind) {
        case OperationResult::Kind::Done:
        case OperationResult::Kind::DoneWithWarning:
            ++done;
            strong += file.result.strong ? 1 : 0;
            break;
        case OperationResult::Kind::Refused:
            ++refused;
            break;
        case OperationResult::Kind::Failed:
            ++failed;
            break;
        case OperationResult::Kind::Cancelled:
            ++cancelled;
            break;
        }
    }
    const std::string kinds = batchKinds(m_action == 'c', strong, static_cast<std::size_t>(done) - strong);
    const char* doneText = m_action == 'c' ? QT_TRANSLATE_N_NOOP("BatchRun", "%n locked%1")
                                           : QT_TRANSLATE_N_NOOP("BatchRun", "%n opened%1");
    QStringList parts{
        QCoreApplication::translate("BatchRun", doneText, nullptr, done).arg(QString::fromStdString(kinds))};
    if (refused > 0) {
        parts << QCoreApplication::translate("BatchRun", "%n refused", nullptr, refused);
    }
    if (failed > 0) {
        parts << QCoreApplication::translate("BatchRun", "%n failed", nullptr, failed);
    }
    if (cancelled > 0) {
        parts << QCoreApplication::translate("BatchRun", "%n cancelled, unchanged", nullptr, cancelled);
    }
    return parts.join(QStringLiteral(", "));
}

QString BatchRun::details() const {
    QStringList lines;
    const auto line = [&lines](const QString& name, const OperationResult& result) {
        if (result.kind == OperationResult::Kind::Done || result.kind == OperationResult::Kind::Cancelled) {
            return;
        }
        // The message is the component's (Windows-1252); the detail is made in UTF-8.
        const std::string detail = result.detail();
        lines << QStringLiteral("%1: %2%3")
                     .arg(name, said(result.message),
                          detail.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(detail)));
    };
    for (const auto& [name, result] : m_refused) {
        line(name, result);
    }
    for (const File& file : m_files) {
        line(file.name, file.result);
    }
    return lines.join(QLatin1Char('\n'));
}

bool BatchRun::allDone() const {
    return m_refused.empty() && std::all_of(m_files.begin(), m_files.end(), [](const File& file) {
               return file.result.kind == OperationResult::Kind::Done;
           });
}

QStringList BatchRun::outputs() const {
    QStringList paths;
    for (const File& file : m_files) {
        if (file.result.ok()) {
            paths << file.where + QLatin1Char('/') +
                         QFile::decodeName(QByteArray::fromStdString(file.quarnel.File_Out()));
        }
    }
    return paths;
}

} // namespace tessel
