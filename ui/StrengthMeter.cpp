#include "StrengthMeter.h"

#include "StrongLockBox.h"
#include "words/Sentences.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessel {

namespace {

constexpr std::array<StrengthLevel, 4> kLevels{StrengthLevel::VeryWeak, StrengthLevel::Weak, StrengthLevel::Good,
                                               StrengthLevel::Strong};

QString wordsOf(StrengthLevel level) {
    return QString::fromStdString(strengthWords(level));
}

// Whether every level's words fit on a bar of size in font, with a little room at the ends.
bool wordsFit(const QFont& font, const QSize& size) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const StrengthLevel level : kLevels) {
        widest = std::max(widest, metrics.horizontalAdvance(wordsOf(level)));
    }
    return widest + 4 <= size.width() && metrics.height() <= size.height();
}

// Red to green by level, mixed into the palette's own highlight so it reads in a dark theme too.
QColor colourOf(StrengthLevel level, const QColor& highlight) {
    static constexpr std::array<QRgb, 4> tones{0xc0392b, 0xd35400, 0x7d9a2e, 0x2e8b57};
    const QColor tone(tones[static_cast<std::size_t>(level)]);
    return QColor::fromRgbF((tone.redF() * 3 + highlight.redF()) / 4, (tone.greenF() * 3 + highlight.greenF()) / 4,
                            (tone.blueF() * 3 + highlight.blueF()) / 4);
}

} // namespace

StrengthMeter::StrengthMeter(QWidget* parent) : QProgressBar(parent) {
    setRange(0, FullBits);
    setTextVisible(true);
    // Drawn on the bar, in every style: no room is set aside beside it.
    setAlignment(Qt::AlignCenter);
    setAccessibleName(tr("Key word strength"));
    showStrength(std::nullopt);
}

void StrengthMeter::showStrength(const std::optional<KeyStrength>& strength) {
    const QString words = strength ? wordsOf(strength->level()) : QString();
    const QString verdict =
        strength ? sentenceStart(QString::fromStdString(strengthVerdict(*strength))) : tr("No key words typed yet");
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, strength ? colourOf(strength->level(), QPalette().color(QPalette::Highlight))
                                                   : QPalette().color(QPalette::Highlight));
    setPalette(colours);
    m_words = words;
    m_verdict = verdict;
    setToolTip(verdict);
    // A new description and a new value are each announced by Qt itself.
    setAccessibleDescription(verdict);
    setValue(strength ? std::clamp(static_cast<int>(std::lround(strength->bits)), 0, FullBits) : 0);
    update();
}

QString StrengthMeter::text() const {
    return m_words;
}

bool StrengthMeter::fitsEveryLevel() const {
    return wordsFit(font(), size());
}

void StrengthMeter::resizeEvent(QResizeEvent* event) {
    QProgressBar::resizeEvent(event);
    fitWords();
}

void StrengthMeter::fitWords() {
    if (m_fitting || !parentWidget()) {
        return;
    }
    m_fitting = true;
    QFont font = parentWidget()->font();
    while (!wordsFit(font, size()) && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    setFont(font);
    m_fitting = false;
}

} // namespace tessel
