// tessel: the window program. `tessel PATH` opens on PATH: a folder is browsed, a file is selected
// in its folder; several paths are chosen together for one Encode or Decode. `tessel --help` and
// `tessel --version` print and end without a window.
#include "MainUnit.h"
#include "Quarnel.h"
#include "TesselApplication.h"
#include "Version.h"

#include <QCommandLineParser>
#include <QStringList>

#include <exception>

int main(int argc, char** argv) {
    // Before anything is opened or a key word read: no user's file as descriptor 2, no core.
    tessel::startProcess();
    tessel::TesselApplication application(argc, argv);
    // Ties the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tessel"));
    QGuiApplication::setWindowIcon(tessel::TesselApplication::programIcon());
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tessel::kVersion));
    // Qt has taken its own options out already; what is left are ours and the paths to open.
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Lock and unlock single files with two password parts and two offset words.\n"
                "Opens the window on PATH: a folder is browsed, a file selected in its folder;\n"
                "several PATHs are chosen together for one Encode or Decode."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QCoreApplication::translate("main", "files or folders to open"),
                                 QStringLiteral("[PATH...]"));
    // Prints and ends for --help and --version, and for an option it doesn't know.
    parser.process(application);
    try {
        tessel::TMainForm MainForm;
        MainForm.show();
        const QStringList paths = parser.positionalArguments();
        if (!paths.isEmpty()) {
            tessel::TesselApplication::runHandler([&] { MainForm.openPaths(paths); });
        }
        return tessel::TesselApplication::exec();
    } catch (const std::exception& error) {
        // The window could not be built (the current directory is gone, say): say why and stop.
        tessel::TesselApplication::showError(error);
        return 1;
    }
}
