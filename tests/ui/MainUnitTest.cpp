#include "MainUnit.h"
#include "StrengthMeter.h"
#include "StrongLockBox.h"

#include "DirectoryChooser.h"
#include "FileBrowser.h"
#include "MessageBoxSeam.h"
#include "OperationRunner.h"
#include "Panel.h"
#include "UiTestSupport.h"
#include "files/Folder.h"
#include "words/Sentences.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QFocusFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

using tessel::DirectoryChooser;
using tessel::KeyConfirmation;
using tessel::KeyWords;
using tessel::MessageBoxSeam;
using tessel::TMainForm;
using tessel::TPanel;
using tessel::TQuarnel;
using tessel::WindowInfoBox;
using namespace tessel::test;

namespace {

const QString Information = QStringLiteral("Information");

// The widget's real type decides which text is read. A widget of another kind gives an empty
// string, which fails the comparison in layout(), since that runs only for rows with a caption to
// expect.
QString captionOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        // Without the mark of the Alt letter.
        return QString(button->text()).remove(QLatin1Char('&'));
    }
    if (const auto* panel = qobject_cast<const TPanel*>(widget)) {
        return panel->Caption();
    }
    return {};
}

// Holds the operation's thread where a hook runs, the first time it runs, until the test lets it
// go (at the latest when the holder goes), so that the test acts on the window while the
// operation is surely under way.
class Holder {
public:
    Holder() = default;
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { letGo(); }
    std::function<void()> hook() const {
        // The hook captures the shared state and not the Holder, so it stays valid if the window
        // keeps it after the Holder has gone. exchange returns false on the first call alone, so
        // the thread waits once and later calls pass straight through. If letGo has already run,
        // the semaphore holds its permit and the first call doesn't wait either.
        return [state = m_state] {
            if (!state->reached.exchange(true)) {
                state->go.acquire();
            }
        };
    }
    bool reached() const { return m_state->reached; }
    void letGo() {
        // A test calls this and the destructor calls it again; the flag makes the second call do
        // nothing, so the semaphore is released once.
        if (!std::exchange(m_let, true)) {
            m_state->go.release();
        }
    }

private:
    struct State {
        // Set by the operation's thread and polled by the window's thread, hence atomic.
        std::atomic<bool> reached{false};
        QSemaphore go;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    bool m_let = false;
};

} // namespace

class MainUnitTest : public QObject {
    Q_OBJECT

private:
    // Two forms of the same place: path() is for reaching files on disk, while plain() starts from
    // the canonical folder, as the window reports it. If the temporary folder lies behind a
    // symbolic link the two differ as text, so comparisons with FileName() or Directory() need
    // plain().
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString plain(const QString& name) const { return QDir(m_dir->path()).canonicalPath() + QLatin1Char('/') + name; }

    // Clicks a file of the browsed directory, as the user would; with Ctrl it is added to the selection.
    void clickFile(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
        // Listed by the model's own reading first: a row made by asking for the file by name can
        // vanish again when a reading of the folder that began before the file was written ends.
        QTRY_VERIFY(listedFiles(m_form->FileListBox).contains(name));
        // The index is built from the folder being browsed, not from the temporary folder, so the
        // helper also works after the window has moved into a subfolder.
        const QModelIndex index =
            m_form->FileListBox->fileModel()->index(m_form->FileListBox->Directory() + '/' + name);
        QVERIFY(index.isValid());
        // A row outside the viewport has a rectangle outside it too, and the click would then miss
        // the list. Scrolling comes before the rectangle is asked for.
        m_form->FileListBox->scrollTo(index);
        QTest::mouseClick(m_form->FileListBox->viewport(), Qt::LeftButton, modifiers,
                          m_form->FileListBox->visualRect(index).center());
    }

    // The words are typed key by key and added to what a field already holds. The fields must
    // therefore be empty, as they are at the start and after a success; after a refusal they keep
    // their words, and tests replace those with setText or clear the fields first. By default the
    // first part "ab1" goes with the offset "77", and the second part "x9z" with "q".
    void fillKeys(const char* first = "ab1", const char* second = "x9z", const char* sOffSet = "q",
                  const char* offSet = "77") {
        QTest::keyClicks(m_form->FirstPass, QLatin1String(first));
        QTest::keyClicks(m_form->SecondPass, QLatin1String(second));
        QTest::keyClicks(m_form->SOffSetNum, QLatin1String(sOffSet));
        QTest::keyClicks(m_form->OffSetNum, QLatin1String(offSet));
    }

    // Presses an action button and waits for the operation it started, if any, to end.
    void press(QPushButton* button) {
        // When an operation starts, running() is true by the time the click returns, so the poll
        // can't end too early. When the press is refused or cancelled nothing runs and the poll
        // ends at once, so the helper serves both cases.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!m_form->running());
    }

