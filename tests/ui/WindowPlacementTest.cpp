/*
 * Checks where a window lands on given screens and how large it may be there. Each check is a
 * pair: the method ending in _data fills a table of named rows, and Qt Test runs its partner once
 * per row. Screens are plain rectangles passed in, so the checks need no display or application
 * object.
 */
#include "WindowPlacement.h"

#include <QTest>

using tessel::fittingPosition;
using tessel::fittingSize;

namespace {
const QSize Client(490, 347);
// Left, top, right, bottom: the 490x347 client takes 494x377 with its frame, and the expected
// values follow from that.
const QMargins Frame(2, 28, 2, 2);
} // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void placement_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("remembered");
        QTest::addColumn<QPoint>("expected");
        const QRect large(0, 0, 1920, 1040);
        // 1280x800 at twice the scale, less a 40-pixel panel: 640x380 in the window's pixels.
        const QRect scaled(0, 0, 640, 380);
        const QRect right(1920, 0, 1280, 1024);
        const QPoint none(-1, -1);
        QTest::newRow("built-in place fits") << QList<QRect>{large} << none << QPoint(142, 132);
        QTest::newRow("remembered place fits") << QList<QRect>{large} << QPoint(900, 500) << QPoint(900, 500);
        QTest::newRow("remembered on the second screen")
            << QList<QRect>{large, right} << QPoint(2000, 100) << QPoint(2000, 100);
        QTest::newRow("second screen gone") << QList<QRect>{large} << QPoint(2000, 100) << QPoint(142, 132);
        // The right edge would be at 1800 + 494 = 2294, past the first screen's 1920, and the left
        // edge lies before the second screen, so neither holds the window whole.
        QTest::newRow("across two screens") << QList<QRect>{large, right} << QPoint(1800, 100) << QPoint(142, 132);
        // (640 - 494) / 2 = 73 and (380 - 377) / 2 = 1.
        QTest::newRow("scaled screen: centred") << QList<QRect>{scaled} << none << QPoint(73, 1);
        QTest::newRow("scaled screen, remembered elsewhere")
            << QList<QRect>{scaled} << QPoint(142, 132) << QPoint(73, 1);
        QTest::newRow("screen smaller than the window: title bar on the screen")
            << QList<QRect>{QRect(0, 0, 400, 300)} << none << QPoint(0, 0);
        // 100 + (600 - 494) / 2 = 153 and 50 + (400 - 377) / 2 = 61, the half pixel dropped.
        QTest::newRow("screen with an offset") << QList<QRect>{QRect(100, 50, 600, 400)} << none << QPoint(153, 61);
    }

    void placement() {
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, remembered);
        QFETCH(QPoint, expected);
        // (-1, -1) in a row means nothing is remembered, so no row can test it as a real place.
        const std::optional<QPoint> last = remembered == QPoint(-1, -1) ? std::nullopt : std::optional(remembered);
        QCOMPARE(fittingPosition(Client, Frame, {last, QPoint(142, 132)}, screens, screens.first()), expected);
    }

    void size_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("fits") << Client << QRect(0, 0, 1280, 760) << Client;
        QTest::newRow("remembered larger, fits") << QSize(900, 600) << QRect(0, 0, 1280, 760) << QSize(900, 600);
        // 1024x600 at twice the scale, less a 24-pixel panel: 512x288 in the window's pixels.
        QTest::newRow("scaled small screen") << Client << QRect(0, 0, 512, 288) << QSize(490, 258);
        QTest::newRow("remembered from a larger screen")
            << QSize(1800, 1000) << QRect(0, 0, 1280, 760) << QSize(1276, 730);
        // The frame leaves 96x50 here, less than the 200x150 minimum passed by size(), so the
        // minimum wins.
        QTest::newRow("never below the smallest") << Client << QRect(0, 0, 100, 80) << QSize(200, 150);
    }

    void size() {
        QFETCH(QSize, wanted);
        QFETCH(QRect, available);
        QFETCH(QSize, expected);
        QCOMPARE(fittingSize(wanted, Frame, available, QSize(200, 150)), expected);
    }
};

QTEST_APPLESS_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
