#include "OutputName.h"

#include "Quarnel.h"
#include "files/FileError.h"
#include "files/Folder.h"

#include <QFile>

#include <utility>

namespace tessel {

namespace {

// Enough to step past the copies a user keeps; beyond that the user types a name.
constexpr int MaxNumbered = 99;

// A free name for the locked file beside a taken one: "letter (2).txt.Tessel", the number before
// the ending so that Decode gives the file its type back.
QString freeLockedName(const QString& name, const QString& suffix, const NameTaken& taken) {
    QString candidate = name + suffix;
    if (!taken(candidate)) {
        return candidate;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasEnding = dot > 0;
    const QString stem = hasEnding ? name.left(dot) : name;
    const QString ending = hasEnding ? name.mid(dot) : QString();
    for (int n = 2; n <= MaxNumbered; ++n) {
        candidate = stem + QStringLiteral(" (%1)").arg(n) + ending + suffix;
        if (!taken(candidate)) {
            break;
        }
    }
    return candidate;
}

} // namespace

QString proposedOutputName(const QString& name, bool locked, const NameTaken& taken) {
    const QString suffix = QString::fromLatin1(kLockedSuffix);
    if (name.isEmpty()) {
        return {};
    }
    if (!locked) {
        return freeLockedName(name, suffix, taken);
    }
    const bool hasSuffix = name.size() > suffix.size() && name.endsWith(suffix);
    QString restored = hasSuffix ? name.chopped(suffix.size()) : name;
    if (hasSuffix && !taken(restored)) {
        return restored;
    }
    // The mark goes before the ending, so the file keeps its type; a name that never had
    // ".Tessel" may end in anything, so nothing of it is taken for a type.
    const qsizetype dot = hasSuffix ? restored.lastIndexOf(QLatin1Char('.')) : -1;
    const bool hasEnding = dot > 0;
    const QString stem = hasEnding ? restored.left(dot) : restored;
    const QString ending = hasEnding ? restored.mid(dot) : QString();
    QString candidate;
    for (int n = 1; n <= MaxNumbered; ++n) {
        const QString mark = n == 1 ? QStringLiteral(" (opened)") : QStringLiteral(" (opened %1)").arg(n);
        candidate = stem + mark + ending;
        if (!taken(candidate)) {
            break;
        }
    }
    return candidate;
}

NameTaken nameTakenIn(std::shared_ptr<const Folder> folder) {
    return [folder = std::move(folder)](const QString& name) {
        try {
            return folder->stateOf(QFile::encodeName(name).toStdString()).has_value();
        } catch (const FileError&) {
            return true;
        }
    };
}

} // namespace tessel
