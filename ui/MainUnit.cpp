#include "MainUnit.h"

#include "Codepage.h"
#include "DirectoryChooser.h"
#include "FileBrowser.h"
#include "MessageBoxSeam.h"
#include "OperationSettings.h"
#include "Panel.h"
#include "TesselApplication.h"
#include "VellSplitter.h"
#include "Version.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusFrame>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QProxyStyle>
#include <QPushButton>

#include <algorithm>
#include <iterator>

namespace tessel {

namespace {

const QString InformationCaption = QString::fromLatin1(InfoBox::Caption);

// The key fields echo "*", whatever the platform's own password character is.
class StarEchoStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style for every key field of every window. A widget does not own its style and still looks
// at it while it is destroyed, so the style lives as long as the application.
QStyle* starEchoStyle() {
    static QPointer<StarEchoStyle> style;
    if (!style) {
        style = new StarEchoStyle;
        style->setParent(qApp);
    }
    return style;
}

// The progress display can't be cancelled or closed: an operation stopped halfway would leave
// its temporary files and a half-done input behind.
class ProgressDisplay : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
        } else {
            QProgressDialog::keyPressEvent(event);
        }
    }
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// File names go to the disk in the system's encoding; key words and owners are Windows-1252 bytes.
std::string localName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

QString fileNamePart(const QString& path) {
    return QFileInfo(path).fileName();
}

// What is wrong with a field, in the window's words.
QString describe(const SettingsProblem& problem) {
    const QString label = QLatin1String(labelOf(problem.entry));
    switch (problem.kind) {
    case SettingsProblem::Kind::Empty:
        return QStringLiteral("The %1 is empty: both parts and both offset numbers need at least one character")
            .arg(label);
    case SettingsProblem::Kind::NoByte:
        return QStringLiteral("The %1 holds \"%2\", a character locked files can't store: use the letters, digits "
                              "and signs of Western European languages")
            .arg(label, QString::fromStdString(problem.character));
    case SettingsProblem::Kind::TooLong:
        break;
    }
    return QStringLiteral("The %1 is %2 characters long: at most %3 fit")
        .arg(label)
        .arg(problem.length)
        .arg(problem.limit);
}

template <typename Widget> Widget* place(Widget* widget, const char* name, const QRect& bounds) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(bounds);
    return widget;
}

TPanel* makePanel(QWidget* parent, const char* name, const QRect& bounds) {
    return place(new TPanel(parent, TPanel::Bevel::Raised), name, bounds);
}

// Labels size to their text, as the result labels do when they change: the platform's font may
// be wider than the one the bounds were drawn for.
QLabel* makeLabel(QWidget* parent, const char* name, const QRect& bounds, const char* text) {
    QLabel* label = place(new QLabel(QString::fromUtf8(text), parent), name, bounds);
    if (!label->text().isEmpty()) {
        label->adjustSize();
    }
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QRect& bounds) {
    QLineEdit* edit = place(new QLineEdit(parent), name, bounds);
    // A file dropped anywhere on the window opens it, fields included, rather than pasting its name.
    edit->setAcceptDrops(false);
    return edit;
}

QLineEdit* makeKeyEdit(QWidget* parent, const char* name, const QRect& bounds) {
    QLineEdit* edit = makeEdit(parent, name, bounds);
    edit->setMaxLength(static_cast<int>(TQuarnel::MaxPassword));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyle(starEchoStyle());
    return edit;
}

QLabel* makeResultLabel(QWidget* parent, const char* name, const QRect& bounds) {
    QLabel* label = makeLabel(parent, name, bounds, "");
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(8);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QRect& bounds) {
    return place(new QCheckBox(parent), name, bounds);
}

