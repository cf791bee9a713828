// The file browser of the main window: a drive list, a directory list, a file list and a
// file-type filter list, linked the way the window needs them. All of them read the disk through
// QFileSystemModel, which lists directories on its own worker thread.
//
// The directory list holds the browsed folder open: the cipher component is handed that folder
// and bare file names, and looks each name up once, relative to it. The process's current
// directory stays where the program was started.
#pragma once

#include <QComboBox>
#include <QFileIconProvider>
#include <QListView>
#include <QStringList>
#include <QTreeView>

#include <memory>

class QFileSystemModel;

namespace tessel {

class Folder;
class TFileListBox;
class BrowsedPathFilter;

/// The files of one directory with their icons, sorted by name and filtered by a mask.
class TFileListBox : public QListView {
    Q_OBJECT
public:
    explicit TFileListBox(QWidget* parent);
    ~TFileListBox() override;

    const QString& Directory() const { return m_directory; }
    /// Shows the files of dir; the selection is cleared.
    void SetDirectory(const QString& dir);
    const QStringList& Mask() const { return m_mask; }
    /// Shows only the files matching one of the patterns (case-insensitive); the selection is cleared.
    void SetMask(const QStringList& patterns);
    /// The full path of the selected file; empty when none is selected.
    QString FileName() const;
    /// Every selected file (Shift and Ctrl select several), by name.
    QStringList FileNames() const;
    /// Selects these files of the listed folder, and no other; false when one of them isn't listed.
    bool SetFileNames(const QStringList& paths);
    /// Selects the file at path, a file of the listed directory. False, with nothing selected,
    /// when there is no such file.
    bool SetFileName(const QString& path);
    /// Reads the directory again, so new and removed files show. The selected file stays
    /// selected while it exists; when it is gone nothing is selected.
    void Update();
    /// The model behind the list (a fresh one after every Update).
    QFileSystemModel* fileModel() const { return m_model.get(); }

signals:
    /// The selected file changed: the user moved the selection (mouse or keyboard), or the file
    /// it named is gone or no longer listed and nothing is selected now.
    void Click();

protected:
    /// A row that disappears takes the selection with it: the selection never moves to a
    /// neighbouring file the user did not pick.
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    /// The first Down or Up with nothing selected selects the top row.
    void keyPressEvent(QKeyEvent* event) override;

public:
    /// The view lays its rows out later than the model's signals come, on a busy machine after
    /// the last of them: the followed selection is scrolled into sight once more after each layout.
    void doItemsLayout() override;

private:
    /// Reads the directory anew and selects keep when it is still there.
    void reload(const QString& keep);
    void select(const QModelIndex& index);
    /// Emits Click when the selected file is not the one reported last.
    void reportSelection();

    /// Shows the selected file, once the model has read and sorted the folder, unless the user
    /// scrolled meanwhile.
    void followSelection();

    // Locked files (by their name) get the program's icon, the one file managers show for them.
    class IconProvider : public QFileIconProvider {
    public:
        IconProvider();
        QIcon icon(const QFileInfo& info) const override;
        using QFileIconProvider::icon;

    private:
        // Made once on the window's thread; the model's worker only copies it.
        QIcon m_locked;
    };
    // Declared before the model: the model's worker asks it for icons until the model is gone.
    IconProvider m_iconProvider;
    std::unique_ptr<QFileSystemModel> m_model;
    QString m_directory;
    bool m_following = false;
    QStringList m_mask{QStringLiteral("*")};
    QString m_reported;
};

/// The browsed directory as a tree: its ancestors from the root down, then its subdirectories.
/// Opening a directory (double click or Enter) browses it.
class TDirectoryListBox : public QTreeView {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent);

    /// The browsed directory: absolute, links resolved, no trailing "/" except at the root.
    const QString& Directory() const { return m_directory; }
    /// Browses dir: holds it open, shows it, moves the linked file list there, then emits
    /// Changed. Raises FileError, changing nothing, when the directory can't be opened and searched.
    void SetDirectory(const QString& dir);
    /// The browsed folder, held open since it was browsed: names in it are looked up relative to
    /// it, wherever its path leads now.
    const std::shared_ptr<const Folder>& folder() const { return m_folder; }
    /// The file list that follows the browsed directory.
    void SetFileList(TFileListBox* fileList) { m_fileList = fileList; }
    /// The directory shown in a row of the tree.
    QString pathAt(const QModelIndex& index) const;
    /// The row that shows a directory (invalid when it is not shown).
    QModelIndex indexOf(const QString& dir) const;

signals:
    /// The browsed directory changed; the linked file list has followed already.
    void Changed();

protected:
    /// No branch marks: the tree can't be folded, only opened one directory at a time.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    QFileIconProvider m_iconProvider;
    QFileSystemModel* m_model;
    BrowsedPathFilter* m_filter;
    TFileListBox* m_fileList = nullptr;
    QString m_directory;
    std::shared_ptr<const Folder> m_folder;
};

/// The mounted volumes. Choosing one moves the linked directory list to its root; the list shows
/// the volume that holds the browsed directory.
class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent);

    /// The root of the volume shown.
    QString Drive() const;
    void SetDirList(TDirectoryListBox* dirList);
    /// Reads the mounted volumes again.
    void Refresh();

private:
    void showVolumeOf(const QString& dir);
    void choose(int index);

    TDirectoryListBox* m_dirList = nullptr;
};

/// File types: pairs of description and mask in "Description|mask|..." form; a mask holds one or
/// more patterns separated by ";". Choosing an entry applies its mask to the linked file list.
class TFilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFilterComboBox(QWidget* parent);

    void SetFilter(const QString& filter);
    /// The patterns of the chosen entry. "*.*" means every file, with a dot in its name or not,
    /// and becomes "*".
    QStringList Mask() const;
    void SetFileList(TFileListBox* fileList);

private:
    void apply();

    TFileListBox* m_fileList = nullptr;
};

} // namespace tessel
