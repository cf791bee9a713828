/*
 * Cuts names too wide for their place, singly or word by word within a text.
 */
#include "ShownName.h"

#include <QFontMetrics>
#include <QStringList>

namespace tessel {

QString shownName(const QString& name, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(name, Qt::ElideMiddle, width);
}

QString shortenedWords(const QString& text, const QFont& font, int width) {
    // Splitting and joining on the same characters brings line breaks and repeated spaces back
    // unchanged.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        QStringList words = line.split(QLatin1Char(' '));
        for (QString& word : words) {
            word = shownName(word, font, width);
        }
        line = words.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tessel
