#include "FileBrowser.h"

#include "Quarnel.h"
#include "TesselApplication.h"
#include "files/FileLayer.h"
#include "files/Folder.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace tessel {

namespace {

constexpr int ItemHeight = 16;

// The rows' height, designed for an 8-point font, grows with a larger one as the form does.
int itemHeightFor(const QFont& font) {
    constexpr double DesignPoints = 8.0;
    return std::max(ItemHeight, qRound(ItemHeight * font.pointSizeF() / DesignPoints));
}

// Rows of one fixed height, whatever the font, so both lists keep the same rhythm. A name cut
// short to fit its row shows whole as the row's tooltip.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(itemHeightFor(option.font));
        return size;
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid()) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        // Where the row ends on screen: the visible part of the list, not the row's full width.
        const int shownRight = std::min(option.rect.right(), view->viewport()->rect().right());
        if (option.rect.left() + sizeHint(option, index).width() > shownRight + 1) {
            QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
};

bool isSelfOrAncestor(const QString& path, const QString& of) {
    if (path == of) {
        return true;
    }
    return of.startsWith(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
}

} // namespace

// Lets through the browsed directory, its ancestors and its subdirectories; the model holds many
// more (every sibling of every ancestor once listed).
class BrowsedPathFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setBrowsed(const QString& dir) {
        m_browsed = dir;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        const auto* model = static_cast<const QFileSystemModel*>(sourceModel());
        if (sourceParent.isValid() && model->filePath(sourceParent) == m_browsed) {
            return true;
        }
        return isSelfOrAncestor(model->filePath(model->index(sourceRow, 0, sourceParent)), m_browsed);
    }

private:
    QString m_browsed;
};

// ---- file list

TFileListBox::IconProvider::IconProvider() : m_locked(TesselApplication::programIcon()) {}

QIcon TFileListBox::IconProvider::icon(const QFileInfo& info) const {
    if (info.fileName().endsWith(QLatin1String(kLockedSuffix))) {
        return m_locked;
    }
    return QFileIconProvider::icon(info);
}

TFileListBox::TFileListBox(QWidget* parent) : QListView(parent) {
    setItemDelegate(new FixedHeightDelegate(this));
    setUniformItemSizes(true);
    setIconSize(QSize(itemHeightFor(font()), itemHeightFor(font())));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A scroll of the user's own ends the following of the selection.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_following = false; });
}

void TFileListBox::followSelection() {
    if (m_following && currentIndex().isValid()) {
        scrollTo(currentIndex());
    }
}

TFileListBox::~TFileListBox() = default;

