/*
 * Shows the window's message boxes, or keeps them from appearing while armed. The calls that show
 * a box first ask recorded(): armed, it stores the box's words in one shared state and the call
 * returns at once; otherwise a real modal box runs. Information and warning share one builder,
 * while the other kinds go straight to Qt's ready-made boxes. Arming lasts until disarm(), so a
 * test that leaves it armed silences the boxes of whatever runs next in the process.
 */
#include "MessageBoxSeam.h"

#include "ShownName.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

#include <utility>

namespace tessel {

namespace {

struct SeamState {
    bool armed = false;
    QQueue<bool> answers;
    QList<MessageBoxSeam::Shown> shown;
};

// Built on first use and kept for the life of the process, so the static calls share it without an
// object to pass around.
SeamState& state() {
    static SeamState s;
    return s;
}

// Armed: records the box and hands back the answer a test queued. Otherwise returns nothing.
bool recorded(MessageBoxSeam::Icon icon, const QString& caption, const QString& text, bool& answer,
              const QString& detail = {}, const QString& cause = {}) {
    SeamState& s = state();
    if (!s.armed) {
        return false;
    }
    s.shown.append({icon, caption, text, detail, cause});
    // An empty queue gives No, the same answer a real question has as its default.
    answer = s.answers.isEmpty() ? false : s.answers.dequeue();
    return true;
}

} // namespace

void MessageBoxSeam::information(QWidget* parent, const QString& caption, const QString& text, const QString& detail,
                                 const QString& cause) {
    bool answer = false;
    if (recorded(Icon::Information, caption, text, answer, detail, cause)) {
        return;
    }
    // The temporary pointer lives to the end of this statement, so the box is destroyed only after
    // exec() returns.
    informationBox(parent, caption, text, detail, cause)->exec();
}

void MessageBoxSeam::warning(QWidget* parent, const QString& caption, const QString& text, const QString& detail,
                             const QString& cause) {
    bool answer = false;
    if (recorded(Icon::Warning, caption, text, answer, detail, cause)) {
        return;
    }
    informationBox(parent, caption, text, detail, cause, Icon::Warning)->exec();
}

std::unique_ptr<QMessageBox> MessageBoxSeam::informationBox(QWidget* parent, const QString& caption,
                                                            const QString& text, const QString& detail,
                                                            const QString& cause, Icon icon) {
    // The text starts empty because shortening it needs the font of the box, which exists only
    // from here on.
    auto box = std::make_unique<QMessageBox>(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                                             caption, QString(), QMessageBox::Ok, parent);
    box->setText(shortenedWords(text, box->font()));
    // Qt would otherwise guess the format, and text that looks like markup would be drawn as rich
    // text.
    box->setTextFormat(Qt::PlainText);
    // A long name in the cause is cut short, so the box fits the screen; the detail keeps it whole.
    const QString shortCause = shortenedWords(cause, box->font());
    box->setInformativeText(shortCause);
    // Compared with the shortened cause, not the full one: when the cause was cut, a detail with
    // the same full words still differs and stays available.
    box->setDetailedText(detail == shortCause ? QString() : detail);
    QPushButton* ok = qobject_cast<QPushButton*>(box->button(QMessageBox::Ok));
    box->setDefaultButton(ok);
    // Must follow setDetailedText(), which adds the details button this loop looks for; without a
    // detail there is none.
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::ActionRole) {
            // "Show Details..." folds the detail in and out; it takes the keyboard only for that.
            if (auto* details = qobject_cast<QPushButton*>(button)) {
                details->setAutoDefault(false);
            }
            QObject::connect(button, &QAbstractButton::clicked, ok, [ok] { ok->setFocus(); });
        }
    }
    return box;
}

void MessageBoxSeam::about(QWidget* parent, const QString& caption, const QString& text) {
    bool answer = false;
    if (recorded(Icon::About, caption, text, answer)) {
        return;
    }
    QMessageBox::about(parent, caption, text);
}

void MessageBoxSeam::critical(QWidget* parent, const QString& caption, const QString& text) {
    bool answer = false;
    if (recorded(Icon::Critical, caption, text, answer)) {
        return;
    }
    QMessageBox::critical(parent, caption, text, QMessageBox::Ok);
}

bool MessageBoxSeam::question(QWidget* parent, const QString& caption, const QString& text) {
    bool answer = false;
    if (recorded(Icon::Question, caption, text, answer)) {
        return answer;
    }
    // Closing the box without choosing Yes counts as No.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void MessageBoxSeam::arm() {
    state().armed = true;
}

void MessageBoxSeam::setNextAnswer(bool yes) {
    state().armed = true;
    state().answers.enqueue(yes);
}

void MessageBoxSeam::disarm() {
    state() = SeamState{};
}

QList<MessageBoxSeam::Shown> MessageBoxSeam::takeShown() {
    // Empties the records only: the seam stays armed and queued answers stay queued.
    return std::exchange(state().shown, {});
}

} // namespace tessel
