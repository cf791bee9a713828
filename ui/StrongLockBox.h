// The choice of the strong lock beside the owner, and how hard the key words are to guess while
// it is chosen: what the strong lock is worth rests on them.
#pragma once

#include <QCheckBox>
#include <QList>
#include <QString>

#include "facts/KeyStrengthVerdict.h"

#include <optional>

class QAction;
class QLineEdit;

namespace tessel {

/// words with a capital first letter, to stand as a sentence of their own.
QString sentenceStart(QString words);

class StrongLockBox : public QCheckBox {
    Q_OBJECT

public:
    /// Where the choice is remembered between runs.
    static constexpr const char* SettingKey = "lock/strong";
    /// Where "Open only strong files" is remembered.
    static constexpr const char* StrongOnlyKey = "lock/strongOnly";

    /// Checked as it was left last time.
    explicit StrongLockBox(QWidget* parent);

    /// Estimates the words of keys (in the window's order) whenever one changes, counting the
    /// owner as known to an attacker.
    void watchKeyWords(const QList<QLineEdit*>& keys, QLineEdit* owner);
    /// The warning about the key words now; empty when the strong lock is not chosen or they are
    /// hard enough to guess.
    const QString& warning() const { return m_warning; }
    /// How hard the key words are to guess now; none when the strong lock is not chosen or no key
    /// word is typed.
    const std::optional<KeyStrength>& strength() const { return m_strength; }
    /// "Open only strong files": Decode refuses a file of the fixed format. Offered in the box's
    /// context menu, remembered between runs.
    QAction* strongOnlyAction() const { return m_strongOnly; }
    bool strongOnly() const;

signals:
    /// The warning changed; before is the one it replaces.
    void warningChanged(const QString& now, const QString& before);
    /// The key words, the owner or the choice changed: strength() is estimated anew.
    void strengthChanged();

private:
    void estimate();

    QList<QLineEdit*> m_keys;
    QLineEdit* m_owner = nullptr;
    QString m_warning;
    std::optional<KeyStrength> m_strength;
    QAction* m_strongOnly;
};

} // namespace tessel