QPushButton* makeFlatButton(QWidget* parent, const char* name, const QRect& bounds, const char* text) {
    QPushButton* button = place(new QPushButton(QString::fromUtf8(text), parent), name, bounds);
    button->setFlat(true);
    // Reached by Tab after the last field; a click leaves the focus in the field it was in.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The first local file or folder a drag carries; empty when it carries none.
QString droppedPath(const QMimeData* data) {
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

} // namespace

void WindowInfoBox::Show(const std::string& text) {
    ShowFailure(text, {});
}

void WindowInfoBox::ShowFailure(const std::string& text, const std::string& detail) {
    ++m_shown;
    // The operation's wait cursor would sit on the box; the user is asked to act here.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    MessageBoxSeam::information(m_window, InformationCaption, QString::fromStdString(cp1252ToUtf8(text)),
                                QString::fromStdString(detail));
    QApplication::restoreOverrideCursor();
}

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_infoBox(this), Quarnel(m_infoBox) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(Caption));
    setWindowIcon(TesselApplication::programIcon());
    setAcceptDrops(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    setFont(font);
    setFixedSize(ClientWidth, ClientHeight);
    move(142, 132);

    buildControls();
    buildTabOrder();
    buildHints();

    Quarnel.SetOwner(MainFormSettings::Owner);
    Quarnel.SetOffSet1(MainFormSettings::OffSet1);
    Quarnel.SetOffSet2(MainFormSettings::OffSet2);
    Quarnel.SetPassword1(MainFormSettings::Password1);
    Quarnel.SetPassword2(MainFormSettings::Password2);
    Quarnel.SetProgress([this](std::uint64_t done, std::uint64_t total) { reportProgress(done, total); });

    linkControls();
    DirectoryListBox->SetDirectory(QDir::currentPath());
    FileListBox->setFocus();
}

TMainForm::~TMainForm() {
    // Focus moves while the controls are destroyed; the frame must not follow it any more.
    disconnect(qApp, nullptr, this, nullptr);
}

// Panel2: directory list | splitter | file list
void TMainForm::buildPanel2() {
    Panel2 = place(new TPanel(Panel1, TPanel::Bevel::RaisedOuterLoweredInner, 1), "Panel2", {5, 40, 337, 147});
    Panel2->SetCaption(QStringLiteral("Panel1"));
    DirectoryListBox = place(new TDirectoryListBox(Panel2), "DirectoryListBox", {2, 2, 166, 143});
    AlignPanel::setAlign(DirectoryListBox, TAlign::Left);
    VellSplitter1 = place(new TVellSplitter(Panel2), "VellSplitter1", {168, 2, 4, 143});
    VellSplitter1->SetOrientation(soVertical);
    VellSplitter1->setCursor(Qt::SizeHorCursor);
    VellSplitter1->setFrameStyle(QFrame::NoFrame);
    VellSplitter1->SetTag(1);
    VellSplitter1->SetLeftTopControl(DirectoryListBox);
    FileListBox = place(new TFileListBox(Panel2), "FileListBox", {172, 2, 163, 143});
    VellSplitter1->SetRightBottomControl(FileListBox);
    AlignPanel::setAlign(FileListBox, TAlign::Client);
    // Once every piece is in place the bar aligns left, so it rides on the directory list's edge.
    VellSplitter1->Loaded();
}

