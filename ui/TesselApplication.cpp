#include "TesselApplication.h"

#include "MessageBoxSeam.h"
#include "Translations.h"
#include "words/Sentences.h"

namespace tessel {

TesselApplication::TesselApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Only the name: a display name would be appended to every window caption.
    setApplicationName(QString::fromLatin1(Title));
    // What the window remembers lives in the user's configuration folder, tessel/Tessel.conf.
    setOrganizationName(QStringLiteral("tessel"));
    // Before any window is built: its words are taken as it is made.
    installTranslations(wantedLanguages(), catalogFolder());
}

bool TesselApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showError(error);
    }
    return false;
}

QIcon TesselApplication::programIcon() {
    QIcon builtIn;
    for (const char* size : {"16x16", "24x24", "32x32", "48x48", "128x128"}) {
        builtIn.addFile(QStringLiteral(":/icons/%1/apps/tessel.png").arg(QLatin1String(size)));
    }
    return QIcon::fromTheme(QStringLiteral("tessel"), builtIn);
}

void TesselApplication::showError(const std::exception& error) {
    MessageBoxSeam::critical(activeWindow(), QString::fromLatin1(Title),
                             QString::fromStdString(describe(error)) + QLatin1Char('.'));
}

} // namespace tessel
