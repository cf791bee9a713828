#include "KeyConfirmation.h"

#include "InfoBox.h"
#include "KeyEdit.h"
#include "MainUnitSupport.h"
#include "MessageBoxSeam.h"
#include "Quarnel.h"
#include "ShownName.h"
#include "StrengthMeter.h"
#include "StrongLockBox.h"
#include "words/Sentences.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <utility>

namespace tessel {

namespace {

struct ConfirmationState {
    bool armed = false;
    QQueue<std::optional<KeyWords>> answers;
    QList<QString> asked;
    QList<QString> strengthSaid;
};

ConfirmationState& state() {
    static ConfirmationState s;
    return s;
}

// The key words as a sentence names them, in the window's order: each with its article, which
// other languages choose by the word.
constexpr std::array<const char*, 4> TheKeyWords{QT_TRANSLATE_NOOP("KeyConfirmation", "the First Part"),
                                                 QT_TRANSLATE_NOOP("KeyConfirmation", "the Second Part"),
                                                 QT_TRANSLATE_NOOP("KeyConfirmation", "the SOffSet Number"),
                                                 QT_TRANSLATE_NOOP("KeyConfirmation", "the OffSet Number")};

// The captions of the window's key fields, which the question repeats.
constexpr std::array<const char*, 4> KeyCaptions{QT_TRANSLATE_NOOP("tessel::TMainForm", "First Part:"),
                                                 QT_TRANSLATE_NOOP("tessel::TMainForm", "Second Part:"),
                                                 QT_TRANSLATE_NOOP("tessel::TMainForm", "SOffSet Number:"),
                                                 QT_TRANSLATE_NOOP("tessel::TMainForm", "OffSet Number:")};

QString translated(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

// "the First Part", "the First Part and the OffSet Number", "the First Part, the ... and the ..."
QString fieldList(const QList<std::size_t>& fields) {
    QStringList the;
    for (const std::size_t field : fields) {
        the << translated("KeyConfirmation", TheKeyWords.at(field));
    }
    if (the.size() == 1) {
        return the.first();
    }
    const QString last = the.takeLast();
    return QCoreApplication::translate("KeyConfirmation", "%1 and %2")
        .arg(the.join(QCoreApplication::translate("KeyConfirmation", ", ")), last);
}

// "3 files from "/home/ann/letters"", or "from 2 folders" when they are from more than one.
QString severalFiles(int count, const QStringList& folders, const QFont& font) {
    const QString files = count == 1 ? QCoreApplication::translate("KeyConfirmation", "1 file")
                                     : QCoreApplication::translate("KeyConfirmation", "%1 files").arg(count);
    return folders.size() == 1
               ? QCoreApplication::translate("KeyConfirmation", "%1 from \"%2\"")
                     .arg(files, shownName(folders.first(), font))
               : QCoreApplication::translate("KeyConfirmation", "%1 from %2 folders").arg(files).arg(folders.size());
}

// The files a question is about, each with its folder: one of them may be in a folder the
// window doesn't show. It scrolls beyond a few rows, so the question fits the screen.
QTreeWidget* fileList(const QStringList& files, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("Files"));
    list->setAccessibleName(QObject::tr("Files to lock"));
    list->setHeaderLabels({QObject::tr("File"), QObject::tr("Folder")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    for (const QString& path : files) {
        const QFileInfo file(path);
        list->addTopLevelItem(new QTreeWidgetItem({file.fileName(), file.absolutePath()}));
    }
    list->resizeColumnToContents(0);
    constexpr int ShownRows = 6;
    list->setMaximumHeight(list->header()->sizeHint().height() + ShownRows * list->fontMetrics().height() + 8);
    list->setMinimumWidth(360);
    return list;
}

} // namespace

bool KeyConfirmation::confirm(QWidget* parent, const QString& file, const KeyWords& typed, bool wipe,
                              std::optional<std::size_t>* firstDiffering, const std::optional<KeyStrength>& strong) {
    return ask(
        parent, file, strong, [&] { return std::make_unique<TKeyConfirmationDialog>(parent, file, wipe, strong); },
        typed, firstDiffering);
}

bool KeyConfirmation::confirmSeveral(QWidget* parent, const QStringList& files, const QStringList& folders,
                                     const KeyWords& typed, bool wipe, std::optional<std::size_t>* firstDiffering,
                                     const std::optional<KeyStrength>& strong) {
    return ask(
        parent, severalFiles(static_cast<int>(files.size()), folders, QFont()), strong,
        [&] { return std::make_unique<TKeyConfirmationDialog>(parent, files, folders, wipe, strong); }, typed,
        firstDiffering);
}

QString KeyConfirmation::strengthSaid(const KeyStrength& strength) {
    return sentenceStart(QString::fromStdString(strongLockNotice(strength))) + QLatin1Char('.');
}

bool KeyConfirmation::ask(QWidget* parent, const QString& asked, const std::optional<KeyStrength>& strong,
                          const std::function<std::unique_ptr<TKeyConfirmationDialog>()>& dialog, const KeyWords& typed,
                          std::optional<std::size_t>* firstDiffering) {
    std::optional<KeyWords> again;
    ConfirmationState& s = state();
    if (s.armed) {
        s.asked.append(asked);
        s.strengthSaid.append(strong ? strengthSaid(*strong) : QString());
        again = s.answers.isEmpty() ? std::optional<KeyWords>(typed) : s.answers.dequeue();
    } else {
        const std::unique_ptr<TKeyConfirmationDialog> shown = dialog();
        if (shown->exec() == QDialog::Accepted) {
            again = shown->Words();
        }
    }
    if (!again) {
        return false;
    }
    QList<std::size_t> differing;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if ((*again)[i] != typed[i]) {
            if (differing.isEmpty() && firstDiffering) {
                *firstDiffering = i;
            }
            differing << i;
        }
    }
    if (differing.isEmpty()) {
        return true;
    }
    QString which = fieldList(differing);
    which[0] = which[0].toUpper();
    MessageBoxSeam::warning(
        parent, informationCaption(),
        (differing.size() == 1
             ? QCoreApplication::translate("KeyConfirmation", "%1 typed again is not the same as in the window: "
                                                              "nothing was locked. Type it again in the window, then "
                                                              "press Encode.")
             : QCoreApplication::translate("KeyConfirmation", "%1 typed again are not the same as in the window: "
                                                              "nothing was locked. Type them again in the window, "
                                                              "then press Encode."))
            .arg(which));
    return false;
}

void KeyConfirmation::setNextAnswer(const std::optional<KeyWords>& answer) {
    state().armed = true;
    state().answers.enqueue(answer);
}

void KeyConfirmation::arm() {
    state().armed = true;
}

void KeyConfirmation::disarm() {
    state() = ConfirmationState{};
}

// Empties only the record; the seam stays armed and queued answers remain.
QList<QString> KeyConfirmation::takeAsked() {
    return std::exchange(state().asked, {});
}

QList<QString> KeyConfirmation::takeStrengthSaid() {
    return std::exchange(state().strengthSaid, {});
}

TKeyConfirmationDialog::TKeyConfirmationDialog(QWidget* parent, const QString& file, bool wipe,
                                               const std::optional<KeyStrength>& strong)
    : QDialog(parent) {
    build(tr("Type the four key words again to lock \"%1\".\nA file locked with a slip of the finger "
             "can't be opened again.\n%2")
              .arg(shownName(file, font()), QString::fromStdString(originalFate(wipe))),
          {}, strong);
}

TKeyConfirmationDialog::TKeyConfirmationDialog(QWidget* parent, const QStringList& files, const QStringList& folders,
                                               bool wipe, const std::optional<KeyStrength>& strong)
    : QDialog(parent) {
    const int count = static_cast<int>(files.size());
    build(tr("Type the four key words again to lock %1.\nA file locked with a slip of the finger "
             "can't be opened again.\nEach file keeps its own name, with %2 after it:\nOuter File and "
             "the backup File Name are for one file.\n%3")
              .arg(severalFiles(count, folders, font()), QLatin1String(kLockedSuffix),
                   QString::fromStdString(originalFate(wipe, count))),
          files, strong);
}

void TKeyConfirmationDialog::build(const QString& introText, const QStringList& files,
                                   const std::optional<KeyStrength>& strong) {
    setObjectName(QStringLiteral("KeyConfirmation"));
    setWindowTitle(tr("Confirm the key words"));
    setModal(true);
    auto* intro = new QLabel(introText, this);
    intro->setTextFormat(Qt::PlainText);
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("Confirm%1").arg(i + 1));
        makeKeyField(field);
        form->addRow(translated("tessel::TMainForm", KeyCaptions.at(i)), field);
        m_fields[i] = field;
    }
    new KeyShowToggle({m_fields.begin(), m_fields.end()}, this);
    auto* capsLock = new QLabel(QCoreApplication::translate("CapsLockWatch", kCapsLockWarning), this);
    capsLock->setObjectName(QStringLiteral("CapsLock"));
    capsLock->setVisible(false);
    connect(new CapsLockWatch({m_fields.begin(), m_fields.end()}, this), &CapsLockWatch::changed, capsLock,
            &QLabel::setVisible);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QCoreApplication::translate("tessel::TMainForm", "&Encode"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    if (!files.isEmpty()) {
        layout->addWidget(fileList(files, this));
    }
    layout->addLayout(form);
    if (strong) {
        // What the window's meter showed, said again where the words are confirmed: the warning
        // must not go when the question comes.
        auto* meter = new StrengthMeter(this);
        meter->setObjectName(QStringLiteral("StrengthBar"));
        meter->setMinimumSize(
            meter->fontMetrics().horizontalAdvance(QString::fromStdString(strengthWords(StrengthLevel::VeryWeak))) * 2,
            meter->fontMetrics().height() + 4);
        meter->showStrength(strong);
        auto* said = new QLabel(KeyConfirmation::strengthSaid(*strong), this);
        said->setObjectName(QStringLiteral("Strength"));
        said->setTextFormat(Qt::PlainText);
        said->setWordWrap(true);
        said->setAccessibleName(said->text());
        layout->addWidget(meter);
        layout->addWidget(said);
    }
    layout->addWidget(capsLock);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (std::size_t i = 1; i < m_fields.size(); ++i) {
        setTabOrder(m_fields[i - 1], m_fields[i]);
    }
    m_fields[0]->setFocus();
}

// Returns the text untrimmed, in the order of labels(), which ask relies on when it compares by
// index.
KeyWords TKeyConfirmationDialog::Words() const {
    KeyWords words;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        words[i] = m_fields[i]->text();
    }
    return words;
}

} // namespace tessel