    void activate() {
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    // The state the window shows when no file is selected.
    void verifyNothingSelected() {
        QCOMPARE(m_form->FileListBox->FileName(), QString());
        QCOMPARE(m_form->quarnel().File_In(), std::string());
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File access denied"));
        QCOMPARE(m_form->FileOwner->text(), QString());
        QCOMPARE(m_form->OuterFileName->text(), QString());
    }

    QString banner() const { return m_form->Panel9->Caption(); }

    // The window holds the browsed folder open; the process's directory stays where it started.
    void verifyHeld(const QString& folder) const {
        QCOMPARE(QString::fromStdString(m_form->DirectoryListBox->folder()->currentPath().value_or("")), folder);
        QCOMPARE(QDir::currentPath(), QDir(m_dir->path()).canonicalPath());
    }

    // Opens the window again, as a new run that remembers value under key.
    void reopenWith(const char* key, const QVariant& value) {
        // The old window is destroyed before the setting is written, so nothing it might store can
        // replace the value, and the new window finds the value in place when it is built.
        m_form.reset();
        QSettings().setValue(QLatin1String(key), value);
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TMainForm> m_form;
    // The footer's text as the window opened. Tests compare with it to see that nothing has been
    // reported, or that an earlier report has been taken back.
    QString m_banner;

private slots:
    void init() {
        openWindow(m_dir, m_form);
        m_banner = banner();
    }

    void cleanup() {
        DirectoryChooser::disarm();
        // A test that leaves an operation running would leave its wait cursor to the next ones.
        const bool running = m_form && m_form->running();
        QTRY_VERIFY(!m_form || !m_form->running());
        closeWindow(m_dir, m_form);
        QVERIFY2(!running, "the operation was still running as the test ended");
    }

    void window() {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Tessel v. 1.0 (.exe)"));
        // The design size, from which the window may grow, and shrink where a screen is smaller.
        QCOMPARE(m_form->size(), QSize(490, 347));
        QCOMPARE(m_form->minimumSize(), TMainForm::SmallestSize);
        QCOMPARE(m_form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(m_form->pos(), QPoint(142, 132));
        const Qt::WindowFlags flags = m_form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QCOMPARE(m_form->font().pointSize(), 8);
        QVERIFY(m_form->Panel9->Caption().startsWith(QStringLiteral("Tessel ")));
    }

    void layout_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("caption");
        // Labels size to their text in the platform's font: only their place is checked.
        const auto row = [](const char* name, const char* parent, QRect bounds, const char* caption = "") {
            QTest::newRow(name) << QString::fromLatin1(parent) << bounds << QString::fromLatin1(caption);
        };
        // Panel1 fills the window through a scroll area, which scrolls only below the design size.
        row("Panel1", "qt_scrollarea_viewport", {0, 0, 490, 347}, "Panel1");
        row("Panel2", "Panel1", {5, 40, 337, 147}, "Panel1");
        row("DirectoryListBox", "Panel2", {2, 2, 166, 143});
        row("Panel3", "Panel1", {5, 5, 337, 33});
        row("DriveComboBox1", "Panel3", {8, 7, 145, 19});
        row("FilterComboBox1", "Panel3", {184, 6, 145, 21});
        row("Panel4", "Panel1", {5, 189, 337, 33});
        row("Label1", "Panel4", {7, 10, 0, 0}, "Outer File:");
        row("OuterFileName", "Panel4", {121, 6, 211, 21});
        row("Panel5", "Panel1", {5, 224, 337, 33});
        row("Label2", "Panel5", {7, 10, 0, 0}, "Owner:");
        row("OwnerName", "Panel5", {122, 6, 210, 21});
        row("Panel6", "Panel1", {4, 259, 338, 59});
        row("Label9", "Panel6", {5, 5, 0, 0}, "Backup:");
        row("BackupYN", "Panel6", {10, 31, 18, 17});
        row("Label3", "Panel6", {58, 12, 0, 0}, "Directory:");
        row("BckDirectory", "Panel6", {122, 5, 188, 21});
        row("BckDirectoryButton", "Panel6", {311, 5, 21, 21});
        row("Label4", "Panel6", {58, 35, 0, 0}, "File Name:");
        row("BckFileName", "Panel6", {122, 31, 210, 21});
        row("Panel7", "Panel1", {345, 5, 140, 313});
        row("Label5", "Panel7", {10, 9, 0, 0}, "First Part:");
        row("FirstPass", "Panel7", {10, 24, 121, 21});
        row("Label6", "Panel7", {10, 54, 0, 0}, "Second Part:");
        row("SecondPass", "Panel7", {10, 68, 121, 21});
        row("Label7", "Panel7", {10, 98, 0, 0}, "SOffSet Number:");
        row("SOffSetNum", "Panel7", {10, 112, 121, 21});
        row("Label8", "Panel7", {10, 144, 0, 0}, "OffSet Number:");
        row("OffSetNum", "Panel7", {10, 159, 121, 21});
        row("Panel8", "Panel7", {10, 185, 122, 76});
        row("Label11", "Panel8", {4, 5, 0, 0}, "File Status:");
        row("FileStatus", "Panel8", {5, 22, 0, 0});
        row("Label10", "Panel8", {3, 42, 0, 0}, "Owner:");
        row("FileOwner", "Panel8", {5, 59, 0, 0});
        row("Label12", "Panel7", {10, 264, 0, 0}, "Security");
        row("CheckSecurity", "Panel7", {20, 284, 18, 17});
        row("ExecutePanel", "Panel7", {70, 264, 62, 43});
        row("SpeedButton1", "ExecutePanel", {3, 3, 56, 18}, "Encode");
        row("SpeedButton2", "ExecutePanel", {3, 22, 56, 18}, "Decode");
        row("Panel9", "Panel1", {4, 320, 481, 21});
    }

    void layout() {
        QFETCH(QString, parent);
        QFETCH(QRect, bounds);
        QFETCH(QString, caption);
        const auto* widget = m_form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        // QRect counts as empty when its width or height is zero, which is how the label rows ask
        // for a check of the position alone.
        if (bounds.isEmpty()) {
            QCOMPARE(widget->pos(), bounds.topLeft());
        } else {
            QCOMPARE(widget->geometry(), bounds);
        }
        if (!caption.isEmpty()) {
            QCOMPARE(captionOf(widget), caption);
        }
    }

    // A larger window gives its room to the lists, the fields and the footer; Panel7 moves along
    // and Encode and Decode stay beside the key words.
    void growsFromItsDesignSize() {
        m_form->resize(790, 547);
        QTRY_COMPARE(m_form->Panel1->size(), QSize(790, 547));
        QCOMPARE(m_form->Panel2->geometry(), QRect(5, 40, 637, 347));
        QCOMPARE(m_form->Panel4->geometry(), QRect(5, 389, 637, 33));
        QCOMPARE(m_form->OuterFileName->geometry(), QRect(121, 6, 511, 21));
        QCOMPARE(m_form->Panel6->geometry(), QRect(4, 459, 638, 59));
        QCOMPARE(m_form->Panel7->geometry(), QRect(645, 5, 140, 513));
        QCOMPARE(m_form->FirstPass->geometry(), QRect(10, 24, 121, 21));
        QCOMPARE(m_form->ExecutePanel->geometry(), QRect(70, 264, 62, 43));
        QCOMPARE(m_form->Panel9->geometry(), QRect(4, 520, 781, 21));
        // The file list fills the grown panel.
        QCOMPARE(m_form->FileListBox->geometry().bottom(), m_form->Panel2->contentsRect().bottom());
        QCOMPARE(m_form->FileListBox->geometry().right(), m_form->Panel2->contentsRect().right());

        // Back at the design size every control is at its place again.
        m_form->resize(490, 347);
        QTRY_COMPARE(m_form->Panel1->size(), QSize(490, 347));
        QCOMPARE(m_form->Panel2->geometry(), QRect(5, 40, 337, 147));
        QCOMPARE(m_form->Panel7->geometry(), QRect(345, 5, 140, 313));
        QCOMPARE(m_form->Panel9->geometry(), QRect(4, 320, 481, 21));
    }

    // The window takes the desktop's font and draws the form larger with a larger one, smaller
    // only where the screen would not hold it; no label, box or button text is cut at any size.
    void scalesWithTheDesktopsFont_data() {
        QTest::addColumn<int>("points");
        QTest::newRow("8 points, as designed") << 8;
        QTest::newRow("10 points") << 10;
        QTest::newRow("12 points") << 12;
        QTest::newRow("14 points") << 14;
    }

    void scalesWithTheDesktopsFont() {
        QFETCH(int, points);
        m_form.reset();
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
        // The next tests get the design's font again, however this one ends.
        const auto designFont = qScopeGuard([] { useDesignFont(); });
        // A first run at this size: no size remembered from another.
        QSettings().remove(QLatin1String(TMainForm::SizeKey));
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // The desktop's size where the screen holds the form at it; else as much smaller as the
        // screen needs (the offscreen screen is 800 by 600).
        const QRect room = m_form->screen()->availableGeometry().marginsRemoved(QMargins(4, 30, 4, 4));
        const double shown = m_form->font().pointSizeF();
        QVERIFY(shown <= points);
        const double scale = shown / 8.0;
        QCOMPARE(m_form->formScale(), scale);
        if (shown < points) {
            QVERIFY(m_form->designSize().width() <= room.width() && m_form->designSize().height() <= room.height());
        } else {
            QVERIFY(points * 347 / 8.0 <= room.height() + 1);
        }
        // The form at its scaled design size; the window as large where the screen holds it.
        QCOMPARE(m_form->Panel1->minimumSize(), QSize(qRound(490 * scale), qRound(347 * scale)));
        QCOMPARE(m_form->designSize(), m_form->Panel1->minimumSize());
        QCOMPARE(m_form->SpeedButton1->geometry(),
                 QRect(qRound(3 * scale), qRound(3 * scale), qRound(56 * scale), qRound(18 * scale)));
        // The strength meter stands beside the first key word while the strong lock is chosen:
        // no label under it, and no level's words cut on it.
        m_form->StrongLock->setChecked(true);
        QVERIFY(m_form->StrengthBar->isVisible());
        QCOMPARE(m_form->StrengthBar->geometry(),
                 QRect(qRound(64 * scale), qRound(8 * scale), qRound(67 * scale), qRound(15 * scale)));
        QVERIFY(m_form->StrengthBar->fitsEveryLevel());
        QVERIFY(m_form->StrengthBar->geometry().right() < m_form->FirstPass->geometry().right() + 1);
        // With the meter shown: nothing cut, no label under it.
        verifyCaptionsWhole(*m_form);
    }

    // Smaller than the design size (a scaled small screen), the window scrolls: Decode and the
    // footer are reached with the keyboard.
    void scrollsBelowItsDesignSize() {
        activate();
        m_form->resize(300, 200);
        QTRY_COMPARE(m_form->size(), QSize(300, 200));
        QCOMPARE(m_form->Panel1->size(), QSize(490, 347));
        auto* scroller = m_form->findChild<QScrollArea*>(QStringLiteral("Scroller"));
        QVERIFY(scroller);
        const auto shown = [this](QWidget* widget) {
            const QRect at(widget->mapTo(m_form.get(), QPoint()), widget->size());
            return m_form->rect().contains(at);
        };
        QVERIFY(!shown(m_form->SpeedButton2));
        auto* eye = m_form->findChild<QWidget*>(QStringLiteral("OffSetNumShowButton"));
        eye->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), eye);
        // Tab goes on to Security, Encode and Decode, and the window scrolls each into sight.
        for (QWidget* next : {static_cast<QWidget*>(m_form->CheckSecurity), static_cast<QWidget*>(m_form->SpeedButton1),
                              static_cast<QWidget*>(m_form->SpeedButton2)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), next);
            QTRY_VERIFY(shown(next));
        }
    }

    void listsMeetInPanel2() {
        // The file list fills what the directory list leaves of the panel's inside.
        const QRect inside = m_form->Panel2->contentsRect();
        const QRect dirs = m_form->DirectoryListBox->geometry();
        const QRect files = m_form->FileListBox->geometry();
        QCOMPARE(files.right(), inside.right());
        QCOMPARE(files.top(), dirs.top());
        QCOMPARE(files.height(), dirs.height());
        // QRect::right() is the last pixel inside, so the next free one is right() + 1. The
        // directory list spans 2 to 167 and the file list starts at 172, which leaves the 4 pixels
        // from 168 to 171 between them, the most the next line allows.
        QVERIFY(files.left() >= dirs.right() + 1);
        QVERIFY(files.left() <= dirs.right() + 1 + 4);
    }

    void tabOrder() {
        activate();
        // The backup fields join the order once they are enabled.
        m_form->BackupYN->setChecked(true);
        m_form->FileListBox->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_form->FileListBox);
        QStringList order{QApplication::focusWidget()->objectName()};
        const auto* frame = m_form->findChild<QFocusFrame*>();
        QVERIFY(frame);
        for (int i = 0; i < 19; ++i) {
            // Whatever has the focus shows it.
            QCOMPARE(frame->widget(), QApplication::focusWidget());
            QVERIFY(frame->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{"FileListBox",        "DirectoryListBox", "DriveComboBox1", "FilterComboBox1",
                                     "OuterFileName",      "StrongLock",       "OwnerName",      "BckDirectory",
                                     "BckDirectoryButton", "BckFileName",      "BackupYN",       "FirstPass",
                                     "SecondPass",         "SOffSetNum",       "OffSetNum",      "OffSetNumShowButton",
                                     "CheckSecurity",      "SpeedButton1",     "SpeedButton2",   "FileListBox"}));
    }

    // The eye is reached with Tab after the last key field and shows all four with Space.
    void eyeTakesTheKeyboard() {
        activate();
        m_form->OffSetNum->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_form->OffSetNum);
        QTest::keyClick(m_form->OffSetNum, Qt::Key_Tab);
        QWidget* eye = QApplication::focusWidget();
        QCOMPARE(eye->objectName(), QStringLiteral("OffSetNumShowButton"));
        QTest::keyClick(eye, Qt::Key_Space);
        QTRY_COMPARE(m_form->FirstPass->echoMode(), QLineEdit::Normal);
        QCOMPARE(m_form->OffSetNum->echoMode(), QLineEdit::Normal);
        QCOMPARE(QAccessible::queryAccessibleInterface(eye)->text(QAccessible::Name),
                 QStringLiteral("Hide the key words"));
    }

    // What a screen reader says for each control: the fields by their labels (the label is their
    // buddy), the boxes and lists by names of their own.
    void accessibleNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("buddyOf");
        const auto row = [](const char* control, const char* name, const char* label = "") {
            QTest::newRow(control) << QString::fromUtf8(name) << QString::fromLatin1(label);
        };
        row("OuterFileName", "Outer File", "Label1");
        row("OwnerName", "Owner", "Label2");
        row("BackupYN", "Backup", "Label9");
        row("BckDirectory", "Directory", "Label3");
        row("BckFileName", "File Name", "Label4");
        row("FirstPass", "First Part", "Label5");
        row("SecondPass", "Second Part", "Label6");
        row("SOffSetNum", "SOffSet Number", "Label7");
        row("OffSetNum", "OffSet Number", "Label8");
        row("CheckSecurity", "Security", "Label12");
        row("StrongLock", "Strong");
        row("BckDirectoryButton", "Choose the backup folder");
        row("DirectoryListBox", "Folders");
        row("FileListBox", "Files");
        row("SpeedButton1", "Encode");
        row("SpeedButton2", "Decode");
    }

    void accessibleNames() {
        QFETCH(QString, name);
        QFETCH(QString, buddyOf);
        auto* widget = m_form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(widget);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Name), name);
        if (!buddyOf.isEmpty()) {
            QCOMPARE(m_form->findChild<QLabel*>(buddyOf)->buddy(), widget);
        }
    }

    // The footer is a status line named by its whole caption, however short it is drawn. (That it
    // is announced is heard in the accessibility tree, which the offscreen platform doesn't have.)
    void footerIsAStatusLine() {
        QAccessibleInterface* footer = QAccessible::queryAccessibleInterface(m_form->Panel9);
        QCOMPARE(footer->role(), QAccessible::StatusBar);
        QCOMPARE(footer->text(QAccessible::Name), m_banner);
        const QString longer = QStringLiteral("a.txt locked as a.txt.Tessel, ") + QString(200, QLatin1Char('x'));
        m_form->Panel9->SetCaption(longer);
        QCOMPARE(footer->text(QAccessible::Name), longer);
        QCOMPARE(m_form->Panel9->toolTip(), longer);
    }

    void hints_data() {
        QTest::addColumn<QStringList>("words");
        const auto row = [](const char* name, const QStringList& words) { QTest::newRow(name) << words; };
        // Only fragments are compared, so the wording around them is free to change. The rows also
        // fix which words belong together: the first part and the OffSet Number make the inner
        // layer, the second part and the SOffSet Number the outer one, the same pairing that
        // encodeAndDecode checks in the file.
        row("FirstPass", {"6 characters", "OffSet Number", "inner layer", "All four"});
        row("SecondPass", {"6 characters", "SOffSet Number", "outer layer", "All four"});
        row("SOffSetNum", {"6 characters", "Second Part", "outer layer", "All four"});
        row("OffSetNum", {"6 characters", "First Part", "inner layer", "All four"});
        row("OwnerName", {"20 characters", "not secret"});
        row("Label3", {"Double-click", "folder"});
        row("BckDirectory", {"Double-click", "folder"});
        row("Label9", {"copy"});
        row("BackupYN", {"copy"});
        row("Label12", {"zero bytes"});
        row("CheckSecurity", {"zero bytes"});
        row("SpeedButton1", {"Alt+E"});
        row("SpeedButton2", {"Alt+D"});
    }

    void hints() {
        QFETCH(QStringList, words);
        const auto* widget = m_form->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(widget);
        for (const QString& word : words) {
            QVERIFY2(widget->toolTip().contains(word), qPrintable(widget->toolTip()));
        }
    }

    // Before any press the tooltips of Encode and Decode say what it would do to the selected
    // file, or why it would be refused; the buttons stay enabled.
    void buttonsSayWhatAPressWouldDo() {
        const auto verifyHints = [this](const QString& encode, const QString& decode) {
            QVERIFY2(m_form->SpeedButton1->toolTip().startsWith(encode), qPrintable(m_form->SpeedButton1->toolTip()));
            QVERIFY2(m_form->SpeedButton2->toolTip().startsWith(decode), qPrintable(m_form->SpeedButton2->toolTip()));
            QVERIFY(m_form->SpeedButton1->isEnabled() && m_form->SpeedButton2->isEnabled());
        };
        verifyHints(QStringLiteral("No file is selected: Encode would answer \"File not exist\""),
                    QStringLiteral("No file is selected: Decode would answer \"File not exist\""));
        writeFile(path("a.txt"), "plain words");
        clickFile(QStringLiteral("a.txt"));
        verifyHints(QStringLiteral("Encode locks \"a.txt\" as \"a.txt.Tessel\", then deletes \"a.txt\" (Alt+E)"),
                    QStringLiteral("Decode would refuse \"a.txt\": File not Locked (Alt+D)"));
        // The hint follows the fields: the name typed, Security, the copy.
        m_form->OuterFileName->setText(QStringLiteral("b.Tessel"));
        m_form->CheckSecurity->setChecked(true);
        m_form->BackupYN->setChecked(true);
        const QString copy = QDir(m_dir->path()).canonicalPath() + QStringLiteral("/a.txt.Backup");
        verifyHints(QStringLiteral("Encode locks \"a.txt\" as \"b.Tessel\", keeps a copy as \"%1\", then deletes "
                                   "\"a.txt\", overwriting it with zero bytes first")
                        .arg(copy),
                    QStringLiteral("Decode would refuse"));
        m_form->BackupYN->setChecked(false);
        m_form->CheckSecurity->setChecked(false);
        fillKeys();
        press(m_form->SpeedButton1);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        clickFile(QStringLiteral("b.Tessel"));
        verifyHints(QStringLiteral("Encode would refuse \"b.Tessel\": File Locked"),
                    QStringLiteral("Decode opens \"b.Tessel\" as \"b\", then deletes \"b.Tessel\""));
    }

    void ownerTakesTwentyCharacters() {
        // The text has 25 characters and the field takes 20, so the last five, "more!", are
        // dropped and the space before them is kept as the twentieth.
        QTest::keyClicks(m_form->OwnerName, QStringLiteral("Zoe Aero and twelve more!"));
        QCOMPARE(m_form->OwnerName->text(), QStringLiteral("Zoe Aero and twelve "));
    }

    void windowsCarryTheProgramIcon() {
        QVERIFY(!m_form->windowIcon().isNull());
        QVERIFY(!m_form->windowIcon().pixmap(48).isNull());
        // No icon theme here holds it: this is the built-in copy.
        QVERIFY(!tessel::TesselApplication::programIcon().pixmap(128).isNull());
    }

    void filterListEndsWithLockedFiles() {
        tessel::TFilterComboBox* filter = m_form->FilterComboBox1;
        QCOMPARE(filter->count(), 8);
        QCOMPARE(filter->itemText(0), QStringLiteral("All files (*.*)"));
        QCOMPARE(filter->itemText(6), QStringLiteral("H (*.h)"));
        QCOMPARE(filter->itemText(7), QStringLiteral("Tessel files (*.Tessel)"));
        writeFile(path("a.txt"), "plain");
        writeFile(path("a.txt.Tessel"), "LOCKED");
        filter->setCurrentIndex(7);
        QTRY_COMPARE(listedFiles(m_form->FileListBox), QStringList{"a.txt.Tessel"});
    }

    void keyFields_data() {
        QTest::addColumn<QString>("field");
        for (const char* name : {"FirstPass", "SecondPass", "SOffSetNum", "OffSetNum"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void keyFields() {
        QFETCH(QString, field);
        auto* edit = m_form->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        QTest::keyClicks(edit, QStringLiteral("abcdefg"));
        QCOMPARE(edit->text(), QStringLiteral("abcdef"));
        QCOMPARE(edit->displayText(), QStringLiteral("******"));
    }

    void firstShow() {
        QCOMPARE(m_form->BckFileName->text(), QStringLiteral("Backup Disabled"));
        QVERIFY(!m_form->BckFileName->isEnabled());
        QCOMPARE(m_form->BckDirectory->text(), QString());
        QVERIFY(!m_form->BckDirectory->isEnabled());
        QVERIFY(!m_form->BackupYN->isChecked());
        QVERIFY(!m_form->CheckSecurity->isChecked());
        QCOMPARE(m_form->FileStatus->text(), QString());
        QCOMPARE(m_form->FileOwner->text(), QString());
        QCOMPARE(m_form->FileListBox->FileName(), QString());
        QCOMPARE(m_form->DirectoryListBox->Directory(), QDir(m_dir->path()).canonicalPath());

        const TQuarnel& quarnel = m_form->quarnel();
        QCOMPARE(quarnel.Owner(), std::string("Self"));
        // For the component's starting key words only the lengths are compared, one character for
        // each offset and three for each part. The last check wants the keys already derived from
        // them before the user has typed anything.
        QCOMPARE(quarnel.OffSet1().size(), 1u);
        QCOMPARE(quarnel.OffSet2().size(), 1u);
        QCOMPARE(quarnel.Password1().size(), 3u);
        QCOMPARE(quarnel.Password2().size(), 3u);
        QVERIFY(quarnel.KeysDerived());
    }

    void showResetsSecurity() {
        // Shown again, the window agrees with its unchecked box whatever the component held.
        m_form->hide();
        m_form->quarnel().SetSecurity(true);
        m_form->show();
        QVERIFY(!m_form->quarnel().Security());
        m_form->CheckSecurity->click();
        QVERIFY(m_form->quarnel().Security());
        m_form->CheckSecurity->click();
        QVERIFY(!m_form->quarnel().Security());
    }

    void encodeAndDecode() {
        const QByteArray original = QByteArray("Dear Zoë,\n") + QByteArray(40000, 'x') + "\nend";
        writeFile(path("letter.txt"), original);
        writeFile(path("other.txt"), "unrelated");
        clickFile(QStringLiteral("letter.txt"));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Free"));
        QCOMPARE(m_form->FileOwner->text(), QString());
        QCOMPARE(m_form->OuterFileName->text(), QStringLiteral("letter.txt.Tessel"));

        fillKeys();
        m_form->OwnerName->setText(QStringLiteral("Zoë Ærø"));
        press(m_form->SpeedButton1);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QTRY_COMPARE(listedFiles(m_form->FileListBox), (QStringList{"letter.txt.Tessel", "other.txt"}));
        QVERIFY(!QFile::exists(path("letter.txt")));
        // The new file is selected, its status shown.
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("letter.txt.Tessel")));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Locked"));

        // The outer layer is locked with the second part and its offset, and records the owner
        // in the Western code page.
        const QByteArray locked = readFile(path("letter.txt.Tessel"));
        QCOMPARE(locked.size(), original.size() + 58);
        QVERIFY(locked.startsWith("LOCKEDZo\xEB \xC6r\xF8%"));
        tessel::SecretText key;
        TQuarnel::DeriveKey("q", "x9z", key);
        QCOMPARE(quint8(locked[27]), TQuarnel::KeyCheckA(key));
        QCOMPARE(quint8(locked[28]), TQuarnel::KeyCheckB(key));

        clickFile(QStringLiteral("letter.txt.Tessel"));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Locked"));
        QCOMPARE(m_form->FileOwner->text(), QStringLiteral("Zoë Ærø"));
        // Decode proposes the name the file had before it was locked.
        QCOMPARE(m_form->OuterFileName->text(), QStringLiteral("letter.txt"));
        // The key words went with the success: typed again for Decode.
        QCOMPARE(m_form->FirstPass->text(), QString());
        fillKeys();

        press(m_form->SpeedButton2);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(readFile(path("letter.txt")), original);
        QVERIFY(!QFile::exists(path("letter.txt.Tessel")));
        QTRY_COMPARE(listedFiles(m_form->FileListBox), (QStringList{"letter.txt", "other.txt"}));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), (QStringList{"letter.txt", "other.txt"}));
    }

    // The window works in the folder it browses, held open: not in the process's directory, and
    // not in whatever takes the folder's path after it was browsed.
    void worksInTheHeldFolder() {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
        writeFile(path("a.txt"), "the process's directory");
        writeFile(path("sub/a.txt"), "the browsed folder");
        m_form->openPath(path("sub/a.txt"));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Free"));
        // From here there are three files named a.txt. The browsed one now lies in "moved", a new
        // one takes its old path in "sub", and a third is in the process's directory. An operation
        // that looked up the path again would lock the second, and one that used the bare name
        // from the current directory the third. The checks after the press want only the first one
        // changed.
        QVERIFY(QDir(m_dir->path()).rename(QStringLiteral("sub"), QStringLiteral("moved")));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
        writeFile(path("sub/a.txt"), "planted under the old path");
        fillKeys();
        press(m_form->SpeedButton1);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QVERIFY(readFile(path("moved/a.txt.Tessel")).startsWith("LOCKED"));
        QVERIFY(!QFile::exists(path("moved/a.txt")));
        QCOMPARE(readFile(path("sub/a.txt")), QByteArray("planted under the old path"));
        QCOMPARE(QDir(path("sub")).entryList(QDir::Files), QStringList{"a.txt"});
        QCOMPARE(readFile(path("a.txt")), QByteArray("the process's directory"));
        QCOMPARE(QDir::currentPath(), QDir(m_dir->path()).canonicalPath());
    }

    // The strong lock: chosen beside the owner and remembered, written by Encode, named by the
    // status, opened by Decode without being chosen; weak key words are warned of, never refused.
    void strongLockIsChosenRememberedAndOpened() {
        const QByteArray original = QByteArray("Dear Zoë,\n") + QByteArray(70000, 'y');
        writeFile(path("letter.txt"), original);
        clickFile(QStringLiteral("letter.txt"));
        QTest::mouseClick(m_form->StrongLock, Qt::LeftButton, {}, QPoint(6, m_form->StrongLock->height() / 2));
        QVERIFY(m_form->StrongLock->isChecked());
        QVERIFY(tessel::StrongLockBox(nullptr).isChecked());

        // The meter beside the key words, empty until one is typed, says what the warning says.
        QVERIFY(m_form->StrengthBar->isVisible());
        QCOMPARE(m_form->StrengthBar->value(), 0);
        QCOMPARE(m_form->StrengthBar->text(), QString());
        fillKeys("pass", "word", "1", "2");
        const std::optional<tessel::KeyStrength> weak = m_form->StrongLock->strength();
        QVERIFY(weak && weak->weak());
        QCOMPARE(m_form->StrengthBar->text(), QString::fromStdString(tessel::strengthWords(weak->level())));
        QCOMPARE(m_form->StrengthBar->value(), qRound(weak->bits));
        QCOMPARE(m_form->StrengthBar->accessibleName(), QStringLiteral("Key word strength"));
        QVERIFY2(m_form->StrengthBar->accessibleDescription().startsWith(QStringLiteral("These key words are ")),
                 qPrintable(m_form->StrengthBar->accessibleDescription()));
        QVERIFY(!m_form->StrongLock->warning().isEmpty());
        QVERIFY(m_form->StrongLock->toolTip().contains(QStringLiteral("longer, less common words")));
        QVERIFY(m_form->StrongLock->toolTip().contains(
            QStringLiteral("Key words also used for a file of the fixed format give the strong lock away")));
        QVERIFY2(m_form->Panel9->Caption().startsWith(QStringLiteral("Strong lock: these key words are")),
                 qPrintable(m_form->Panel9->Caption()));
        for (QLineEdit* key : {m_form->FirstPass, m_form->SecondPass, m_form->SOffSetNum, m_form->OffSetNum}) {
            key->clear();
        }
        fillKeys("q7#Lx2", "Zr9!vw", "m3K&p0", "Ty8@nb");
        QVERIFY(m_form->StrongLock->warning().isEmpty());
        QVERIFY(!m_form->Panel9->Caption().startsWith(QStringLiteral("Strong lock:")));
        m_form->OwnerName->setText(QStringLiteral("Zoë"));
        const tessel::KeyStrength hard = m_form->StrongLock->strength().value();
        QCOMPARE(m_form->StrengthBar->text(), QString::fromStdString(tessel::strengthWords(hard.level())));
        QVERIFY(hard.level() >= tessel::StrengthLevel::Good);

        // The question says the verdict again: the warning does not go when it comes.
        KeyConfirmation::takeStrengthSaid();
        press(m_form->SpeedButton1);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        const QList<QString> said = KeyConfirmation::takeStrengthSaid();
        QCOMPARE(said, QList<QString>{KeyConfirmation::strengthSaid(hard)});
        QVERIFY2(said[0].startsWith(QStringLiteral("Strong lock: these key words take about 2^")), qPrintable(said[0]));
        QVERIFY(readFile(path("letter.txt.Tessel")).startsWith("\x89TSL\r\n\x1a\n"));
        QVERIFY(!QFile::exists(path("letter.txt")));

        QTest::mouseClick(m_form->StrongLock, Qt::LeftButton, {}, QPoint(6, m_form->StrongLock->height() / 2));
        QVERIFY(!m_form->StrongLock->isChecked());
        QVERIFY(!m_form->StrengthBar->isVisible());
        clickFile(QStringLiteral("letter.txt.Tessel"));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Locked (strong)"));
        QCOMPARE(m_form->FileOwner->text(), QStringLiteral("Zoë"));
        fillKeys("q7#Lx2", "Zr9!vw", "m3K&p0", "Ty8@nb");
        press(m_form->SpeedButton2);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(readFile(path("letter.txt")), original);
        QVERIFY(!QFile::exists(path("letter.txt.Tessel")));
    }

    // "Open only strong files", in the strong lock's menu and the key fields', is remembered; while
    // it is chosen Decode refuses a fixed file and changes nothing, and opens a strong one.
    void openOnlyStrongFilesRefusesTheFixedKind() {
        writeFile(path("letter.txt"), "Dear Zoë");
        clickFile(QStringLiteral("letter.txt"));
        fillKeys();
        press(m_form->SpeedButton1);
        QTRY_VERIFY(QFile::exists(path("letter.txt.Tessel")));
        const QByteArray fixed = readFile(path("letter.txt.Tessel"));

        QAction* strongOnly = m_form->findChild<QAction*>(QStringLiteral("StrongOnly"));
        QVERIFY(strongOnly != nullptr);
        QVERIFY(m_form->StrongLock->actions().contains(strongOnly));
        QVERIFY(!strongOnly->isChecked());
        strongOnly->trigger();
        reopenWith("unrelated", 0);
        strongOnly = m_form->findChild<QAction*>(QStringLiteral("StrongOnly"));
        QVERIFY(strongOnly->isChecked());

        clickFile(QStringLiteral("letter.txt.Tessel"));
        // The status says so before anything is pressed, and follows the choice.
        QCOMPARE(m_form->StatusNote->toolTip(), QString::fromLatin1(TQuarnel::MsgNotStrong));
        strongOnly->trigger();
        QCOMPARE(m_form->StatusNote->toolTip(), QString());
        strongOnly->trigger();
        fillKeys();
        press(m_form->SpeedButton2);
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.front().text, QString::fromLatin1(TQuarnel::MsgNotStrong));
        QVERIFY2(shown.front().cause.contains(QStringLiteral("not authenticated")), qPrintable(shown.front().cause));
        QCOMPARE(readFile(path("letter.txt.Tessel")), fixed);
        QVERIFY(!QFile::exists(path("letter.txt")));
        strongOnly->trigger();
        QVERIFY(!tessel::StrongLockBox(nullptr).strongOnly());
    }

    // Where the name the file had is taken again, Decode proposes a free one that says what it is,
    // and the file comes back under it with every byte.
    // Encode and Decode both propose a name that is free in the folder.
    void proposalsStepPastTakenNames() {
        writeFile(path("letter.txt"), "Dear Zoë");
        clickFile(QStringLiteral("letter.txt"));
        fillKeys();
        press(m_form->SpeedButton1);
        QTRY_VERIFY(QFile::exists(path("letter.txt.Tessel")));
        writeFile(path("letter.txt"), "a new letter");

        clickFile(QStringLiteral("letter.txt"));
        QCOMPARE(m_form->OuterFileName->text(), QStringLiteral("letter (2).txt.Tessel"));
        clickFile(QStringLiteral("letter.txt.Tessel"));
        QCOMPARE(m_form->OuterFileName->text(), QStringLiteral("letter (opened).txt"));
        fillKeys();
        press(m_form->SpeedButton2);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(readFile(path("letter (opened).txt")), QByteArray("Dear Zoë"));
        QCOMPARE(readFile(path("letter.txt")), QByteArray("a new letter"));
        QVERIFY(!QFile::exists(path("letter.txt.Tessel")));
    }

    // The shortcuts press the buttons; the footer says what happened until the next action.
    void shortcutsRunAndTheFooterSaysWhatHappened() {
        activate();
        writeFile(path("report.pdf"), "quarterly figures");
        writeFile(path("other.txt"), "unrelated");
        clickFile(QStringLiteral("report.pdf"));
        fillKeys();
        // A shortcut presses its button the way a click does, a moment later.
        QTest::keyClick(m_form.get(), Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(QFile::exists(path("report.pdf.Tessel")));
        QTRY_VERIFY(!m_form->running());
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(KeyConfirmation::takeAsked(), QList<QString>{"report.pdf"});
        QCOMPARE(banner(), QStringLiteral("report.pdf locked as report.pdf.Tessel with the fixed format"));
        // The new file takes the place of the one that went, with its status.
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("report.pdf.Tessel")));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Locked"));

        m_form->CheckSecurity->click();
        QCOMPARE(banner(), m_banner);
        m_form->CheckSecurity->click();
        m_form->OuterFileName->setText(QStringLiteral("report.pdf"));
        fillKeys();
        QTest::keyClick(m_form.get(), Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(readFile(path("report.pdf")), QByteArray("quarterly figures"));
        QTRY_VERIFY(!m_form->running());
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        // Decode does not ask again: a wrong key is refused and changes nothing.
        QVERIFY(KeyConfirmation::takeAsked().isEmpty());
        QCOMPARE(banner(), QStringLiteral("report.pdf.Tessel opened as report.pdf (fixed format: not authenticated)"));
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("report.pdf")));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Free"));
        m_form->CheckSecurity->click();
        QCOMPARE(banner(), m_banner);
    }

    // Enter in a field is not a way to run an operation.
    void enterInAFieldRunsNothing() {
        activate();
        writeFile(path("a.txt"), "stay as you are");
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        // The search finds the window's line edits by type, so a field added later is covered
        // without changing the test. Disabled ones are skipped because they can't take the focus,
        // and the backup fields are disabled at this point. Return and Enter are two different
        // keys, the main one and the one on the number pad.
        for (QLineEdit* edit : m_form->findChildren<QLineEdit*>()) {
            if (edit->isEnabled()) {
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_Return);
                QTest::keyClick(edit, Qt::Key_Enter);
            }
        }
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"a.txt"});
        QCOMPARE(banner(), m_banner);
    }

    // The selected file removed from outside: no neighbour takes its place, and Encode then finds
    // nothing to work on.
    void vanishedSelectionLocksNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("between two files") << "gone.txt";
        QTest::newRow("last row") << "zz.txt";
    }

    void vanishedSelectionLocksNothing() {
        QFETCH(QString, name);
        // "gone.txt" sorts between these two names and "zz.txt" after both, so the removed row has
        // neighbours on both sides in one case and only one above in the other. Each file's
        // content holds its own name, which shows up a file that was locked, replaced or swapped.
        const QStringList others{"a.txt", "kb.txt"};
        for (const QString& other : others) {
            writeFile(path(other), other.toLatin1() + " as it was");
        }
        writeFile(path(name), "about to go");
        clickFile(name);
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Free"));
        m_form->CheckSecurity->click();
        fillKeys();

        QVERIFY(QFile::remove(path(name)));
        QTRY_VERIFY(!listedFiles(m_form->FileListBox).contains(name));
        verifyNothingSelected();
        press(m_form->SpeedButton1);
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("File not exist"));
        // Hidden files are listed too, so a temporary file left behind by the refused Encode would
        // show here.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), others);
        for (const QString& other : others) {
            QCOMPARE(readFile(path(other)), other.toLatin1() + " as it was");
        }
        QCOMPARE(banner(), m_banner);
    }

    // The cause and what is left where come as two parts: a name holding "; " stays whole in the
    // box's main text.
    void failureShowsItsCauseAsDetail_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("detail");
        QTest::newRow("a cause") << "write \"a.txt.Tessel\": No space left on device"
                                 << ""
                                 << "write \"a.txt.Tessel\": No space left on device";
        QTest::newRow("a name with a semicolon")
            << "write \"a; b.txt.Tessel\": No space left on device"
            << "\"a; b.txt\" was kept"
            << "write \"a; b.txt.Tessel\": No space left on device; \"a; b.txt\" was kept";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }

    void failureShowsItsCauseAsDetail() {
        QFETCH(QString, cause);
        QFETCH(QString, left);
        QFETCH(QString, detail);
        WindowInfoBox box(m_form.get());
        tessel::InfoBox& info = box;
        info.ShowFailure("Possible Internal problem, contact Pellworth",
                         tessel::FailureWords{cause.toStdString(), left.toStdString(), {}});
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxSeam::Icon::Warning);
        QCOMPARE(shown[0].caption, Information);
        QCOMPARE(shown[0].text, QStringLiteral("Possible Internal problem, contact Pellworth"));
        QCOMPARE(shown[0].cause, cause);
        QCOMPARE(shown[0].detail, detail);
        QCOMPARE(box.shownCount(), 1);
    }

    // A failed operation says nothing of success and keeps the selection, so the user can try again.
    void failedOperationKeepsTheSelection() {
        writeFile(path("a.txt"), "my own words");
        writeFile(path("taken.txt"), "somebody else's");
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        m_form->OuterFileName->setText(QStringLiteral("taken.txt"));
        press(m_form->SpeedButton1);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 1);
        QCOMPARE(readFile(path("taken.txt")), QByteArray("somebody else's"));
        QCOMPARE(banner(), m_banner);
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("a.txt")));
        QCOMPARE(m_form->OuterFileName->text(), QStringLiteral("taken.txt"));

        m_form->OuterFileName->setText(QStringLiteral("a.txt.Tessel"));
        press(m_form->SpeedButton1);
        QCOMPARE(MessageBoxSeam::takeShown().value(0).text, QString());
        QCOMPARE(banner(), QStringLiteral("a.txt locked as a.txt.Tessel with the fixed format"));
    }

    void opening_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("browsed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("status");
        for (const char* how : {"argument", "drop on the window", "drop on a field"}) {
            const QString by = QString::fromLatin1(how);
            QTest::addRow("%s: a file", how) << by << "sub/doc.txt"
                                             << ""
                                             << "sub"
                                             << "doc.txt"
                                             << "File Free";
            QTest::addRow("%s: a locked file", how) << by << "sub/doc.Tessel"
                                                    << ""
                                                    << "sub"
                                                    << "doc.Tessel"
                                                    << "File Locked";
            // Given, a folder is browsed; dropped, its files are chosen to be worked on together.
            const bool given = by == QLatin1String("argument");
            // The dropped folder holds doc.Tessel and doc.txt. Both are chosen, and FileName()
            // gives the first in the list's order, doc.Tessel, so the status expected is that of a
            // locked file.
            QTest::addRow("%s: a folder", how) << by << "sub"
                                               << ""
                                               << "sub" << (given ? "" : "doc.Tessel") << (given ? "" : "File Locked");
            QTest::addRow("%s: a file the filter hides", how) << by << "sub/doc.txt"
                                                              << "MsWord (*.doc)"
                                                              << "sub"
                                                              << "doc.txt"
                                                              << "File Free";
        }
    }

    void opening() {
        QFETCH(QString, how);
        QFETCH(QString, target);
        QFETCH(QString, filter);
        QFETCH(QString, browsed);
        QFETCH(QString, selected);
        QFETCH(QString, status);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
        writeFile(path("sub/doc.txt"), "some text");
        // Marker, owner and the closing % take 11 bytes, and 50 more make 61. That is over the 58
        // bytes that locking adds, so the file passes for a locked one and its owner, Anna, is
        // shown.
        writeFile(path("sub/doc.Tessel"), QByteArray("LOCKEDAnna%") + QByteArray(50, 'f'));
        if (!filter.isEmpty()) {
            m_form->FilterComboBox1->setCurrentIndex(m_form->FilterComboBox1->findText(filter));
        }
        const QString where = path(target);
        if (how == QLatin1String("argument")) {
            m_form->openPath(where);
        } else {
            QWidget* onto =
                how == QLatin1String("drop on a field") ? static_cast<QWidget*>(m_form->OwnerName) : m_form->Panel9;
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(where)});
            // The drag carries the path as text too. A line edit accepts dropped text by itself,
            // so the check below that OwnerName stays empty shows that the window handled the drop
            // before the field could insert it.
            data.setText(where);
            const QPoint at = onto->mapTo(m_form.get(), onto->rect().center());
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(onto, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(onto, &drop);
            QVERIFY(drop.isAccepted());
            QCOMPARE(m_form->OwnerName->text(), QString());
        }
        QCOMPARE(m_form->DirectoryListBox->Directory(), plain(browsed));
        verifyHeld(plain(browsed));
        QCOMPARE(m_form->FileListBox->FileName(), selected.isEmpty() ? QString() : plain(browsed + '/' + selected));
        QCOMPARE(m_form->FileStatus->text(), status);
        // The ending ".Tessel" has 7 characters, which is what chopped(7) removes: "doc.Tessel"
        // proposes "doc", while the free file "doc.txt" proposes "doc.txt.Tessel".
        if (!selected.isEmpty()) {
            // A locked file proposes its name without the ending, the others the name with it.
            QCOMPARE(m_form->OuterFileName->text(), status == QLatin1String("File Locked")
                                                        ? selected.chopped(7)
                                                        : selected + QStringLiteral(".Tessel"));
            QTRY_VERIFY(listedFiles(m_form->FileListBox).contains(selected));
            // Opening a file the chosen filter hides has to bring the filter back to entry 0, All
            // files; otherwise the selected file would have no row in the list.
            QCOMPARE(m_form->FilterComboBox1->currentIndex(), 0);
        }
        if (status == QLatin1String("File Locked")) {
            QCOMPARE(m_form->FileOwner->text(), QStringLiteral("Anna"));
        }
        if (target == QLatin1String("sub") && how != QLatin1String("argument")) {
            QCOMPARE(m_form->FileListBox->FileNames(), (QStringList{plain("sub/doc.Tessel"), plain("sub/doc.txt")}));
            QCOMPARE(banner(), QStringLiteral("2 files of sub chosen: Encode or Decode takes them together"));
        }
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
    }

    void openingWhatIsNotThere() {
        const QString where = path(QStringLiteral("nowhere/none.txt"));
        m_form->openPath(where);
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].caption, Information);
        QCOMPARE(shown[0].text, QStringLiteral("\"%1\" does not exist").arg(where));
        // Neither the file nor its folder exists, so the browser must stay where it was and not
        // end up in some part of the path.
        QCOMPARE(m_form->DirectoryListBox->Directory(), QDir(m_dir->path()).canonicalPath());
    }

    void wrongPartsLeaveTheLockedFile() {
        writeFile(path("a.txt"), "secret text");
        clickFile(QStringLiteral("a.txt"));
        fillKeys("one", "two");
        press(m_form->SpeedButton1);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        const QByteArray locked = readFile(path("a.txt.Tessel"));

        clickFile(QStringLiteral("a.txt.Tessel"));
        fillKeys("two", "one");
        m_form->OuterFileName->setText(QStringLiteral("a.txt"));
        press(m_form->SpeedButton2);
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxSeam::Icon::Warning);
        QCOMPARE(shown[0].caption, Information);
        QCOMPARE(shown[0].text, QStringLiteral("Password incorrect"));
        QCOMPARE(readFile(path("a.txt.Tessel")), locked);
        QVERIFY(!QFile::exists(path("a.txt")));

        // The locked file stays selected: corrected, the same press opens it.
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("a.txt.Tessel")));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Locked"));
        QCOMPARE(banner(), m_banner);
        m_form->FirstPass->setText(QStringLiteral("one"));
        m_form->SecondPass->setText(QStringLiteral("two"));
        press(m_form->SpeedButton2);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(readFile(path("a.txt")), QByteArray("secret text"));
        QCOMPARE(banner(), QStringLiteral("a.txt.Tessel opened as a.txt (fixed format: not authenticated)"));
    }

    // What can be known before the work is said before the key words are asked again, with the
    // component's message first and the cause in the box's main text.
    void refusedBeforeTheConfirmation_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cause");
        const QString internal = QStringLiteral("Possible Internal problem, contact Pellworth");
        QTest::newRow("output exists") << "a.txt.Tessel" << internal << "\"a.txt.Tessel\" failed: it exists already";
        // The 300 letters take one byte each, more than the 255 bytes that common file systems
        // allow for a single name. The cause gives the length in bytes, which differs from the
        // number of characters once a name holds letters such as ë.
        QTest::newRow("name too long") << QString(300, QLatin1Char('n'))
                                       << QString::fromLatin1(TQuarnel::MsgNameTooLong) << "its name is 300 bytes long";
        // Here the cause names the missing folder and not the file that was to go into it.
        QTest::newRow("no such folder") << "nowhere/a.Tessel" << internal << "\"nowhere\" failed";
    }

    void refusedBeforeTheConfirmation() {
        QFETCH(QString, output);
        QFETCH(QString, message);
        QFETCH(QString, cause);
        writeFile(path("a.txt"), "secret text");
        writeFile(path("a.txt.Tessel"), "somebody's file");
        clickFile(QStringLiteral("a.txt"));
        fillKeys("one", "two");
        m_form->OuterFileName->setText(output);
        press(m_form->SpeedButton1);
        // An empty list means that the refusal came before the key words were asked for again.
        QCOMPARE(KeyConfirmation::takeAsked(), QList<QString>{});
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].caption, Information);
        QCOMPARE(shown[0].text, message);
        // The component's message stays alone in the text. The cause must be in both other fields,
        // since one belongs to what the box shows at once and the other to its details.
        QVERIFY2(shown[0].cause.contains(cause), qPrintable(shown[0].cause));
        QVERIFY2(shown[0].detail.contains(cause), qPrintable(shown[0].detail));
        QCOMPARE(readFile(path("a.txt")), QByteArray("secret text"));
        QCOMPARE(readFile(path("a.txt.Tessel")), QByteArray("somebody's file"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "a.txt.Tessel"}));
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("a.txt")));
    }

    void refusals_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QString>("message");
        const QStringList keys{"ab", "cd", "e", "f"};
        QTest::newRow("nothing selected") << false << keys << "me" << false << "File not exist";
        QTest::newRow("empty first part")
            << true << QStringList{"", "cd", "e", "f"} << "me" << false
            << "The First Part is empty: both parts and both offset numbers need at least one character";
        QTest::newRow("empty soffset number")
            << true << QStringList{"ab", "cd", "", "f"} << "me" << false
            << "The SOffSet Number is empty: both parts and both offset numbers need at least one character";
        QTest::newRow("part outside the code page")
            << true << QStringList{"ab", "cΩ", "e", "f"} << "me" << false
            << "The Second Part holds a character locked files can't store (it has no Windows-1252 byte): use "
               "the letters, digits and signs of Western European languages";
        QTest::newRow("owner outside the code page")
            << true << keys << "Zoë → me" << false
            << "The Owner holds \"→\", a character locked files can't store (it has no Windows-1252 byte): "
               "use the letters, digits and signs of Western European languages";
        QTest::newRow("backup without a directory")
            << true << keys << "me" << true << "The backup Directory is empty: name the directory for the backup copy";
    }

    void refusals() {
        QFETCH(bool, select);
        QFETCH(QStringList, keys);
        QFETCH(QString, owner);
        QFETCH(bool, backup);
        QFETCH(QString, message);
        writeFile(path("a.txt"), "precious");
        if (select) {
            clickFile(QStringLiteral("a.txt"));
        }
        // The fields stand in the order of the keys column: first part, second part, SOffSet
        // Number, OffSet Number. The loop below pairs them by position.
        QLineEdit* fields[] = {m_form->FirstPass, m_form->SecondPass, m_form->SOffSetNum, m_form->OffSetNum};
        for (int i = 0; i < 4; ++i) {
            fields[i]->setText(keys[i]);
        }
        m_form->OwnerName->setText(owner);
        if (backup) {
            // Ticking Backup fills Directory with the browsed folder, so the field has to be
            // cleared after the click to reach the case of an empty directory.
            m_form->BackupYN->click();
            m_form->BckDirectory->clear();
        }
        press(m_form->SpeedButton1);

        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxSeam::Icon::Warning);
        QCOMPARE(shown[0].caption, Information);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
        QCOMPARE(readFile(path("a.txt")), QByteArray("precious"));
        // An empty directory joined to "/a.txt.Backup" names a file in the root folder. This makes
        // sure that no copy was written there.
        QVERIFY(!QFile::exists(QStringLiteral("/a.txt.Backup")));
        // The field a message names takes the keyboard.
        const std::pair<const char*, const QLineEdit*> named[] = {{"The First Part ", m_form->FirstPass},
                                                                  {"The Second Part ", m_form->SecondPass},
                                                                  {"The SOffSet Number ", m_form->SOffSetNum},
                                                                  {"The Owner ", m_form->OwnerName}};
        // Rows whose message names none of these fields, such as "File not exist", match nothing
        // here and leave the focus unchecked.
        for (const auto& [words, field] : named) {
            if (message.startsWith(QLatin1String(words))) {
                QCOMPARE(m_form->focusWidget(), field);
            }
        }
    }

    void statusOfUnusableFiles() {
        writeFile(path("readonly.txt"), "can't touch this");
        QVERIFY(QFile::setPermissions(path("readonly.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Four bytes can't hold the six of the marker, so the file can be judged neither locked
        // nor free, and the reason below gives 6 as the least length.
        writeFile(path("tiny.txt"), "LOCK");
        clickFile(QStringLiteral("readonly.txt"));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File access denied"));
        QCOMPARE(m_form->FileOwner->text(), QString());
        // The mark beside the status says why, as it does for a refusal.
        QCOMPARE(m_form->statusReason(), QStringLiteral("it is read-only"));
        QVERIFY(m_form->StatusNote->isVisibleTo(m_form.get()));
        QVERIFY(!m_form->StatusNote->geometry().intersects(m_form->FileStatus->geometry()));
        clickFile(QStringLiteral("tiny.txt"));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File access denied"));
        QCOMPARE(m_form->statusReason(), QStringLiteral("it is shorter than 6 bytes"));
        QCOMPARE(banner(), QStringLiteral("tiny.txt: it is shorter than 6 bytes"));
    }

    // A note that merely starts with the marker is locked by the status rules, but it holds no
    // owner: no box, and nothing of the file shown before stays beside it.
    void shortFileStartingWithTheMarker() {
        writeFile(path("a.Tessel"), QByteArray("LOCKEDAnna%") + QByteArray(60, 'f'));
        // These 16 bytes start with the marker but have no % to end an owner's name, and they are
        // far fewer than the 58 that locking adds. The status goes by the first six bytes and says
        // locked; the reason beside it says why the file still can't be opened.
        writeFile(path("door.txt"), "LOCKED door log\n");
        clickFile(QStringLiteral("a.Tessel"));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Locked"));
        QCOMPARE(m_form->FileOwner->text(), QStringLiteral("Anna"));
        QVERIFY(m_form->statusReason().isEmpty());
        QVERIFY(!m_form->StatusNote->isVisibleTo(m_form.get()));

        clickFile(QStringLiteral("door.txt"));
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Locked"));
        QCOMPARE(m_form->FileOwner->text(), QString());
        QVERIFY2(m_form->statusReason().contains(QStringLiteral("too short")), qPrintable(m_form->statusReason()));
        QVERIFY(m_form->StatusNote->isVisibleTo(m_form.get()));
        QCOMPARE(m_form->StatusNote->toolTip(), m_form->statusReason());
        QCOMPARE(banner(), QStringLiteral("door.txt: Starts with LOCKED but is too short to be a locked file: "
                                          "Decode refuses it, Encode says File Locked"));
        // The name does not end in .Tessel, so there is no ending to take off and the proposal
        // adds one, although the status reads locked.
        QCOMPARE(m_form->OuterFileName->text(), QStringLiteral("door.txt.Tessel"));

        // Back on a file that would go ahead, the reason goes away with the file.
        clickFile(QStringLiteral("a.Tessel"));
        QCOMPARE(m_form->FileOwner->text(), QStringLiteral("Anna"));
        QVERIFY(m_form->statusReason().isEmpty());
        QVERIFY(!m_form->StatusNote->isVisibleTo(m_form.get()));
        QCOMPARE(banner(), m_banner);
    }

    // Encode and Decode of such a note say what it is before any key word is used, and change
    // nothing; a note long enough for an owner but not for both headers counts as one too.
    void shortNoteStartingWithTheMarkerIsRefused_data() {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<bool>("decode");
        QTest::addColumn<QString>("message");
        const QByteArray twenty("LOCKED note, 20 b.\n");
        // The marker, the owner and the % make 11 bytes, and 29 more give 40: enough to read an
        // owner from, but fewer than the 58 that locking adds. Finding an owner must therefore not
        // be enough for the file to count as locked in earnest.
        const QByteArray forty = QByteArray("LOCKEDAnna%") + QByteArray(29, 'f');
        const QString tooShort =
            QStringLiteral("File starts with LOCKED but is too short to be a locked file: nothing was changed");
        QTest::newRow("decode, 20 bytes") << twenty << true << tooShort;
        QTest::newRow("decode, 40 bytes with an owner") << forty << true << tooShort;
        QTest::newRow("encode") << twenty << false << QStringLiteral("File Locked");
    }

    void shortNoteStartingWithTheMarkerIsRefused() {
        QFETCH(QByteArray, note);
        QFETCH(bool, decode);
        QFETCH(QString, message);
        writeFile(path("note.txt"), note);
        writeFile(path("other.txt"), "x");
        // Another file is selected first, so the status and the note checked next come from
        // selecting note.txt and not from the window's starting state.
        clickFile(QStringLiteral("other.txt"));
        clickFile(QStringLiteral("note.txt"));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Locked"));
        QVERIFY(m_form->StatusNote->isVisibleTo(m_form.get()));
        QVERIFY2(m_form->statusReason().contains(QStringLiteral("too short")), qPrintable(m_form->statusReason()));
        // No key word typed: the refusal comes first all the same.
        press(decode ? m_form->SpeedButton2 : m_form->SpeedButton1);
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(readFile(path("note.txt")), note);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"note.txt", "other.txt"}));
    }

    void backupFields() {
        const QString here = QDir(m_dir->path()).canonicalPath();
        QVERIFY(QDir(here).mkdir(QStringLiteral("sub")));
        writeFile(path("a.txt"), "text");

        m_form->BackupYN->click();
        QVERIFY(m_form->BckDirectory->isEnabled() && m_form->BckFileName->isEnabled());
        QCOMPARE(m_form->BckFileName->text(), QString());
        QCOMPARE(m_form->BckDirectory->text(), here);
        clickFile(QStringLiteral("a.txt"));
        QCOMPARE(m_form->BckFileName->text(), QStringLiteral("a.txt.Backup"));

        // The chooser opens on the browsed directory; its answer stays until the browser moves.
        DirectoryChooser::setNextAnswer(QStringLiteral("/chosen/place"));
        DirectoryChooser::setNextAnswer(std::nullopt);
        doubleClick(m_form->Label3);
        QCOMPARE(DirectoryChooser::takeAsked(), QList<QString>{here});
        QCOMPARE(m_form->BckDirectory->text(), QStringLiteral("/chosen/place"));
        doubleClick(m_form->Label3);
        QCOMPARE(DirectoryChooser::takeAsked(), QList<QString>{here});
        QCOMPARE(m_form->BckDirectory->text(), QStringLiteral("/chosen/place"));
        m_form->DirectoryListBox->SetDirectory(here + QStringLiteral("/sub"));
        QCOMPARE(m_form->BckDirectory->text(), here + QStringLiteral("/sub"));

        m_form->BackupYN->click();
        QVERIFY(!m_form->BckDirectory->isEnabled() && !m_form->BckFileName->isEnabled());
        QVERIFY(!m_form->BckDirectoryButton->isEnabled());
        QCOMPARE(m_form->BckDirectory->text(), QString());
        QCOMPARE(m_form->BckFileName->text(), QStringLiteral("Backup Disabled"));
        DirectoryChooser::setNextAnswer(QStringLiteral("/not/asked"));
        doubleClick(m_form->Label3);
        QVERIFY(DirectoryChooser::takeAsked().isEmpty());
        m_form->DirectoryListBox->SetDirectory(here);
        QCOMPARE(m_form->BckDirectory->text(), QString());
    }

    void backupCopyGoesToTheChosenDirectory() {
        writeFile(path("a.txt"), "keep me twice");
        m_form->BackupYN->click();
        clickFile(QStringLiteral("a.txt"));
        // The chooser hands back a folder that exists: it makes a new one after asking.
        QVERIFY(QDir().mkpath(path("copies/new")));
        DirectoryChooser::setNextAnswer(path("copies/new"));
        doubleClick(m_form->Label3);
        fillKeys();
        press(m_form->SpeedButton1);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(readFile(path("copies/new/a.txt.Backup")), QByteArray("keep me twice"));
        QVERIFY(QFile::exists(path("a.txt.Tessel")));
    }

    // The operation runs on a thread of its own: while it works, the window's thread shows a modal,
    // cancellable progress display and the wait cursor, and both go when it ends.
    void largeWorkShowsProgressAndWaitCursor() {
        writeFile(path("a.txt"), QByteArray(100000, 'p'));
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        m_form->SetProgressThreshold(0);
        // Besides holding the operation, this local object protects the test's end. If a check
        // fails while the thread waits, the function returns, the destructor lets the thread go,
        // and cleanup does not close the window over an operation that can't finish.
        Holder holder;
        m_form->runner().SetWorkerHook(holder.hook());
        QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
        QVERIFY(m_form->running());
        // A QPointer becomes null when its dialog is deleted. That lets the test see further down
        // that the display has really gone, without touching a dangling pointer.
        QPointer<QProgressDialog> progress;
        QTRY_VERIFY((progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())));
        QVERIFY(holder.reached());
        QVERIFY(progress->isModal());
        QVERIFY(progress->findChild<QPushButton*>());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QCOMPARE(progress->windowIcon().cacheKey(), m_form->windowIcon().cacheKey());
        // It names the file it works on.
        QCOMPARE(progress->labelText(), QStringLiteral("Encoding a.txt..."));
        // The window's thread is free: it paints while the operation is held.
        QVERIFY(QTest::qWaitForWindowExposed(progress));
        // Pressing Encode again starts nothing.
        QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
        // One name for two presses: the second press did not even get as far as asking for the key
        // words again.
        QVERIFY(KeyConfirmation::takeAsked() == QList<QString>{"a.txt"});
        holder.letGo();
        QTRY_VERIFY(!m_form->running());
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QVERIFY(!progress);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(QFile::exists(path("a.txt.Tessel")));
    }

    // A selection that changes while the operation runs must not redirect it to another file.
    void selectionDuringAnOperationChangesNothing() {
        writeFile(path("a.txt"), QByteArray(100000, 'p'));
        writeFile(path("other.txt"), "unrelated");
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        m_form->SetProgressThreshold(0);
        Holder holder;
        m_form->runner().SetWorkerHook(holder.hook());
        QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY(holder.reached());
        // The selection is set from code, because the modal progress display keeps the mouse away
        // from the list. This happens after the press, and the output name is changed as well; the
        // operation must go on with the input and the output it was given at the start.
        m_form->FileListBox->setCurrentIndex(
            m_form->FileListBox->fileModel()->index(m_form->FileListBox->Directory() + "/other.txt"));
        m_form->OuterFileName->setText(QStringLiteral("elsewhere"));
        holder.letGo();
        QTRY_VERIFY(!m_form->running());
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(readFile(path("other.txt")), QByteArray("unrelated"));
        QVERIFY(QFile::exists(path("a.txt.Tessel")));
        QVERIFY(!QFile::exists(path("a.txt")));
        QVERIFY(!QFile::exists(path("elsewhere")));
    }

    // Encode asks for the key words again; only the same four lock the file.
    void encodeConfirmsTheKeyWords_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("again");
        QTest::addColumn<QString>("message");
        const QStringList same{"ab1", "x9z", "q", "77"};
        QTest::newRow("typed again the same") << false << same << "";
        QTest::newRow("cancelled") << true << QStringList() << "";
        QTest::newRow("first part differs")
            << false << QStringList{"ab2", "x9z", "q", "77"}
            << "The First Part typed again is not the same as in the window: nothing was locked. Type it again in "
               "the window, then press Encode.";
        // The extra space counts: the words are compared as typed, without trimming, so "77 " is
        // not "77".
        QTest::newRow("offset number with a space more")
            << false << QStringList{"ab1", "x9z", "q", "77 "}
            << "The OffSet Number typed again is not the same as in the window: nothing was locked. Type it again "
               "in the window, then press Encode.";
        QTest::newRow("three differ")
            << false << QStringList{"ab1", "X9z", "Q", "7"}
            << "The Second Part, the SOffSet Number and the OffSet Number typed again are not the same as in the "
               "window: nothing was locked. Type them again in the window, then press Encode.";
    }

    void encodeConfirmsTheKeyWords() {
        QFETCH(bool, cancel);
        QFETCH(QStringList, again);
        QFETCH(QString, message);
        writeFile(path("a.txt"), "one of a kind");
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        // An empty optional stands for Cancel. The list of words is empty in that row, and the
        // conditional evaluates only the branch it takes, so the four elements are not read then.
        // The explicit optional type gives both branches a common type.
        KeyConfirmation::setNextAnswer(
            cancel ? std::nullopt : std::optional<KeyWords>(KeyWords{again[0], again[1], again[2], again[3]}));
        press(m_form->SpeedButton1);
        QCOMPARE(KeyConfirmation::takeAsked(), QList<QString>{"a.txt"});
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        // Of the five rows only the first locks the file. Cancel shows no box but locks nothing
        // either, so an empty message alone is not enough to expect a locked file.
        const bool locks = !cancel && message.isEmpty();
        QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(shown[0].caption, Information);
            QCOMPARE(shown[0].text, message);
            // The first field that differs takes the keyboard.
            const QLineEdit* fields[] = {m_form->FirstPass, m_form->SecondPass, m_form->SOffSetNum, m_form->OffSetNum};
            const QStringList same{"ab1", "x9z", "q", "77"};
            int first = 0;
            // The loop needs no upper limit, because a row with a message differs in at least one
            // word. For "three differ" the first parts agree, "X9z" stops the loop at 1, and
            // SecondPass is expected to have the focus.
            while (again[first] == same[first]) {
                ++first;
            }
            QCOMPARE(m_form->focusWidget(), fields[first]);
        }
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{locks ? "a.txt.Tessel" : "a.txt"});
        if (!locks) {
            QCOMPARE(readFile(path("a.txt")), QByteArray("one of a kind"));
            QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("a.txt")));
            QCOMPARE(banner(), m_banner);
        }
    }

    // The eye in any key field shows all four and hides them again; an operation hides them
    // whatever it came to.
    void keyWordsCanBeShown() {
        writeFile(path("a.txt"), "some words");
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        QLineEdit* fields[] = {m_form->FirstPass, m_form->SecondPass, m_form->SOffSetNum, m_form->OffSetNum};
        for (const QLineEdit* field : fields) {
            QCOMPARE(field->echoMode(), QLineEdit::Password);
        }
        // The action belongs to one field by its name, and triggering it must change all four.
        auto* eye = m_form->findChild<QAction*>(QStringLiteral("SOffSetNumShow"));
        QVERIFY(eye);
        eye->trigger();
        for (const QLineEdit* field : fields) {
            QCOMPARE(field->echoMode(), QLineEdit::Normal);
        }
        // Without this tick a success empties the key fields, and the Decode further down would
        // have no words to work with. The words stay, but masked again.
        m_form->KeepKeyWords->setChecked(true);
        press(m_form->SpeedButton1);
        QTRY_VERIFY(QFile::exists(path("a.txt.Tessel")));
        for (const QLineEdit* field : fields) {
            QCOMPARE(field->echoMode(), QLineEdit::Password);
        }
        // Kept for the session: the same words open the file again.
        QCOMPARE(m_form->FirstPass->text(), QStringLiteral("ab1"));
        m_form->OuterFileName->setText(QStringLiteral("a.txt"));
        press(m_form->SpeedButton2);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(readFile(path("a.txt")), QByteArray("some words"));
        QCOMPARE(m_form->OffSetNum->text(), QStringLiteral("77"));
    }

    // A letter that shows Caps Lock on puts a warning in the footer while it stays on.
    void capsLockIsWarnedOf() {
        const QString warning = QStringLiteral("Caps Lock is on: key words are told apart by case");
        // The window can only judge from letters whose case disagrees with Shift. Here 'a' without
        // Shift says off and 'B' without it says on. The digit says nothing, so the warning stays.
        // 'c' with Shift means on again, and 'D' with Shift finally means off. The state carries
        // over from one field to the next.
        QTest::keyClick(m_form->FirstPass, 'a');
        QCOMPARE(banner(), m_banner);
        QTest::keyClick(m_form->FirstPass, 'B');
        QCOMPARE(banner(), warning);
        QTest::keyClick(m_form->SecondPass, '7');
        QCOMPARE(banner(), warning);
        QTest::keyClick(m_form->SecondPass, 'c', Qt::ShiftModifier);
        QCOMPARE(banner(), warning);
        QTest::keyClick(m_form->SecondPass, 'D', Qt::ShiftModifier);
        QCOMPARE(banner(), m_banner);
    }

    // Nothing is asked when Encode would refuse anyway.
    void refusedEncodeAsksNothing() {
        writeFile(path("a.Tessel"), QByteArray("LOCKEDAnna%") + QByteArray(60, 'f'));
        clickFile(QStringLiteral("a.Tessel"));
        fillKeys();
        press(m_form->SpeedButton1);
        QVERIFY(KeyConfirmation::takeAsked().isEmpty());
        QCOMPARE(MessageBoxSeam::takeShown().value(0).text, QStringLiteral("File Locked"));
    }

    // The status follows the file when it is changed from outside, without selecting it again.
    void statusFollowsChangesFromOutside() {
        writeFile(path("a.txt"), "plain words");
        clickFile(QStringLiteral("a.txt"));
        m_form->OuterFileName->setText(QStringLiteral("typed by hand"));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Free"));

        writeFile(path("a.txt"), QByteArray("LOCKEDBrigitte%") + QByteArray(60, 'f'));
        QTRY_COMPARE(m_form->FileStatus->text(), QStringLiteral("File Locked"));
        QTRY_COMPARE(m_form->FileOwner->text(), QStringLiteral("Brigitte"));

        // Replaced under its name, as an editor saves.
        writeFile(path("a.new"), "plain again");
        // Renaming puts a different file under the name, where the writes before changed the same
        // file in place. The status has to follow the name in both cases.
        QVERIFY(::rename(QFile::encodeName(path("a.new")).constData(), QFile::encodeName(path("a.txt")).constData()) ==
                0);
        QTRY_COMPARE(m_form->FileStatus->text(), QStringLiteral("File Free"));
        QCOMPARE(m_form->FileOwner->text(), QString());
        // This write goes to the file that came in by the rename. Noticing it shows that the
        // window follows the file now under the name and did not stay with the one replaced.
        writeFile(path("a.txt"), QByteArray("LOCKEDCarl%") + QByteArray(60, 'f'));
        QTRY_COMPARE(m_form->FileOwner->text(), QStringLiteral("Carl"));

        // What the user typed is theirs: only the status follows the disk.
        QCOMPARE(m_form->OuterFileName->text(), QStringLiteral("typed by hand"));
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
    }

    // Status and owner are drawn in the palette's text colour, so they read on a dark theme too.
    void darkPalette() {
        const QPalette before = QApplication::palette();
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x22, 0x26));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Base, QColor(0x16, 0x18, 0x1b));
        dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Button, QColor(0x30, 0x33, 0x38));
        dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        QApplication::setPalette(dark);
        writeFile(path("a.Tessel"), QByteArray("LOCKEDAnna%") + QByteArray(60, 'f'));
        clickFile(QStringLiteral("a.Tessel"));
        for (QLabel* label : m_form->findChildren<QLabel*>()) {
            QCOMPARE(label->palette().color(label->foregroundRole()), dark.color(QPalette::WindowText));
        }
        // The bold text shows light pixels on the dark panel: read, not guessed from the palette.
        for (QLabel* label : {m_form->FileStatus, m_form->FileOwner}) {
            const QImage image = label->grab().toImage();
            int light = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // The text colour has a grey value of 0xee, well above the limit of 0xa0, and
                    // the panel's about 0x22, far below it. Smoothed letter edges fall in between,
                    // so the test asks for more than 10 light pixels and not for an exact count.
                    light += qGray(image.pixel(x, y)) > 0xa0 ? 1 : 0;
                }
            }
            QVERIFY2(light > 10, qPrintable(label->objectName()));
        }
        QApplication::setPalette(before);
    }

    // A 20-character owner is shown whole, or cut short with the whole name as its tooltip.
    void longOwnerIsShownWhole_data() {
        QTest::addColumn<QString>("owner");
        QTest::newRow("short") << "Anna";
        QTest::newRow("twenty narrow") << "Zoe Aero and twelve ";
        QTest::newRow("twenty wide") << "WWWWWWWWWWWWWWWWWWWW";
    }

    void longOwnerIsShownWhole() {
        QFETCH(QString, owner);
        // The owner is written in a single-byte encoding and ended with %, as in a locked file.
        // The 60 bytes after it make even the shortest row, Anna with 71 bytes, long enough to
        // count as locked.
        writeFile(path("a.Tessel"), "LOCKED" + owner.toLatin1() + "%" + QByteArray(60, 'f'));
        clickFile(QStringLiteral("a.Tessel"));
        const QLabel* label = m_form->FileOwner;
        QVERIFY(label->geometry().right() < m_form->Panel8->contentsRect().right());
        QVERIFY(label->font().pointSize() >= 7);
        // Both outcomes are right, since the width of the letters depends on the platform's font.
        // A name shown whole has no tooltip; a shortened one ends in an ellipsis and has the whole
        // name as its tooltip.
        if (label->text() == owner) {
            QCOMPARE(label->toolTip(), QString());
        } else {
            QCOMPARE(label->toolTip(), owner);
            QVERIFY(label->text().endsWith(QChar(0x2026)));
        }
        // For ordinary narrow letters shortening is not accepted: all 20 characters have to be
        // there, the trailing space included, if need be in a smaller font of at least 7 points.
        if (owner == QLatin1String("Zoe Aero and twelve ")) {
            QCOMPARE(label->text(), owner);
        }
    }

    // A name too long for the file list shows whole as the row's tooltip; a short one has none.
    void longFileNamesHaveTooltips() {
        const QString longName = QStringLiteral("a file name far too long for the list beside the tree.txt");
        writeFile(path(longName), "x");
        writeFile(path("b.txt"), "x");
        const QString names[] = {longName, QStringLiteral("b.txt")};
        for (const QString& name : names) {
            QTRY_VERIFY(listedFiles(m_form->FileListBox).contains(name));
            const QModelIndex index =
                m_form->FileListBox->fileModel()->index(m_form->FileListBox->Directory() + '/' + name);
            const QPoint at = m_form->FileListBox->visualRect(index).center();
            // The event is built by hand and sent to the viewport, where item views receive help
            // events, so the test needs no real pointer and no waiting time. The long name comes
            // first; the short one must then also take down the tooltip left from it.
            QHelpEvent help(QEvent::ToolTip, at, m_form->FileListBox->viewport()->mapToGlobal(at));
            QApplication::sendEvent(m_form->FileListBox->viewport(), &help);
            if (name == longName) {
                QTRY_COMPARE(QToolTip::text(), longName);
            } else {
                QTRY_VERIFY(!QToolTip::isVisible());
            }
        }
    }

    // Drops name a file to open: taken as a copy or a link, never as a move.
    void dropsAreNeverMoves_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("taken");
        QTest::newRow("move or copy") << int(Qt::MoveAction | Qt::CopyAction) << int(Qt::CopyAction);
        QTest::newRow("move or link") << int(Qt::MoveAction | Qt::LinkAction) << int(Qt::LinkAction);
        // With nothing but a move on offer, the window must refuse both events and select nothing.
        // A source that offers only this would take an accepted drop as leave to delete its file.
        QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::IgnoreAction);
    }

    void dropsAreNeverMoves() {
        QFETCH(int, offered);
        QFETCH(int, taken);
        writeFile(path("a.txt"), "x");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path("a.txt"))});
        const QPoint at = m_form->Panel9->geometry().center();
        const auto actions = Qt::DropActions(offered);
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, {});
        // The source proposes a move, as file managers do for a plain drag.
        enter.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(m_form.get(), &enter);
        QDropEvent drop(at, actions, &data, Qt::LeftButton, {});
        // The drop event again arrives with a move as its proposed action. The window has to
        // choose anew from the offered actions here, and not rely on what it answered when the
        // drag entered.
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(m_form.get(), &drop);
        QCOMPARE(enter.isAccepted(), taken != Qt::IgnoreAction);
        QCOMPARE(drop.isAccepted(), taken != Qt::IgnoreAction);
        if (taken != Qt::IgnoreAction) {
            QCOMPARE(int(enter.dropAction()), taken);
            QCOMPARE(int(drop.dropAction()), taken);
            QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("a.txt")));
        } else {
            QCOMPARE(m_form->FileListBox->FileName(), QString());
        }
    }

    // The first Down in the file list selects the first file, not the second.
    void firstDownSelectsTheFirstFile() {
        activate();
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            writeFile(path(QLatin1String(name)), "some words");
        }
        QTRY_COMPARE(listedFiles(m_form->FileListBox), (QStringList{"a.txt", "b.txt", "c.txt"}));
        // The focus leaves the list and comes back on purpose. An item view without a current row
        // makes its first row current when it gets the focus, without selecting it, and a plain
        // Down would then step on to b.txt.
        m_form->OwnerName->setFocus();
        m_form->FileListBox->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_form->FileListBox);
        QTest::keyClick(m_form->FileListBox, Qt::Key_Down);
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("a.txt")));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Free"));
        QTest::keyClick(m_form->FileListBox, Qt::Key_Down);
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("b.txt")));
    }

    // Encode and Decode are buttons as the style draws them; Enter presses the focused one.
    void buttonsTakeEnter() {
        activate();
        writeFile(path("a.txt"), "press me");
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        for (const QPushButton* button : {m_form->SpeedButton1, m_form->SpeedButton2}) {
            QVERIFY(!button->isFlat());
        }
        // The & marks the shortcut letter, so these texts are what makes Alt+E and Alt+D press the
        // buttons.
        QCOMPARE(m_form->SpeedButton1->text(), QStringLiteral("&Encode"));
        QCOMPARE(m_form->SpeedButton2->text(), QStringLiteral("&Decode"));
        m_form->SpeedButton1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m_form->SpeedButton1);
        QTest::keyClick(m_form->SpeedButton1, Qt::Key_Return);
        QTRY_VERIFY(QFile::exists(path("a.txt.Tessel")));
        QTRY_VERIFY(!m_form->running());
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
    }

    void windowPlacement_data() {
        QTest::addColumn<QVariant>("remembered");
        QTest::addColumn<bool>("staysThere");
        QTest::newRow("nothing remembered") << QVariant() << false;
        QTest::newRow("remembered on the screen") << QVariant(QPoint(20, 30)) << true;
        QTest::newRow("remembered off the screen") << QVariant(QPoint(5000, 4000)) << false;
        // The window is 490 wide, so at -300 about 190 pixels would still be in sight. That is not
        // enough: the remembered place counts only when the whole window fits on the screen.
        QTest::newRow("remembered half off") << QVariant(QPoint(-300, 10)) << false;
    }

    // The window goes where the whole of it is on a screen: its remembered place when that is.
    void windowPlacement() {
        QFETCH(QVariant, remembered);
        QFETCH(bool, staysThere);
        reopenWith(TMainForm::PositionKey, remembered);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame is compared, not just the inside, so the title bar has to be on the screen as
        // well. For a place that was off the screen the test asks for nothing more; the exact
        // position is checked only when it was remembered and usable, or when there was none.
        QTRY_VERIFY(available.contains(m_form->frameGeometry()));
        if (staysThere) {
            QCOMPARE(m_form->pos(), remembered.toPoint());
        } else if (!remembered.isValid()) {
            QCOMPARE(m_form->pos(), TMainForm::DefaultPosition);
        }
        // Its place is remembered for the next run.
        m_form->move(40, 50);
        QVERIFY(m_form->close());
        QCOMPARE(QSettings().value(QLatin1String(TMainForm::PositionKey)).toPoint(), QPoint(40, 50));
    }

    // The size the user gave the window comes back, within what the screen has room for.
    void windowSizeIsRemembered_data() {
        QTest::addColumn<QSize>("remembered");
        QTest::addColumn<QSize>("expected");
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        QTest::newRow("fits") << QSize(600, 400) << QSize(600, 400);
        // The window is cut to the available screen less 8 pixels across and 34 down. The expected
        // size is worked out from the screen the test runs on, so the row holds for screens of
        // different sizes.
        QTest::newRow("larger than the screen")
            << QSize(5000, 4000) << QSize(available.width() - 8, available.height() - 34);
        // A default QSize is -1 by -1 and so not valid; the window must fall back to its design
        // size instead of using it.
        QTest::newRow("nothing remembered") << QSize() << QSize(490, 347);
    }

    void windowSizeIsRemembered() {
        QFETCH(QSize, remembered);
        QFETCH(QSize, expected);
        reopenWith(TMainForm::SizeKey, remembered);
        QTRY_COMPARE(m_form->size(), expected);
        m_form->resize(520, 380);
        QTRY_COMPARE(m_form->size(), QSize(520, 380));
        QVERIFY(m_form->close());
        QCOMPARE(QSettings().value(QLatin1String(TMainForm::SizeKey)).toSize(), QSize(520, 380));
    }

    // The folder browsed last and the folder chosen for copies are remembered; gone, they are
    // left out without a word.
    void remembersFolders() {
        const QString here = QDir(m_dir->path()).canonicalPath();
        QVERIFY(QDir(here).mkdir(QStringLiteral("docs")));
        QVERIFY(QDir(here).mkdir(QStringLiteral("copies")));
        m_form->DirectoryListBox->SetDirectory(here + QStringLiteral("/docs"));
        m_form->BackupYN->click();
        DirectoryChooser::setNextAnswer(here + QStringLiteral("/copies"));
        doubleClick(m_form->Label3);
        QCOMPARE(m_form->BckDirectory->text(), here + QStringLiteral("/copies"));

        // Started again from elsewhere: the last folder, and the copies' folder when Backup is ticked.
        QDir::setCurrent(QDir::rootPath());
        // The new window is fully built before the assignment destroys the old one. The folders
        // must therefore have been stored when they were chosen; storing them only as the window
        // closes would come too late for this test.
        m_form = std::make_unique<TMainForm>();
        QCOMPARE(m_form->DirectoryListBox->Directory(), here + QStringLiteral("/docs"));
        QCOMPARE(QDir::currentPath(), QDir::rootPath());
        m_form->BackupYN->click();
        QCOMPARE(m_form->BckDirectory->text(), here + QStringLiteral("/copies"));

        // Both gone: the current directory and the browsed one, quietly.
        m_form.reset();
        // Both folders are removed while no window exists, so that the next one meets remembered
        // paths that lead nowhere. It has to fall back without a message box, which the end of the
        // test checks.
        QVERIFY(QDir(here + QStringLiteral("/docs")).removeRecursively());
        QVERIFY(QDir(here + QStringLiteral("/copies")).removeRecursively());
        QDir::setCurrent(here);
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QCOMPARE(m_form->DirectoryListBox->Directory(), here);
        m_form->BackupYN->click();
        QCOMPARE(m_form->BckDirectory->text(), here);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
    }

    // F1 tells the version, what the protection is worth and where the manual is.
    void aboutBox() {
        activate();
        QTest::keyClick(m_form.get(), Qt::Key_F1);
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxSeam::Icon::About);
        QCOMPARE(shown[0].caption, QStringLiteral("About Tessel"));
        for (const char* words :
             {"Tessel 1.0", "it is not strong encryption", "without the key words", "man tessel", "man tessel-cli",
              "Key words also used for a file of the fixed format give the strong lock away"}) {
            QVERIFY2(shown[0].text.contains(QLatin1String(words)), words);
        }
        QVERIFY(banner().contains(QStringLiteral("F1")));
    }

    // Cancel in the progress display stops the work: the input as it was, no new file, and the
    // footer says so.
    void cancelLeavesEverythingAsItWas_data() {
        QTest::addColumn<char>("action");
        QTest::addColumn<QString>("how");
        QTest::newRow("encode, Cancel pressed") << 'c' << "button";
        QTest::newRow("encode, Escape") << 'c' << "escape";
        QTest::newRow("encode, window closed") << 'c' << "close";
        QTest::newRow("decode, Cancel pressed") << 'd' << "button";
    }

    void cancelLeavesEverythingAsItWas() {
        QFETCH(char, action);
        QFETCH(QString, how);
        QByteArray original(3 << 20, '\0');
        for (int i = 0; i < original.size(); ++i) {
            original[i] = char(i * 7 + i / 4096);
        }
        writeFile(path("big.bin"), original);
        QString input = QStringLiteral("big.bin");
        clickFile(input);
        fillKeys();
        if (action == 'd') {
            press(m_form->SpeedButton1);
            QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
            input = QStringLiteral("big.bin.Tessel");
            original = readFile(path(input));
            QCOMPARE(m_form->FileListBox->FileName(), plain(input));
            m_form->OuterFileName->setText(QStringLiteral("big.bin"));
            fillKeys();
        }
        m_form->CheckSecurity->click();
        m_form->SetProgressThreshold(0);
        Holder holder;
        m_form->runner().SetWorkerHook(holder.hook());
        QTest::mouseClick(action == 'c' ? m_form->SpeedButton1 : m_form->SpeedButton2, Qt::LeftButton);
        QPointer<QProgressDialog> progress;
        QTRY_VERIFY((progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())));
        if (how == QLatin1String("button")) {
            progress->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(progress, Qt::Key_Escape);
        } else {
            progress->close();
        }
        // Cancel answers at once, while the operation is still held: the display says so and stays.
        const QString label = progress->labelText();
        QVERIFY(progress->isVisible());
        QVERIFY(m_form->running());
        holder.letGo();
        QTRY_VERIFY(!m_form->running());
        QVERIFY2(label.contains(QStringLiteral("Cancelling")), qPrintable(label));
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(readFile(path(input)), original);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{input});
        QCOMPARE(banner(), QStringLiteral("%1 of %2 cancelled: nothing was changed")
                               .arg(action == 'c' ? QStringLiteral("Encoding") : QStringLiteral("Decoding"), input));
        QCOMPARE(m_form->FileListBox->FileName(), plain(input));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Where Encode or Decode would refuse, the status box says so beside the status, which stays
    // one of the three; Encode then refuses without asking for the key words again.
    void statusSaysWhereEncodeWouldRefuse_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("symbolic link") << "link"
                                       << "link.txt"
                                       << "File Free" << TQuarnel::MsgSymbolicLink;
        QTest::newRow("hard links") << "hard"
                                    << "a.txt"
                                    << "File Free" << TQuarnel::MsgHardLinks;
        QTest::newRow("hard links to a locked file") << "hard locked"
                                                     << "a.Tessel"
                                                     << "File Locked" << TQuarnel::MsgHardLinks;
        QTest::newRow("plain file") << ""
                                    << "a.txt"
                                    << "File Free"
                                    << "";
    }

    void statusSaysWhereEncodeWouldRefuse() {
        QFETCH(QString, setup);
        QFETCH(QString, selected);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        writeFile(path("a.txt"), "plain words");
        writeFile(path("a.Tessel"), QByteArray("LOCKEDAnna%") + QByteArray(60, 'f'));
        // The setup word is read in two ways: its beginning says which kind of link to make and
        // its end which file to link to. "hard locked" gives a.Tessel a second name, and "hard"
        // gives one to a.txt.
        const QByteArray target = QFile::encodeName(path(setup.endsWith("locked") ? "a.Tessel" : "a.txt"));
        if (setup == QLatin1String("link")) {
            // The link's target is relative, so it is looked up in the folder that holds the link
            // and reaches the a.txt beside it.
            QVERIFY(::symlink("a.txt", QFile::encodeName(path("link.txt")).constData()) == 0);
        } else if (setup.startsWith(QLatin1String("hard"))) {
            QVERIFY(::link(target.constData(), QFile::encodeName(path("other name")).constData()) == 0);
        }
        clickFile(selected);
        QCOMPARE(m_form->FileStatus->text(), status);
        QCOMPARE(m_form->statusReason(), reason);
        QCOMPARE(m_form->StatusNote->isVisibleTo(m_form.get()), !reason.isEmpty());
        QCOMPARE(m_form->StatusNote->toolTip(), reason);
        QCOMPARE(banner(), reason.isEmpty() ? m_banner : selected + QStringLiteral(": ") + reason);
        if (reason.isEmpty()) {
            return;
        }
        const QStringList before = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        fillKeys();
        m_form->OuterFileName->setText(QStringLiteral("out"));
        // The button follows the status, so that the press gets as far as the reason: Encode on a
        // locked file would be refused for being locked already. The box must then use the same
        // words as the note beside the status.
        press(status == QLatin1String("File Free") ? m_form->SpeedButton1 : m_form->SpeedButton2);
        QCOMPARE(MessageBoxSeam::takeShown().value(0).text, reason);
        QVERIFY(KeyConfirmation::takeAsked().isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
        QCOMPARE(m_form->statusReason(), reason);
    }

    // A reason that comes from outside shows without selecting the file again, and goes again.
    void reasonFollowsTheDisk() {
        writeFile(path("a.txt"), "plain words");
        clickFile(QStringLiteral("a.txt"));
        QVERIFY(m_form->statusReason().isEmpty());
        // A second name raises the file's link count to two without changing a byte of it, so the
        // window has to notice more than changed contents. Removing b.txt brings the count back to
        // one and the reason must go.
        QVERIFY(::link(QFile::encodeName(path("a.txt")).constData(), QFile::encodeName(path("b.txt")).constData()) ==
                0);
        QTRY_COMPARE(m_form->statusReason(), QString::fromLatin1(TQuarnel::MsgHardLinks));
        QVERIFY(QFile::remove(path("b.txt")));
        QTRY_VERIFY(m_form->statusReason().isEmpty());
        QTRY_COMPARE(banner(), m_banner);
        QVERIFY(!m_form->StatusNote->isVisibleTo(m_form.get()));
    }

    // After a success the footer also tells of the copy and the overwrite.
    void footerTellsOfCopyAndOverwrite() {
        writeFile(path("a.txt"), "keep me twice");
        m_form->BackupYN->click();
        QVERIFY(QDir().mkpath(path("copies")));
        DirectoryChooser::setNextAnswer(path("copies"));
        doubleClick(m_form->Label3);
        m_form->CheckSecurity->click();
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        press(m_form->SpeedButton1);
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(banner(),
                 QStringLiteral(
                     "a.txt locked as a.txt.Tessel with the fixed format, copy kept as %1, the original overwritten")
                     .arg(path("copies/a.txt.Backup")));
        QCOMPARE(readFile(path("copies/a.txt.Backup")), QByteArray("keep me twice"));
        // The whole line is the footer's tooltip when the panel can't show it all.
        if (m_form->Panel9->fontMetrics().horizontalAdvance(banner()) > m_form->Panel9->contentsRect().width()) {
            QCOMPARE(m_form->Panel9->toolTip(), banner());
        }
    }

    // A locked file that lost the checksum kept beside it opens, and the footer says, as the
    // command line does, that it was not checked for damage.
    void footerSaysWhenNotCheckedForDamage() {
        writeFile(path("a.txt"), "open me");
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        press(m_form->SpeedButton1);
        QTRY_VERIFY(QFile::exists(path("a.txt.Tessel")));
        if (::removexattr(QFile::encodeName(path("a.txt.Tessel")).constData(), "user.tessel.checksum") != 0) {
            QSKIP("this file system keeps no extended attributes");
        }
        clickFile(QStringLiteral("a.txt.Tessel"));
        fillKeys();
        press(m_form->SpeedButton2);
        // Said in a box too: a footer is easy to miss.
        const auto shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("\"a.txt\" was opened, but its bytes could not be "
                                                              "checked for damage")),
                 qPrintable(shown.first().text));
        QCOMPARE(readFile(path("a.txt")), QByteArray("open me"));
        QCOMPARE(banner(), QStringLiteral("a.txt.Tessel opened as a.txt (fixed format: not authenticated) (not checked "
                                          "for damage: the locked file "
                                          "carries no checksum)"));
    }

    // A long operation that ends while the window is not active asks for attention; one the user
    // watched, or a short one, does not.
    void longOperationAsksForAttention() {
        writeFile(path("a.txt"), "some words");
        writeFile(path("b.txt"), "more words");
        // With a limit of 0 seconds or less work, even these tiny files count as long, so what
        // separates the two runs is whether the window was active when they ended.
        m_form->SetNotifyAfter(0);
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        // The user is in another window when the operation ends.
        QWidget elsewhere;
        elsewhere.show();
        // The other window has no parent, so it is a window in its own right and takes the
        // activation from the main one. The synthetic click in press reaches the button all the
        // same.
        QApplication::setActiveWindow(&elsewhere);
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QVERIFY(!m_form->isActiveWindow());
        press(m_form->SpeedButton1);
        QTRY_VERIFY(QFile::exists(path("a.txt.Tessel")));
        QCOMPARE(m_form->notifications(), 1);
        activate();
        clickFile(QStringLiteral("b.txt"));
        fillKeys();
        press(m_form->SpeedButton1);
        QTRY_VERIFY(QFile::exists(path("b.txt.Tessel")));
        // Still one: the second operation counted as long too, but it ended in the active window
        // and added nothing.
        QCOMPARE(m_form->notifications(), 1);
    }

    // A folder for copies typed into Directory is made only after asking; No locks nothing.
    void typedBackupFolderIsMadeAfterAsking_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void typedBackupFolderIsMadeAfterAsking() {
        QFETCH(bool, yes);
        writeFile(path("a.txt"), "copy me");
        m_form->BackupYN->click();
        m_form->BckDirectory->setText(path("new/copies"));
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        // This answers the question whether to create the folder. Both levels of new/copies are
        // missing at this point, so a yes has to create the two together.
        MessageBoxSeam::setNextAnswer(yes);
        press(m_form->SpeedButton1);
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxSeam::Icon::Question);
        QCOMPARE(shown[0].text, QStringLiteral("Create directory \"%1\"?").arg(path("new/copies")));
        QCOMPARE(QFileInfo(path("new/copies")).isDir(), yes);
        QCOMPARE(QFile::exists(path("a.txt.Tessel")), yes);
        // In the "no" row the copy does not exist, and readFile stands in "<missing>" for a file
        // that isn't there.
        QCOMPARE(readFile(path("new/copies/a.txt.Backup")), yes ? QByteArray("copy me") : QByteArray("<missing>"));
        // After a "no" the key words must not have been asked for again, so the question about the
        // folder comes before that confirmation.
        QCOMPARE(KeyConfirmation::takeAsked().size(), yes ? 1 : 0);
    }

    // The chooser opens at the folder in use for copies, while it is there.
    void chooserOpensAtTheFolderInUse() {
        const QString here = QDir(m_dir->path()).canonicalPath();
        QVERIFY(QDir(here).mkdir(QStringLiteral("copies")));
        m_form->BackupYN->click();
        m_form->BckDirectory->setText(here + QStringLiteral("/copies"));
        DirectoryChooser::setNextAnswer(std::nullopt);
        doubleClick(m_form->Label3);
        QCOMPARE(DirectoryChooser::takeAsked(), QList<QString>{here + QStringLiteral("/copies")});
        // The folder now in the field doesn't exist, so the chooser has to open at the browsed
        // one. The empty answers, which stand for Cancel, keep the field as the test set it.
        m_form->BckDirectory->setText(here + QStringLiteral("/gone"));
        DirectoryChooser::setNextAnswer(std::nullopt);
        doubleClick(m_form->Label3);
        QCOMPARE(DirectoryChooser::takeAsked(), QList<QString>{here});
    }

    // A file opened by name is scrolled into sight in a long list, once the list has been read.
    void listScrollsToTheOpenedFile() {
        for (int i = 0; i < 80; ++i) {
            // The number is padded to two digits, f00 to f79, so the order by name is the order by
            // number. The file to open, zz.Tessel, sorts behind all 80 and starts out of sight in
            // the list.
            writeFile(path(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'))), "x");
        }
        writeFile(path("zz.Tessel"), QByteArray("LOCKEDAnna%") + QByteArray(60, 'f'));
        m_form->openPath(path("zz.Tessel"));
        // The row's whole rectangle must lie within the viewport. The index is fetched anew at
        // each call, because rows shift while the list is still being read and sorted.
        const auto visible = [this] {
            const QModelIndex index = m_form->FileListBox->currentIndex();
            return index.isValid() &&
                   m_form->FileListBox->viewport()->rect().contains(m_form->FileListBox->visualRect(index));
        };
        QTRY_COMPARE(listedFiles(m_form->FileListBox).size(), 81);
        // Listing, sorting and laying out 81 names can take long on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(visible(), 30000);
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("zz.Tessel")));
        // Locked files show the program's icon, as file managers do.
        const QFileSystemModel* model = m_form->FileListBox->fileModel();
        // Icons are compared as images of 16 by 16 pixels, since two icon objects can differ while
        // they draw the same picture.
        const QImage locked = model->fileIcon(m_form->FileListBox->currentIndex()).pixmap(16).toImage();
        QCOMPARE(locked, tessel::TesselApplication::programIcon().pixmap(16).toImage());
        const QImage plainIcon = model->fileIcon(model->index(path("f00.txt"))).pixmap(16).toImage();
        QVERIFY(plainIcon != locked);
    }

    // Once the input is being removed the step finishes; the footer says Cancel came too late.
    void cancelTooLateFinishesAndSaysSo() {
        writeFile(path("a.txt"), QByteArray(1 << 20, 'p'));
        clickFile(QStringLiteral("a.txt"));
        fillKeys();
        m_form->SetProgressThreshold(0);
        Holder holder;
        m_form->quarnel().SetBeforeDestroyHook(holder.hook());
        QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY(holder.reached());
        QPointer<QProgressDialog> progress;
        QTRY_VERIFY((progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())));
        progress->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        holder.letGo();
        QTRY_VERIFY(!m_form->running());
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"a.txt.Tessel"});
        QCOMPARE(banner(), QStringLiteral("a.txt locked as a.txt.Tessel with the fixed format; too late to cancel: "
                                          "a.txt was already being removed"));
    }

    // A batch's summary shows a refused file's name in its own letters, in the name and in the cause.
    void batchSummaryKeepsTheLettersOfNames() {
        const QString accented = QStringLiteral("\u00e9t\u00e9.txt");
        writeFile(path("a.txt"), "first letter");
        writeFile(path(accented), "abc");
        clickFile(QStringLiteral("a.txt"));
        clickFile(accented, Qt::ControlModifier);
        QCOMPARE(m_form->FileListBox->FileNames().size(), 2);
        fillKeys();
        press(m_form->SpeedButton1);
        KeyConfirmation::takeAsked();
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].detail.startsWith(accented + QStringLiteral(": ")), qPrintable(shown[0].detail));
        QCOMPARE(shown[0].detail.count(accented), 2);
        QVERIFY2(!shown[0].detail.contains(QChar(0xC3)), qPrintable(shown[0].detail));
        QCOMPARE(readFile(path(accented)), QByteArray("abc"));
    }

    // Several files selected with Ctrl: one confirmation, one batch, one summary that names the
    // refused file and why; the new files are selected after it, ready to be opened together.
    void severalFilesAtOnce() {
        writeFile(path("a.txt"), "first letter");
        writeFile(path("b.txt"), QByteArray(70000, 'b'));
        writeFile(path("c.txt"), "LOCKED note, 20 b.\n");
        clickFile(QStringLiteral("a.txt"));
        clickFile(QStringLiteral("b.txt"), Qt::ControlModifier);
        clickFile(QStringLiteral("c.txt"), Qt::ControlModifier);
        QCOMPARE(m_form->FileListBox->FileNames().size(), 3);
        fillKeys();
        press(m_form->SpeedButton1);
        // The refused file is left out before the key words are asked for again.
        QCOMPARE(KeyConfirmation::takeAsked(),
                 QList<QString>{"2 files from \"" + QDir(m_dir->path()).canonicalPath() + "\""});
        QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxSeam::Icon::Warning);
        QCOMPARE(shown[0].text, QStringLiteral("2 locked with the fixed format, 1 refused"));
        QVERIFY2(shown[0].detail.startsWith(QStringLiteral("c.txt: ")), qPrintable(shown[0].detail));
        QCOMPARE(shown[0].detail.count(QLatin1Char('\n')), 0);
        QCOMPARE(banner(), QStringLiteral("2 locked with the fixed format, 1 refused"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), (QStringList{"a.txt.Tessel", "b.txt.Tessel", "c.txt"}));
        QCOMPARE(m_form->FirstPass->text(), QString("ab1"));

        QTRY_COMPARE(m_form->FileListBox->FileNames(),
                     (QStringList{plain(QStringLiteral("a.txt.Tessel")), plain(QStringLiteral("b.txt.Tessel"))}));
        press(m_form->SpeedButton2);
        QVERIFY(KeyConfirmation::takeAsked().isEmpty());
        shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxSeam::Icon::Information);
        QCOMPARE(shown[0].text, QStringLiteral("2 opened (fixed format: not authenticated)"));
        // Outer File and the backup name are for one file: the box says the batch left them aside.
        QVERIFY2(shown[0].cause.startsWith(QStringLiteral("Each file took its own name back")),
                 qPrintable(shown[0].cause));
        QCOMPARE(readFile(path("a.txt")), QByteArray("first letter"));
        QCOMPARE(readFile(path("b.txt")), QByteArray(70000, 'b'));
        QVERIFY(!QFile::exists(path("a.txt.Tessel")));
        // All went well: the key words went with the success.
        QCOMPARE(m_form->FirstPass->text(), QString());
    }

    // A file of several whose locked name is taken is locked under a free one, as one file is,
    // passing over the name another file chosen might be locked to; the summary names it.
    void severalFilesBesideTakenNamesGetFreeOnes() {
        writeFile(path("plan.txt"), "the plan");
        writeFile(path("plan.txt.Tessel"), "in the way");
        writeFile(path("plan (2).txt"), "a copy of it");
        clickFile(QStringLiteral("plan (2).txt"));
        clickFile(QStringLiteral("plan.txt"), Qt::ControlModifier);
        fillKeys();
        press(m_form->SpeedButton1);
        QCOMPARE(KeyConfirmation::takeAsked().size(), 1);
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxSeam::Icon::Information);
        const QString said = QStringLiteral(
            "2 locked with the fixed format; plan.txt locked as plan (3).txt.Tessel: plan.txt.Tessel was taken");
        QCOMPARE(shown[0].text, said);
        QCOMPARE(banner(), said);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
                 (QStringList{"plan (2).txt.Tessel", "plan (3).txt.Tessel", "plan.txt.Tessel"}));
        QCOMPARE(readFile(path("plan.txt.Tessel")), QByteArray("in the way"));
    }

    // A batch shows one progress for all its files, with the file it is on, and Cancel leaves
    // every file as it was.
    void severalFilesShowOneProgressAndCancel() {
        writeFile(path("a.txt"), QByteArray(100000, 'a'));
        writeFile(path("b.txt"), QByteArray(100000, 'b'));
        clickFile(QStringLiteral("a.txt"));
        clickFile(QStringLiteral("b.txt"), Qt::ControlModifier);
        fillKeys();
        m_form->SetProgressThreshold(0);
        Holder holder;
        m_form->runner().SetWorkerHook(holder.hook());
        QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
        QPointer<QProgressDialog> progress;
        QTRY_VERIFY((progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())));
        // The text names the batch in its first line and the current file with its place in the
        // second. A file counter starting at 0, or a missing line break, would fail this check.
        QVERIFY2(progress->labelText().startsWith(QStringLiteral("Encoding 2 files...\nfile 1 of 2: a.txt\n")),
                 qPrintable(progress->labelText()));
        QVERIFY2(progress->labelText().contains(QStringLiteral("/s")), qPrintable(progress->labelText()));
        // A second press while it runs starts nothing.
        QTest::mouseClick(m_form->SpeedButton1, Qt::LeftButton);
        progress->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        QVERIFY(progress->labelText().contains(QStringLiteral("Cancelling")));
        holder.letGo();
        QTRY_VERIFY(!m_form->running());
        QCOMPARE(KeyConfirmation::takeAsked(),
                 QList<QString>{"2 files from \"" + QDir(m_dir->path()).canonicalPath() + "\""});
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        // Cancel was pressed while the thread was held, so neither file is done. Both are reported
        // as cancelled, not just the one named in the display.
        QCOMPARE(shown[0].text, QStringLiteral("0 locked, 2 cancelled, unchanged"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{"a.txt", "b.txt"}));
        QCOMPARE(readFile(path("b.txt")), QByteArray(100000, 'b'));
    }

    // Several files dropped (or named on the command line) are selected together, also from two
    // folders.
    void droppedFilesAreSelectedTogether() {
        writeFile(path("a.txt"), "first letter");
        writeFile(path("b.doc"), "second letter");
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
        writeFile(path("sub/c.txt"), "third letter");
        // A filter other than All files is chosen first, so the drop has to select both files
        // whatever their endings are.
        m_form->FilterComboBox1->setCurrentIndex(3);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path("a.txt")), QUrl::fromLocalFile(path("b.doc"))});
        const QPoint at = m_form->Panel9->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(m_form->FileListBox->FileNames(),
                 (QStringList{plain(QStringLiteral("a.txt")), plain(QStringLiteral("b.doc"))}));
        QCOMPARE(m_form->FileListBox->FileName(), plain(QStringLiteral("a.txt")));

        // From two folders: chosen together, each worked on in its own folder.
        m_form->openPaths({path("a.txt"), path("sub/c.txt")});
        QCOMPARE(MessageBoxSeam::takeShown().size(), 0);
        // The list can show one folder at a time, so it selects just the file from the first
        // folder. The footer carries the full count, and the press further down takes both files.
        QCOMPARE(m_form->FileListBox->FileNames(), QStringList{plain(QStringLiteral("a.txt"))});
        QCOMPARE(banner(), QStringLiteral("2 files of 2 folders chosen: Encode or Decode takes them together"));
        fillKeys();
        press(m_form->SpeedButton1);
        QCOMPARE(KeyConfirmation::takeAsked(), QList<QString>{"2 files from 2 folders"});
        QCOMPARE(MessageBoxSeam::takeShown().size(), 1);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), (QStringList{"a.txt.Tessel", "b.doc"}));
        QCOMPARE(QDir(path("sub")).entryList(QDir::Files), QStringList{"c.txt.Tessel"});
    }

    // A folder dropped: the regular files at its top are chosen, and Encode locks them together;
    // what is in its folders, and links, stay as they are.
    void droppedFolderLocksItsFiles() {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("photos/inner")));
        writeFile(path("photos/a.jpg"), "the first photo");
        writeFile(path("photos/b.jpg"), "the second photo");
        writeFile(path("photos/inner/c.jpg"), "deeper");
        QVERIFY(QFile::link(path("photos/a.jpg"), path("photos/link.jpg")));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path("photos"))});
        const QPoint at = m_form->Panel9->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(m_form.get(), &drop);
        QCOMPARE(m_form->DirectoryListBox->Directory(), plain(QStringLiteral("photos")));
        fillKeys();
        press(m_form->SpeedButton1);
        QCOMPARE(KeyConfirmation::takeAsked(), QList<QString>{"2 files from \"" + plain("photos") + "\""});
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("2 locked with the fixed format"));
        QCOMPARE(QDir(path("photos")).entryList(QDir::Files | QDir::System),
                 (QStringList{"a.jpg.Tessel", "b.jpg.Tessel", "link.jpg"}));
        QCOMPARE(readFile(path("photos/inner/c.jpg")), QByteArray("deeper"));
    }

    // A file in a folder that won't let it go: Encode would refuse, and the status box says so. Root
    // may remove files from any folder, so there it has nothing to say.
    void statusSaysWhenTheFolderWontLetGo() {
        if (::geteuid() == 0) {
            QSKIP("root may remove files from a read-only folder");
        }
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kept")));
        writeFile(path("kept/a.txt"), "plain words");
        const QString folder = path("kept");
        // Read and search rights without write: the file can be opened and read, but its name
        // can't be taken out of the folder. The status therefore stays File Free, and only the
        // reason speaks of the folder.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        m_form->openPath(path("kept/a.txt"));
        const QString reason = m_form->statusReason();
        // The rights come back before the first check that could end the test, since the temporary
        // folder can't be removed with a read-only folder full of files in it. The reason was
        // copied on the line before, as it goes away once the folder is writable.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(m_form->FileStatus->text(), QStringLiteral("File Free"));
        QCOMPARE(reason, QString::fromLatin1(TQuarnel::MsgNotRemovable));
        // Writable again: the folder's watch brings the reason down.
        QTRY_VERIFY(m_form->statusReason().isEmpty());
    }
};

TESSEL_UI_TEST_MAIN(MainUnitTest)
#include "MainUnitTest.moc"
