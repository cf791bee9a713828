#include "MainUnit.h"

#include "BatchRun.h"
#include "FileBrowser.h"
#include "MainUnitSupport.h"
#include "MessageBoxSeam.h"
#include "ProgressDisplay.h"
#include "StrongLockBox.h"
#include "TesselApplication.h"
#include "VellSplitter.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

namespace tessel {

namespace {

// The local files and folders a drag carries.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

// A drop only names the file to open: it is taken as a copy or a link, never as a move, which
// would let the drag's source remove its item.
bool acceptAsCopyOrLink(QDropEvent* event) {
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

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_running && !droppedPaths(event->mimeData()).isEmpty()) {
        acceptAsCopyOrLink(event);
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPaths(event->mimeData());
    if (m_running || paths.isEmpty() || !acceptAsCopyOrLink(event)) {
        return;
    }
    TesselApplication::runHandler([&] { openPaths(paths); });
}

void TMainForm::openPaths(const QStringList& paths) {
    if (paths.size() == 1) {
        openPath(paths.first());
        return;
    }
    const QFileInfo first(paths.first());
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isFile() || info.absolutePath() != first.absolutePath()) {
            MessageBoxSeam::warning(this, informationCaption(),
                                    QStringLiteral("Several files are taken at once only from one folder: \"%1\" is "
                                                   "not a file beside \"%2\"; nothing was selected")
                                        .arg(path, first.filePath()));
            return;
        }
    }
    selectFile(first);
    QStringList listed;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (!QDir::match(FileListBox->Mask(), name)) {
            FilterComboBox1->setCurrentIndex(0);
        }
        listed << FileListBox->Directory() + QLatin1Char('/') + name;
    }
    FileListBox->SetFileNames(listed);
}

void TMainForm::openPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        MessageBoxSeam::warning(this, informationCaption(), QStringLiteral("\"%1\" does not exist").arg(path));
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
    FileListBox->SetFileName(FileListBox->Directory() + QLatin1Char('/') + file.fileName());
}

} // namespace tessel
