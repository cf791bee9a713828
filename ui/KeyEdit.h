// The fields that take a key word: at most six characters, each echoed as "*". The window's four
// fields and the confirmation's four are made alike here, with a toggle that shows what they
// hold and a watch for Caps Lock.
#pragma once

#include "secure/SecretText.h"

#include <QList>
#include <QObject>

class QAction;
class QLineEdit;
class QToolButton;

namespace tessel {

/// What a field holds, as UTF-8 in guarded memory. The one copy made on the way (Qt's UTF-8
/// array) is zeroed; Qt's own buffer of the field is Qt's.
SecretText textOf(const QLineEdit* field);

/// Makes edit a key word field: limited to the component's part length, masked with "*", and
/// deaf to drops (a file dropped on the window opens it rather than pasting its name).
void makeKeyField(QLineEdit* edit);

/// A show/hide toggle inside each of a group of key fields: one click shows, or hides, all of
/// them. Hidden at first. The toggle in the last field is reached with Tab, right after it, and
/// pressed with Space; one stop is enough for all of them.
class KeyShowToggle : public QObject {
    Q_OBJECT
public:
    KeyShowToggle(const QList<QLineEdit*>& fields, QObject* parent);
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    /// The toggle inside field number index.
    QAction* action(qsizetype index) const { return m_actions.at(index); }
    /// The button of the last field's toggle, the one in the Tab chain.
    QToolButton* button() const { return m_button; }

private:
    QList<QLineEdit*> m_fields;
    QList<QAction*> m_actions;
    QToolButton* m_button = nullptr;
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
inline constexpr const char* kCapsLockWarning =
    QT_TRANSLATE_NOOP("CapsLockWatch", "Caps Lock is on: key words are told apart by case");

} // namespace tessel
