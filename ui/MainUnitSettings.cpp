#include "MainUnit.h"

#include "BatchRun.h"
#include "DirectoryChooser.h"
#include "FileBrowser.h"
#include "KeyEdit.h"
#include "MainUnitSupport.h"
#include "MessageBoxSeam.h"
#include "ProgressDisplay.h"
#include "StrongLockBox.h"
#include "VellSplitter.h"
#include "WindowPlacement.h"
#include "words/Sentences.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>

namespace tessel {

void TMainForm::rememberPlace() {
    remember(PositionKey, pos());
    remember(SizeKey, isMaximized() || isFullScreen() ? normalGeometry().size() : size());
}

void TMainForm::remember(const char* key, const QVariant& value) {
    QSettings().setValue(QLatin1String(key), value);
}

void TMainForm::fitOnScreen(QMargins frame) {
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on) {
        return;
    }
    const QSize remembered = QSettings().value(QLatin1String(SizeKey)).toSize();
    const QSize wanted = m_placed || !remembered.isValid() ? size() : remembered;
    resize(fittingSize(wanted.expandedTo(minimumSize()), frame, on->availableGeometry(), minimumSize()));
    placeOnScreen(frame);
}

void TMainForm::placeOnScreen(QMargins frame) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens << screen->availableGeometry();
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) {
        return;
    }
    const QVariant remembered = QSettings().value(QLatin1String(PositionKey));
    const std::optional<QPoint> last =
        remembered.canConvert<QPoint>() && remembered.isValid() ? std::optional(remembered.toPoint()) : std::nullopt;
    const std::optional<QPoint> current = m_placed ? std::optional(pos()) : std::nullopt;
    move(fittingPosition(size(), frame, {current, last, DefaultPosition}, screens, primary->availableGeometry()));
}

OperationSettings TMainForm::readSettings() const {
    // In the order of Entry, which is the window's.
    const std::array<const QLineEdit*, 5> fields{FirstPass, SecondPass, SOffSetNum, OffSetNum, OwnerName};
    OperationSettings settings;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        settings.entries[i] = textOf(fields[i]);
    }
    settings.input = localName(fileNamePart(FileListBox->FileName()));
    settings.output = localName(OuterFileName->text());
    settings.backup = BackupYN->isChecked();
    settings.backupDir = localName(backupDirectory() + QLatin1Char('/'));
    settings.backupFileName = localName(BckFileName->text());
    // Security is the component's already: its box writes it when clicked.
    settings.wipe = Quarnel.Security();
    settings.strong = StrongLock->isChecked();
    settings.strongOnly = StrongLock->strongOnly();
    return settings;
}

QString TMainForm::backupDirectory() const {
    // A folder typed without its path is where it was when the process's directory followed the
    // browser: in the browsed folder.
    return QDir(DirectoryListBox->Directory()).filePath(BckDirectory->text());
}

bool TMainForm::backupEntriesAcceptable() {
    if (!BackupYN->isChecked()) {
        return true;
    }
    // An empty directory would put the copy into the file system's root.
    const QString missing =
        BckDirectory->text().isEmpty()  ? tr("The backup Directory is empty: name the directory for the backup copy")
        : BckFileName->text().isEmpty() ? tr("The backup File Name is empty: name the file for the backup copy")
                                        : QString();
    if (missing.isEmpty()) {
        return true;
    }
    MessageBoxSeam::warning(this, informationCaption(), missing);
    return false;
}

bool TMainForm::applyAcceptedSettings(const OperationSettings& settings) {
    if (const std::optional<SettingsProblem> problem = checkSettings(settings)) {
        QLineEdit* named = entryField(problem->entry);
        MessageBoxSeam::warning(this, informationCaption(),
                                QString::fromStdString(describe(*problem, {}, named->echoMode() == QLineEdit::Normal)));
        // The field the message names takes the keyboard, ready to be corrected.
        named->setFocus();
        return false;
    }
    applySettings(settings, Quarnel);
    // A folder for copies typed into Directory is made only after asking, as the chooser does.
    return !settings.backup || DirectoryChooser::createIfConfirmed(this, backupDirectory());
}

} // namespace tessel
