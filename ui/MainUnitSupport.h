// What the parts of the main window share: how names go to the disk, the caption of the boxes it
// shows for the component, and the font of the status and owner.
#pragma once

#include "InfoBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QString>

#include <string>
#include <string_view>

namespace tessel {

/// The caption of the boxes the window shows for its component.
inline QString informationCaption() {
    // Written out for the catalogs; the component's caption is the English.
    static_assert(std::string_view(InfoBox::Caption) == "Information");
    return QCoreApplication::translate("InfoBox", "Information");
}

/// File names go to the disk in the system's encoding; key words and owners are Windows-1252 bytes.
inline std::string localName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

/// The text after the last "/" of a path.
inline QString fileNamePart(const QString& path) {
    return QFileInfo(path).fileName();
}

/// The status and owner are bold, in the window's font and the palette's own text colour, so
/// they read in any theme at any size.
inline QFont resultFont(const QFont& base, double pointSize) {
    QFont font = base;
    font.setBold(true);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace tessel
