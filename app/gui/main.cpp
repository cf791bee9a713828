// tessel: the window program.
#include "MainUnit.h"
#include "TesselApplication.h"

#include <QIcon>

#include <exception>

int main(int argc, char** argv) {
    tessel::TesselApplication application(argc, argv);
    // Ties the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tessel"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tessel")));
    try {
        tessel::TMainForm MainForm;
        MainForm.show();
        return application.exec();
    } catch (const std::exception& error) {
        // The window could not be built (the current directory is gone, say): say why and stop.
        tessel::TesselApplication::showError(error);
        return 1;
    }
}