void TMainForm::buildControls() {
    Panel1 = place(new TPanel(this, TPanel::Bevel::RaisedOuterLoweredInner, 2), "Panel1", {0, 0, 490, 347});
    Panel1->SetCaption(QStringLiteral("Panel1"));

    buildPanel2();

    Panel3 = makePanel(Panel1, "Panel3", {5, 5, 337, 33});
    DriveComboBox1 = place(new TDriveComboBox(Panel3), "DriveComboBox1", {8, 7, 145, 19});
    FilterComboBox1 = place(new TFilterComboBox(Panel3), "FilterComboBox1", {184, 6, 145, 21});

    Panel4 = makePanel(Panel1, "Panel4", {5, 189, 337, 33});
    Label1 = makeLabel(Panel4, "Label1", {7, 10, 48, 13}, "Outer File:");
    OuterFileName = makeEdit(Panel4, "OuterFileName", {121, 6, 211, 21});

    Panel5 = makePanel(Panel1, "Panel5", {5, 224, 337, 33});
    Label2 = makeLabel(Panel5, "Label2", {7, 10, 34, 13}, "Owner:");
    OwnerName = makeEdit(Panel5, "OwnerName", {122, 6, 210, 21});

    Panel6 = makePanel(Panel1, "Panel6", {4, 259, 338, 59});
    Label9 = makeLabel(Panel6, "Label9", {5, 5, 40, 13}, "Backup:");
    BackupYN = makeCheckBox(Panel6, "BackupYN", {10, 31, 18, 17});
    Label3 = makeLabel(Panel6, "Label3", {58, 12, 45, 13}, "Directory:");
    BckDirectory = makeEdit(Panel6, "BckDirectory", {122, 5, 210, 21});
    Label4 = makeLabel(Panel6, "Label4", {58, 35, 50, 13}, "File Name:");
    BckFileName = makeEdit(Panel6, "BckFileName", {122, 31, 210, 21});

    Panel7 = makePanel(Panel1, "Panel7", {345, 5, 140, 313});
    Label5 = makeLabel(Panel7, "Label5", {10, 9, 44, 13}, "First Part:");
    FirstPass = makeKeyEdit(Panel7, "FirstPass", {10, 24, 121, 21});
    Label6 = makeLabel(Panel7, "Label6", {10, 54, 62, 13}, "Second Part:");
    SecondPass = makeKeyEdit(Panel7, "SecondPass", {10, 68, 121, 21});
    Label7 = makeLabel(Panel7, "Label7", {10, 98, 98, 13}, "SOffSet Number:");
    SOffSetNum = makeKeyEdit(Panel7, "SOffSetNum", {10, 112, 121, 21});
    Label8 = makeLabel(Panel7, "Label8", {10, 144, 83, 13}, "OffSet Number:");
    OffSetNum = makeKeyEdit(Panel7, "OffSetNum", {10, 159, 121, 21});
    Panel8 = makePanel(Panel7, "Panel8", {10, 185, 122, 76});
    Label11 = makeLabel(Panel8, "Label11", {4, 5, 52, 13}, "File Status:");
    FileStatus = makeResultLabel(Panel8, "FileStatus", {5, 22, 5, 13});
    Label10 = makeLabel(Panel8, "Label10", {3, 42, 34, 13}, "Owner:");
    FileOwner = makeResultLabel(Panel8, "FileOwner", {5, 59, 5, 13});
    Label12 = makeLabel(Panel7, "Label12", {10, 264, 38, 13}, "Security");
    CheckSecurity = makeCheckBox(Panel7, "CheckSecurity", {20, 284, 18, 17});
    ExecutePanel = makePanel(Panel7, "ExecutePanel", {70, 264, 62, 43});
    SpeedButton1 = makeFlatButton(ExecutePanel, "SpeedButton1", {3, 3, 56, 18}, "Encode");
    SpeedButton2 = makeFlatButton(ExecutePanel, "SpeedButton2", {3, 22, 56, 18}, "Decode");

    Panel9 = makePanel(Panel1, "Panel9", {4, 320, 481, 21});
    m_banner = QStringLiteral("Tessel %1 \u2014 files locked with two parts and two offset words")
                   .arg(QString::fromLatin1(kVersion));
    Panel9->SetCaption(m_banner);
}

void TMainForm::buildTabOrder() {
    // Panel by panel, and within each panel in the order its fields are filled in.
    const QWidget* chain[] = {FileListBox,   DirectoryListBox, DriveComboBox1, FilterComboBox1,
                              OuterFileName, OwnerName,        BckDirectory,   BckFileName,
                              BackupYN,      FirstPass,        SecondPass,     SOffSetNum,
                              OffSetNum,     CheckSecurity,    SpeedButton1,   SpeedButton2};
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(chain[i - 1]), const_cast<QWidget*>(chain[i]));
    }
}

