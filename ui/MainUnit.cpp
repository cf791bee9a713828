#include "MainUnit.h"

#include "BatchRun.h"
#include "Codepage.h"
#include "DirectoryChooser.h"
#include "FileBrowser.h"
#include "FileError.h"
#include "Folder.h"
#include "KeyConfirmation.h"
#include "KeyEdit.h"
#include "MessageBoxSeam.h"
#include "OperationRunner.h"
#include "OperationSettings.h"
#include "OutputName.h"
#include "Panel.h"
#include "Preflight.h"
#include "ProgressDisplay.h"
#include "ResultLine.h"
#include "ShownName.h"
#include "StrongLockBox.h"
#include "TesselApplication.h"
#include "VellSplitter.h"
#include "Version.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFocusFrame>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace tessel {

namespace {

const QString InformationCaption = QString::fromLatin1(InfoBox::Caption);

// File names go to the disk in the system's encoding; key words and owners are Windows-1252 bytes.
std::string localName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

QString fileNamePart(const QString& path) {
    return QFileInfo(path).fileName();
}

// The fixed format's marker; a strong file starts with a header of its own.
bool startsWithFixedMarker(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(LockedHeader::MarkerSize) == LockedHeader::Marker;
}

// What is wrong with a field, in the window's words. A character is named only from a field the
// user can read: a hidden key word gives away nothing of itself.
QString describe(const SettingsProblem& problem, bool hidden) {
    const QString label = QLatin1String(labelOf(problem.entry));
    switch (problem.kind) {
    case SettingsProblem::Kind::Empty:
        return QStringLiteral("The %1 is empty: both parts and both offset numbers need at least one character")
            .arg(label);
    case SettingsProblem::Kind::NoByte:
        return QStringLiteral("The %1 holds %2 locked files can't store: use the letters, digits and signs of "
                              "Western European languages")
            .arg(label, hidden ? QStringLiteral("a character")
                               : QStringLiteral("\"%1\", a character").arg(QString::fromStdString(problem.character)));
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
    makeKeyField(edit);
    return edit;
}

constexpr int ResultPointSize = 8;
// Below this the text is too small to read; a longer text is elided instead.
constexpr int SmallestResultPointSize = 7;

QFont resultFont(const QFont& base, int pointSize) {
    QFont font = base;
    font.setBold(true);
    font.setPointSize(pointSize);
    return font;
}

// The status and owner are drawn in the palette's own text colour, so they read in any theme.
QLabel* makeResultLabel(QWidget* parent, const char* name, const QRect& bounds) {
    QLabel* label = makeLabel(parent, name, bounds, "");
    label->setTextFormat(Qt::PlainText);
    label->setFont(resultFont(label->font(), ResultPointSize));
    return label;
}

// Sets a result label's text whole when it fits the panel: in the bold 8-point font, else a
// point smaller; else elided, with the whole text as its tooltip.
void setResultText(QLabel* label, const QString& text) {
    const int room = label->parentWidget()->contentsRect().right() - label->x() - 1;
    QFont font = resultFont(label->font(), ResultPointSize);
    for (int size = ResultPointSize; size >= SmallestResultPointSize; --size) {
        font.setPointSize(size);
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

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QRect& bounds) {
    return place(new QCheckBox(parent), name, bounds);
}

// Encode and Decode: buttons as the user's style draws them, with the Alt letter underlined.
QPushButton* makeActionButton(QWidget* parent, const char* name, const QRect& bounds, const char* text) {
    QPushButton* button = place(new QPushButton(QString::fromUtf8(text), parent), name, bounds);
    // Reached by Tab after the last field; a click leaves the focus in the field it was in.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The local files and folders a drag carries.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

// A drop only names the file to open: it is taken as a copy or a link, never as a move, which
// would let the drag's source remove its item.
bool acceptAsCopyOrLink(QDropEvent* event) {
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    event->ignore();
    return false;
}

// Where the manual pages were installed with the program (share/man/man1 beside its bin
// folder, whatever the prefix); empty when the program runs from elsewhere, a build tree say.
QString manualDirectory() {
    const QFileInfo pages(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/man/man1/tessel.1"));
    return pages.exists() || QFileInfo::exists(pages.filePath() + QStringLiteral(".gz"))
               ? QFileInfo(pages.absolutePath()).canonicalFilePath()
               : QString();
}

} // namespace

void WindowInfoBox::Show(const std::string& text) {
    ShowFailure(text, {});
}

void WindowInfoBox::ShowFailure(const std::string& text, const std::string& detail) {
    ++m_shown;
    // The operation's wait cursor would sit on the box; the user is asked to act here.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The cause leads the detail, what is left where follows it after a "; ": the cause goes into
    // the box's main text, beneath the message, so the user reads why without unfolding anything.
    const QString details = QString::fromStdString(detail);
    MessageBoxSeam::warning(m_window, InformationCaption, QString::fromStdString(cp1252ToUtf8(text)), details,
                            details.section(QStringLiteral("; "), 0, 0));
    QApplication::restoreOverrideCursor();
}

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      m_infoBox(this), Quarnel(m_infoBox), m_watcher(new QFileSystemWatcher(this)),
      m_runner(std::make_unique<OperationRunner>()) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(Caption));
    setWindowIcon(TesselApplication::programIcon());
    setAcceptDrops(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    setFont(font);
    buildControls();
    buildTabOrder();
    buildHints();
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
        } catch (const FileError&) {
        }
    }
    if (!browsing) {
        DirectoryListBox->SetDirectory(QDir::currentPath());
    }
    FileListBox->setFocus();
}

TMainForm::~TMainForm() {
    // Focus moves while the controls are destroyed; the frame must not follow it any more.
    disconnect(qApp, nullptr, this, nullptr);
    if (m_placed) {
        rememberPlace();
    }
}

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
    // In the room between the owner's label and field.
    StrongLock = place(new StrongLockBox(Panel5), "StrongLock", {56, 8, 64, 17});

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
    // Right-aligned beneath the status, on the line of the owner's label: a status as long as
    // "File access denied" fills its own line.
    StatusNote = place(new QLabel(Panel8), "StatusNote", {Panel8->width() - 19, 40, 14, 14});
    StatusNote->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(14, 14));
    StatusNote->hide();
    Label12 = makeLabel(Panel7, "Label12", {10, 264, 38, 13}, "Security");
    CheckSecurity = makeCheckBox(Panel7, "CheckSecurity", {20, 284, 18, 17});
    ExecutePanel = makePanel(Panel7, "ExecutePanel", {70, 264, 62, 43});
    SpeedButton1 = makeActionButton(ExecutePanel, "SpeedButton1", {3, 3, 56, 18}, "&Encode");
    SpeedButton2 = makeActionButton(ExecutePanel, "SpeedButton2", {3, 22, 56, 18}, "&Decode");

    Panel9 = makePanel(Panel1, "Panel9", {4, 320, 481, 21});
    m_banner = QStringLiteral("Tessel %1 \u2014 %2 \u2014 F1: about")
                   .arg(QString::fromLatin1(kVersion), QString::fromLatin1(kTagline));
    Panel9->SetCaption(m_banner);
}

// How a control follows the window beyond its design size: the lists, the fields and the footer
// take the extra room; what stands right of or below them moves along.
enum Follow : unsigned { Wider = 1, Taller = 2, Right = 4, Down = 8 };

void TMainForm::buildScroller() {
    m_anchors = {{Panel2, Wider | Taller}, {Panel3, Wider},          {Panel4, Down | Wider}, {OuterFileName, Wider},
                 {Panel5, Down | Wider},   {OwnerName, Wider},       {Panel6, Down | Wider}, {BckDirectory, Wider},
                 {BckFileName, Wider},     {Panel7, Right | Taller}, {Label12, Down},        {CheckSecurity, Down},
                 {ExecutePanel, Down},     {Panel9, Down | Wider}};
    for (Anchor& anchor : m_anchors) {
        anchor.design = anchor.widget->geometry();
    }
    // The controls keep their design places in a Panel1 never smaller than the design size; in a
    // smaller window (a scaled small screen) it scrolls, so nothing is out of reach.
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("Scroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    // Tab goes through the controls only; the area scrolls to whichever has the focus.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    Panel1->setMinimumSize(ClientWidth, ClientHeight);
    m_scroller->setWidget(Panel1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_scroller);
    setMinimumSize(SmallestSize);
    resize(ClientWidth, ClientHeight);
    Panel1->installEventFilter(this);
}

void TMainForm::followSize() {
    const int dx = std::max(0, Panel1->width() - ClientWidth);
    const int dy = std::max(0, Panel1->height() - ClientHeight);
    for (const Anchor& anchor : m_anchors) {
        QRect bounds = anchor.design;
        bounds.translate((anchor.follow & Right) ? dx : 0, (anchor.follow & Down) ? dy : 0);
        bounds.setWidth(bounds.width() + ((anchor.follow & Wider) ? dx : 0));
        bounds.setHeight(bounds.height() + ((anchor.follow & Taller) ? dy : 0));
        anchor.widget->setGeometry(bounds);
    }
}

void TMainForm::buildTabOrder() {
    // Panel by panel, and within each panel in the order its fields are filled in.
    const QWidget* chain[] = {FileListBox, DirectoryListBox, DriveComboBox1, FilterComboBox1, OuterFileName, StrongLock,
                              OwnerName,   BckDirectory,     BckFileName,    BackupYN,        FirstPass,     SecondPass,
                              SOffSetNum,  OffSetNum,        CheckSecurity,  SpeedButton1,    SpeedButton2};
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
                                            "words are needed to decode.\nThe eye shows them; they are cleared after "
                                            "a success\nunless you keep them (right-click).")
                                 .arg(TQuarnel::MaxPassword)
                                 .arg(QLatin1String(key.partner), QLatin1String(key.layer)));
    }
    buildKeyHelpers();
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

    SpeedButton1->setToolTip(QStringLiteral("Lock the selected file (Alt+E); the key words are asked for again"));
    SpeedButton2->setToolTip(QStringLiteral("Open the selected locked file (Alt+D)"));
    // Enter presses the focused button, as Space does.
    SpeedButton1->installEventFilter(this);
    SpeedButton2->installEventFilter(this);
    auto* about = new QShortcut(QKeySequence::HelpContents, this);
    connect(about, &QShortcut::activated, this, [this] { TesselApplication::runHandler([this] { showAbout(); }); });

    // Every control shows it has the focus, whatever the style draws for it: the lists draw
    // nothing of their own in most styles.
    m_focusFrame = new QFocusFrame(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_focusFrame && now && isAncestorOf(now)) {
            m_focusFrame->setWidget(now);
        }
    });
}

void TMainForm::buildKeyHelpers() {
    const QList<QLineEdit*> keys{FirstPass, SecondPass, SOffSetNum, OffSetNum};
    m_keyToggle = new KeyShowToggle(keys, this);
    connect(new CapsLockWatch(keys, this), &CapsLockWatch::changed, this, [this](bool on) {
        const QString warning = QString::fromLatin1(kCapsLockWarning);
        if (on) {
            showOutcome(warning);
        } else if (Panel9->Caption() == warning) {
            showBanner();
        }
    });
    StrongLock->watchKeyWords(keys, OwnerName);
    connect(StrongLock, &StrongLockBox::warningChanged, this, [this](const QString& now, const QString& before) {
        if (!now.isEmpty()) {
            showOutcome(now);
        } else if (!before.isEmpty() && Panel9->Caption() == before) {
            showBanner();
        }
    });
    KeepKeyWords = new QAction(QStringLiteral("Keep the key words after Encode and Decode, until Tessel closes"), this);
    KeepKeyWords->setObjectName(QStringLiteral("KeepKeyWords"));
    KeepKeyWords->setCheckable(true);
    for (QLineEdit* key : keys) {
        key->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(key, &QWidget::customContextMenuRequested, this, [this, key](const QPoint& at) {
            const std::unique_ptr<QMenu> menu(key->createStandardContextMenu());
            menu->addSeparator();
            menu->addAction(KeepKeyWords);
            menu->exec(key->mapToGlobal(at));
        });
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
    FilterComboBox1->SetFilter(QString::fromLatin1(FilterText));
    FilterComboBox1->SetFileList(FileListBox);

    connectHandler(DirectoryListBox, &TDirectoryListBox::Changed, &TMainForm::DirectoryListBoxChange);
    connectHandler(FileListBox, &TFileListBox::Click, &TMainForm::FileListBoxClick);
    connectHandler(BackupYN, &QCheckBox::toggled, &TMainForm::BackupYNClick);
    connectHandler(CheckSecurity, &QCheckBox::toggled, &TMainForm::CheckSecurityClick);
    connectHandler(SpeedButton1, &QPushButton::clicked, &TMainForm::SpeedButton1Click);
    connectHandler(SpeedButton2, &QPushButton::clicked, &TMainForm::SpeedButton2Click);
    Label3->installEventFilter(this);
    connect(DirectoryListBox, &TDirectoryListBox::Changed, this,
            [this] { remember(FolderKey, DirectoryListBox->Directory()); });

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

void TMainForm::FileListBoxClick() {
    const QString path = FileListBox->FileName();
    m_shownFile = path;
    watchShownFile();
    Quarnel.SetFile_In(localName(path));
    if (BackupYN->isChecked()) {
        BckFileName->setEnabled(true);
        BckDirectory->setEnabled(true);
        BckFileName->setText(fileNamePart(path + QStringLiteral(".Backup")));
    }
    refreshStatus();
    // Decode gives the file its name back: a locked file proposes its name without the ending.
    const QString folder = QFileInfo(path).absolutePath();
    OuterFileName->setText(proposedOutputName(fileNamePart(path), m_shownLocked, [&folder](const QString& name) {
        const QFileInfo there(folder + QLatin1Char('/') + name);
        return there.exists() || there.isSymLink();
    }));
}

void TMainForm::refreshStatus() {
    const std::string name = localName(m_shownFile);
    if (m_watcher->files().isEmpty() && QFileInfo::exists(m_shownFile)) {
        m_watcher->addPath(m_shownFile);
    }
    // What the status box shows belongs to this file alone: nothing of the file shown before stays.
    m_shownLocked = false;
    switch (Quarnel.GetFileStatus(name)) {
    case StatusFree:
        showStatus(QString::fromLatin1(StatusWords::Free), {}, refusalOf(name, 'c'));
        break;
    case StatusLocked: {
        // A note that merely starts with the marker: no owner to show, nothing Decode could open.
        const QString tooShort = QStringLiteral("Starts with LOCKED but is too short to be a locked file: Decode "
                                                "refuses it, Encode says File Locked");
        ByteString owner;
        try {
            Quarnel.ReadOwner(name, owner);
        } catch (const FileError&) {
            showStatus(QString::fromLatin1(StatusWords::Locked), {}, tooShort);
            break;
        }
        // Long enough for an owner, not for both headers: the owner is shown, as for any file
        // that starts with the marker.
        m_shownLocked = !startsWithFixedMarker(m_shownFile) ||
                        QFileInfo(m_shownFile).size() >= static_cast<qint64>(LockedHeader::BothHeaders);
        // Which kind of locked file it is follows the status the component names.
        const bool strong = Quarnel.GetLockedKind(name) == LockedKind::Strong;
        showStatus(QString::fromLatin1(StatusWords::Locked) + (strong ? QStringLiteral(" (strong)") : QString()),
                   QString::fromStdString(cp1252ToUtf8(owner)), m_shownLocked ? refusalOf(name, 'd') : tooShort);
        break;
    }
    default:
        showStatus(QString::fromLatin1(StatusWords::Inaccessible), {},
                   m_shownFile.isEmpty() ? QString() : whyInaccessible(name));
        break;
    }
}

QString TMainForm::whyInaccessible(const std::string& name) {
    Quarnel.SetFile_In(name);
    const OperationResult check = Quarnel.Precheck('c');
    if (check.ok() || !check.failure) {
        return {};
    }
    // The reason alone: the status box already names the file.
    const Failure& failure = *check.failure;
    return QString::fromStdString(failure.reason.empty() ? describe(failure) : failure.reason);
}

QString TMainForm::refusalOf(const std::string& name, char action) {
    // The file's own refusals: the backup settings are those of the last run, not yet this one's.
    const bool backup = Quarnel.Backup();
    Quarnel.SetBackup(false);
    Quarnel.SetFile_In(name);
    const OperationResult check = Quarnel.Precheck(action);
    Quarnel.SetBackup(backup);
    return check.ok() ? QString() : QString::fromStdString(cp1252ToUtf8(check.message));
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
        // The folder chosen for copies last time, while it is there; else the browsed one.
        const QString chosen = QSettings().value(QLatin1String(BackupFolderKey)).toString();
        BckDirectory->setText(!chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : DirectoryListBox->Directory());
    } else {
        BckDirectory->clear();
        BckFileName->setText(QStringLiteral("Backup Disabled"));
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
    BckFileName->setText(QStringLiteral("Backup Disabled"));
    BckFileName->setEnabled(false);
    BckDirectory->setEnabled(false);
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

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_running && !droppedPaths(event->mimeData()).isEmpty()) {
        acceptAsCopyOrLink(event);
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPaths(event->mimeData());
    if (m_running || paths.isEmpty() || !acceptAsCopyOrLink(event)) {
        return;
    }
    TesselApplication::runHandler([&] { openPaths(paths); });
}

void TMainForm::openPaths(const QStringList& paths) {
    if (paths.size() == 1) {
        openPath(paths.first());
        return;
    }
    const QFileInfo first(paths.first());
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isFile() || info.absolutePath() != first.absolutePath()) {
            MessageBoxSeam::warning(this, InformationCaption,
                                    QStringLiteral("Several files are taken at once only from one folder: \"%1\" is "
                                                   "not a file beside \"%2\"; nothing was selected")
                                        .arg(path, first.filePath()));
            return;
        }
    }
    selectFile(first);
    QStringList listed;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (!QDir::match(FileListBox->Mask(), name)) {
            FilterComboBox1->setCurrentIndex(0);
        }
        listed << FileListBox->Directory() + QLatin1Char('/') + name;
    }
    FileListBox->SetFileNames(listed);
}

void TMainForm::openPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        MessageBoxSeam::warning(this, InformationCaption, QStringLiteral("\"%1\" does not exist").arg(path));
        return;
    }
    if (info.isDir()) {
        DirectoryListBox->SetDirectory(info.absoluteFilePath());
        return;
    }
    selectFile(info);
}

void TMainForm::selectFile(const QFileInfo& file) {
    if (QFileInfo(file.absolutePath()).canonicalFilePath() != DirectoryListBox->Directory()) {
        DirectoryListBox->SetDirectory(file.absolutePath());
    }
    if (!QDir::match(FileListBox->Mask(), file.fileName())) {
        FilterComboBox1->setCurrentIndex(0);
    }
    FileListBox->SetFileName(FileListBox->Directory() + QLatin1Char('/') + file.fileName());
}

void TMainForm::showAbout() {
    MessageBoxSeam::about(
        this, QStringLiteral("About Tessel"),
        QStringLiteral(
            "<h3>Tessel %1</h3>"
            "<p>Locks single files with two password parts and two offset words. Encode replaces a file by a "
            "two-layer locked file; Decode gives back its exact bytes.</p>"
            "<p><b>What the protection is worth.</b> The fixed format Encode writes by default keeps a casual "
            "reader out; it is not strong encryption. Each layer's key enters the file only through two check "
            "bytes stored in its header, so someone who knows the format can open such a file without the key "
            "words. With <b>Strong</b> ticked, Encode writes the strong lock instead: the key comes from the four "
            "key words through a slow password hash (Argon2id), and the file is encrypted and authenticated "
            "(XChaCha20-Poly1305), so it can't be read without the key words and any change is refused. It is "
            "only as strong as the key words: names, dates and common words are guessed.</p>"
            "<p><b>Security</b> overwrites the input with zeros before it goes; on SSDs, copy-on-write file "
            "systems and synced folders old copies may remain.</p>"
            "<p>The manual: <tt>man tessel</tt> for this window, <tt>man tessel-cli</tt> for the command line%2. "
            "Hover over a field for a reminder of what it takes.</p>")
            .arg(QString::fromLatin1(kVersion).toHtmlEscaped(),
                 manualDirectory().isEmpty() ? QString()
                                             : QStringLiteral(" (in %1)").arg(manualDirectory().toHtmlEscaped())));
}

