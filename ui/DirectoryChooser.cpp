/*
 * Lets the user pick or type a directory and returns it once it exists. In TDirectoryDialog the
 * path edit decides: moving in the tree writes into the edit, and Directory() reads the edit
 * alone. OK goes through accept(), which calls createIfConfirmed() and closes the dialog only on
 * true. When a test has armed the seam, choose() takes its answer from the shared ChooserState and
 * builds no dialog.
 */
#include "DirectoryChooser.h"

#include "InfoBox.h"
#include "MainUnitSupport.h"
#include "MessageBoxSeam.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QQueue>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace tessel {

namespace {

struct ChooserState {
    bool armed = false;
    // An entry without a value is a queued Cancel, which is different from an empty queue, though
    // choose() answers both alike.
    QQueue<std::optional<QString>> answers;
    QList<QString> asked;
};

// One state for the whole process, so a test that does not disarm leaves its answers to the next
// one.
ChooserState& state() {
    static ChooserState s;
    return s;
}

} // namespace

// Every level of the tree sorted by name, digits by value and case aside, as the window's own tree
// shows its folders. The file system model sorts only the folders it had listed when asked; the
// levels above the start folder arrive later and would stay in the order the disk keeps them.
class SortedFolders : public QSortFilterProxyModel {
public:
    explicit SortedFolders(QObject* parent) : QSortFilterProxyModel(parent) {
        // "Disk 2" comes before "Disk 10", which plain text order would reverse.
        m_collator.setNumericMode(true);
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Folders that arrive after the first sort are put in their place too.
        setDynamicSortFilter(true);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        return m_collator.compare(left.data().toString(), right.data().toString()) < 0;
    }

private:
    QCollator m_collator;
};

std::optional<QString> DirectoryChooser::choose(QWidget* parent, const QString& startDir) {
    ChooserState& s = state();
    if (s.armed) {
        s.asked.append(startDir);
        // A queued path is returned as it stands: nothing is checked or created on this way.
        return s.answers.isEmpty() ? std::nullopt : s.answers.dequeue();
    }
    TDirectoryDialog dialog(parent, startDir);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Directory();
}

bool DirectoryChooser::createIfConfirmed(QWidget* parent, const QString& path) {
    const QFileInfo info(path);
    // isDir() follows links, so a link to a directory is accepted as one.
    if (info.isDir()) {
        return true;
    }
    // exists() is false for a link whose target is gone, yet the name is taken; isSymLink()
    // catches that case before the user is asked to create it.
    if (info.exists() || info.isSymLink()) {
        MessageBoxSeam::warning(
            parent, informationCaption(),
            QCoreApplication::translate("DirectoryChooser", "\"%1\" exists and is not a directory").arg(path));
        return false;
    }
    if (!MessageBoxSeam::question(
            parent, QCoreApplication::translate("DirectoryChooser", "Confirm"),
            QCoreApplication::translate("DirectoryChooser", "Create directory \"%1\"?").arg(path))) {
        return false;
    }
    if (!QDir().mkpath(path)) {
        MessageBoxSeam::warning(
            parent, informationCaption(),
            QCoreApplication::translate("DirectoryChooser", "Could not create the directory \"%1\"").arg(path));
        return false;
    }
    return true;
}

void DirectoryChooser::setNextAnswer(const std::optional<QString>& answer) {
    state().armed = true;
    state().answers.enqueue(answer);
}

void DirectoryChooser::disarm() {
    // Drops the records as well, so a test reads takeAsked() before this.
    state() = ChooserState{};
}

QList<QString> DirectoryChooser::takeAsked() {
    return std::exchange(state().asked, {});
}

// The start directory is made absolute first, as the edit is filled from it and Directory()
// resolves relative names against it. The model, the tree and the edit are children of the dialog
// and are deleted with it.
TDirectoryDialog::TDirectoryDialog(QWidget* parent, const QString& startDir)
    : QDialog(parent), m_startDir(QDir(startDir).absolutePath()), m_model(new QFileSystemModel(this)),
      m_sorted(new SortedFolders(this)), m_tree(new QTreeView(this)), m_pathEdit(new QLineEdit(m_startDir, this)) {
    setWindowTitle(tr("Select Directory"));
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // This makes the model read and watch the start directory but does not confine the tree, which
    // has no root index set and shows the file system from the top.
    m_model->setRootPath(m_startDir);
    m_sorted->setSourceModel(m_model);
    m_sorted->sort(0, Qt::AscendingOrder);
    m_tree->setModel(m_sorted);
    m_tree->setHeaderHidden(true);
    for (int column = 1; column < m_model->columnCount(); ++column) {
        m_tree->hideColumn(column);
    }
    // The tree works with indexes of the sorted model and the paths belong to the source model, so
    // each crossing between them needs a mapping.
    const QModelIndex start = m_sorted->mapFromSource(m_model->index(m_startDir));
    m_tree->setCurrentIndex(start);
    m_tree->scrollTo(start);
    // Connected after the start folder was made current, so opening the dialog does not rewrite
    // the edit. It works one way: typing a path does not move the tree.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid()) {
            m_pathEdit->setText(m_model->filePath(m_sorted->mapToSource(current)));
        }
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDirectoryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDirectoryDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Directory name (a new one is created after asking):"), this));
    layout->addWidget(m_pathEdit);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(360, 400);
    m_pathEdit->setFocus();
}

QString TDirectoryDialog::PathAt(const QModelIndex& index) const {
    return m_model->filePath(m_sorted->mapToSource(index));
}

QString TDirectoryDialog::Directory() const {
    // With the start directory /home/u, " ../b/ " is trimmed, joined to /home/u/../b/ and cleaned
    // to /home/b. A path that is absolute already ignores the start directory.
    return QDir::cleanPath(QDir(m_startDir).absoluteFilePath(m_pathEdit->text().trimmed()));
}

void TDirectoryDialog::accept() {
    // An empty edit would resolve to the start directory, so OK does nothing here instead of
    // choosing it unasked.
    if (m_pathEdit->text().trimmed().isEmpty()) {
        return;
    }
    // On a No or a failure the dialog stays open with the typed path, ready to be corrected.
    if (DirectoryChooser::createIfConfirmed(this, Directory())) {
        QDialog::accept();
    }
}

} // namespace tessel
