#include "DirectoryChooser.h"

#include "MessageBoxSeam.h"
#include "UiTestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>

using tessel::DirectoryChooser;
using tessel::MessageBoxSeam;
using tessel::TDirectoryDialog;
using namespace tessel::test;

class DirectoryChooserTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() { MessageBoxSeam::arm(); }
    void cleanup() { MessageBoxSeam::disarm(); }

    void createIfConfirmed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("shown");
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
        QDir(m_dir.path()).mkdir(QStringLiteral("existing"));
        writeFile(m_dir.filePath(QStringLiteral("file")), "a file");
        const QString target = m_dir.filePath(name);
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
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("fresh"))));
        MessageBoxSeam::setNextAnswer(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Directory(), QDir(m_dir.path()).absoluteFilePath(QStringLiteral("fresh")));
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("fresh"))).isDir());
        QCOMPARE(MessageBoxSeam::takeShown().size(), 2);
    }
};

TESSEL_UI_TEST_MAIN(DirectoryChooserTest)
#include "DirectoryChooserTest.moc"
