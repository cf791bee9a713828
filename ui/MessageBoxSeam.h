// The one way the window speaks to the user in a message box. A test arms the seam and answers
// in advance: armed, a box is recorded instead of shown, so no test ever waits on a modal box.
#pragma once

#include <QList>
#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace tessel {

class MessageBoxSeam {
public:
    enum class Icon { Information, Warning, Critical, Question, About };
    struct Shown {
        Icon icon;
        QString caption;
        QString text;
        QString detail;
        QString cause;
    };

    /// A modal box with the information icon and one OK button; returns when it is closed. A
    /// cause is shown in the box's main text beneath the text; a detail beneath that, folded away
    /// until the user asks for it (left out where it says no more than the cause).
    static void information(QWidget* parent, const QString& caption, const QString& text, const QString& detail = {},
                            const QString& cause = {});
    /// The same box with the warning icon: for a refusal or a failure, which the user must act on.
    static void warning(QWidget* parent, const QString& caption, const QString& text, const QString& detail = {},
                        const QString& cause = {});
    /// The box information() shows (warning() with icon Warning), not yet shown. Enter closes it also after the user
    /// unfolded the detail: the detail button gives the keyboard back to OK.
    static std::unique_ptr<QMessageBox> informationBox(QWidget* parent, const QString& caption, const QString& text,
                                                       const QString& detail, const QString& cause = {},
                                                       Icon icon = Icon::Information);
    /// The program's About box (rich text, the program's icon, one OK button); returns when it is closed.
    static void about(QWidget* parent, const QString& caption, const QString& text);
    /// A modal box with the critical icon and one OK button; returns when it is closed.
    static void critical(QWidget* parent, const QString& caption, const QString& text);
    /// A modal Yes/No question, No the default. True when the user answered Yes.
    static bool question(QWidget* parent, const QString& caption, const QString& text);

    /// Test seam: from now on boxes are recorded, not shown; questions take the next queued
    /// answer, or No when none is left.
    static void arm();
    /// Queues the answer to the next question and arms the seam.
    static void setNextAnswer(bool yes);
    /// Shows real boxes again and forgets queued answers and records.
    static void disarm();
    /// The boxes recorded since the last call (or since arming), oldest first.
    static QList<Shown> takeShown();
};

} // namespace tessel
