/*
 * Tests the splitter bar between two panes of an AlignPanel: its defaults, the linking of panes,
 * dragging, its signals, and the loss of a pane. The drag tests build a Fixture, wait until its
 * panel is exposed, then send a press, a move and a release. The press raises a rubber-band ghost,
 * the move shifts only that ghost, and the release removes it and resizes the left or top pane,
 * after which the panel lays out the rest. Expected geometries are in panel coordinates and
 * written for the vertical bar; Fixture::turn swaps the axes for the horizontal one.
 */
#include "VellSplitter.h"
#include "AlignPanel.h"

#include <QRubberBand>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using tessel::AlignPanel;
using tessel::soHorizontal;
using tessel::soVertical;
using tessel::TAlign;
using tessel::TOrientation;
using tessel::TVellSplitter;

namespace {

// A panel with a 2-pixel bevel holding [other] | pane | bar | pane, 300 pixels along the bar's
// direction of travel and 100 across. The horizontal fixture is the vertical one turned on its side,
// so every expected value below is given for the vertical one and turned for the other.
struct Fixture {
    Fixture(TOrientation orientation, bool withOther) : vertical(orientation == soVertical) {
        panel.setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel.setLineWidth(2);
        panel.resize(turn(QRect(0, 0, 300, 100)).size());
        const TAlign side = vertical ? TAlign::Left : TAlign::Top;
        // The starting positions 0, 40 and 200 count only by their order: children with the same
        // alignment are laid out by position. That puts the bar at 2 + 100 = 102, or at 132 when
        // the 30-pixel other is in front.
        other.setGeometry(turn(QRect(0, 0, 30, 10)));
        other.setVisible(withOther);
        // Without the other control it gets no alignment, so it takes no strip from the panes.
        AlignPanel::setAlign(&other, withOther ? side : TAlign::None);
        leftTop.setGeometry(turn(QRect(40, 0, 100, 10)));
        AlignPanel::setAlign(&leftTop, side);
        splitter.SetOrientation(orientation);
        splitter.resize(turn(QRect(0, 0, 4, 10)).size());
        splitter.move(turn(QRect(200, 0, 1, 1)).topLeft());
        splitter.SetLeftTopControl(&leftTop);
        splitter.SetRightBottomControl(&rightBottom);
        // Called once the orientation and both panes are set, as Loaded() gives the bar its own
        // alignment, Left or Top by orientation.
        splitter.Loaded();
        AlignPanel::setAlign(&rightBottom, TAlign::Client);
        panel.show();
    }

    // Geometry as the vertical fixture sees it.
    QRect turn(QRect r) const { return vertical ? r : QRect(r.y(), r.x(), r.height(), r.width()); }
    // Swapping the axes is its own inverse, so turn serves both to build a geometry and to read it
    // back.
    QPoint turn(QPoint p) const { return vertical ? p : p.transposed(); }
    // The pointer at parent position `at` along the axis, one pixel into the bar.
    QPoint pointerAt(int at) const { return turn(QPoint(at - turn(splitter.geometry()).x() + 1, 10)); }
    // Looked up by object name among the panel's descendants, so null means the ghost does not
    // exist, not that it is hidden.
    QWidget* ghost() const { return panel.findChild<QRubberBand*>(QStringLiteral("VellSplitterGhost")); }

    bool vertical;
    // Declared before its children, so they are destroyed first and detach themselves; otherwise
    // the panel would delete members it does not own.
    AlignPanel panel;
    QWidget other{&panel};
    QWidget leftTop{&panel};
    TVellSplitter splitter{&panel};
    QWidget rightBottom{&panel};
};

} // namespace

// Lets QTest hold the orientation as a data column and QFETCH read it back.
Q_DECLARE_METATYPE(tessel::TOrientation)

class VellSplitterTest : public QObject {
    Q_OBJECT
private slots:
    void construction();
    void links();
    void drag_data();
    void drag();
    void signalsBracketTheResize();
    void removedPaneUnlinks_data();
    void removedPaneUnlinks();
};

void VellSplitterTest::construction() {
    AlignPanel panel;
    TVellSplitter splitter(&panel);
    QCOMPARE(splitter.width(), 4);
    QCOMPARE(splitter.frameStyle(), int(QFrame::NoFrame));
    QCOMPARE(splitter.cursor().shape(), Qt::SizeHorCursor);
    QCOMPARE(splitter.Orientation(), soVertical);
    QCOMPARE(splitter.Tag(), 0);
    QCOMPARE(splitter.LeftTopControl(), nullptr);
    QCOMPARE(splitter.RightBottomControl(), nullptr);
    splitter.SetTag(1);
    QCOMPARE(splitter.Tag(), 1);

    // No pane is linked here: the bar takes its alignment from its orientation alone.
    splitter.Loaded();
    QCOMPARE(AlignPanel::align(&splitter), TAlign::Left);
    splitter.SetOrientation(soHorizontal);
    QCOMPARE(splitter.cursor().shape(), Qt::SizeVerCursor);
    splitter.Loaded();
    QCOMPARE(AlignPanel::align(&splitter), TAlign::Top);
    splitter.SetOrientation(soVertical);
    QCOMPARE(splitter.cursor().shape(), Qt::SizeHorCursor);
}