OperationSettings TMainForm::readSettings() const {
    // In the order of Entry, which is the window's.
    const std::array<const QLineEdit*, 5> fields{FirstPass, SecondPass, SOffSetNum, OffSetNum, OwnerName};
    OperationSettings settings;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        settings.entries[i] = fields[i]->text().toStdString();
    }
    settings.input = localName(fileNamePart(FileListBox->FileName()));
    settings.output = localName(OuterFileName->text());
    settings.backup = BackupYN->isChecked();
    settings.backupDir = localName(BckDirectory->text() + QLatin1Char('/'));
    settings.backupFileName = localName(BckFileName->text());
    // Security is the component's already: its box writes it when clicked.
    settings.wipe = Quarnel.Security();
    settings.strong = StrongLock->isChecked();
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
    MessageBoxSeam::warning(this, InformationCaption,
                            QStringLiteral("The %1 for the backup copy").arg(QLatin1String(missing)));
    return false;
}

void TMainForm::runOperation(char action) {
    if (m_running) {
        return;
    }
    if (!backupEntriesAcceptable()) {
        return;
    }
    if (const QStringList selected = FileListBox->FileNames(); selected.size() > 1) {
        runBatch(action, selected);
        return;
    }
    const OperationSettings settings = readSettings();
    const QString input = fileNamePart(FileListBox->FileName());
    // What refuses the file or the names is said before a key word is used, asked for again or a
    // byte is read. Encode of a locked file with a backup asked for is left to the operation: it
    // copies the input first, and then refuses.
    Quarnel.SetFile_In(settings.input);
    Quarnel.SetFile_Out(settings.output);
    Quarnel.SetBackup(settings.backup);
    Quarnel.SetBackupDir(settings.backupDir);
    Quarnel.SetBackupFileName(settings.backupFileName);
    if (action == 'd' || !settings.backup || Quarnel.GetFileStatus(settings.input) != StatusLocked) {
        const OperationResult check = Preflight(Quarnel, action);
        if (!check.ok()) {
            refreshStatus();
            Quarnel.ShowResult(check);
            return;
        }
    }
    if (!applyAcceptedSettings(settings)) {
        return;
    }
    if (action == 'c' && Quarnel.GetFileStatus(settings.input) == StatusFree && !keyWordsConfirmed(input)) {
        return;
    }

    // The operation works on a copy of the component, in the folder browsed now: whatever the
    // window does meanwhile (a click in the lists, a box ticked) can't reach the running one.
    TQuarnel job = Quarnel;
    job.SetFolder(std::make_shared<const Folder>(Folder::current()));
    auto result = std::make_shared<OperationResult>();
    m_result = result;
    startOperation(action, input, [job = std::move(job), result, action](OperationRunner::Worker& worker) mutable {
        job.SetProgress([&worker](std::uint64_t done, std::uint64_t total) { worker.report(done, total); });
        job.SetCancelCheck([&worker] { return worker.cancelled(); });
        *result = job.Run(action);
    });
}

