/*
 * Throws from an event handler and checks that the exception ends as one critical message, whether
 * it passes through runHandler or Qt's event delivery. The armed seam records the message for the
 * test to take out and compare. A second delivery shows that the first failure stopped nothing.
 */
#include "TesselApplication.h"

#include "MessageBoxSeam.h"
#include "UiTestSupport.h"

#include <stdexcept>

using tessel::MessageBoxSeam;
using tessel::TesselApplication;

namespace {

// An object whose event handler fails.
class Failing : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw std::runtime_error("read \"x\": the file ends too early");
        }
        return QObject::event(event);
    }
};

} // namespace

class TesselApplicationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, so both rows start armed.
    void init() { MessageBoxSeam::arm(); }
    void cleanup() { MessageBoxSeam::disarm(); }

    void title() { QCOMPARE(QApplication::applicationName(), QStringLiteral("Tessel")); }

    void errorsLeavingAHandlerAreShownAndTheProgramGoesOn_data() {
        QTest::addColumn<bool>("throughTheEventLoop");
        QTest::newRow("run as a handler") << false;
        QTest::newRow("escaping an event") << true;
    }

    void errorsLeavingAHandlerAreShownAndTheProgramGoesOn() {
        QFETCH(bool, throughTheEventLoop);
        Failing failing;
        QEvent event(QEvent::User);
        const auto deliver = [&] {
            if (throughTheEventLoop) {
                // The exception must be caught within sendEvent, which then returns false; a
                // failed QVERIFY leaves only this lambda.
                QVERIFY(!QCoreApplication::sendEvent(&failing, &event));
            } else {
                TesselApplication::runHandler([&] { failing.event(&event); });
            }
        };

        deliver();
        const QList<MessageBoxSeam::Shown> shown = MessageBoxSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MessageBoxSeam::Icon::Critical);
        QCOMPARE(shown[0].caption, QStringLiteral("Tessel"));
        // The thrown text has no full stop; the shown one gains it.
        QCOMPARE(shown[0].text, QStringLiteral("read \"x\": the file ends too early."));
        // The program goes on: the next failure is shown as well.
        deliver();
        // One, not two: takeShown has already removed the first message.
        QCOMPARE(MessageBoxSeam::takeShown().size(), 1);
    }
};

TESSEL_UI_TEST_MAIN(TesselApplicationTest)
#include "TesselApplicationTest.moc"
