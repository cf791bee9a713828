#include "MainUnit.h"

#include "BatchRun.h"
#include "DirectoryChooser.h"
#include "FileBrowser.h"
#include "MainUnitSupport.h"
#include "Panel.h"
#include "ProgressDisplay.h"
#include "StrongLockBox.h"
#include "TesselApplication.h"
#include "VellSplitter.h"
#include "WorkPlan.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <exception>

namespace tessel {

namespace {

// The layout was drawn for an 8-point font at 96 pixels per inch; a larger font draws it larger.
// A smaller one keeps the design size, which still holds it.
double scaleForFont(const QFont& font) {
    constexpr double DesignPoints = 8.0;
    constexpr double MostScale = 4.0;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    return std::clamp(points / DesignPoints, 1.0, MostScale);
}

// The name proposed for the copy of the selected file; none while nothing is selected.
QString backupNameOf(const QString& path) {
    return path.isEmpty() ? QString() : fileNamePart(path + QStringLiteral(".Backup"));
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      m_infoBox(this), Quarnel(m_infoBox), m_watcher(new QFileSystemWatcher(this)),
      m_runner(std::make_unique<OperationRunner>()) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(Caption));
    setWindowIcon(TesselApplication::programIcon());
    setAcceptDrops(true);
    // The desktop's font, whatever its size: the form scales with it.
    m_scale = scaleForFont(QApplication::font());
    fitFontToScreen();
    buildControls();
    fitLabels();
    buildHints();
    buildTabOrder();
    buildAccessibility();
    buildScroller();
    // Frame margins a window manager commonly adds; the real ones are known once it is shown.
    fitOnScreen(QMargins(4, 30, 4, 4));

    Quarnel.SetOwner(MainFormSettings::Owner);
    Quarnel.SetOffSet1(MainFormSettings::OffSet1);
    Quarnel.SetOffSet2(MainFormSettings::OffSet2);
    Quarnel.SetPassword1(MainFormSettings::Password1);
    Quarnel.SetPassword2(MainFormSettings::Password2);
    connect(m_runner.get(), &OperationRunner::progressed, this, &TMainForm::reportProgress);
    connect(m_runner.get(), &OperationRunner::finished, this,
            [this] { TesselApplication::runHandler([this] { endOperation(); }); });

    linkControls();
    // A remembered folder that is gone, or can't be entered, falls back to the current directory
    // without a word: it is only a convenience.
    const QString last = QSettings().value(QLatin1String(FolderKey)).toString();
    bool browsing = false;
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        try {
            DirectoryListBox->SetDirectory(last);
            browsing = true;
        } catch (const std::exception&) {
        }
    }
    if (!browsing) {
        DirectoryListBox->SetDirectory(QDir::currentPath());
    }
    FileListBox->setFocus();
}

void TMainForm::fitFontToScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // Where the form doesn't fit the screen at the desktop's font (a small screen at twice the
    // scale), form and font are drawn smaller, down to a size still read, rather than scrolled.
    constexpr double SmallestPoints = 6.0;
    const QFont desktop = QApplication::font();
    const QRect room = screen->availableGeometry().marginsRemoved(QMargins(4, 30, 4, 4));
    const double fit =
        std::min({1.0, room.width() / (ClientWidth * m_scale), room.height() / (ClientHeight * m_scale)});
    const double points = desktop.pointSizeF();
    if (fit >= 1.0 || points <= SmallestPoints) {
        return;
    }
    const double smaller = std::max(fit, SmallestPoints / points);
    QFont font = desktop;
    font.setPointSizeF(points * smaller);
    setFont(font);
    m_scale *= smaller;
}

TMainForm::~TMainForm() {
    // Focus moves while the controls are destroyed; the frame must not follow it any more.
    disconnect(qApp, nullptr, this, nullptr);
    if (m_placed) {
        rememberPlace();
    }
}

QLineEdit* TMainForm::entryField(Entry entry) const {
    const std::array<QLineEdit*, 5> fields{FirstPass, SecondPass, SOffSetNum, OffSetNum, OwnerName};
    return fields.at(static_cast<std::size_t>(entry));
}

template <typename Sender, typename Signal>
void TMainForm::connectHandler(Sender* sender, Signal signal, void (TMainForm::*handler)()) {
    connect(sender, signal, this, [this, handler] {
        // The progress display runs the event loop while an operation works; a signal that arrives
        // then (the file list noticing the temporary files, say) must not change the component
        // under the running operation.
        if (m_running) {
            return;
        }
        showBanner();
        TesselApplication::runHandler([&] { (this->*handler)(); });
    });
}

