#include "MessageBoxSeam.h"

#include <QMessageBox>
#include <QQueue>

#include <utility>

namespace tessel {

namespace {

struct SeamState {
    bool armed = false;
    QQueue<bool> answers;
    QList<MessageBoxSeam::Shown> shown;
};

SeamState& state() {
    static SeamState s;
    return s;
}

// Armed: records the box and hands back the answer a test queued. Otherwise returns nothing.
bool recorded(MessageBoxSeam::Icon icon, const QString& caption, const QString& text, bool& answer,
              const QString& detail = {}) {
    SeamState& s = state();
    if (!s.armed) {
        return false;
    }
    s.shown.append({icon, caption, text, detail});
    answer = s.answers.isEmpty() ? false : s.answers.dequeue();
    return true;
}

} // namespace

void MessageBoxSeam::information(QWidget* parent, const QString& caption, const QString& text, const QString& detail) {
    bool answer = false;
    if (recorded(Icon::Information, caption, text, answer, detail)) {
        return;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.setDetailedText(detail);
    box.exec();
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
    return std::exchange(state().shown, {});
}

} // namespace tessel
