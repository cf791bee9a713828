#include "MessageBoxSeam.h"

#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

using tessel::MessageBoxSeam;

class MessageBoxSeamTest : public QObject {
    Q_OBJECT

private slots:
    // Enter closes the box, also right after the detail was unfolded with "Show Details...".
    void enterClosesAfterShowDetails_data() {
        QTest::addColumn<int>("toggles");
        QTest::newRow("detail folded") << 0;
        QTest::newRow("detail shown") << 1;
        QTest::newRow("detail shown and folded again") << 2;
    }

    void enterClosesAfterShowDetails() {
        QFETCH(int, toggles);
        const std::unique_ptr<QMessageBox> box = MessageBoxSeam::informationBox(
            nullptr, QStringLiteral("Information"), QStringLiteral("Possible Internal problem, contact Pellworth"),
            QStringLiteral("write \"a.txt.Tessel\": No space left on device"));
        box->show();
        QApplication::setActiveWindow(box.get());
        QVERIFY(QTest::qWaitForWindowActive(box.get()));
        QAbstractButton* details = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole) {
                details = button;
            }
        }
        QVERIFY(details);
        for (int i = 0; i < toggles; ++i) {
            QTest::mouseClick(details, Qt::LeftButton);
        }
        QCOMPARE(box->findChild<QTextEdit*>()->isVisible(), toggles % 2 == 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!box->isVisible());
        QCOMPARE(box->clickedButton(), box->button(QMessageBox::Ok));
    }

    // The cause stands in the box's main text beneath the message; a long name in it is cut short
    // so the box fits a small screen, and the detail keeps the name whole.
    void causeInTheMainText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short name") << "a.txt.Tessel" << false;
        QTest::newRow("250 characters") << QString(250, QLatin1Char('n')) << true;
    }

    void causeInTheMainText() {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        const QString cause = QStringLiteral("naming \"%1\" failed: it exists already").arg(name);
        const std::unique_ptr<QMessageBox> box = MessageBoxSeam::informationBox(
            nullptr, QStringLiteral("Information"), QStringLiteral("Possible Internal problem, contact Pellworth"),
            cause, cause);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QCOMPARE(box->text(), QStringLiteral("Possible Internal problem, contact Pellworth"));
        QVERIFY(box->informativeText().startsWith(QStringLiteral("naming \"")));
        QVERIFY(box->informativeText().endsWith(QStringLiteral("failed: it exists already")));
        QCOMPARE(box->informativeText() == cause, !cut);
        // Show Details only where it tells more than the main text.
        QCOMPARE(box->detailedText(), cut ? cause : QString());
        QVERIFY2(box->width() < 700, qPrintable(QString::number(box->width())));
    }
};

TESSEL_UI_TEST_MAIN(MessageBoxSeamTest)
#include "MessageBoxSeamTest.moc"