void TMainForm::linkControls() {
    DriveComboBox1->SetDirList(DirectoryListBox);
    DirectoryListBox->SetFileList(FileListBox);
    FilterComboBox1->SetFilter(tr(FilterText));
    FilterComboBox1->SetFileList(FileListBox);

    connectHandler(DirectoryListBox, &TDirectoryListBox::Changed, &TMainForm::DirectoryListBoxChange);
    connectHandler(FileListBox, &TFileListBox::Click, &TMainForm::FileListBoxClick);
    connectHandler(BackupYN, &QCheckBox::toggled, &TMainForm::BackupYNClick);
    connectHandler(CheckSecurity, &QCheckBox::toggled, &TMainForm::CheckSecurityClick);
    connectHandler(BckDirectoryButton, &QToolButton::clicked, &TMainForm::Label3DblClick);
    connectHandler(SpeedButton1, &QPushButton::clicked, &TMainForm::SpeedButton1Click);
    connectHandler(SpeedButton2, &QPushButton::clicked, &TMainForm::SpeedButton2Click);
    Label3->installEventFilter(this);
    // What a press would do follows every field it depends on.
    for (QLineEdit* edit : {OuterFileName, BckDirectory, BckFileName}) {
        connect(edit, &QLineEdit::textChanged, this, &TMainForm::showActionHints);
    }
    for (QCheckBox* box : {BackupYN, CheckSecurity, static_cast<QCheckBox*>(StrongLock)}) {
        connect(box, &QCheckBox::toggled, this, &TMainForm::showActionHints);
    }
    connect(DirectoryListBox, &TDirectoryListBox::Changed, this, [this] {
        remember(FolderKey, DirectoryListBox->Directory());
        // Names go to the component bare, to be looked up in the browsed folder it holds.
        Quarnel.SetFolder(DirectoryListBox->folder());
    });

    // Changes come in bursts (a write, then its times); one look at the disk after them is enough.
    auto* settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(50);
    connect(settle, &QTimer::timeout, this, [this] {
        if (!m_running) {
            TesselApplication::runHandler([this] { refreshStatus(); });
        }
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
}

void TMainForm::FileListBoxClick() {
    const QString path = FileListBox->FileName();
    m_shownFile = path;
    watchShownFile();
    Quarnel.SetFile_In(localName(path));
    if (BackupYN->isChecked()) {
        BckFileName->setEnabled(true);
        BckDirectory->setEnabled(true);
        BckDirectoryButton->setEnabled(true);
        BckFileName->setText(backupNameOf(path));
    }
    refreshStatus();
    // Decode gives the file its name back: a locked file proposes its name without the ending.
    OuterFileName->setText(QFile::decodeName(QByteArray::fromStdString(
        proposedOutputName(localName(fileNamePart(path)), m_shownLocked, nameTakenIn(DirectoryListBox->folder())))));
}

void TMainForm::DirectoryListBoxChange() {
    if (BackupYN->isChecked()) {
        BckDirectory->setText(DirectoryListBox->Directory());
    }
}

void TMainForm::BackupYNClick() {
    const bool on = BackupYN->isChecked();
    BckFileName->setEnabled(on);
    BckDirectory->setEnabled(on);
    BckDirectoryButton->setEnabled(on);
    if (on) {
        BckFileName->setText(backupNameOf(FileListBox->FileName()));
        // The folder chosen for copies last time, while it is there; else the browsed one.
        const QString chosen = QSettings().value(QLatin1String(BackupFolderKey)).toString();
        BckDirectory->setText(!chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : DirectoryListBox->Directory());
    } else {
        BckDirectory->clear();
        BckFileName->setText(tr("Backup Disabled"));
    }
}

void TMainForm::Label3DblClick() {
    if (!BackupYN->isChecked()) {
        return;
    }
    // The chooser opens at the folder in use for copies, while it is there.
    const QString inUse = BckDirectory->text();
    const QString start = !inUse.isEmpty() && QFileInfo(inUse).isDir() ? inUse : DirectoryListBox->Directory();
    if (const std::optional<QString> chosen = DirectoryChooser::choose(this, start)) {
        BckDirectory->setText(*chosen);
        remember(BackupFolderKey, *chosen);
    }
}

void TMainForm::CheckSecurityClick() {
    Quarnel.SetSecurity(CheckSecurity->isChecked());
}

void TMainForm::SpeedButton1Click() {
    runOperation('c');
}

void TMainForm::SpeedButton2Click() {
    runOperation('d');
}

void TMainForm::FormShow() {
    BckFileName->setText(tr("Backup Disabled"));
    BckFileName->setEnabled(false);
    BckDirectory->setEnabled(false);
    BckDirectoryButton->setEnabled(false);
    Quarnel.SetSecurity(false);
}

void TMainForm::FormClose(QCloseEvent* event) {
    // An operation can't be left halfway (Cancel in its progress display stops it); otherwise
    // closing the window ends the program.
    if (m_running) {
        event->ignore();
    } else {
        rememberPlace();
        event->accept();
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
    if (!m_placed) {
        m_placed = true;
        // The window manager frames the window after it is shown; then its real margins tell
        // whether the whole frame fits.
        QTimer::singleShot(0, this, [this] {
            const QRect frame = frameGeometry();
            const QRect client = geometry();
            fitOnScreen(QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                 frame.right() - client.right(), frame.bottom() - client.bottom()));
        });
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::Resize) {
        followSize();
    }
    if (watched == Label3 && event->type() == QEvent::MouseButtonDblClick) {
        showBanner();
        TesselApplication::runHandler([this] { Label3DblClick(); });
        return true;
    }
    if ((watched == SpeedButton1 || watched == SpeedButton2) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QPushButton*>(watched)->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessel
