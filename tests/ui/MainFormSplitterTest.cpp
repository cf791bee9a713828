/*
 * Checks the splitter bar between the directory list and the file list inside the real main
 * window. One test reads the starting geometry, and the other drags the bar with the mouse and
 * checks that the three widgets still fill the panel without a gap. Both rely on the window
 * opening at its design size.
 */
#include "AlignPanel.h"
#include "FileBrowser.h"
#include "MainUnit.h"
#include "MessageBoxSeam.h"
#include "Panel.h"
#include "UiTestSupport.h"
#include "VellSplitter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tessel;

// VellSplitter1 in the real window: the boundary between the directory list and the file list moves
// with the bar, and the file list keeps filling the rest of Panel2.
class MainFormSplitterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TMainForm> m_form;

private slots:
    void init() { test::openWindow(m_dir, m_form); }
    void cleanup() { test::closeWindow(m_dir, m_form); }

    void setUp() {
        TVellSplitter* bar = m_form->VellSplitter1;
        QCOMPARE(bar->objectName(), QStringLiteral("VellSplitter1"));
        QCOMPARE(bar->parentWidget(), m_form->Panel2);
        QCOMPARE(bar->geometry(), QRect(168, 2, 4, 143));
        QCOMPARE(bar->Orientation(), soVertical);
        QCOMPARE(bar->cursor().shape(), Qt::SizeHorCursor);
        QCOMPARE(bar->frameStyle(), int(QFrame::NoFrame));
        QCOMPARE(bar->Tag(), 1);
        QCOMPARE(AlignPanel::align(bar), TAlign::Left);
        QCOMPARE(bar->LeftTopControl(), m_form->DirectoryListBox);
        QCOMPARE(bar->RightBottomControl(), m_form->FileListBox);
        QCOMPARE(m_form->DirectoryListBox->geometry(), QRect(2, 2, 166, 143));
        QCOMPARE(m_form->FileListBox->geometry(), QRect(172, 2, 163, 143));
    }

    void drag_data() {
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("dirWidth");
        QTest::newRow("wider") << 60 << 226;
        QTest::newRow("narrower") << -100 << 66;
        // The file list's right edge (335) less the bar, less the one pixel the release leaves.
        QTest::newRow("past the file list's far edge") << 500 << 328;
        QTest::newRow("past the panel's near edge") << -500 << 0;
    }

    void drag() {
        QFETCH(int, by);
        QFETCH(int, dirWidth);
        TVellSplitter* bar = m_form->VellSplitter1;
        const QPoint grip(1, 70);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        QTest::mouseMove(bar, grip + QPoint(by, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(by, 0));

        // The three widths have to add up whatever the drag was. Dragged by 60, the directory list
        // grows from 166 to 226, the bar stands at 228 and the file list at 232 with a width of
        // 103, so its right edge stays at 335. Dragged by 500, the list stops at 328 and the file
        // list keeps one pixel at 334.
        QCOMPARE(m_form->DirectoryListBox->geometry(), QRect(2, 2, dirWidth, 143));
        QCOMPARE(bar->geometry(), QRect(2 + dirWidth, 2, 4, 143));
        QCOMPARE(m_form->FileListBox->geometry(), QRect(6 + dirWidth, 2, 329 - dirWidth, 143));
    }
};

TESSEL_UI_TEST_MAIN(MainFormSplitterTest)
#include "MainFormSplitterTest.moc"
