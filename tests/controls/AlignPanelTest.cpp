#include "AlignPanel.h"

#include <QList>
#include <QTest>

#include <memory>
#include <vector>

using tessel::AlignPanel;
using tessel::TAlign;

namespace {

struct Child {
    QRect start;
    TAlign align;
    QRect expected;
    bool hidden = false;
};

// A sunken panel frame of the given width, like the window's lowered bevels.
void setBevel(AlignPanel& panel, int width) {
    panel.setFrameStyle(width > 0 ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    panel.setLineWidth(width);
}

} // namespace

Q_DECLARE_METATYPE(Child)

class AlignPanelTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void followsChanges();
};

void AlignPanelTest::layout_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bevel");
    QTest::addColumn<QList<Child>>("children");

    // Created in this order; each takes its strip from what the ones before it left.
    QTest::newRow("every alignment") << QSize(100, 80) << 0
                                     << QList<Child>{{{5, 5, 7, 20}, TAlign::Client, {20, 10, 55, 55}},
                                                     {{9, 9, 25, 9}, TAlign::Right, {75, 10, 25, 55}},
                                                     {{9, 9, 20, 9}, TAlign::Left, {0, 10, 20, 55}},
                                                     {{9, 9, 9, 15}, TAlign::Bottom, {0, 65, 100, 15}},
                                                     {{9, 9, 9, 10}, TAlign::Top, {0, 0, 100, 10}}};
    // The window's directory panel: a 2-pixel lowered bevel, list | bar | list.
    QTest::newRow("inside a bevel") << QSize(337, 147) << 2
                                    << QList<Child>{{{0, 0, 166, 10}, TAlign::Left, {2, 2, 166, 143}},
                                                    {{200, 0, 4, 10}, TAlign::Left, {168, 2, 4, 143}},
                                                    {{0, 0, 10, 10}, TAlign::Client, {172, 2, 163, 143}}};
    QTest::newRow("same alignment keeps order of position")
        << QSize(100, 100) << 0
        << QList<Child>{{{50, 0, 10, 10}, TAlign::Left, {30, 0, 10, 100}},
                        {{10, 0, 30, 10}, TAlign::Left, {0, 0, 30, 100}},
                        {{60, 0, 10, 10}, TAlign::Right, {75, 0, 10, 100}},
                        {{80, 0, 15, 10}, TAlign::Right, {85, 0, 15, 100}},
                        {{0, 40, 10, 10}, TAlign::Top, {0, 40, 10, 10}, true}};
    QTest::newRow("unaligned and hidden children stay put")
        << QSize(100, 100) << 0
        << QList<Child>{{{30, 30, 5, 5}, TAlign::None, {30, 30, 5, 5}},
                        {{60, 60, 20, 20}, TAlign::Left, {60, 60, 20, 20}, true},
                        {{0, 0, 10, 10}, TAlign::Client, {0, 0, 100, 100}}};
    QTest::newRow("strips wider than the panel leave nothing")
        << QSize(30, 20) << 0
        << QList<Child>{{{0, 0, 25, 5}, TAlign::Left, {0, 0, 25, 20}},
                        {{0, 0, 25, 5}, TAlign::Left, {25, 0, 25, 20}},
                        {{0, 0, 9, 9}, TAlign::Client, {50, 0, 0, 20}}};
}

void AlignPanelTest::layout() {
    QFETCH(QSize, size);
    QFETCH(int, bevel);
    QFETCH(QList<Child>, children);

    AlignPanel panel;
    setBevel(panel, bevel);
    panel.resize(size);
    std::vector<QWidget*> widgets;
    // The children stay hidden while their alignments are set, so that each keeps its designed position
    // until all of them are known, as when a window is built from its stored layout.
    for (const Child& c : children) {
        auto* w = new QWidget(&panel);
        w->setGeometry(c.start);
        w->hide();
        AlignPanel::setAlign(w, c.align);
        widgets.push_back(w);
    }
    for (qsizetype i = 0; i < children.size(); ++i) {
        widgets[static_cast<std::size_t>(i)]->setVisible(!children[i].hidden);
    }
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    for (qsizetype i = 0; i < children.size(); ++i) {
        QCOMPARE(widgets[static_cast<std::size_t>(i)]->geometry(), children[i].expected);
        QCOMPARE(AlignPanel::align(widgets[static_cast<std::size_t>(i)]), children[i].align);
    }
}

void AlignPanelTest::followsChanges() {
    AlignPanel panel;
    panel.resize(200, 100);
    QWidget left(&panel);
    QWidget client(&panel);
    left.resize(50, 10);
    QCOMPARE(AlignPanel::align(&left), TAlign::None);
    AlignPanel::setAlign(&left, TAlign::Left);
    AlignPanel::setAlign(&client, TAlign::Client);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(client.geometry(), QRect(50, 0, 150, 100));

    // The user (or a splitter) resizes an aligned child: the others follow.
    left.resize(80, left.height());
    QCOMPARE(left.geometry(), QRect(0, 0, 80, 100));
    QCOMPARE(client.geometry(), QRect(80, 0, 120, 100));

    panel.resize(300, 60);
    QCOMPARE(left.geometry(), QRect(0, 0, 80, 60));
    QCOMPARE(client.geometry(), QRect(80, 0, 220, 60));

    // A new frame moves the space the children share.
    setBevel(panel, 3);
    QCOMPARE(left.geometry(), QRect(3, 3, 80, 54));
    QCOMPARE(client.geometry(), QRect(83, 3, 214, 54));

    // Hiding a child gives its strip to the others; showing it takes it back.
    left.hide();
    QCOMPARE(client.geometry(), QRect(3, 3, 294, 54));
    left.show();
    QCOMPARE(client.geometry(), QRect(83, 3, 214, 54));

    // A child that loses its alignment stays where it is; the rest re-align at once.
    AlignPanel::setAlign(&left, TAlign::None);
    QCOMPARE(left.geometry(), QRect(3, 3, 80, 54));
    QCOMPARE(client.geometry(), QRect(3, 3, 294, 54));
    AlignPanel::setAlign(&left, TAlign::Right);
    QCOMPARE(left.geometry(), QRect(217, 3, 80, 54));
    QCOMPARE(client.geometry(), QRect(3, 3, 214, 54));

    // A destroyed child leaves its space behind.
    {
        auto top = std::make_unique<QWidget>(&panel);
        top->resize(10, 20);
        top->show();
        AlignPanel::setAlign(top.get(), TAlign::Top);
        QCOMPARE(client.geometry(), QRect(3, 23, 214, 34));
    }
    QCOMPARE(client.geometry(), QRect(3, 3, 214, 54));
}

QTEST_MAIN(AlignPanelTest)
#include "AlignPanelTest.moc"
