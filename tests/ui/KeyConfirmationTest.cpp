/*
 * Checks the dialog that asks for four key words again, and KeyConfirmation, which can answer in
 * its place. init opens a dialog for one file and waits until it is active, so typed keys reach
 * the focused field; tests that need another name, file list or strength build their own. Once
 * KeyConfirmation is armed, confirm compares a queued answer with the words passed in.
 * MessageBoxSeam is armed for every test, and cleanup fails one that left a recorded box
 * uncollected.
 */
#include "KeyConfirmation.h"

#include "MessageBoxSeam.h"
#include "StrengthMeter.h"
#include "UiTestSupport.h"
#include "words/Sentences.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using tessel::KeyConfirmation;
using tessel::KeyWords;
using tessel::MessageBoxSeam;
using tessel::TKeyConfirmationDialog;

class KeyConfirmationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TKeyConfirmationDialog> m_dialog;

    // Keys go to whatever has the focus, so the dialog must be active with its first field
    // focused. Tab is pressed between words but not after the last: four words take three Tabs and
    // leave the focus in field 3.
    void type(const KeyWords& words) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            QTest::keyClicks(QApplication::focusWidget(), words[i]);
            if (i + 1 < words.size()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        }
    }

private slots:
    void init() {
        MessageBoxSeam::arm();
        m_dialog = std::make_unique<TKeyConfirmationDialog>(nullptr, QStringLiteral("report.pdf"));
        m_dialog->show();
        QApplication::setActiveWindow(m_dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    }

    void cleanup() {
        // The dialog goes first, so a box raised while it closes is counted too. A test that
        // expects a box must take it itself before it ends, or the check below fails.
        m_dialog.reset();
        QVERIFY(MessageBoxSeam::takeShown().isEmpty());
        MessageBoxSeam::disarm();
        KeyConfirmation::disarm();
    }

    // The eye shows the four words typed here; a capital without Shift warns of Caps Lock.
    void showAndCapsLock() {
        const auto* capsLock = m_dialog->findChild<QLabel*>(QStringLiteral("CapsLock"));
        QVERIFY(capsLock);
        QVERIFY(!capsLock->isVisible());
        // keyClick sends no modifier unless told to, so a plain 'Q' looks like a letter typed with
        // Caps Lock on; the lower-case one that follows takes the warning back.
        QTest::keyClick(m_dialog->Field(0), 'Q');
        QVERIFY(capsLock->isVisible());
        QTest::keyClick(m_dialog->Field(0), 'q');
        QVERIFY(!capsLock->isVisible());
        QCOMPARE(m_dialog->Field(2)->echoMode(), QLineEdit::Password);
        m_dialog->findChild<QAction*>(QStringLiteral("Confirm1Show"))->trigger();
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(m_dialog->Field(i)->echoMode(), QLineEdit::Normal);
        }
    }

    // A name of 250 characters is cut short in the middle: the dialog and its buttons stay on a
    // small screen.
    void longNameIsCutShort() {
        // Two different letters tell the ends apart: the shortened name must still open with a's
        // and close with z's, and the ellipsis U+2026 must appear.
        const QString name = QString(125, QLatin1Char('a')) + QString(125, QLatin1Char('z'));
        TKeyConfirmationDialog dialog(nullptr, name);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(dialog.width() < 560, qPrintable(QString::number(dialog.width())));
        const QString intro = dialog.findChild<QLabel*>()->text();
        QVERIFY(intro.contains(QStringLiteral("\"aaa")));
        QVERIFY(intro.contains(QStringLiteral("zzz\"")));
        QVERIFY(intro.contains(QChar(0x2026)));
    }

    // Several files: how many and where from, in plain words, and that each keeps its own name.
    void severalFilesAreCounted_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<bool>("wipe");
        QTest::addColumn<QString>("said");
        // A single folder is named, while several are just counted: /a/x and /b/y give "2 files
        // from 2 folders".
        QTest::newRow("one folder") << QStringList{"/home/ann/letters/a", "/home/ann/letters/b", "/home/ann/letters/c"}
                                    << QStringList{"/home/ann/letters"} << false
                                    << "to lock 3 files from \"/home/ann/letters\".";
        QTest::newRow("two folders") << QStringList{"/a/x", "/b/y"} << QStringList{"/a", "/b"} << true
                                     << "to lock 2 files from 2 folders.";
        QTest::newRow("one left") << QStringList{"/a/x"} << QStringList{"/a"} << false << "to lock 1 file from \"/a\".";
    }

    // ... what becomes of the originals, and which files they are, each with its folder.
    void severalFilesAreCounted() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(bool, wipe);
        QFETCH(QString, said);
        TKeyConfirmationDialog dialog(nullptr, files, folders, wipe);
        // findChild without a name returns the first label found, so the tests that call it this
        // way rely on the introduction being that label.
        const QString intro = dialog.findChild<QLabel*>()->text();
        QVERIFY2(intro.contains(said), qPrintable(intro));
        QVERIFY2(intro.contains(QStringLiteral("Each file keeps its own name, with .Tessel after it")),
                 qPrintable(intro));
        // The wording follows the number of files: "one left" expects "The original is then
        // deleted.", while "two folders", with wipe set, expects "The originals are then
        // overwritten with zero bytes and deleted."
        const QString fate =
            files.size() == 1 ? QStringLiteral("The original is then ") : QStringLiteral("The originals are then ");
        QVERIFY2(intro.contains(fate + (wipe ? QStringLiteral("overwritten with zero bytes and deleted.")
                                             : QStringLiteral("deleted."))),
                 qPrintable(intro));
        const auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("Files"));
        QVERIFY(list);
        QCOMPARE(list->topLevelItemCount(), files.size());
        // Rows keep the order of the files passed in; /a/x must show x in column 0 and /a in
        // column 1.
        for (int i = 0; i < files.size(); ++i) {
            const QFileInfo file(files[i]);
            QCOMPARE(list->topLevelItem(i)->text(0), file.fileName());
            QCOMPARE(list->topLevelItem(i)->text(1), file.absolutePath());
        }
    }

    // One file: the question says the original is deleted, overwritten first with Security.
    void originalsFateIsSaid() {
        // endsWith also shows that nothing follows this sentence when no strength is given.
        QVERIFY(m_dialog->findChild<QLabel*>()->text().endsWith(QStringLiteral("The original is then deleted.")));
        QVERIFY(!m_dialog->findChild<QTreeWidget*>());
        const TKeyConfirmationDialog wiping(nullptr, QStringLiteral("a.txt"), true);
        QVERIFY(wiping.findChild<QLabel*>()->text().endsWith(
            QStringLiteral("The original is then overwritten with zero bytes and deleted.")));
    }

    // Before a strong Encode the question shows the window's meter and says its verdict, the
    // warning for weak words; before a fixed one it says nothing of strength.
    void strongLockSaysHowHardTheWordsAre_data() {
        QTest::addColumn<double>("bits");
        QTest::addColumn<QString>("starts");
        // The bits are cut down to a whole power, not rounded: 20.9 is said as 2^20. That strength
        // gets the warning, 90.0 the plain statement.
        QTest::newRow("weak") << 20.9
                              << "Strong lock: these key words are easy to guess (about 2^20 tries); longer, less "
                                 "common words keep the file safer; key words also used for a file of the fixed";
        QTest::newRow("hard") << 90.0 << "Strong lock: these key words take about 2^90 tries to guess; key words also";
    }

    void strongLockSaysHowHardTheWordsAre() {
        QFETCH(double, bits);
        QFETCH(QString, starts);
        const tessel::KeyStrength strength{bits};
        // Runs once for the single-file constructor and once for the one with file and folder
        // lists; both must say the same for the same strength.
        for (const bool several : {false, true}) {
            const std::unique_ptr<TKeyConfirmationDialog> dialog =
                several ? std::make_unique<TKeyConfirmationDialog>(nullptr, QStringList{"/a/x", "/a/y"},
                                                                   QStringList{"/a"}, false, strength)
                        : std::make_unique<TKeyConfirmationDialog>(nullptr, QStringLiteral("a.txt"), false, strength);
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            const auto* said = dialog->findChild<QLabel*>(QStringLiteral("Strength"));
            QVERIFY(said && said->isVisible());
            QVERIFY2(said->text().startsWith(starts), qPrintable(said->text()));
            // The table holds just the start of the text; here the whole of it must equal
            // strengthSaid, and the accessible name must carry it too.
            QCOMPARE(said->text(), KeyConfirmation::strengthSaid(strength));
            QCOMPARE(said->accessibleName(), said->text());
            const auto* meter = dialog->findChild<tessel::StrengthMeter*>(QStringLiteral("StrengthBar"));
            QVERIFY(meter && meter->isVisible());
            QCOMPARE(meter->text(), QString::fromStdString(tessel::strengthWords(strength.level())));
            QVERIFY(meter->fitsEveryLevel());
        }
        // The dialog from init was built without a strength, so the label and the meter must not
        // exist at all, rather than be hidden.
        QVERIFY(!m_dialog->findChild<QLabel*>(QStringLiteral("Strength")));
        QVERIFY(!m_dialog->findChild<tessel::StrengthMeter*>());
        // The seam records what the question said, and nothing for a fixed Encode.
        KeyConfirmation::arm();
        // No answer is queued, so the words passed in count as typed again and confirm is true.
        // The second call leaves the strength out and must still record an entry, an empty one, so
        // the list has one per question.
        QVERIFY(
            KeyConfirmation::confirm(nullptr, QStringLiteral("a.txt"), {"a", "b", "c", "d"}, false, nullptr, strength));
        QVERIFY(KeyConfirmation::confirm(nullptr, QStringLiteral("b.txt"), {"a", "b", "c", "d"}));
        QCOMPARE(KeyConfirmation::takeStrengthSaid(), (QList<QString>{KeyConfirmation::strengthSaid(strength), {}}));
    }

    // Four masked fields in the window's order, the focus in the first.
    void fields() {
        QVERIFY(m_dialog->isModal());
        QVERIFY(m_dialog->findChild<QLabel*>()->text().contains(QStringLiteral("\"report.pdf\"")));
        const auto* form = m_dialog->findChild<QFormLayout*>();
        QVERIFY(form);
        QStringList labels;
        // Field(n) must sit in form row n, so that an index into the fields matches the label
        // beside it.
        for (int row = 0; row < form->rowCount(); ++row) {
            labels << qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
            QCOMPARE(form->itemAt(row, QFormLayout::FieldRole)->widget(), m_dialog->Field(std::size_t(row)));
        }
        QCOMPARE(labels, (QStringList{"First Part:", "Second Part:", "SOffSet Number:", "OffSet Number:"}));
        QTRY_COMPARE(QApplication::focusWidget(), m_dialog->Field(0));
        for (std::size_t i = 0; i < 4; ++i) {
            QLineEdit* field = m_dialog->Field(i);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            // Seven characters go in and six stay: the field stops at its length limit and drops
            // the g.
            QTest::keyClicks(field, QStringLiteral("abcdefg"));
            QCOMPARE(field->text(), QStringLiteral("abcdef"));
            QCOMPARE(field->displayText(), QStringLiteral("******"));
        }
    }

    // Tab goes from field to field; Enter in any field confirms what was typed.
    void tabThenEnterConfirms() {
        QTRY_COMPARE(QApplication::focusWidget(), m_dialog->Field(0));
        type({"ab1", "x9z", "q", "77"});
        QCOMPARE(QApplication::focusWidget(), m_dialog->Field(3));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QVERIFY(!m_dialog->isVisible());
        // Words() is read after the dialog has closed: accepting hides it but leaves the typed
        // text readable.
        QCOMPARE(m_dialog->Words(), (KeyWords{"ab1", "x9z", "q", "77"}));
    }

    void escapeAndCancelCancel_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel") << false;
    }

    void escapeAndCancelCancel() {
        QFETCH(bool, escape);
        type({"ab1", "x9z", "q", "77"});
        if (escape) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            m_dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        }
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        // QDialog::Rejected is 0, which is also the result of a dialog not yet finished, so the
        // hidden window is what shows that it closed.
        QVERIFY(!m_dialog->isVisible());
    }

    // The seam: the answer given, or the typed words when none is queued; a difference is reported
    // by field name.
    void confirmCompares() {
        const KeyWords typed{"ab1", "x9z", "q", "77"};
        KeyConfirmation::arm();
        QVERIFY(KeyConfirmation::confirm(nullptr, QStringLiteral("a.txt"), typed));
        // An empty optional stands for a cancelled dialog: confirm returns false, and no message
        // box appears, as there are no words to compare.
        KeyConfirmation::setNextAnswer(std::nullopt);
        QVERIFY(!KeyConfirmation::confirm(nullptr, QStringLiteral("b.txt"), typed));
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        // Only the third word differs, and only by case: Q against q. The comparison must notice
        // this and name the field by its label in the form.
        KeyConfirmation::setNextAnswer(KeyWords{"ab1", "x9z", "Q", "77"});
        QVERIFY(!KeyConfirmation::confirm(nullptr, QStringLiteral("c.txt"), typed));
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(QStringLiteral("The SOffSet Number typed again is not the same")));
        // Questions are recorded whatever their outcome: the confirmed, cancelled and mismatched
        // names come back in the order asked.
        QCOMPARE(KeyConfirmation::takeAsked(), (QList<QString>{"a.txt", "b.txt", "c.txt"}));
    }
};

TESSEL_UI_TEST_MAIN(KeyConfirmationTest)
#include "KeyConfirmationTest.moc"