bool TMainForm::applyAcceptedSettings(const OperationSettings& settings) {
    if (const std::optional<SettingsProblem> problem = checkSettings(settings)) {
        QLineEdit* named = entryField(problem->entry);
        MessageBoxSeam::warning(this, InformationCaption, describe(*problem, named->echoMode() != QLineEdit::Normal));
        // The field the message names takes the keyboard, ready to be corrected.
        named->setFocus();
        return false;
    }
    applySettings(settings, Quarnel);
    // A folder for copies typed into Directory is made only after asking, as the chooser does.
    return !settings.backup || DirectoryChooser::createIfConfirmed(this, BckDirectory->text());
}

bool TMainForm::keyWordsConfirmed(const QString& what) {
    const KeyWords typed{FirstPass->text(), SecondPass->text(), SOffSetNum->text(), OffSetNum->text()};
    std::optional<std::size_t> differing;
    if (KeyConfirmation::confirm(this, what, typed, &differing)) {
        return true;
    }
    if (differing) {
        entryField(static_cast<Entry>(*differing))->setFocus();
    }
    return false;
}

void TMainForm::startOperation(char action, const QString& input, OperationRunner::Work work) {
    m_action = action;
    m_input = input;
    m_progressLabel = (action == 'c' ? QStringLiteral("Encoding %1...") : QStringLiteral("Decoding %1..."))
                          .arg(shownName(input, font()));
    m_progressFile.clear();
    m_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_took.start();
    m_runner->start(std::move(work));
}

