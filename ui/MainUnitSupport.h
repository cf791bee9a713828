// What the parts of the main window share: how names go to the disk, the caption of the boxes it
// shows for the component, and the font of the status and owner.
#pragma once

#include "InfoBox.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QString>

#include <string>

namespace tessel {

/// The caption of the boxes the window shows for its component.
inline QString informationCaption() {
    return QString::fromLatin1(InfoBox::Caption);
}

/// File names go to the disk in the system's encoding; key words and owners are Windows-1252 bytes.
inline std::string localName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

/// The text after the last "/" of a path.
inline QString fileNamePart(const QString& path) {
    return QFileInfo(path).fileName();
}

/// The status and owner labels' size, as designed.
inline constexpr int ResultPointSize = 8;

/// The status and owner are bold, in the palette's own text colour, so they read in any theme.
inline QFont resultFont(const QFont& base, int pointSize) {
    QFont font = base;
    font.setBold(true);
    font.setPointSize(pointSize);
    return font;
}

} // namespace tessel
