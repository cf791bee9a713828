#include "OutputName.h"

#include "FileLook.h"
#include "Quarnel.h"

#include <QFile>

#include <utility>

namespace tessel {

namespace {

// Enough to step past the copies a user keeps; beyond that the user types a name.
constexpr int MaxNumbered = 99;

// The name as the disk knows it, and back.
std::string onDisk(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

QString shown(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

} // namespace

QString proposedOutputName(const QString& name, bool locked, const NameTaken& taken) {
    const QString suffix = QString::fromLatin1(kLockedSuffix);
    if (name.isEmpty()) {
        return {};
    }
    if (!locked) {
        return shown(
            freeLockedName(onDisk(name), [&taken](const std::string& candidate) { return taken(shown(candidate)); }));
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
    return [folder = std::move(folder)](const QString& name) { return tessel::nameTakenIn(*folder, onDisk(name)); };
}

} // namespace tessel