void TMainForm::runBatch(char action, const QStringList& paths) {
    OperationSettings settings = readSettings();
    if (!applyAcceptedSettings(settings)) {
        return;
    }
    QStringList names;
    for (const QString& path : paths) {
        names << fileNamePart(path);
    }
    // What is refused as things stand is left out before the key words are asked for again.
    auto batch = std::make_shared<BatchRun>(Quarnel, action, names);
    const QString files = QStringLiteral("%1 files").arg(batch->planned());
    if (batch->planned() == 0) {
        showBatchOutcome(*batch);
        return;
    }
    if (action == 'c' && !keyWordsConfirmed(files)) {
        return;
    }
    m_batch = batch;
    startOperation(action, files, [batch](OperationRunner::Worker& worker) { batch->run(worker); });
}

void TMainForm::showBatchOutcome(const BatchRun& batch) {
    const QString summary = batch.summary();
    showOutcome(summary);
    if (batch.allDone()) {
        MessageBoxSeam::information(this, InformationCaption, summary);
    } else {
        MessageBoxSeam::warning(this, InformationCaption, summary, batch.details());
    }
}

void TMainForm::endBatch() {
    const std::shared_ptr<BatchRun> batch = std::exchange(m_batch, nullptr);
    if (batch->allDone() && !KeepKeyWords->isChecked()) {
        clearKeyWords();
    }
    FileListBox->Update();
    // The new files are what the user wants to see next: selected, the first one's status shown.
    QStringList outputs;
    for (const QString& name : batch->outputs()) {
        outputs << FileListBox->Directory() + QLatin1Char('/') + name;
    }
    if (!outputs.isEmpty()) {
        FileListBox->SetFileNames(outputs);
    }
    if (FileListBox->FileName() != m_shownFile) {
        FileListBoxClick();
    } else {
        refreshStatus();
    }
    showBatchOutcome(*batch);
}

void TMainForm::clearKeyWords() {
    for (QLineEdit* field : {FirstPass, SecondPass, SOffSetNum, OffSetNum}) {
        field->clear();
    }
}

