// The fields that take a key word: at most six characters, each echoed as "*". The window's four
// fields and the confirmation's four are made alike here, with a toggle that shows what they
// hold and a watch for Caps Lock.
#pragma once

#include "SecretText.h"

#include <QList>
#include <QObject>

class QAction;
class QLineEdit;

namespace tessel {

/// What a field holds, as UTF-8 in guarded memory. The one copy made on the way (Qt's UTF-8
/// array) is zeroed; Qt's own buffer of the field is Qt's.
SecretText textOf(const QLineEdit* field);

/// Makes edit a key word field: limited to the component's part length, masked with "*", and
/// deaf to drops (a file dropped on the window opens it rather than pasting its name).
void makeKeyField(QLineEdit* edit);

/// A show/hide toggle inside each of a group of key fields: one click shows, or hides, all of
/// them. Hidden at first.
class KeyShowToggle : public QObject {
    Q_OBJECT
public:
    KeyShowToggle(const QList<QLineEdit*>& fields, QObject* parent);
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    /// The toggle inside field number index.
    QAction* action(qsizetype index) const { return m_actions.at(index); }

private:
    QList<QLineEdit*> m_fields;
    QList<QAction*> m_actions;
    bool m_shown = false;
};

/// Tells when a letter typed into one of the fields shows Caps Lock on: a capital typed without
/// Shift, or a small letter with it. (No platform-neutral way asks the keyboard itself.)
class CapsLockWatch : public QObject {
    Q_OBJECT
public:
    CapsLockWatch(const QList<QLineEdit*>& fields, QObject* parent);
    bool isOn() const { return m_on; }

signals:
    void changed(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_on = false;
};

/// The warning shown while Caps Lock is on.
inline constexpr const char* kCapsLockWarning = "Caps Lock is on: key words are told apart by case";

} // namespace tessel