void TFileListBox::doItemsLayout() {
    QListView::doItemsLayout();
    followSelection();
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
    // The list takes the keyboard with a current row that is not selected: the first arrow selects
    // the top row instead of skipping to the one after the current row (which may not even be the
    // top one, when the list was sorted after it took the keyboard).
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && event->modifiers() == Qt::NoModifier && m_model && !selectionModel()->hasSelection()) {
        const QModelIndex first = m_model->index(0, 0, rootIndex());
        if (first.isValid()) {
            select(first);
            reportSelection();
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void TFileListBox::SetDirectory(const QString& dir) {
    m_directory = dir;
    reload({});
}

void TFileListBox::SetMask(const QStringList& patterns) {
    m_mask = patterns;
    reload({});
}

QString TFileListBox::FileName() const {
    if (!m_model || !selectionModel()) {
        return {};
    }
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : m_model->filePath(selected.first());
}

QStringList TFileListBox::FileNames() const {
    if (!m_model || !selectionModel()) {
        return {};
    }
    QStringList paths;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        paths << m_model->filePath(index);
    }
    // By name, as the list shows them once it has sorted what it read.
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool TFileListBox::SetFileNames(const QStringList& paths) {
    if (paths.size() <= 1) {
        return SetFileName(paths.value(0));
    }
    bool all = SetFileName(paths.first());
    for (const QString& path : paths.mid(1)) {
        const QFileInfo info(path);
        const QModelIndex index = m_model && info.isFile() && info.absolutePath() == m_directory
                                      ? m_model->index(info.absoluteFilePath())
                                      : QModelIndex();
        all = all && index.isValid();
        if (index.isValid()) {
            selectionModel()->select(index, QItemSelectionModel::Select);
        }
    }
    return all;
}

bool TFileListBox::SetFileName(const QString& path) {
    const QFileInfo info(path);
    QModelIndex index;
    if (m_model && info.isFile() && info.absolutePath() == m_directory) {
        index = m_model->index(info.absoluteFilePath());
    }
    select(index);
    reportSelection();
    return index.isValid();
}

void TFileListBox::Update() {
    reload(FileName());
}

void TFileListBox::reload(const QString& keep) {
    if (selectionModel()) {
        // The old model goes away below; its selection has nothing more to tell.
        disconnect(selectionModel(), nullptr, this, nullptr);
    }
    // A fresh model reads the directory anew; the old one may not have caught every change yet.
    auto model = std::make_unique<QFileSystemModel>();
    model->setIconProvider(&m_iconProvider);
    model->setReadOnly(true);
    model->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    model->setNameFilters(m_mask);
    model->setNameFilterDisables(false);
    model->sort(0, Qt::AscendingOrder);
    const QModelIndex root = model->setRootPath(m_directory);
    setModel(model.get());
    setRootIndex(root);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFileListBox::reportSelection);
    // Rows come in while the folder is read and are sorted after it: the selected row moves.
    connect(model.get(), &QFileSystemModel::directoryLoaded, this, &TFileListBox::followSelection);
    connect(model.get(), &QAbstractItemModel::layoutChanged, this, &TFileListBox::followSelection);
    connect(model.get(), &QAbstractItemModel::rowsInserted, this, &TFileListBox::followSelection);
    m_model = std::move(model);
    // The model would list a file asked for by name even when the mask hides it; keep is a file
    // that was listed a moment ago, so it matches.
    select(!keep.isEmpty() && QFileInfo(keep).isFile() ? m_model->index(keep) : QModelIndex());
    reportSelection();
}

void TFileListBox::select(const QModelIndex& index) {
    if (!index.isValid()) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    m_following = true;
}

void TFileListBox::reportSelection() {
    const QString now = FileName();
    if (now != m_reported) {
        m_reported = now;
        emit Click();
    }
}

void TFileListBox::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    const QModelIndex current = currentIndex();
    if (parent == rootIndex() && current.isValid() && current.parent() == parent && current.row() >= start &&
        current.row() <= end) {
        selectionModel()->clear();
    }
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

// ---- directory list

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QTreeView(parent), m_model(new QFileSystemModel(this)), m_filter(new BrowsedPathFilter(this)) {
    m_model->setIconProvider(&m_iconProvider);
    m_model->setReadOnly(true);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->sort(0, Qt::AscendingOrder);
    m_filter->setSourceModel(m_model);
    setModel(m_filter);
    for (int column = 1; column < m_model->columnCount(); ++column) {
        hideColumn(column);
    }
    setHeaderHidden(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setUniformRowHeights(true);
    setIconSize(QSize(itemHeightFor(font()), itemHeightFor(font())));
    setIndentation(10);
    // The tree is the path and the subdirectories; opening, not expanding, is how one moves.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { TesselApplication::runHandler([&] { SetDirectory(pathAt(index)); }); });
}

void TDirectoryListBox::SetDirectory(const QString& dir) {
    QString target = QFileInfo(dir).canonicalFilePath();
    if (target.isEmpty()) {
        target = QDir::cleanPath(QDir(dir).absolutePath());
    }
    const std::string path = QFile::encodeName(target).toStdString();
    std::shared_ptr<const Folder> folder;
    try {
        // Messages name the files in it bare: the window shows the folder they are in.
        folder = std::make_shared<const Folder>(Folder::open(nullptr, path, ""));
        // A folder we may list but not search would show names that can't be opened: refused, as
        // entering it would be.
        Folder::open(folder.get(), ".", "");
    } catch (const FileError& error) {
        throw FileError(Step::Folder, path, error.errorNumber());
    }

    m_folder = std::move(folder);
    m_directory = target;
    m_model->setRootPath(target);
    m_filter->setBrowsed(target);
    const QModelIndex source = m_model->index(target);
    for (QModelIndex level = source; level.isValid(); level = level.parent()) {
        expand(m_filter->mapFromSource(level));
    }
    if (m_model->canFetchMore(source)) {
        m_model->fetchMore(source);
    }
    const QModelIndex shown = m_filter->mapFromSource(source);
    setCurrentIndex(shown);
    scrollTo(shown);

    if (m_fileList) {
        m_fileList->SetDirectory(target);
    }
    emit Changed();
}

QString TDirectoryListBox::pathAt(const QModelIndex& index) const {
    return m_model->filePath(m_filter->mapToSource(index));
}

QModelIndex TDirectoryListBox::indexOf(const QString& dir) const {
    return m_filter->mapFromSource(m_model->index(dir));
}

// ---- drive list

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    Refresh();
    connect(this, &QComboBox::activated, this, &TDriveComboBox::choose);
}

QString TDriveComboBox::Drive() const {
    return currentData().toString();
}

void TDriveComboBox::SetDirList(TDirectoryListBox* dirList) {
    m_dirList = dirList;
    connect(dirList, &TDirectoryListBox::Changed, this, [this] { showVolumeOf(m_dirList->Directory()); });
}

void TDriveComboBox::Refresh() {
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    volumes.append(QStorageInfo::root());
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
    const QString shown = Drive();
    clear();
    for (const QStorageInfo& volume : volumes) {
        // Files bound over files (a container's resolv.conf, say) are mounts too, but not drives.
        if (!volume.isValid() || !QFileInfo(volume.rootPath()).isDir() || findData(volume.rootPath()) >= 0) {
            continue;
        }
        const QString name = volume.name();
        addItem(name.isEmpty() ? volume.rootPath() : QStringLiteral("%1 [%2]").arg(volume.rootPath(), name),
                volume.rootPath());
    }
    setCurrentIndex(std::max(0, findData(shown)));
}

void TDriveComboBox::showVolumeOf(const QString& dir) {
    const QString root = QStorageInfo(dir).rootPath();
    if (findData(root) < 0) {
        Refresh();
    }
    const int index = findData(root);
    if (index >= 0) {
        setCurrentIndex(index);
    }
}

void TDriveComboBox::choose(int index) {
    if (!m_dirList) {
        return;
    }
    TesselApplication::runHandler([&] {
        try {
            m_dirList->SetDirectory(itemData(index).toString());
        } catch (const FileError&) {
            // The list stays where it was; so does the volume shown.
            showVolumeOf(m_dirList->Directory());
            throw;
        }
    });
}

// ---- filter list

TFilterComboBox::TFilterComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, &TFilterComboBox::apply);
}

void TFilterComboBox::SetFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    const QSignalBlocker quiet(this);
    clear();
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        addItem(parts[i], parts[i + 1]);
    }
    setCurrentIndex(count() > 0 ? 0 : -1);
    apply();
}

QStringList TFilterComboBox::Mask() const {
    QStringList patterns = currentData().toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*")) {
            pattern = QStringLiteral("*");
        }
    }
    return patterns.isEmpty() ? QStringList{QStringLiteral("*")} : patterns;
}

void TFilterComboBox::SetFileList(TFileListBox* fileList) {
    m_fileList = fileList;
    apply();
}

void TFilterComboBox::apply() {
    if (m_fileList && m_fileList->Mask() != Mask()) {
        m_fileList->SetMask(Mask());
    }
}

} // namespace tessel