void TMainForm::endOperation() {
    m_progress.reset();
    QApplication::restoreOverrideCursor();
    m_running = false;
    // A long run the user turned away from: the desktop is asked to draw attention to the window.
    if (m_took.elapsed() >= m_notifyAfterMs && !isActiveWindow()) {
        ++m_notifications;
        QApplication::alert(this);
    }
    // Shown key words are hidden again once they were used; after a success they are cleared,
    // unless the user keeps them for the session.
    m_keyToggle->setShown(false);
    if (m_batch) {
        endBatch();
        return;
    }
    const OperationResult result = *std::exchange(m_result, nullptr);
    const char action = m_action;
    const QString input = m_input;
    const bool cancelAsked = m_runner->cancelAsked();
    if (result.ok() && !KeepKeyWords->isChecked()) {
        clearKeyWords();
    }
    FileListBox->Update();
    if (result.ok()) {
        // The new file is what the user wants to see next: selected, with its status.
        const QFileInfo output(QFile::decodeName(QByteArray::fromStdString(result.output)));
        if (QFileInfo(output.absolutePath()).canonicalFilePath() == DirectoryListBox->Directory()) {
            selectFile(output);
        }
    }
    // The list keeps the file while it exists; the window shows whatever the list selects now,
    // also when the change came while the operation held the window.
    if (FileListBox->FileName() != m_shownFile) {
        FileListBoxClick();
    } else {
        refreshStatus();
    }
    switch (result.kind) {
    case OperationResult::Kind::Done:
    case OperationResult::Kind::DoneWithWarning: {
        // The footer names files as they are, without quotes: they stand alone after the name.
        const QuoteName bare = [](const std::string& name) { return name; };
        QStringList said{QStringLiteral("%1 %2").arg(input, QFile::decodeName(QByteArray::fromStdString(resultLine(
                                                                action == 'c', result.output, result, bare))))};
        if (cancelAsked) {
            said << QStringLiteral("too late to cancel: %1 was already being removed").arg(input);
        }
        showOutcome(said.join(QStringLiteral("; ")));
        Quarnel.ShowResult(result);
        break;
    }
    case OperationResult::Kind::Cancelled:
        showOutcome(QStringLiteral("%1 of %2 cancelled, nothing changed")
                        .arg(action == 'c' ? QStringLiteral("Encoding") : QStringLiteral("Decoding"), input));
        break;
    case OperationResult::Kind::Refused:
    case OperationResult::Kind::Failed:
        Quarnel.ShowResult(result);
        break;
    }
}

void TMainForm::reportProgress(quint64 done, quint64 total, const QString& current) {
    if (!current.isEmpty()) {
        m_progressFile = current;
    }
    // A report still queued when the operation ended has nothing left to show.
    if (!m_running || total <= m_progressThreshold) {
        return;
    }
    const int permille = static_cast<int>(std::min(done, total) * 1000 / total);
    if (!m_progress) {
        m_progress = std::make_unique<ProgressDisplay>(m_progressLabel, this);
        m_progress->setObjectName(QStringLiteral("Progress"));
        m_progress->setWindowTitle(QStringLiteral("Tessel: %1").arg(m_progressLabel.chopped(3)));
        m_progress->setWindowIcon(windowIcon());
        m_progress->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        connect(m_progress.get(), &ProgressDisplay::canceled, m_runner.get(), &OperationRunner::cancel);
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        m_progress->show();
    } else if (permille == m_progress->permille() && current.isEmpty()) {
        return;
    }
    m_progress->setPermille(permille);
    if (m_batch) {
        // Bytes of input over the whole batch: how fast it goes and how long the rest will take.
        const double seconds = static_cast<double>(std::max<qint64>(m_took.elapsed(), 1)) / 1000.0;
        const double speed = static_cast<double>(done) / seconds;
        const QLocale locale;
        QString line = QStringLiteral("%1 of %2, %3/s")
                           .arg(locale.formattedDataSize(static_cast<qint64>(done)),
                                locale.formattedDataSize(static_cast<qint64>(total)),
                                locale.formattedDataSize(static_cast<qint64>(speed)));
        if (speed > 0 && done < total) {
            line += QStringLiteral(", about %1 s left").arg(std::ceil(static_cast<double>(total - done) / speed));
        }
        m_progress->setDetail(m_progressFile + QLatin1Char('\n') + line);
    }
}

} // namespace tessel
