// The directory chooser of the backup fields: the user picks a directory or names one that does
// not exist yet, which is created after asking. Tests answer it in advance, like the message boxes.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QFileSystemModel;
class QLineEdit;
class QTreeView;

namespace tessel {

class SortedFolders;

class DirectoryChooser {
public:
    /// Opens the chooser on startDir. The chosen directory (it exists when returned), or nothing
    /// when the user cancelled.
    static std::optional<QString> choose(QWidget* parent, const QString& startDir);

    /// Makes path an existing directory: true at once when it is one; otherwise asks "Create
    /// directory ...?" and creates it with every missing level on Yes. A failed creation, a No,
    /// or a path that names a file gives false (the failure and the file are reported).
    static bool createIfConfirmed(QWidget* parent, const QString& path);

    /// Test seam: the next choose() returns this answer without opening the chooser (nothing
    /// stands for Cancel). Queued answers are used oldest first; an armed seam with none left
    /// answers Cancel.
    static void setNextAnswer(const std::optional<QString>& answer);
    /// Opens the real chooser again and forgets queued answers and records.
    static void disarm();
    /// The start directories choose() was called with since the last call, while armed.
    static QList<QString> takeAsked();
};

/// The chooser itself: a directory tree to pick from and an edit that takes any path, relative
/// ones resolved against the start directory.
class TDirectoryDialog : public QDialog {
    Q_OBJECT
public:
    TDirectoryDialog(QWidget* parent, const QString& startDir);
    /// The absolute, clean path the edit names.
    QString Directory() const;
    QLineEdit* PathEdit() const { return m_pathEdit; }
    QTreeView* Tree() const { return m_tree; }
    /// The folder a row of the tree shows.
    QString PathAt(const QModelIndex& index) const;

public slots:
    /// Accepts only once the named directory exists, creating it after asking.
    void accept() override;

private:
    QString m_startDir;
    QFileSystemModel* m_model;
    SortedFolders* m_sorted;
    QTreeView* m_tree;
    QLineEdit* m_pathEdit;
};

} // namespace tessel
