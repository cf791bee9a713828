/*
 * Drives four linked browsing controls against a real temporary directory and checks what they
 * list, select and signal. Browser links them so that a drive choice reaches the directory tree
 * and a directory set there reaches the file list. Before a test, init fills the directory, notes
 * the process's current directory and opens the browser; cleanup takes this down again. Selections
 * and directory changes are checked at once, while rows are polled with the QTRY macros, because
 * they can come or go later through the event loop.
 */
#include "FileBrowser.h"

#include "UiTestSupport.h"
#include "files/FileLayer.h"
#include "files/Folder.h"

#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <memory>

using tessel::TDirectoryListBox;
using tessel::TDriveComboBox;
using tessel::TFileListBox;
using tessel::TFilterComboBox;
using namespace tessel::test;

namespace {

// The four controls, linked as on the main window.
struct Browser {
    // The links come before show(), so the first SetDirectory in init already runs through the
    // chain. The filter text is label and patterns in turn, split by '|', with ';' between
    // patterns of one entry: "H (*.h)|*.h;*.hpp" is one label with two patterns.
    Browser() {
        window.resize(600, 400);
        dirs.setGeometry(0, 30, 300, 370);
        files.setGeometry(300, 30, 300, 370);
        filter.setGeometry(300, 0, 300, 30);
        drives.SetDirList(&dirs);
        dirs.SetFileList(&files);
        filter.SetFilter(QStringLiteral("All files (*.*)|*.*|MsWord (*.doc)|*.doc|C (*.c)|*.c|H (*.h)|*.h;*.hpp"));
        filter.SetFileList(&files);
        window.show();
    }

    // The rows of the directory tree, top to bottom.
    QStringList treeRows() const {
        QStringList rows;
        // indexBelow follows the rows as the view lays them out, so children of a collapsed folder
        // are left out: beta is listed, its inner is not. The invalid index after the last row
        // ends the loop.
        for (QModelIndex i = dirs.model()->index(0, 0); i.isValid(); i = dirs.indexBelow(i)) {
            rows << i.data().toString();
        }
        return rows;
    }

    // Must stay the first member: the controls take its address as their parent, and members are
    // destroyed in reverse order. The controls thus leave the window before its destructor would
    // delete them as its children.
    QWidget window;
    TDriveComboBox drives{&window};
    TDirectoryListBox dirs{&window};
    TFileListBox files{&window};
    TFilterComboBox filter{&window};
};

} // namespace

class FileBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_here;
    QString m_started;
    std::unique_ptr<Browser> m_browser;

    // The browser holds the folder it shows open; the process's directory stays where it was.
    void verifyHeld(const QString& folder) const {
        // Checked first because the next line dereferences it. A path without a value becomes an
        // empty string and fails the comparison. A failed check returns from this helper only; the
        // calling test goes on.
        QVERIFY(m_browser->dirs.folder());
        QCOMPARE(QString::fromStdString(m_browser->dirs.folder()->currentPath().value_or("")), folder);
        QCOMPARE(QDir::currentPath(), m_started);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The temporary path may run through symbolic links; resolving them first lets it compare
        // equal, as text, with the paths the controls report.
        m_here = QDir(m_dir->path()).canonicalPath();
        for (const char* name :
             {"notes.txt", "Makefile", "main.c", "main.cpp", "util.h", "util.hpp", "Report.DOC", ".hidden"}) {
            writeFile(m_here + '/' + name, name);
        }
        QDir(m_here).mkpath(QStringLiteral("beta/inner"));
        QDir(m_here).mkpath(QStringLiteral("alpha"));
        writeFile(m_here + QStringLiteral("/alpha/inside.txt"), "in alpha");
        m_started = QDir::currentPath();
        m_browser = std::make_unique<Browser>();
        m_browser->dirs.SetDirectory(m_here);
        QVERIFY(QTest::qWaitForWindowExposed(&m_browser->window));
    }

    void cleanup() {
        // The browser goes first, since it holds open the folder that QTemporaryDir then deletes
        // with its contents.
        m_browser.reset();
        QDir::setCurrent(QDir::rootPath());
        m_dir.reset();
    }

    void filter_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("listed");
        // A name without a dot counts under *.*, so Makefile is listed; .hidden and the two
        // folders are not. The order ignores case: Makefile comes between main.cpp and notes.txt.
        QTest::newRow("every file, dotted or not")
            << "All files (*.*)"
            << QStringList{"main.c", "main.cpp", "Makefile", "notes.txt", "Report.DOC", "util.h", "util.hpp"};
        QTest::newRow("case does not matter") << "MsWord (*.doc)" << QStringList{"Report.DOC"};
        QTest::newRow("whole extension") << "C (*.c)" << QStringList{"main.c"};
        QTest::newRow("two patterns") << "H (*.h)" << QStringList{"util.h", "util.hpp"};
    }

    void filter() {
        QFETCH(QString, entry);
        QFETCH(QStringList, listed);
        m_browser->filter.setCurrentIndex(m_browser->filter.findText(entry));
        QTRY_COMPARE(listedFiles(&m_browser->files), listed);
    }

    void filesHaveIcons() {
        QTRY_VERIFY(listedFiles(&m_browser->files).contains(QStringLiteral("notes.txt")));
        const QModelIndex index = m_browser->files.fileModel()->index(m_here + QStringLiteral("/notes.txt"));
        QTRY_VERIFY(!index.data(Qt::DecorationRole).value<QIcon>().isNull());
    }

    void selectionByMouseOrKeyboardIsAClick() {
        QSignalSpy clicks(&m_browser->files, &TFileListBox::Click);
        // Row 0 and the row below it must be settled before the click, or the mouse and the Down
        // key could land on other files.
        QTRY_COMPARE(listedFiles(&m_browser->files).mid(0, 2), (QStringList{"main.c", "main.cpp"}));
        TFileListBox& files = m_browser->files;
        QTest::mouseClick(files.viewport(), Qt::LeftButton, {},
                          files.visualRect(files.model()->index(0, 0, files.rootIndex())).center());
        QCOMPARE(files.FileName(), m_here + QStringLiteral("/main.c"));
        QTest::keyClick(&files, Qt::Key_Down);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(m_browser->files.FileName(), m_here + QStringLiteral("/main.cpp"));
    }

    // Reading the directory again keeps the file the user picked, without a click; once it is
    // gone nothing is selected, and that is a click.
    void rereadKeepsTheSelectionWhileTheFileIsThere() {
        TFileListBox& files = m_browser->files;
        QVERIFY(files.SetFileName(m_here + QStringLiteral("/notes.txt")));
        QSignalSpy clicks(&files, &TFileListBox::Click);
        writeFile(m_here + QStringLiteral("/new.txt"), "new");
        // The name is checked twice: straight after Update, when the rows may still be the old
        // ones, and again once new.txt shows that the new listing has arrived.
        files.Update();
        QCOMPARE(files.FileName(), m_here + QStringLiteral("/notes.txt"));
        QCOMPARE(clicks.count(), 0);
        QTRY_VERIFY(listedFiles(&files).contains(QStringLiteral("new.txt")));
        QCOMPARE(files.FileName(), m_here + QStringLiteral("/notes.txt"));

        QVERIFY(QFile::remove(m_here + QStringLiteral("/notes.txt")));
        files.Update();
        QCOMPARE(files.FileName(), QString());
        QVERIFY(!files.currentIndex().isValid());
        QCOMPARE(clicks.count(), 1);
        QTRY_VERIFY(!listedFiles(&files).contains(QStringLiteral("notes.txt")));
        QCOMPARE(files.FileName(), QString());
    }

    // The list notices a file removed from outside; its row goes, and the selection with it,
    // never to a neighbour.
    void vanishingFileTakesTheSelection_data() {
        QTest::addColumn<QString>("name");
        // The sorted list runs from main.c to util.hpp, so these names cover a row with neighbours
        // on both sides and the two ends.
        QTest::newRow("between two files") << "main.cpp";
        QTest::newRow("first row") << "main.c";
        QTest::newRow("last row") << "util.hpp";
    }

    void vanishingFileTakesTheSelection() {
        QFETCH(QString, name);
        TFileListBox& files = m_browser->files;
        QTRY_VERIFY(listedFiles(&files).contains(name));
        QVERIFY(files.SetFileName(m_here + '/' + name));
        QSignalSpy clicks(&files, &TFileListBox::Click);
        QVERIFY(QFile::remove(m_here + '/' + name));
        QTRY_VERIFY(!listedFiles(&files).contains(name));
        QCOMPARE(files.FileName(), QString());
        QVERIFY(!files.currentIndex().isValid());
        QCOMPARE(clicks.count(), 1);
    }

    void selectingByName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("selected");
        QTest::newRow("a listed file") << "notes.txt" << true;
        QTest::newRow("a missing file") << "absent.txt" << false;
        QTest::newRow("a folder") << "alpha" << false;
        QTest::newRow("a file of another folder") << "alpha/inside.txt" << false;
    }

    void selectingByName() {
        QFETCH(QString, path);
        QFETCH(bool, selected);
        TFileListBox& files = m_browser->files;
        // Starting from a selected Makefile makes both outcomes a change: a listed name moves the
        // selection, a refused one clears it. Either way one click is counted.
        QVERIFY(files.SetFileName(m_here + QStringLiteral("/Makefile")));
        QSignalSpy clicks(&files, &TFileListBox::Click);
        QCOMPARE(files.SetFileName(m_here + '/' + path), selected);
        QCOMPARE(files.FileName(), selected ? m_here + '/' + path : QString());
        QCOMPARE(clicks.count(), 1);
    }

    void browsingElsewhereLeavesNothingSelected() {
        TFileListBox& files = m_browser->files;
        QVERIFY(files.SetFileName(m_here + QStringLiteral("/notes.txt")));
        QSignalSpy clicks(&files, &TFileListBox::Click);
        m_browser->dirs.SetDirectory(m_here + QStringLiteral("/alpha"));
        QCOMPARE(files.FileName(), QString());
        QCOMPARE(clicks.count(), 1);
    }

    void treeShowsThePathAndTheSubdirectories() {
        // A path /tmp/x splits into tmp and x and, with the root put back in front, is expected as
        // the rows /, tmp, x, alpha, beta.
        QStringList expected = m_here.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        expected.prepend(QStringLiteral("/"));
        QTRY_COMPARE(m_browser->treeRows(), expected + (QStringList{"alpha", "beta"}));
        verifyHeld(m_here);
    }

    void openingADirectoryBrowsesIt() {
        TDirectoryListBox& dirs = m_browser->dirs;
        QSignalSpy changes(&dirs, &TDirectoryListBox::Changed);
        QModelIndex alpha;
        // The assignment sits inside the polled expression, so the lookup is repeated until the
        // row has been loaded and alpha holds the index to double-click.
        QTRY_VERIFY((alpha = dirs.indexOf(m_here + QStringLiteral("/alpha"))).isValid());
        doubleClick(dirs.viewport(), dirs.visualRect(alpha).center());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(dirs.Directory(), m_here + QStringLiteral("/alpha"));
        verifyHeld(m_here + QStringLiteral("/alpha"));
        QCOMPARE(m_browser->files.Directory(), m_here + QStringLiteral("/alpha"));
        QTRY_COMPARE(listedFiles(&m_browser->files), QStringList{"inside.txt"});
        // alpha has no subdirectories, so its own row ends the tree, and its sibling beta is gone.
        QTRY_COMPARE(m_browser->treeRows().last(), QStringLiteral("alpha"));

        // Enter on an ancestor goes back up; the siblings show again.
        dirs.setCurrentIndex(dirs.indexOf(m_here));
        QTest::keyClick(dirs.viewport(), Qt::Key_Return);
        QCOMPARE(dirs.Directory(), m_here);
        // mid(size - 2) keeps the last two rows and drops the ancestors, whose number depends on
        // where the temporary directory lies.
        QTRY_COMPARE(m_browser->treeRows().mid(m_browser->treeRows().size() - 2), (QStringList{"alpha", "beta"}));
    }

    void unenterableDirectoryChangesNothing() {
        QSignalSpy changes(&m_browser->dirs, &TDirectoryListBox::Changed);
        // gone is never created, so SetDirectory must throw, and the old directory must still be
        // held afterwards.
        QVERIFY_THROWS_EXCEPTION(tessel::FileError, m_browser->dirs.SetDirectory(m_here + QStringLiteral("/gone")));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_browser->dirs.Directory(), m_here);
        verifyHeld(m_here);
    }

    void driveListFollowsAndMovesTheBrowser() {
        TDriveComboBox& drives = m_browser->drives;
        const QString volume = QStorageInfo(m_here).rootPath();
        QCOMPARE(drives.Drive(), volume);
        // The volume is already the current entry, and Qt emits activated for a user's choice, not
        // for an index set in code. Emitting it by hand plays that choice and takes the browser
        // from m_here to the volume's root.
        emit drives.activated(drives.currentIndex());
        QCOMPARE(m_browser->dirs.Directory(), volume);
        verifyHeld(volume);
    }
};

TESSEL_UI_TEST_MAIN(FileBrowserTest)
#include "FileBrowserTest.moc"
