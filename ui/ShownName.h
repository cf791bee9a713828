// File names as the window puts them into a sentence: a name can be 255 bytes with no space in
// it, which would stretch a box or a line past any screen.
#pragma once

#include <QFont>
#include <QString>

namespace tessel {

/// How wide a name may be drawn in a sentence, in pixels of the window's font.
inline constexpr int NameWidth = 240;

/// The name whole when it fits in width pixels of font, else cut short in the middle.
QString shownName(const QString& name, const QFont& font, int width = NameWidth);
/// The text with every word wider than width pixels of font cut short in the middle (a long name
/// inside a message); its other words are kept, so the text still wraps between them.
QString shortenedWords(const QString& text, const QFont& font, int width = NameWidth);

} // namespace tessel