void TMainForm::buildHints() {
    struct KeyHint {
        QLineEdit* edit;
        const char* partner;
        const char* layer;
    };
    const KeyHint keys[] = {{FirstPass, "OffSet Number", "inner"},
                            {SecondPass, "SOffSet Number", "outer"},
                            {SOffSetNum, "Second Part", "outer"},
                            {OffSetNum, "First Part", "inner"}};
    for (const KeyHint& key : keys) {
        key.edit->setToolTip(QStringLiteral("Up to %1 characters.\nWith the %2 it locks the %3 layer.\nAll four key "
                                            "words are needed to decode.")
                                 .arg(TQuarnel::MaxPassword)
                                 .arg(QLatin1String(key.partner), QLatin1String(key.layer)));
    }
    OwnerName->setMaxLength(static_cast<int>(TQuarnel::MaxOwner));
    OwnerName->setToolTip(QStringLiteral("Up to %1 characters, recorded in the locked file\nand shown to anyone "
                                         "who selects it; not secret.")
                              .arg(TQuarnel::MaxOwner));
    const QString directoryHint =
        QStringLiteral("Double-click \"Directory:\" to choose a folder for the backup copy\n(tick Backup first).");
    Label3->setToolTip(directoryHint);
    BckDirectory->setToolTip(directoryHint);
    const QString backupHint = QStringLiteral("Keep a copy of the selected file\nunder the backup File Name in the "
                                              "backup Directory.");
    Label9->setToolTip(backupHint);
    BackupYN->setToolTip(backupHint);
    const QString securityHint = QStringLiteral("Overwrite the input with zero bytes before deleting it.");
    Label12->setToolTip(securityHint);
    CheckSecurity->setToolTip(securityHint);

    SpeedButton1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    SpeedButton1->setToolTip(QStringLiteral("Lock the selected file (Alt+E)"));
    SpeedButton2->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    SpeedButton2->setToolTip(QStringLiteral("Open the selected locked file (Alt+D)"));

    // Every control shows it has the focus, whatever the style draws for it: the lists and the
    // flat buttons draw nothing of their own in most styles.
    m_focusFrame = new QFocusFrame(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_focusFrame && now && isAncestorOf(now)) {
            m_focusFrame->setWidget(now);
        }
    });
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
    FilterComboBox1->SetFilter(QString::fromLatin1(FilterText));
    FilterComboBox1->SetFileList(FileListBox);

    connectHandler(DirectoryListBox, &TDirectoryListBox::Changed, &TMainForm::DirectoryListBoxChange);
    connectHandler(FileListBox, &TFileListBox::Click, &TMainForm::FileListBoxClick);
    connectHandler(BackupYN, &QCheckBox::toggled, &TMainForm::BackupYNClick);
    connectHandler(CheckSecurity, &QCheckBox::toggled, &TMainForm::CheckSecurityClick);
    connectHandler(SpeedButton1, &QPushButton::clicked, &TMainForm::SpeedButton1Click);
    connectHandler(SpeedButton2, &QPushButton::clicked, &TMainForm::SpeedButton2Click);
    Label3->installEventFilter(this);
}

void TMainForm::showStatus(const QString& status, const QString& owner) {
    FileStatus->setText(status);
    FileStatus->adjustSize();
    FileOwner->setText(owner);
    FileOwner->adjustSize();
}

void TMainForm::showOutcome(const QString& outcome) {
    Panel9->SetCaption(outcome);
}

void TMainForm::showBanner() {
    Panel9->SetCaption(m_banner);
}

void TMainForm::FileListBoxClick() {
    const QString path = FileListBox->FileName();
    m_shownFile = path;
    Quarnel.SetFile_In(localName(path));
    OuterFileName->setText(fileNamePart(path + QStringLiteral(".Tessel")));
    const std::uint8_t status = Quarnel.GetFileStatus(localName(path));
    if (BackupYN->isChecked()) {
        BckFileName->setEnabled(true);
        BckDirectory->setEnabled(true);
        BckFileName->setText(fileNamePart(path + QStringLiteral(".Backup")));
    }
    switch (status) {
    case StatusFree:
        showStatus(QStringLiteral("File Free"), {});
        break;
    case StatusLocked: {
        // Read before anything is shown: a file too short for its header raises, and the labels
        // then keep what they said.
        ByteString owner;
        Quarnel.ReadOwner(localName(path), owner);
        showStatus(QStringLiteral("File Locked"), QString::fromStdString(cp1252ToUtf8(owner)));
        break;
    }
    default:
        showStatus(QStringLiteral("File access denied"), {});
        break;
    }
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
    if (on) {
        BckFileName->setText(fileNamePart(FileListBox->FileName() + QStringLiteral(".Backup")));
        BckDirectory->setText(DirectoryListBox->Directory());
    } else {
        BckDirectory->clear();
        BckFileName->setText(QStringLiteral("Backup Disabled"));
    }
}

