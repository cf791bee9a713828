/*
 * Prepares, runs and sums up a batch of files that share one set of settings. The constructor
 * gives each file a TQuarnel of its own and refuses what cannot be worked on; run() hands the rest
 * to the same WorkPlan. The plan reports results by its own count, and m_taken turns that count
 * into a place in m_files. The summing-up methods read m_files and the plan's tally, so they are
 * to be asked once run() has returned.
 */
#include "BatchRun.h"

#include "Codepage.h"
#include "FileLook.h"
#include "MainUnitSupport.h"
#include "files/Folder.h"
#include "words/Sentences.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <memory>

namespace tessel {

namespace {

// For messages in Windows-1252. Text that is UTF-8 already must not pass through here: its
// non-ASCII letters would be converted twice.
QString said(const std::string& text) {
    return QString::fromStdString(cp1252ToUtf8(text));
}

} // namespace

BatchRun::BatchRun(const TQuarnel& model, char action, const std::vector<BatchFile>& files)
    : m_action(action),
      m_plan(std::make_unique<WorkPlan>(action, true, [this](std::size_t index, const OperationResult& result) {
          // The plan's index follows the order it took the files in, refused ones first. With A, B
          // and C chosen and B refused, m_taken ends as 1, 0, 2, so the plan's result 1 belongs to
          // m_files[0], A. The callback holds this object's address, so a batch must not be moved.
          m_files[m_taken[index]].result = result;
      })) {
    // An empty list gives true without calling the lambda, so front() is not reached.
    const bool oneFolder = std::all_of(files.begin(), files.end(),
                                       [&files](const BatchFile& file) { return file.where == files.front().where; });
    m_files.reserve(files.size());
    for (const auto& [folder, name, where] : files) {
        const QString shown = oneFolder ? name : where + QLatin1Char('/') + name;
        // Worked on in the folder it was chosen in, held open, whatever is browsed meanwhile.
        TQuarnel quarnel = model;
        const std::string input = localName(name);
        const FileLook look = lookAt(*folder, input);
        const bool locked = look.status == StatusLocked;
        // Beside a taken name Encode takes a free one, as it proposes for one file.
        quarnel.SetFile_In(input);
        quarnel.SetFile_Out(proposedOutputName(input, action == 'd' && locked, nameTakenIn(folder)));
        quarnel.SetBackupFileName(localName(name + QStringLiteral(".Backup")));
        quarnel.SetFolder(folder);
        m_files.push_back({shown, where, std::move(quarnel), look.size, {}});
        // The local quarnel has been moved from by now, so the check reads the stored one.
        if (auto refusal = WorkPlan::refusal(action, m_files.back().quarnel, folder.get(), locked)) {
            m_files.back().refused = true;
            // Entered before refuse(), because the callback finds the file through this entry.
            m_taken.push_back(m_files.size() - 1);
            m_plan->refuse(*refusal);
        }
    }
}

int BatchRun::planned() const {
    return static_cast<int>(
        std::count_if(m_files.begin(), m_files.end(), [](const File& file) { return !file.refused; }));
}

QStringList BatchRun::plannedPaths() const {
    QStringList paths;
    for (const File& file : m_files) {
        if (file.refused) {
            continue;
        }
        // Built from where and File_In: file.name has no folder when the batch stays in one.
        paths << file.where + QLatin1Char('/') + QFile::decodeName(QByteArray::fromStdString(file.quarnel.File_In()));
    }
    return paths;
}

void BatchRun::run(OperationRunner::Worker& worker) {
    std::uint64_t total = 0;
    for (const File& file : m_files) {
        total += file.refused ? 0 : file.size;
    }
    std::uint64_t before = 0;
    std::size_t number = 0;
    const int count = planned();
    for (std::size_t index = 0; index < m_files.size(); ++index) {
        File& file = m_files[index];
        if (file.refused) {
            continue;
        }
        worker.setCurrent(
            QCoreApplication::translate("BatchRun", "file %1 of %2: %3").arg(++number).arg(count).arg(file.name));
        // The callbacks below refer to worker, so they are set on a copy; the stored quarnel
        // outlives this call and stays free of them.
        TQuarnel quarnel = file.quarnel;
        quarnel.SetProgress([&worker, before, total, size = file.size](std::uint64_t done, std::uint64_t of) {
            // Scales the file's own progress to its size. With files of 100 and 300 bytes, the
            // second at 50 of 100 reports 100 + 300 * 50 / 100 = 250 of 400. An of of 0 counts as
            // the whole file and avoids dividing by zero.
            worker.report(before + (of == 0 ? size : size * std::min(done, of) / of), total);
        });
        quarnel.SetCancelCheck([&worker] { return worker.cancelled(); });
        worker.report(before, total);
        m_taken.push_back(index);
        // A cancel does not end the loop: the remaining files still go to the plan, each with the
        // cancel check set.
        m_plan->run(quarnel);
        before += file.size;
    }
    m_plan->finish();
    worker.report(total, total);
}

QString BatchRun::summary() const {
    QStringList said{QString::fromStdString(batchSummary(m_action == 'c', m_plan->tally()))};
    // A file locked under a free name is named, so the user finds it.
    const QuoteName bare = [](const std::string& name) { return name; };
    for (const File& file : m_files) {
        const std::string taken = lockedNameOf(file.quarnel.File_In());
        if (m_action == 'c' && file.result.ok() && file.quarnel.File_Out() != taken) {
            // Keeps the folder part of the shown name, slash included: "/a/b/x.txt" loses 5
            // characters and leaves "/a/b/". In a batch from one folder it is empty, and the names
            // stay bare.
            const QString folder = file.name.chopped(fileNamePart(file.name).size());
            said << QFile::decodeName(QByteArray::fromStdString(lockedUnderFreeName(
                localName(file.name), localName(folder) + file.quarnel.File_Out(), localName(folder) + taken, bare)));
        }
    }
    return said.join(QStringLiteral("; "));
}

QString BatchRun::details() const {
    QStringList lines;
    const auto line = [&lines](const QString& name, const OperationResult& result) {
        // Cancelled files get no line here; a file done with a warning does.
        if (result.kind == OperationResult::Kind::Done || result.kind == OperationResult::Kind::Cancelled) {
            return;
        }
        // The message is the component's (Windows-1252); the detail is made in UTF-8.
        const std::string detail = result.detail();
        lines << QStringLiteral("%1: %2%3")
                     .arg(name, said(result.message),
                          detail.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(detail)));
    };
    for (const File& file : m_files) {
        line(file.name, file.result);
    }
    return lines.join(QLatin1Char('\n'));
}

bool BatchRun::allDone() const {
    // Both tests are needed: worst speaks just for the files the tally has counted.
    const Tally& tally = m_plan->tally();
    return tally.counted() == m_files.size() && tally.worst == OperationResult::Kind::Done;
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