void VellSplitterTest::links() {
    Fixture f(soVertical, false);
    QWidget spare(&f.panel);
    // The spare starts with an alignment, so finding None at the end shows that unlinking cleared
    // it.
    AlignPanel::setAlign(&spare, TAlign::Right);

    // Neither pane can be the other one, nor the bar itself.
    f.splitter.SetLeftTopControl(&f.rightBottom);
    f.splitter.SetLeftTopControl(&f.splitter);
    f.splitter.SetRightBottomControl(&f.leftTop);
    QCOMPARE(f.splitter.LeftTopControl(), &f.leftTop);
    QCOMPARE(f.splitter.RightBottomControl(), &f.rightBottom);
    // A refused call must not strip the alignment either, as a real replacement does below.
    QCOMPARE(AlignPanel::align(&f.leftTop), TAlign::Left);

    // A replaced pane gives up its alignment; an unlinked one too.
    f.splitter.SetLeftTopControl(&spare);
    QCOMPARE(f.splitter.LeftTopControl(), &spare);
    QCOMPARE(AlignPanel::align(&f.leftTop), TAlign::None);
    f.splitter.SetRightBottomControl(nullptr);
    QCOMPARE(f.splitter.RightBottomControl(), nullptr);
    QCOMPARE(AlignPanel::align(&f.rightBottom), TAlign::None);
    f.splitter.SetLeftTopControl(nullptr);
    QCOMPARE(f.splitter.LeftTopControl(), nullptr);
    QCOMPARE(AlignPanel::align(&spare), TAlign::None);

    // A bar without both panes has nothing to split: a press starts no drag.
    QSignalSpy begun(&f.splitter, &TVellSplitter::OnBeginSplit);
    QTest::mousePress(&f.splitter, Qt::LeftButton, {}, QPoint(1, 10));
    QTest::mouseRelease(&f.splitter, Qt::LeftButton, {}, QPoint(1, 10));
    QCOMPARE(begun.count(), 0);
    QCOMPARE(f.ghost(), nullptr);
}

void VellSplitterTest::drag_data() {
    QTest::addColumn<TOrientation>("orientation");
    QTest::addColumn<bool>("withOther");
    // The columns to and ghostAt are panel coordinates of the bar's near edge, asked for and
    // reached; paneSize is the pane's extent after the release.
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("ghostAt");
    QTest::addColumn<int>("paneSize");

    // Alone: the free space runs from 2 (inside the bevel); the far limit is the right pane's right edge
    // (298) less the bar's width.
    for (const TOrientation o : {soVertical, soHorizontal}) {
        const char* name = o == soVertical ? "vertical" : "horizontal";
        // The pane starts at 2, so a ghost at 150 leaves it 150 - 2 = 148.
        QTest::addRow("%s, inside the free space", name) << o << false << 150 << 150 << 148;
        // The ghost stops at 294, where the right pane would vanish; the release keeps one pixel of it.
        QTest::addRow("%s, past the far edge", name) << o << false << 400 << 294 << 291;
        // The ghost is held at 2, where the pane itself starts, so nothing of the pane is left.
        QTest::addRow("%s, past the near edge", name) << o << false << -50 << 2 << 0;
        // Another control aligned to the same side (2..32) bounds the space.
        QTest::addRow("%s, past another aligned control", name) << o << true << 10 << 32 << 0;
    }
}

