#include "DirectoryChooser.h"

#include "InfoBox.h"
#include "MessageBoxSeam.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QQueue>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace tessel {

namespace {

struct ChooserState {
    bool armed = false;
    QQueue<std::optional<QString>> answers;
    QList<QString> asked;
};

ChooserState& state() {
    static ChooserState s;
    return s;
}

} // namespace

std::optional<QString> DirectoryChooser::choose(QWidget* parent, const QString& startDir) {
    ChooserState& s = state();
    if (s.armed) {
        s.asked.append(startDir);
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
    if (info.isDir()) {
        return true;
    }
    if (info.exists() || info.isSymLink()) {
        MessageBoxSeam::information(parent, QString::fromLatin1(InfoBox::Caption),
                                    QStringLiteral("\"%1\" exists and is not a directory").arg(path));
        return false;
    }
    if (!MessageBoxSeam::question(parent, QStringLiteral("Confirm"),
                                  QStringLiteral("Create directory \"%1\"?").arg(path))) {
        return false;
    }
    if (!QDir().mkpath(path)) {
        MessageBoxSeam::information(parent, QString::fromLatin1(InfoBox::Caption),
                                    QStringLiteral("Could not create the directory \"%1\"").arg(path));
        return false;
    }
    return true;
}

void DirectoryChooser::setNextAnswer(const std::optional<QString>& answer) {
    state().armed = true;
    state().answers.enqueue(answer);
}

void DirectoryChooser::disarm() {
    state() = ChooserState{};
}

QList<QString> DirectoryChooser::takeAsked() {
    return std::exchange(state().asked, {});
}

TDirectoryDialog::TDirectoryDialog(QWidget* parent, const QString& startDir)
    : QDialog(parent), m_startDir(QDir(startDir).absolutePath()), m_model(new QFileSystemModel(this)),
      m_tree(new QTreeView(this)), m_pathEdit(new QLineEdit(m_startDir, this)) {
    setWindowTitle(QStringLiteral("Select Directory"));
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(m_startDir);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    for (int column = 1; column < m_model->columnCount(); ++column) {
        m_tree->hideColumn(column);
    }
    const QModelIndex start = m_model->index(m_startDir);
    m_tree->setCurrentIndex(start);
    m_tree->scrollTo(start);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid()) {
            m_pathEdit->setText(m_model->filePath(current));
        }
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TDirectoryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDirectoryDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Directory name (a new one is created after asking):"), this));
    layout->addWidget(m_pathEdit);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(360, 400);
    m_pathEdit->setFocus();
}

QString TDirectoryDialog::Directory() const {
    return QDir::cleanPath(QDir(m_startDir).absoluteFilePath(m_pathEdit->text().trimmed()));
}

void TDirectoryDialog::accept() {
    if (m_pathEdit->text().trimmed().isEmpty()) {
        return;
    }
    if (DirectoryChooser::createIfConfirmed(this, Directory())) {
        QDialog::accept();
    }
}

} // namespace tessel
