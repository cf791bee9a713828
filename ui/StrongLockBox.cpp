/*
 * Keeps two choices between runs, the strong lock and the refusal of fixed files, and rates the
 * key words while the first is on. Once watchKeyWords has handed over the fields, an edit of a key
 * or the owner, like a toggle of the box, runs estimate. That renews the strength and the tooltip
 * first, then the warning, and signals both. Before that call the key list is empty, so there is
 * no strength to show.
 */
#include "StrongLockBox.h"

#include "Codepage.h"
#include "KeyEdit.h"
#include "KeyStrength.h"
#include "words/Sentences.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSettings>

#include <algorithm>
#include <utility>

namespace tessel {

namespace {

// Only marked for translation here; tr looks it up at each use, so the context must stay the
// class's full name.
const char* const kStrongHint = QT_TRANSLATE_NOOP(
    "tessel::StrongLockBox",
    "Strong lock: the file is encrypted and authenticated with keys made from the four key words by a slow "
    "password hash (Argon2id; AES-256-GCM or XChaCha20-Poly1305). Without the key words it can't be read, and any "
    "change to it "
    "is refused when it is opened.\nWithout it, Encode writes the fixed format, which every program that knows "
    "that format can open. Decode opens either kind by itself, unless \"Open only strong files\" is chosen (in "
    "this box's menu): a fixed file is not authenticated, and anyone who holds one of yours can make another that "
    "opens with your key words.");

// The words as a locked file keeps them; a word with a character it can't store is estimated
// as typed (Encode refuses it anyway).
SecretText storedBytes(const QLineEdit* edit) {
    SecretText typed = textOf(edit);
    std::optional<SecretText> stored = secretToCp1252(typed);
    return stored ? std::move(*stored) : std::move(typed);
}

} // namespace

QString sentenceStart(QString words) {
    if (!words.isEmpty()) {
        words[0] = words[0].toUpper();
    }
    return words;
}

StrongLockBox::StrongLockBox(QWidget* parent) : QCheckBox(tr("Strong"), parent) {
    setToolTip(tr(kStrongHint));
    // Restored before toggled is connected, so starting up neither writes the setting back nor
    // runs an estimate. QSettings without arguments needs the application and organization names
    // set by then.
    setChecked(QSettings().value(QLatin1String(SettingKey), false).toBool());
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        QSettings().setValue(QLatin1String(SettingKey), on);
        estimate();
    });
    m_strongOnly = new QAction(tr("Open only strong files"), this);
    m_strongOnly->setObjectName(QStringLiteral("StrongOnly"));
    m_strongOnly->setCheckable(true);
    m_strongOnly->setChecked(QSettings().value(QLatin1String(StrongOnlyKey), false).toBool());
    connect(m_strongOnly, &QAction::toggled, this,
            [](bool on) { QSettings().setValue(QLatin1String(StrongOnlyKey), on); });
    addAction(m_strongOnly);
    // Makes a right click list the actions added to the box.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool StrongLockBox::strongOnly() const {
    return m_strongOnly->isChecked();
}

void StrongLockBox::watchKeyWords(const QList<QLineEdit*>& keys, QLineEdit* owner) {
    // The order matters, as estimate passes the fields on by position. The pointers are kept and
    // read at every later estimate, so the fields must stay alive as long as the box is used.
    m_keys = keys;
    m_owner = owner;
    for (QLineEdit* edit : keys + QList<QLineEdit*>{owner}) {
        connect(edit, &QLineEdit::textChanged, this, &StrongLockBox::estimate);
    }
    estimate();
}

void StrongLockBox::estimate() {
    QString said = tr(kStrongHint);
    const bool typed =
        std::any_of(m_keys.begin(), m_keys.end(), [](const QLineEdit* key) { return !key->text().isEmpty(); });
    // Cleared first, so an unticked box or empty key fields leave no old rating behind.
    m_strength.reset();
    // The count guards the four indexes below; one key with text is enough for an estimate.
    if (isChecked() && m_keys.size() == 4 && typed) {
        const StrongWords words{storedBytes(m_keys[0]), storedBytes(m_keys[1]), storedBytes(m_keys[2]),
                                storedBytes(m_keys[3])};
        m_strength = estimateKeyStrength(words, m_owner ? std::string(storedBytes(m_owner).view()) : std::string());
        const std::string weak = strengthWarning(*m_strength);
        // Both sentences go into one arg call, so a percent sign in the first can't be taken for a
        // placeholder of the second.
        said += QStringLiteral("\n\n%1.\n%2.")
                    .arg(sentenceStart(QString::fromStdString(weak.empty() ? strengthVerdict(*m_strength) : weak)),
                         sentenceStart(QString::fromStdString(reuseWarning())));
    }
    setToolTip(said);
    // Sent at every estimate, even with an equal result. The warning is renewed only afterwards,
    // so a slot run directly from here still reads the previous one.
    emit strengthChanged();
    const QString warning =
        m_strength ? sentenceStart(QString::fromStdString(strengthWarning(*m_strength))) : QString();
    // Further typing that leaves the warning's text as it was sends no second warningChanged.
    if (warning != m_warning) {
        const QString before = std::exchange(m_warning, warning);
        emit warningChanged(m_warning, before);
    }
}

} // namespace tessel
