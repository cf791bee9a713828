// The window in German, as a user whose LANGUAGE asks for it sees it: the captions from the
// window's catalog, the component's sentences from the words unit's, and Qt's own buttons; and
// the longer German and French captions whole at any font size.
#include "Translations.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTranslator>

namespace tessel::test {

// The window's words in language from now on, in place of those installed before.
void speak(const QString& language) {
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QCOMPARE(installTranslations({language}, catalogFolder()), language);
}

class LanguageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TMainForm> m_form;

private slots:
    void init() { openWindow(m_dir, m_form); }
    void cleanup() { closeWindow(m_dir, m_form); }

    void captionsAreGerman_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("label") << "Label1" << QStringLiteral("Äußere Datei:");
        QTest::newRow("key field") << "Label7" << QStringLiteral("SOffSet-Nummer:");
        QTest::newRow("button") << "SpeedButton1" << QStringLiteral("&Sperren");
        QTest::newRow("box") << "StrongLock" << QStringLiteral("Stark");
        QTest::newRow("field") << "BckFileName" << QStringLiteral("Keine Kopie");
    }

    void captionsAreGerman() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        const QWidget* widget = m_form->findChild<QWidget*>(name);
        QVERIFY(widget);
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            text = label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            text = edit->text();
        }
        QCOMPARE(text, caption);
    }

    // The file types are described in German and keep their masks, the English ones.
    void fileTypesKeepTheirMasks() {
        TFilterComboBox* types = m_form->FilterComboBox1;
        QCOMPARE(types->itemText(0), QStringLiteral("Alle Dateien (*.*)"));
        const QStringList english = QString::fromLatin1(TMainForm::FilterText).split(QLatin1Char('|'));
        QCOMPARE(types->count(), english.size() / 2);
        for (int i = 0; i < types->count(); ++i) {
            types->setCurrentIndex(i);
            QCOMPARE(types->Mask().join(QLatin1Char(';')),
                     english.at(2 * i + 1) == QLatin1String("*.*") ? QStringLiteral("*") : english.at(2 * i + 1));
        }
    }

    // A refusal speaks German in its box, made by the words unit; Qt's own buttons are German too.
    void refusalIsGerman() {
        writeFile(m_dir->filePath(QStringLiteral("a.txt")), "plain words");
        m_form->openPaths({m_dir->filePath(QStringLiteral("a.txt"))});
        QTRY_COMPARE(m_form->FileListBox->FileName(), QDir(m_dir->path()).canonicalPath() + QStringLiteral("/a.txt"));
        // Said before the press: the words unit's sentence around the component's refusal, both German.
        QCOMPARE(m_form->SpeedButton2->toolTip(),
                 QStringLiteral("Öffnen würde \"a.txt\" ablehnen: Datei nicht verschlossen (Alt+F)"));
        for (QLineEdit* key : {m_form->FirstPass, m_form->SecondPass, m_form->SOffSetNum, m_form->OffSetNum}) {
            QTest::keyClicks(key, QStringLiteral("k1"));
        }
        QTest::mouseClick(m_form->SpeedButton2, Qt::LeftButton);
        QTRY_VERIFY(!m_form->running());
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.front().text, QStringLiteral("Datei nicht verschlossen"));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("a.txt"))), QByteArray("plain words"));
        const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    }

    // The question's answer names the key words typed differently, each with its German article,
    // in one sentence; nothing is locked.
    void keyWordsTypedDifferently() {
        writeFile(m_dir->filePath(QStringLiteral("b.txt")), "plain words");
        m_form->openPaths({m_dir->filePath(QStringLiteral("b.txt"))});
        QTRY_COMPARE(m_form->FileListBox->FileName(), QDir(m_dir->path()).canonicalPath() + QStringLiteral("/b.txt"));
        for (QLineEdit* key : {m_form->FirstPass, m_form->SecondPass, m_form->SOffSetNum, m_form->OffSetNum}) {
            QTest::keyClicks(key, QStringLiteral("k1"));
        }
        KeyConfirmation::setNextAnswer(
            KeyWords{QStringLiteral("x"), QStringLiteral("k1"), QStringLiteral("k1"), QStringLiteral("y")});
        QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY(!m_form->running());
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.front().text,
                 QStringLiteral("Der Erste Teil und die OffSet-Nummer stimmen bei der zweiten Eingabe nicht mit dem "
                                "Fenster überein: nichts wurde verschlossen. Geben Sie diese Schlüsselwörter im "
                                "Fenster erneut ein und drücken Sie dann Sperren."));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("b.txt"))), QByteArray("plain words"));
    }

    // English wished for first keeps the window English; a language Tessel doesn't speak is passed over.
    void languageChoice() {
        const QString folder = catalogFolder();
        QCOMPARE(installTranslations({QStringLiteral("en_GB"), QStringLiteral("de")}, folder), QString());
        QCOMPARE(installTranslations({QStringLiteral("xx"), QStringLiteral("fr_FR")}, folder), QStringLiteral("fr_FR"));
        speak(QStringLiteral("de"));
    }

    // The translated captions are longer than the English the form was drawn for: none is cut or
    // covered, at the design's size or a large one.
    void captionsFit_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("points");
        for (const char* language : {"de", "fr"}) {
            for (const int points : {8, 14}) {
                QTest::addRow("%s, %d points", language, points) << QString::fromLatin1(language) << points;
            }
        }
    }

    void captionsFit() {
        QFETCH(QString, language);
        QFETCH(int, points);
        m_form.reset();
        speak(language);
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
        const auto restore = qScopeGuard([] {
            useDesignFont();
            speak(QStringLiteral("de"));
        });
        QSettings().remove(QLatin1String(TMainForm::SizeKey));
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QVERIFY(m_form->Label1->text() != QStringLiteral("Outer File:"));
        verifyCaptionsWhole(*m_form);
    }
};

} // namespace tessel::test

int main(int argc, char** argv) {
    tessel::test::prepareEnvironment();
    // Before the application is made: it takes the locale, and the window its words, from these.
    qputenv("LANGUAGE", "de");
    qputenv("LC_ALL", "C.UTF-8");
    tessel::TesselApplication application(argc, argv);
    tessel::test::useDesignFont();
    tessel::test::LanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LanguageTest.moc"
