// The window's words in the user's language: Tessel's own Qt catalogs (tessel_LANG.qm) and Qt's
// for its dialogs' buttons (qtbase_LANG.qm). The language follows the same rule as the words unit's
// catalogs, so the window never mixes two languages: LANGUAGE first, then LC_ALL, LC_MESSAGES and
// LANG, and English (the source language) under the C locale.
#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

/// The languages the user asks for, best first ("de_DE", "de", "fr"); empty for English.
QStringList wantedLanguages();

/// Where the program's catalogs lie: beside the program as they were installed, which is where
/// the build puts them too; else where the tree was meant to be installed.
QString catalogFolder();

/// Installs the first of languages that Tessel has a catalog for in folder, with Qt's own
/// catalog of the same language where the system has one. Returns the language taken, or an empty
/// string when the window stays English.
QString installTranslations(const QStringList& languages, const QString& folder);

} // namespace tessel
