// How hard the key words are to guess, as a bar with its words on it, shown while the strong
// lock is chosen: what the strong lock is worth rests on them. The window shows one beside the key
// fields, the question before a strong Encode another.
#pragma once

#include "facts/KeyStrengthVerdict.h"

#include <QProgressBar>
#include <QString>

#include <optional>

namespace tessel {

class StrengthMeter : public QProgressBar {
    Q_OBJECT

public:
    /// Bits at which the bar is full.
    static constexpr int FullBits = 100;

    explicit StrengthMeter(QWidget* parent);

    /// Shows strength: the bar filled by its bits, the level's words on it, the verdict in its
    /// tooltip and accessible description. None: no key word typed yet, an empty bar.
    void showStrength(const std::optional<KeyStrength>& strength);
    /// The words on the bar now, as a screen reader reads them.
    QString text() const override;
    /// Whether the words of every level fit on the bar in its font.
    bool fitsEveryLevel() const;
    /// The verdict, as the warning and the question say it.
    const QString& verdict() const { return m_verdict; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The font of the bar's words: its parent's, smaller where the widest level's words would not
    // fit, so no level's words are cut at any size.
    void fitWords();

    QString m_words;
    QString m_verdict;
    bool m_fitting = false;
};

} // namespace tessel
