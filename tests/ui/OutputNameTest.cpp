#include "OutputName.h"

#include "UiTestSupport.h"

#include <QObject>
#include <QStringList>
#include <QTest>

using tessel::proposedOutputName;

class OutputNameTest : public QObject {
    Q_OBJECT

private slots:
    void proposal_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("free file") << "letter.txt" << false << QStringList{} << "letter.txt.Tessel";
        QTest::newRow("free file named like a locked one")
            << "letter.txt.Tessel" << false << QStringList{} << "letter.txt.Tessel.Tessel";
        QTest::newRow("its locked name is taken")
            << "plan.txt" << false << QStringList{"plan.txt.Tessel"} << "plan (2).txt.Tessel";
        QTest::newRow("and the next") << "plan.txt" << false << QStringList{"plan.txt.Tessel", "plan (2).txt.Tessel"}
                                      << "plan (3).txt.Tessel";
        QTest::newRow("taken, without an ending")
            << "notes" << false << QStringList{"notes.Tessel"} << "notes (2).Tessel";
        QTest::newRow("taken, a hidden file")
            << ".profile" << false << QStringList{".profile.Tessel"} << ".profile (2).Tessel";
        QTest::newRow("nothing selected") << "" << false << QStringList{} << "";
        QTest::newRow("nothing selected, locked") << "" << true << QStringList{} << "";
        QTest::newRow("locked file") << "letter.txt.Tessel" << true << QStringList{} << "letter.txt";
        QTest::newRow("its name is taken")
            << "letter.txt.Tessel" << true << QStringList{"letter.txt"} << "letter (opened).txt";
        QTest::newRow("and the next opened")
            << "letter.txt.Tessel" << true << QStringList{"letter.txt", "letter (opened).txt"}
            << "letter (opened 2).txt";
        QTest::newRow("no ending under the suffix")
            << "notes.Tessel" << true << QStringList{"notes"} << "notes (opened)";
        QTest::newRow("a hidden file's dot is no ending")
            << ".profile.Tessel" << true << QStringList{".profile"} << ".profile (opened)";
        QTest::newRow("locked under another name") << "report.lck" << true << QStringList{} << "report.lck (opened)";
        QTest::newRow("the suffix alone") << ".Tessel" << true << QStringList{} << ".Tessel (opened)";
        QTest::newRow("the suffix in another case")
            << "letter.txt.tessel" << true << QStringList{} << "letter.txt.tessel (opened)";
    }

    void proposal() {
        QFETCH(QString, name);
        QFETCH(bool, locked);
        QFETCH(QStringList, taken);
        QFETCH(QString, proposed);
        QCOMPARE(proposedOutputName(name, locked, [&taken](const QString& n) { return taken.contains(n); }), proposed);
    }
};

TESSEL_UI_TEST_MAIN(OutputNameTest)
#include "OutputNameTest.moc"