void VellSplitterTest::drag() {
    QFETCH(TOrientation, orientation);
    QFETCH(bool, withOther);
    QFETCH(int, to);
    QFETCH(int, ghostAt);
    QFETCH(int, paneSize);

    Fixture f(orientation, withOther);
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    // The 2-pixel bevel, plus the 30 pixels of the other control when it is there.
    const int paneStart = withOther ? 32 : 2;
    const QRect bar = f.turn(f.splitter.geometry());
    // The bar is 96 long because the bevel takes 2 pixels from each end of 100.
    QCOMPARE(bar, QRect(paneStart + 100, 2, 4, 96));
    QCOMPARE(f.ghost(), nullptr);

    // Moves while idle do nothing.
    QTest::mouseMove(&f.splitter, f.pointerAt(to));
    QCOMPARE(f.ghost(), nullptr);

    // pointerAt grabs the bar one pixel in and keeps that offset in later moves, so the bar's
    // edge, not the pointer, lands on the target.
    QTest::mousePress(&f.splitter, Qt::LeftButton, {}, f.pointerAt(bar.x()));
    QVERIFY(f.ghost() != nullptr);
    QVERIFY(f.ghost()->isVisible());
    QCOMPARE(f.turn(f.ghost()->geometry()), bar);

    // Mouse positions are relative to the bar, which has not moved yet: with the bar at 102, a
    // target of 150 becomes 49.
    QTest::mouseMove(&f.splitter, f.pointerAt(to));
    QCOMPARE(f.turn(f.ghost()->geometry()), QRect(ghostAt, 2, 4, 96));
    // The pane keeps its size until the release.
    QCOMPARE(f.turn(f.leftTop.geometry()).width(), 100);

    QTest::mouseRelease(&f.splitter, Qt::LeftButton, {}, f.pointerAt(to));
    QCOMPARE(f.ghost(), nullptr);
    QCOMPARE(f.turn(f.leftTop.geometry()), QRect(paneStart, 2, paneSize, 96));
    QCOMPARE(f.turn(f.splitter.geometry()), QRect(paneStart + paneSize, 2, 4, 96));
    // The right pane always ends at 298, inside the bevel, and starts 4 past the bar's edge. For a
    // pane of 148 that is 294 - 2 - 148 = 144; past the far edge it is 294 - 2 - 291 = 1.
    QCOMPARE(f.turn(f.rightBottom.geometry()), QRect(paneStart + paneSize + 4, 2, 294 - paneStart - paneSize, 96));

    // The drag is over: further moves leave everything alone.
    QTest::mouseMove(&f.splitter, f.pointerAt(to + 20));
    QCOMPARE(f.ghost(), nullptr);
    QCOMPARE(f.turn(f.leftTop.geometry()).width(), paneSize);
}

void VellSplitterTest::signalsBracketTheResize() {
    Fixture f(soVertical, false);
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    struct Seen {
        QObject* sender = nullptr;
        // The starting values differ from what is expected later, so a signal that never arrives
        // fails the test.
        bool ghost = true;
        int paneWidth = 0;
        int barX = 0;
    };
    Seen begin;
    Seen end;
    const auto record = [&f](Seen& seen) {
        // The state is copied inside the slot, because once the press or release has returned, the
        // order of signal, ghost and resize can no longer be seen.
        return [&f, &seen](QObject* sender) {
            seen = Seen{sender, f.ghost() != nullptr, f.leftTop.width(), f.splitter.x()};
        };
    };
    connect(&f.splitter, &TVellSplitter::OnBeginSplit, this, record(begin));
    connect(&f.splitter, &TVellSplitter::OnEndSplit, this, record(end));

    QTest::mousePress(&f.splitter, Qt::LeftButton, {}, f.pointerAt(102));
    QCOMPARE(begin.sender, &f.splitter);
    // OnBeginSplit comes before the ghost is created.
    QVERIFY(!begin.ghost);
    QCOMPARE(end.sender, nullptr);

    QTest::mouseMove(&f.splitter, f.pointerAt(200));
    QTest::mouseRelease(&f.splitter, Qt::LeftButton, {}, f.pointerAt(200));
    QCOMPARE(end.sender, &f.splitter);
    // By OnEndSplit the ghost is gone and the new layout is in place: the bar is at 200 and the
    // pane is 200 - 2 = 198 wide.
    QVERIFY(!end.ghost);
    QCOMPARE(end.paneWidth, 198);
    QCOMPARE(end.barX, 200);
}

void VellSplitterTest::removedPaneUnlinks_data() {
    QTest::addColumn<bool>("removeLeft");
    QTest::newRow("left pane") << true;
    QTest::newRow("right pane") << false;
}

void VellSplitterTest::removedPaneUnlinks() {
    QFETCH(bool, removeLeft);
    AlignPanel panel;
    // Owned here although the panel is the parent: deleting a pane early detaches it, and those
    // still alive go before the panel, which is declared first.
    auto leftTop = std::make_unique<QWidget>(&panel);
    auto rightBottom = std::make_unique<QWidget>(&panel);
    TVellSplitter splitter(&panel);
    AlignPanel::setAlign(leftTop.get(), TAlign::Left);
    AlignPanel::setAlign(rightBottom.get(), TAlign::Client);
    splitter.SetLeftTopControl(leftTop.get());
    splitter.SetRightBottomControl(rightBottom.get());
    splitter.Loaded();

    // Taken as a plain pointer before the reset, which destroys only the other pane.
    QWidget* survivor = removeLeft ? rightBottom.get() : leftTop.get();
    (removeLeft ? leftTop : rightBottom).reset();

    // The surviving pane stays linked on its side, but it and the bar both lose their alignment,
    // so the panel no longer places them.
    QCOMPARE(splitter.LeftTopControl(), removeLeft ? nullptr : survivor);
    QCOMPARE(splitter.RightBottomControl(), removeLeft ? survivor : nullptr);
    QCOMPARE(AlignPanel::align(survivor), TAlign::None);
    QCOMPARE(AlignPanel::align(&splitter), TAlign::None);
}

QTEST_MAIN(VellSplitterTest)
#include "VellSplitterTest.moc"
