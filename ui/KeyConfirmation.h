// The second asking of the key words before Encode. The key fields echo "*", so a slip of one
// finger can't be seen; locked with it, a file would stay locked for good. Encode goes ahead only
// when the four words typed again are the four in the window. Tests answer it in advance, like
// the message boxes.
#pragma once

#include "facts/KeyStrengthVerdict.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;

namespace tessel {

/// The four key words in the window's order: First Part, Second Part, SOffSet Number, OffSet Number.
using KeyWords = std::array<QString, 4>;

class TKeyConfirmationDialog;

class KeyConfirmation {
public:
    /// Asks for the key words again for locking file (a name for the user). True when they were
    /// typed again and all four are the ones given. A difference is reported in an information box
    /// that names the fields that differ, never what they hold; Cancel or Escape gives false
    /// silently.
    /// firstDiffering, when given, gets the first word that differs.
    /// The question says what then becomes of the original: deleted, overwritten with zero bytes
    /// first where wipe says so; for the strong lock (strong given), how hard the words are to
    /// guess, with the window's meter and verdict.
    static bool confirm(QWidget* parent, const QString& file, const KeyWords& typed, bool wipe = false,
                        std::optional<std::size_t>* firstDiffering = nullptr,
                        const std::optional<KeyStrength>& strong = std::nullopt);

    /// The same for several files at once (their paths): the question says how many and the
    /// folder they are from (how many folders, where more than one), that each keeps its own
    /// name, and lists them with their folders. The seam records "N files from ...".
    static bool confirmSeveral(QWidget* parent, const QStringList& files, const QStringList& folders,
                               const KeyWords& typed, bool wipe = false,
                               std::optional<std::size_t>* firstDiffering = nullptr,
                               const std::optional<KeyStrength>& strong = std::nullopt);

    /// Test seam: the next question is answered with these words, without a dialog; nothing stands
    /// for Cancel. Queued answers are used oldest first; an armed seam with none left answers with
    /// the words it is asked to confirm, as a user who typed them again without a slip.
    static void setNextAnswer(const std::optional<KeyWords>& answer);
    /// Arms the seam without queuing an answer.
    static void arm();
    /// Opens the real dialog again and forgets queued answers and records.
    static void disarm();
    /// The files asked about since the last call, while armed.
    static QList<QString> takeAsked();
    /// What the questions since the last call said of the strong lock's key words (empty for a
    /// question about the fixed format), while armed.
    static QList<QString> takeStrengthSaid();
    /// What the question says of the strong lock's key words: the warning for weak ones, else the
    /// verdict, and why words of fixed files must not lock strong ones (as tessel-cli says it).
    static QString strengthSaid(const KeyStrength& strength);

private:
    static bool ask(QWidget* parent, const QString& asked, const std::optional<KeyStrength>& strong,
                    const std::function<std::unique_ptr<TKeyConfirmationDialog>()>& dialog, const KeyWords& typed,
                    std::optional<std::size_t>* firstDiffering);
};

/// The question itself: four masked fields in the window's order, the focus in the first, Enter
/// confirms, Escape or Cancel cancels.
class TKeyConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    /// For one file; wipe: the original is overwritten with zero bytes before it is deleted;
    /// strong: the strong lock, with how hard the words are to guess.
    TKeyConfirmationDialog(QWidget* parent, const QString& file, bool wipe = false,
                           const std::optional<KeyStrength>& strong = std::nullopt);
    /// For the files (their paths) from the folders (one or more), listed in a scrolling list.
    TKeyConfirmationDialog(QWidget* parent, const QStringList& files, const QStringList& folders, bool wipe = false,
                           const std::optional<KeyStrength>& strong = std::nullopt);
    /// The words as typed here, in the window's order.
    KeyWords Words() const;
    QLineEdit* Field(std::size_t index) const { return m_fields.at(index); }

private:
    void build(const QString& introText, const QStringList& files, const std::optional<KeyStrength>& strong);

    std::array<QLineEdit*, 4> m_fields{};
};

} // namespace tessel
