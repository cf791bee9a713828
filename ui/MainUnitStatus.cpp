#include "MainUnit.h"

#include "BatchRun.h"
#include "Codepage.h"
#include "FileBrowser.h"
#include "FileLook.h"
#include "MainUnitSupport.h"
#include "Panel.h"
#include "ProgressDisplay.h"
#include "StrongLockBox.h"
#include "VellSplitter.h"
#include "files/Folder.h"
#include "words/Sentences.h"
#include "words/Translation.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessel {

namespace {

// The status words are the component's values, in English; the window shows them translated.
QString statusWord(const char* word) {
    return QString::fromUtf8(_(word));
}

// Below this the text is too small to read; a longer text is elided instead.
constexpr double SmallestResultPointSize = 7;

// Sets a result label's text whole when it fits the panel: in the window's bold font, else a
// point smaller; else elided, with the whole text as its tooltip.
void setResultText(QLabel* label, const QString& text) {
    const int room = label->parentWidget()->contentsRect().right() - label->x() - 1;
    const double designed = label->parentWidget()->font().pointSizeF();
    QFont font = resultFont(label->font(), designed);
    for (double size = designed; size >= std::max(SmallestResultPointSize, designed - 1); --size) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= room) {
            break;
        }
    }
    label->setFont(font);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, room);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
    label->adjustSize();
}

} // namespace

void TMainForm::showStatus(const QString& status, const QString& owner, const QString& reason) {
    setResultText(FileStatus, status);
    setResultText(FileOwner, owner);
    m_statusReason = reason;
    StatusNote->setToolTip(reason);
    StatusNote->setVisible(!reason.isEmpty());
    Panel8->setToolTip(reason);
    if (FileStatus->toolTip().isEmpty()) {
        FileStatus->setToolTip(reason);
    }
    // The footer says it too, until the next action; a reason that went away takes its line along.
    if (!reason.isEmpty()) {
        m_footerReason = QStringLiteral("%1: %2").arg(fileNamePart(m_shownFile), reason);
        Panel9->SetCaption(m_footerReason);
    } else if (!m_footerReason.isEmpty() && Panel9->Caption() == m_footerReason) {
        showBanner();
    }
}

void TMainForm::watchShownFile() {
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty()) {
        m_watcher->removePaths(watched);
    }
    if (!m_shownFile.isEmpty()) {
        // A file replaced under its name (an editor's save) drops its watch; its folder's stays.
        m_watcher->addPaths({m_shownFile, QFileInfo(m_shownFile).absolutePath()});
    }
}

void TMainForm::showOutcome(const QString& outcome) {
    Panel9->SetCaption(outcome);
}

void TMainForm::showBanner() {
    Panel9->SetCaption(m_banner);
}

void TMainForm::refreshStatus() {
    if (m_watcher->files().isEmpty() && QFileInfo::exists(m_shownFile)) {
        m_watcher->addPath(m_shownFile);
    }
    // One look at the file, through the browsed folder held open: status, kind, owner and size.
    const std::string name = localName(fileNamePart(m_shownFile));
    const FileLook look = m_shownFile.isEmpty() ? FileLook{} : lookAt(*DirectoryListBox->folder(), name);
    // What the status box shows belongs to this file alone: nothing of the file shown before stays.
    m_shownLocked = false;
    switch (look.status) {
    case StatusFree:
        showStatus(statusWord(StatusWords::Free), {}, refusalOf(name, 'c'));
        break;
    case StatusLocked: {
        // A note that merely starts with the marker: no owner to show, nothing Decode could open.
        const QString tooShort = tr("Starts with LOCKED but is too short to be a locked file: Decode "
                                    "refuses it, Encode says File Locked");
        if (!look.owner) {
            showStatus(statusWord(StatusWords::Locked), {}, tooShort);
            break;
        }
        // Long enough for an owner, not for both headers: the owner is shown, as for any file
        // that starts with the marker.
        m_shownLocked = look.kind != LockedKind::Fixed || look.size >= LockedHeader::BothHeaders;
        // Which kind of locked file it is follows the status the component names.
        const bool strong = look.kind == LockedKind::Strong;
        showStatus(strong ? tr("%1 (strong)").arg(statusWord(StatusWords::Locked)) : statusWord(StatusWords::Locked),
                   QString::fromStdString(cp1252ToUtf8(*look.owner)), m_shownLocked ? refusalOf(name, 'd') : tooShort);
        break;
    }
    default:
        showStatus(statusWord(StatusWords::Inaccessible), {},
                   m_shownFile.isEmpty() ? QString() : whyInaccessible(name));
        break;
    }
    m_encodeRefusal = refusalOf(name, 'c');
    m_decodeRefusal = refusalOf(name, 'd');
    showActionHints();
}

void TMainForm::showActionHints() {
    const QStringList selected = FileListBox->FileNames();
    const bool wipe = CheckSecurity->isChecked();
    const bool backup = BackupYN->isChecked();
    const std::string input = fileNamePart(m_shownFile).toStdString();
    for (const bool encoding : {true, false}) {
        // With nothing selected either would answer as for a name that isn't there.
        const QString refusal = m_shownFile.isEmpty() ? QString::fromLatin1(TQuarnel::MsgFileNotExist)
                                : encoding            ? m_encodeRefusal
                                                      : m_decodeRefusal;
        std::string hint;
        if (selected.size() > 1) {
            hint = plannedRuns(encoding, static_cast<int>(selected.size()), StrongLock->isChecked(), wipe, backup);
        } else if (!refusal.isEmpty() || m_shownFile.isEmpty()) {
            hint = refusedRun(encoding, input, refusal.toStdString());
        } else {
            const QString copy = backup ? QDir(backupDirectory()).filePath(BckFileName->text()) : QString();
            hint = plannedRun({encoding, input, OuterFileName->text().toStdString(), StrongLock->isChecked(), wipe,
                               copy.toStdString()});
        }
        QPushButton* button = encoding ? SpeedButton1 : SpeedButton2;
        button->setToolTip(tr("%1 (%2)").arg(QString::fromStdString(hint), encoding ? tr("Alt+E") : tr("Alt+D")));
    }
}

OperationResult TMainForm::precheckShown(const std::string& name, char action, bool backup) {
    // Looked up in the browsed folder by its name there; what the fields have set stays as it was.
    const bool backupSet = Quarnel.Backup();
    const std::string fileIn = Quarnel.File_In();
    Quarnel.SetBackup(backup && backupSet);
    Quarnel.SetFile_In(name);
    OperationResult check = Quarnel.Precheck(action);
    Quarnel.SetBackup(backupSet);
    Quarnel.SetFile_In(fileIn);
    return check;
}

QString TMainForm::whyInaccessible(const std::string& name) {
    const OperationResult check = precheckShown(name, 'c', true);
    if (check.ok() || !check.failure) {
        return {};
    }
    // The reason alone: the status box already names the file.
    return QString::fromStdString(tessel::whyInaccessible(*check.failure));
}

QString TMainForm::refusalOf(const std::string& name, char action) {
    // The file's own refusals: the backup settings are those of the last run, not yet this one's.
    const OperationResult check = precheckShown(name, action, false);
    return check.ok() ? QString() : QString::fromStdString(cp1252ToUtf8(check.message));
}

} // namespace tessel
