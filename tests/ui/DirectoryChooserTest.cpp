/*
 * Checks the directory chooser against real temporary folders, with its message boxes going
 * through MessageBoxSeam. Each test sets the next answer, calls the code under test, then compares
 * the recorded texts or their number with what is on the disk. The last test reads the dialog's
 * tree through its model and expects sorted rows.
 */
#include "DirectoryChooser.h"

#include "MessageBoxSeam.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>

using tessel::DirectoryChooser;
using tessel::MessageBoxSeam;
using tessel::TDirectoryDialog;
using namespace tessel::test;

class DirectoryChooserTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Qt Test calls this before each test function and each data row, so every row starts with the
    // seam armed anew.
    void init() { MessageBoxSeam::arm(); }
    void cleanup() { MessageBoxSeam::disarm(); }

    void createIfConfirmed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("shown");
        // The answer is the opposite of the result here and in the last row: an existing directory
        // succeeds without a yes, and a file is refused despite one.
        QTest::newRow("existing directory") << "existing" << false << true << QStringList{};
        QTest::newRow("new, confirmed") << "new/two/levels" << true << true << QStringList{"Create directory \"%1\"?"};
        QTest::newRow("new, declined") << "declined" << false << false << QStringList{"Create directory \"%1\"?"};
        QTest::newRow("a file stands there")
            << "file" << true << false << QStringList{"\"%1\" exists and is not a directory"};
    }

    void createIfConfirmed() {
        QFETCH(QString, name);
        QFETCH(bool, answer);
        QFETCH(bool, result);
        QFETCH(QStringList, shown);
        // The rows share m_dir, so from the second row on this mkdir fails harmlessly because the
        // folder is already there.
        QDir(m_dir.path()).mkdir(QStringLiteral("existing"));
        writeFile(m_dir.filePath(QStringLiteral("file")), "a file");
        const QString target = m_dir.filePath(name);
        // Taken before the call, so that the last comparison can tell whether a file at the target
        // is still a file.
        const bool wasFile = QFileInfo(target).isFile();
        MessageBoxSeam::setNextAnswer(answer);

        QCOMPARE(DirectoryChooser::createIfConfirmed(nullptr, target), result);
        QStringList texts;
        for (const MessageBoxSeam::Shown& box : MessageBoxSeam::takeShown()) {
            texts << box.text;
        }
        for (QString& text : shown) {
            text = text.arg(target);
        }
        QCOMPARE(texts, shown);
        QCOMPARE(QFileInfo(target).isDir(), result);
        QCOMPARE(QFileInfo(target).isFile(), wasFile);
    }

    void dialogAcceptsANewNameOnlyOnceCreated() {
        TDirectoryDialog dialog(nullptr, m_dir.path());
        QCOMPARE(dialog.PathEdit()->text(), QDir(m_dir.path()).absolutePath());
        // A relative name is taken inside the directory the dialog opened on.
        dialog.PathEdit()->setText(QStringLiteral("fresh"));
        MessageBoxSeam::setNextAnswer(false);
        dialog.accept();
        // A QDialog's result starts as Rejected, so this shows that the declined accept() did not
        // go through; the same dialog is then accepted again.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("fresh"))));
        MessageBoxSeam::setNextAnswer(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Directory(), QDir(m_dir.path()).absoluteFilePath(QStringLiteral("fresh")));
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("fresh"))).isDir());
        QCOMPARE(MessageBoxSeam::takeShown().size(), 2);
    }

    // The tree lists folders by name, as the window's own tree does, whatever order the disk keeps:
    // the start folder's subfolders and the folders beside it on the way up.
    void treeIsSorted() {
        // A folder of its own: m_dir may hold what other tests made, which would add rows to the
        // list compared.
        QTemporaryDir dir;
        const QStringList made{"zeta", "alpha", "Mid", "beta", "omega", "delta", "Kappa", "gamma"};
        for (const QString& name : made) {
            QVERIFY(QDir(dir.path()).mkpath(name + QStringLiteral("/") + name));
            // Mid gets the same eight names as the folder above it, so one sorted list serves both
            // comparisons.
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Mid/") + name));
        }
        TDirectoryDialog dialog(nullptr, dir.filePath(QStringLiteral("Mid")));
        const QAbstractItemModel* model = dialog.Tree()->model();
        // The rows of the tree under the row of folder, top to bottom.
        const auto shown = [&](const QString& folder) {
            // Climbs from the current row to folder. If it isn't found, parent ends invalid and
            // the list stays empty, rather than giving the model's top-level rows.
            QModelIndex parent = dialog.Tree()->currentIndex();
            while (parent.isValid() && dialog.PathAt(parent) != folder) {
                parent = parent.parent();
            }
            QStringList names;
            for (int row = 0; parent.isValid() && row < model->rowCount(parent); ++row) {
                names << QFileInfo(dialog.PathAt(model->index(row, 0, parent))).fileName();
            }
            return names;
        };
        QStringList sorted = made;
        // Ignoring case gives alpha, beta, delta, gamma, Kappa, Mid, omega, zeta; a case-sensitive
        // order would put Kappa and Mid first.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // Retried while events are processed, until it matches or times out, so rows may arrive or
        // be sorted late.
        QTRY_COMPARE(shown(dir.filePath(QStringLiteral("Mid"))), sorted);
        QTRY_COMPARE(shown(dir.path()), sorted);
    }
};

TESSEL_UI_TEST_MAIN(DirectoryChooserTest)
#include "DirectoryChooserTest.moc"
