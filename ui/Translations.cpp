#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>
#include <cstring>

namespace tessel {

namespace {

// The catalogs live as long as the application: they are its children.
bool installCatalog(const QString& name, const QString& folder) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "tessel_de_DE" is looked for as tessel_de_DE.qm, then tessel_de.qm.
    if (translator->load(name, folder) && QCoreApplication::installTranslator(translator)) {
        return true;
    }
    delete translator;
    return false;
}

} // namespace

QStringList wantedLanguages() {
    // gettext ignores LANGUAGE under the C locale; so does the window, or its captions would be
    // German around English sentences.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages == nullptr || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0) {
        return {};
    }
    QStringList languages;
    for (QString language : QLocale::system().uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        languages << language;
    }
    return languages;
}

QString catalogFolder() {
    const QDir beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                      QStringLiteral(TESSEL_QT_CATALOGS_FROM_PROGRAM));
    return beside.exists() ? beside.absolutePath() : QStringLiteral(TESSEL_INSTALLED_QT_CATALOGS);
}

QString installTranslations(const QStringList& languages, const QString& folder) {
    for (const QString& language : languages) {
        // English is the source: an English wish before any other keeps the window English.
        if (language == QLatin1String("C") || language.startsWith(QLatin1String("en"))) {
            return {};
        }
        if (installCatalog(QStringLiteral("tessel_") + language, folder)) {
            installCatalog(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
            return language;
        }
    }
    return {};
}

} // namespace tessel
