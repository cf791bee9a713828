// tessel: the window program. `tessel PATH` opens on PATH: a folder is browsed, a file is selected
// in its folder.
#include "FileSystem.h"
#include "MainUnit.h"
#include "SystemCalls.h"
#include "TesselApplication.h"

#include <QStringList>

#include <exception>

int main(int argc, char** argv) {
    // Before anything is opened: a closed stderr must not make a user's file descriptor 2.
    tessel::guardStandardStreams();
    // Before a key word is read: a crash must leave no core holding it.
    tessel::sys::disableCoreDumps();
    tessel::TesselApplication application(argc, argv);
    // Ties the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tessel"));
    QGuiApplication::setWindowIcon(tessel::TesselApplication::programIcon());
    try {
        tessel::TMainForm MainForm;
        MainForm.show();
        // Qt has taken its own options out already; what is left are the paths to open.
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1) {
            tessel::TesselApplication::runHandler([&] { MainForm.openPaths(arguments.mid(1)); });
        }
        return tessel::TesselApplication::exec();
    } catch (const std::exception& error) {
        // The window could not be built (the current directory is gone, say): say why and stop.
        tessel::TesselApplication::showError(error);
        return 1;
    }
}
