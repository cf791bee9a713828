/*
 * Takes paths dropped on the window or passed to openPaths and turns them into a selection in its
 * lists. A single file goes through openPath to selectFile, which brings the browser to its folder
 * and selects it. Several paths, or one dropped folder, go through chooseFiles, which gathers a
 * batch, shows through selectFile the part of it that lies in the first file's folder, and stores
 * the whole in m_chosen. Drops are refused while m_running is set.
 */
#include "MainUnit.h"

#include "BatchRun.h"
#include "FileBrowser.h"
#include "MainUnitSupport.h"
#include "MessageBoxSeam.h"
#include "ProgressDisplay.h"
#include "StrongLockBox.h"
#include "TesselApplication.h"
#include "VellSplitter.h"
#include "files/FileLayer.h"
#include "files/Folder.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <map>
#include <memory>
#include <optional>

namespace tessel {

namespace {

// The local files and folders a drag carries.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        // Links to anything but local files are skipped, so a drag of web links alone gives an
        // empty list, which both drag handlers treat as nothing to open.
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

// A drop only names the file to open: it is taken as a copy or a link, never as a move, which
// would let the drag's source remove its item.
bool acceptAsCopyOrLink(QDropEvent* event) {
    // Copy is tried first; link is taken only when the source offers no copy. The action is set
    // before the accept because the one proposed may be a move.
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    event->ignore();
    return false;
}

} // namespace

// Qt sends the drop only to a widget that accepted the drag on entry.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_running && !droppedPaths(event->mimeData()).isEmpty()) {
        acceptAsCopyOrLink(event);
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPaths(event->mimeData());
    // The state is checked again because an operation may have started since the drag entered. The
    // event is accepted last, only once there is something to open.
    if (m_running || paths.isEmpty() || !acceptAsCopyOrLink(event)) {
        return;
    }
    // One file dropped is selected; a folder dropped is taken for the files in it.
    TesselApplication::runHandler([&] {
        if (paths.size() == 1 && !QFileInfo(paths.first()).isDir()) {
            openPath(paths.first());
        } else {
            chooseFiles(paths);
        }
    });
}

// Unlike a drop, a single folder given here is only browsed to, by openPath; its files are not
// chosen.
void TMainForm::openPaths(const QStringList& paths) {
    if (paths.size() == 1) {
        openPath(paths.first());
    } else {
        chooseFiles(paths);
    }
}

void TMainForm::chooseFiles(const QStringList& paths) {
    Chosen chosen;
    // One descriptor for each folder, shared by its files.
    std::map<QString, std::shared_ptr<const Folder>> held;
    const auto hold = [&held, &chosen](const QString& where) {
        // The lookup inserts a null pointer for a folder not met before, and the reference lets
        // the new Folder fill that slot. So chosen.folders names each folder once, in the order
        // met.
        auto& folder = held[where];
        if (!folder) {
            const std::string local = localName(where);
            // Messages name its files by their whole path: a batch may span folders.
            folder = std::make_shared<const Folder>(Folder::open(nullptr, local, local));
            chosen.folders << where;
        }
        return folder;
    };
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // exists() follows links, so a link whose target is gone needs the second test to get
        // through; it is then taken as a file.
        if (!info.exists() && !info.isSymLink()) {
            MessageBoxSeam::warning(this, informationCaption(),
                                    tr("\"%1\" does not exist; nothing was chosen").arg(path));
            return;
        }
        if (info.isDir()) {
            // The regular files at its top, links and what is in its folders left out.
            const QString where = info.canonicalFilePath();
            const std::shared_ptr<const Folder> folder = hold(where);
            for (const std::string& name : folder->names()) {
                // A name for which no state comes back is skipped like one that is not a regular
                // file.
                if (const std::optional<FileState> state = folder->stateOf(name); state && state->isRegular()) {
                    chosen.files.push_back({folder, QFile::decodeName(QByteArray::fromStdString(name)), where});
                }
            }
        } else {
            // Only the parent folder is resolved, not the last name: /a/link pointing to /b/f is
            // held as "link" in /a.
            const QString where = QFileInfo(info.absolutePath()).canonicalFilePath();
            chosen.files.push_back({hold(where), info.fileName(), where});
        }
    }
    if (chosen.files.empty()) {
        MessageBoxSeam::information(this, informationCaption(),
                                    tr("There are no files in \"%1\": folders in it and links are left "
                                       "out; nothing was chosen")
                                        .arg(paths.join(QStringLiteral("\", \""))));
        return;
    }
    // The list shows the first file's folder with the chosen files of it selected.
    const BatchFile& first = chosen.files.front();
    selectFile(QFileInfo(first.where + QLatin1Char('/') + first.name));
    // A single file needs no batch: the list's own selection is enough, and m_chosen is not set
    // here.
    if (chosen.files.size() == 1) {
        return;
    }
    QStringList listed;
    for (const BatchFile& file : chosen.files) {
        // Files of other folders can't be shown but stay in the batch: with three files in the
        // first folder and two in another, the list selects three and the message counts five.
        if (file.where == FileListBox->Directory()) {
            if (!QDir::match(FileListBox->Mask(), file.name)) {
                FilterComboBox1->setCurrentIndex(0);
            }
            listed << file.where + QLatin1Char('/') + file.name;
        }
    }
    FileListBox->SetFileNames(listed);
    // Read back after the selection is made, so it holds what the list reports rather than what
    // was asked of it.
    chosen.selection = FileListBox->FileNames();
    const QString count = QString::number(chosen.files.size());
    showOutcome(chosen.folders.size() == 1 ? tr("%1 files of %2 chosen: Encode or Decode takes them together")
                                                 .arg(count, fileNamePart(chosen.folders.first()))
                                           : tr("%1 files of %2 folders chosen: Encode or Decode takes them together")
                                                 .arg(count)
                                                 .arg(chosen.folders.size()));
    // Each file shares ownership of its Folder, so the folders outlive the local map.
    m_chosen = std::move(chosen);
}

void TMainForm::openPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        MessageBoxSeam::warning(this, informationCaption(), tr("\"%1\" does not exist").arg(path));
        return;
    }
    if (info.isDir()) {
        DirectoryListBox->SetDirectory(info.absoluteFilePath());
        return;
    }
    selectFile(info);
}

void TMainForm::selectFile(const QFileInfo& file) {
    if (QFileInfo(file.absolutePath()).canonicalFilePath() != DirectoryListBox->Directory()) {
        DirectoryListBox->SetDirectory(file.absolutePath());
    }
    if (!QDir::match(FileListBox->Mask(), file.fileName())) {
        FilterComboBox1->setCurrentIndex(0);
    }
    // The path is built on the list's own directory, so the folder and the filter must be settled
    // first.
    FileListBox->SetFileName(FileListBox->Directory() + QLatin1Char('/') + file.fileName());
}

} // namespace tessel
