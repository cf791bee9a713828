// The application object: the title, and the top-level error display. Qt lets no exception pass
// through its event loop, so every event is delivered inside a guard that shows the error and
// lets the program go on.
#pragma once

#include <QApplication>

#include <exception>

namespace tessel {

class TesselApplication : public QApplication {
    Q_OBJECT
public:
    /// The application title: the caption of the error display.
    static constexpr const char* Title = "Tessel";

    TesselApplication(int& argc, char** argv);

    /// Delivers the event; an exception raised by a handler is shown and the event counts as
    /// not handled.
    bool notify(QObject* receiver, QEvent* event) override;

    /// The error display: an error box captioned with the title, the text the error's message
    /// followed by a full stop.
    static void showError(const std::exception& error);
};

} // namespace tessel