void TMainForm::Label3DblClick() {
    if (!BackupYN->isChecked()) {
        return;
    }
    if (const std::optional<QString> chosen = DirectoryChooser::choose(this, DirectoryListBox->Directory())) {
        BckDirectory->setText(*chosen);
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
    BckFileName->setText(QStringLiteral("Backup Disabled"));
    BckFileName->setEnabled(false);
    BckDirectory->setEnabled(false);
    Quarnel.SetSecurity(false);
}

void TMainForm::FormClose(QCloseEvent* event) {
    // An operation can't be left halfway; otherwise closing the window ends the program.
    if (m_running) {
        event->ignore();
    } else {
        event->accept();
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label3 && event->type() == QEvent::MouseButtonDblClick) {
        showBanner();
        TesselApplication::runHandler([this] { Label3DblClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_running && !droppedPath(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QString path = droppedPath(event->mimeData());
    if (m_running || path.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    TesselApplication::runHandler([&] { openPath(path); });
}

void TMainForm::openPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        MessageBoxSeam::information(this, InformationCaption, QStringLiteral("\"%1\" does not exist").arg(path));
        return;
    }
    if (info.isDir()) {
        DirectoryListBox->SetDirectory(info.absoluteFilePath());
        return;
    }
    DirectoryListBox->SetDirectory(info.absolutePath());
    if (!QDir::match(FileListBox->Mask(), info.fileName())) {
        FilterComboBox1->setCurrentIndex(0);
    }
    FileListBox->SetFileName(FileListBox->Directory() + QLatin1Char('/') + info.fileName());
}

std::optional<OperationSettings> TMainForm::readSettings() {
    // In the order of Entry, which is the window's.
    const std::array<const QLineEdit*, 5> fields{FirstPass, SecondPass, SOffSetNum, OffSetNum, OwnerName};
    OperationSettings settings;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        settings.entries[i] = fields[i]->text().toStdString();
    }
    if (const std::optional<SettingsProblem> problem = checkSettings(settings)) {
        MessageBoxSeam::information(this, InformationCaption, describe(*problem));
        return std::nullopt;
    }
    if (!backupEntriesAcceptable()) {
        return std::nullopt;
    }
    settings.input = localName(fileNamePart(FileListBox->FileName()));
    settings.output = localName(OuterFileName->text());
    settings.backup = BackupYN->isChecked();
    settings.backupDir = localName(BckDirectory->text() + QLatin1Char('/'));
    settings.backupFileName = localName(BckFileName->text());
    // Security is the component's already: its box writes it when clicked.
    settings.wipe = Quarnel.Security();
    return settings;
}

bool TMainForm::backupEntriesAcceptable() {
    if (!BackupYN->isChecked()) {
        return true;
    }
    // An empty directory would put the copy into the file system's root.
    const char* missing = BckDirectory->text().isEmpty()  ? "backup Directory is empty: name the directory"
                          : BckFileName->text().isEmpty() ? "backup File Name is empty: name the file"
                                                          : nullptr;
    if (!missing) {
        return true;
    }
    MessageBoxSeam::information(this, InformationCaption,
                                QStringLiteral("The %1 for the backup copy").arg(QLatin1String(missing)));
    return false;
}

void TMainForm::runOperation(char action) {
    if (m_running) {
        return;
    }
    const std::optional<OperationSettings> settings = readSettings();
    if (!settings) {
        return;
    }
    const QString input = fileNamePart(FileListBox->FileName());
    applySettings(*settings, Quarnel);

    const QString output = OuterFileName->text();
    OperationResult result;
    {
        // Ends the operation's state however Execute returns.
        struct Running {
            TMainForm& form;
            ~Running() {
                form.m_progress.reset();
                form.m_running = false;
            }
        } running{*this};
        m_running = true;
        m_progressLabel = action == 'c' ? QStringLiteral("Encoding...") : QStringLiteral("Decoding...");
        const WaitCursor wait;
        result = Quarnel.Run(action);
    }
    Quarnel.ShowResult(result);
    FileListBox->Update();
    // The list keeps the file while it exists; the window shows whatever the list selects now,
    // also when the change came while the operation held the window.
    if (FileListBox->FileName() != m_shownFile) {
        FileListBoxClick();
    }
    if (result.ok()) {
        showOutcome(
            (action == 'c' ? QStringLiteral("%1 locked as %2") : QStringLiteral("%1 opened as %2")).arg(input, output));
    }
}

void TMainForm::reportProgress(std::uint64_t done, std::uint64_t total) {
    if (total <= m_progressThreshold) {
        return;
    }
    const int permille = static_cast<int>(std::min(done, total) * 1000 / total);
    if (!m_progress) {
        m_progress = std::make_unique<ProgressDisplay>(m_progressLabel, QString(), 0, 1000, this);
        m_progress->setWindowTitle(QString::fromLatin1(Caption));
        m_progress->setWindowIcon(windowIcon());
        m_progress->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_progress->setCancelButton(nullptr);
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        m_progress->show();
    } else if (permille == m_progress->value()) {
        return;
    }
    m_progress->setValue(permille);
    // Paint now: nothing else runs the event loop until the operation returns.
    QCoreApplication::processEvents();
}

} // namespace tessel
