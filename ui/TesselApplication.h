// The application object: the title, and the top-level error display. An error that leaves an
// event handler is shown and the program goes on. Qt's own code is built without exception
// support, so an exception must not pass through it: the window runs its handlers through
// runHandler, which stops the error at the handler, and notify catches whatever still escapes.
#pragma once

#include <QApplication>
#include <QIcon>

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

    /// The program's icon: the one the icon theme holds under the program's name, else the
    /// built-in copy of the same picture.
    static QIcon programIcon();

    /// The error display: an error box captioned with the title, the text the error's message
    /// followed by a full stop.
    static void showError(const std::exception& error);

    /// Runs an event handler; an error leaving it goes to the error display.
    template <typename Handler> static void runHandler(Handler&& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            showError(error);
        }
    }
};

} // namespace tessel
