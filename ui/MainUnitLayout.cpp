#include "MainUnit.h"

#include "BatchRun.h"
#include "FileBrowser.h"
#include "KeyEdit.h"
#include "MainUnitSupport.h"
#include "Panel.h"
#include "ProgressDisplay.h"
#include "StrengthMeter.h"
#include "StrongLockBox.h"
#include "TesselApplication.h"
#include "VellSplitter.h"
#include "Version.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace tessel {

namespace {

// How a control follows the window beyond its design size: the lists, the fields and the footer
// take the extra room; what stands right of or below them moves along.
enum Follow : unsigned { Stays = 0, Wider = 1, Taller = 2, Right = 4, Down = 8 };

struct Place {
    const char* name;
    QRect bounds;
    unsigned follow = Stays;
};

// The form at its design size: each control's bounds inside its parent, and how it follows a
// larger window.
constexpr Place Form[] = {
    {"Panel1", {0, 0, 490, 347}},
    // Panel2: directory list | splitter | file list
    {"Panel2", {5, 40, 337, 147}, Wider | Taller},
    {"DirectoryListBox", {2, 2, 166, 143}},
    {"VellSplitter1", {168, 2, 4, 143}},
    {"FileListBox", {172, 2, 163, 143}},
    {"Panel3", {5, 5, 337, 33}, Wider},
    {"DriveComboBox1", {8, 7, 145, 19}},
    {"FilterComboBox1", {184, 6, 145, 21}},
    {"Panel4", {5, 189, 337, 33}, Down | Wider},
    {"Label1", {7, 10, 48, 13}},
    {"OuterFileName", {121, 6, 211, 21}, Wider},
    {"Panel5", {5, 224, 337, 33}, Down | Wider},
    {"Label2", {7, 10, 34, 13}},
    {"OwnerName", {122, 6, 210, 21}, Wider},
    // In the room between the owner's label and field.
    {"StrongLock", {56, 8, 64, 17}},
    {"Panel6", {4, 259, 338, 59}, Down | Wider},
    {"Label9", {5, 5, 40, 13}},
    {"BackupYN", {10, 31, 18, 17}},
    {"Label3", {58, 12, 45, 13}},
    // Narrower by the button beside it that opens the folder chooser.
    {"BckDirectory", {122, 5, 188, 21}, Wider},
    {"BckDirectoryButton", {311, 5, 21, 21}, Right},
    {"Label4", {58, 35, 50, 13}},
    {"BckFileName", {122, 31, 210, 21}, Wider},
    {"Panel7", {345, 5, 140, 313}, Right | Taller},
    {"Label5", {10, 9, 44, 13}},
    // On the first key word's row, right of its label, while the strong lock is chosen.
    {"StrengthBar", {64, 8, 67, 15}},
    {"FirstPass", {10, 24, 121, 21}},
    {"Label6", {10, 54, 62, 13}},
    {"SecondPass", {10, 68, 121, 21}},
    {"Label7", {10, 98, 98, 13}},
    {"SOffSetNum", {10, 112, 121, 21}},
    {"Label8", {10, 144, 83, 13}},
    {"OffSetNum", {10, 159, 121, 21}},
    {"Panel8", {10, 185, 122, 76}},
    {"Label11", {4, 5, 52, 13}},
    {"FileStatus", {5, 22, 5, 13}},
    {"Label10", {3, 42, 34, 13}},
    {"FileOwner", {5, 59, 5, 13}},
    // Right-aligned beneath the status, on the line of the owner's label: a status as long as
    // "File access denied" fills its own line.
    {"StatusNote", {103, 40, 14, 14}},
    // Security, Encode and Decode stay beneath the key words, however tall the window: the room
    // below them is Panel7's own.
    {"Label12", {10, 264, 38, 13}},
    {"CheckSecurity", {20, 284, 18, 17}},
    {"ExecutePanel", {70, 264, 62, 43}},
    {"SpeedButton1", {3, 3, 56, 18}},
    {"SpeedButton2", {3, 22, 56, 18}},
    {"Panel9", {4, 320, 481, 21}, Down | Wider},
};

// The form's scale while it is built: one window, built on the window's thread.
double g_scale = 1.0;

QRect scaled(const QRect& bounds, double scale) {
    return {qRound(bounds.x() * scale), qRound(bounds.y() * scale), qRound(bounds.width() * scale),
            qRound(bounds.height() * scale)};
}

const Place& placeOf(const char* name) {
    const auto* found = std::find_if(std::begin(Form), std::end(Form),
                                     [name](const Place& row) { return std::strcmp(row.name, name) == 0; });
    if (found == std::end(Form)) {
        throw std::logic_error(std::string("no place on the form for ") + name);
    }
    return *found;
}

template <typename Widget> Widget* place(Widget* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(scaled(placeOf(name).bounds, g_scale));
    return widget;
}

// The component's tagline, in English, written out for the catalogs.
QString translatedTagline() {
    static_assert(std::string_view(kTagline) == "files locked with two parts and two offset words");
    return QCoreApplication::translate("tessel::TMainForm", "files locked with two parts and two offset words");
}

TPanel* makePanel(QWidget* parent, const char* name) {
    return place(new TPanel(parent, TPanel::Bevel::Raised), name);
}

// Labels size to their text, as the result labels do when they change: the platform's font may
// be wider than the one the bounds were drawn for.
QLabel* makeLabel(QWidget* parent, const char* name, const char* text) {
    QLabel* label = place(new QLabel(QCoreApplication::translate("tessel::TMainForm", text), parent), name);
    if (!label->text().isEmpty()) {
        label->adjustSize();
    }
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    QLineEdit* edit = place(new QLineEdit(parent), name);
    // A file dropped anywhere on the window opens it, fields included, rather than pasting its name.
    edit->setAcceptDrops(false);
    return edit;
}

QLineEdit* makeKeyEdit(QWidget* parent, const char* name) {
    QLineEdit* edit = makeEdit(parent, name);
    makeKeyField(edit);
    return edit;
}

// The status and owner are drawn in the palette's own text colour, so they read in any theme.
QLabel* makeResultLabel(QWidget* parent, const char* name) {
    QLabel* label = makeLabel(parent, name, "");
    label->setTextFormat(Qt::PlainText);
    label->setFont(resultFont(label->font(), label->font().pointSizeF()));
    return label;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name) {
    return place(new QCheckBox(parent), name);
}

// Encode and Decode: buttons as the user's style draws them, with the Alt letter underlined.
QPushButton* makeActionButton(QWidget* parent, const char* name, const char* text) {
    QPushButton* button = place(new QPushButton(QCoreApplication::translate("tessel::TMainForm", text), parent), name);
    // Reached by Tab after the last field; a click leaves the focus in the field it was in.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

void TMainForm::buildPanel2() {
    Panel2 = place(new TPanel(Panel1, TPanel::Bevel::RaisedOuterLoweredInner, 1), "Panel2");
    Panel2->SetCaption(QStringLiteral("Panel1"));
    DirectoryListBox = place(new TDirectoryListBox(Panel2), "DirectoryListBox");
    AlignPanel::setAlign(DirectoryListBox, TAlign::Left);
    VellSplitter1 = place(new TVellSplitter(Panel2), "VellSplitter1");
    VellSplitter1->SetOrientation(soVertical);
    VellSplitter1->setCursor(Qt::SizeHorCursor);
    VellSplitter1->setFrameStyle(QFrame::NoFrame);
    VellSplitter1->SetTag(1);
    VellSplitter1->SetLeftTopControl(DirectoryListBox);
    FileListBox = place(new TFileListBox(Panel2), "FileListBox");
    VellSplitter1->SetRightBottomControl(FileListBox);
    AlignPanel::setAlign(FileListBox, TAlign::Client);
    // Once every piece is in place the bar aligns left, so it rides on the directory list's edge.
    VellSplitter1->Loaded();
}

QSize TMainForm::designSize() const {
    return scaled(QRect(0, 0, ClientWidth, ClientHeight), m_scale).size();
}

void TMainForm::buildControls() {
    g_scale = m_scale;
    Panel1 = place(new TPanel(this, TPanel::Bevel::RaisedOuterLoweredInner, 2), "Panel1");
    Panel1->SetCaption(QStringLiteral("Panel1"));

    buildPanel2();

    Panel3 = makePanel(Panel1, "Panel3");
    DriveComboBox1 = place(new TDriveComboBox(Panel3), "DriveComboBox1");
    FilterComboBox1 = place(new TFilterComboBox(Panel3), "FilterComboBox1");

    Panel4 = makePanel(Panel1, "Panel4");
    Label1 = makeLabel(Panel4, "Label1", QT_TRANSLATE_NOOP("tessel::TMainForm", "Outer File:"));
    OuterFileName = makeEdit(Panel4, "OuterFileName");

    Panel5 = makePanel(Panel1, "Panel5");
    Label2 = makeLabel(Panel5, "Label2", QT_TRANSLATE_NOOP("tessel::TMainForm", "Owner:"));
    OwnerName = makeEdit(Panel5, "OwnerName");
    // In the room between the owner's label and field.
    StrongLock = place(new StrongLockBox(Panel5), "StrongLock");

    Panel6 = makePanel(Panel1, "Panel6");
    Label9 = makeLabel(Panel6, "Label9", QT_TRANSLATE_NOOP("tessel::TMainForm", "Backup:"));
    BackupYN = makeCheckBox(Panel6, "BackupYN");
    Label3 = makeLabel(Panel6, "Label3", QT_TRANSLATE_NOOP("tessel::TMainForm", "Directory:"));
    BckDirectory = makeEdit(Panel6, "BckDirectory");
    BckDirectoryButton = place(new QToolButton(Panel6), "BckDirectoryButton");
    BckDirectoryButton->setText(QStringLiteral("\u2026"));
    BckDirectoryButton->setFocusPolicy(Qt::TabFocus);
    Label4 = makeLabel(Panel6, "Label4", QT_TRANSLATE_NOOP("tessel::TMainForm", "File Name:"));
    BckFileName = makeEdit(Panel6, "BckFileName");

    Panel7 = makePanel(Panel1, "Panel7");
    Label5 = makeLabel(Panel7, "Label5", QT_TRANSLATE_NOOP("tessel::TMainForm", "First Part:"));
    StrengthBar = place(new StrengthMeter(Panel7), "StrengthBar");
    FirstPass = makeKeyEdit(Panel7, "FirstPass");
    Label6 = makeLabel(Panel7, "Label6", QT_TRANSLATE_NOOP("tessel::TMainForm", "Second Part:"));
    SecondPass = makeKeyEdit(Panel7, "SecondPass");
    Label7 = makeLabel(Panel7, "Label7", QT_TRANSLATE_NOOP("tessel::TMainForm", "SOffSet Number:"));
    SOffSetNum = makeKeyEdit(Panel7, "SOffSetNum");
    Label8 = makeLabel(Panel7, "Label8", QT_TRANSLATE_NOOP("tessel::TMainForm", "OffSet Number:"));
    OffSetNum = makeKeyEdit(Panel7, "OffSetNum");
    Panel8 = makePanel(Panel7, "Panel8");
    Label11 = makeLabel(Panel8, "Label11", QT_TRANSLATE_NOOP("tessel::TMainForm", "File Status:"));
    FileStatus = makeResultLabel(Panel8, "FileStatus");
    Label10 = makeLabel(Panel8, "Label10", QT_TRANSLATE_NOOP("tessel::TMainForm", "Owner:"));
    FileOwner = makeResultLabel(Panel8, "FileOwner");
    StatusNote = place(new QLabel(Panel8), "StatusNote");
    const int note = StatusNote->width();
    StatusNote->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(note, note));
    StatusNote->hide();
    Label12 = makeLabel(Panel7, "Label12", QT_TRANSLATE_NOOP("tessel::TMainForm", "Security"));
    CheckSecurity = makeCheckBox(Panel7, "CheckSecurity");
    ExecutePanel = makePanel(Panel7, "ExecutePanel");
    SpeedButton1 = makeActionButton(ExecutePanel, "SpeedButton1", QT_TRANSLATE_NOOP("tessel::TMainForm", "&Encode"));
    SpeedButton2 = makeActionButton(ExecutePanel, "SpeedButton2", QT_TRANSLATE_NOOP("tessel::TMainForm", "&Decode"));

    Panel9 = makePanel(Panel1, "Panel9");
    m_banner = tr("Tessel %1 \u2014 %2 \u2014 F1: about").arg(QString::fromLatin1(kVersion), translatedTagline());
    Panel9->SetCaption(m_banner);
}

void TMainForm::buildScroller() {
    for (const Place& row : Form) {
        if (row.follow != Stays) {
            // As placed and fitted, at the design size the window has now.
            auto* widget = findChild<QWidget*>(QLatin1String(row.name));
            m_anchors.push_back({widget, row.follow, widget->geometry()});
        }
    }
    // The controls keep their design places in a Panel1 never smaller than the design size; in a
    // smaller window (a scaled small screen) it scrolls, so nothing is out of reach.
    m_scroller = new QScrollArea(this);
    m_scroller->setObjectName(QStringLiteral("Scroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    // Tab goes through the controls only; the area scrolls to whichever has the focus.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    Panel1->setMinimumSize(designSize());
    m_scroller->setWidget(Panel1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_scroller);
    setMinimumSize(SmallestSize);
    resize(designSize());
    Panel1->installEventFilter(this);
}

void TMainForm::fitLabels() {
    // Each label with what stands right of it on its row, or its panel's edge.
    struct Row {
        QLabel* label;
        const QWidget* next;
    };
    const Row rows[] = {{Label1, OuterFileName}, {Label2, StrongLock},  {Label9, nullptr},  {Label3, BckDirectory},
                        {Label4, BckFileName},   {Label5, StrengthBar}, {Label6, nullptr},  {Label7, nullptr},
                        {Label8, nullptr},       {Label11, nullptr},    {Label10, nullptr}, {Label12, ExecutePanel}};
    for (const Row& row : rows) {
        const QWidget* panel = row.label->parentWidget();
        const int left = panel->contentsRect().left() + 1;
        const int limit = (row.next ? row.next->x() : panel->contentsRect().right()) - 1;
        row.label->adjustSize();
        QFont font = row.label->font();
        // Moved left up to the bevel, then a point smaller at a time, down to a readable size.
        while (row.label->x() + row.label->width() > limit) {
            if (row.label->x() > left) {
                row.label->move(std::max(left, limit - row.label->width()), row.label->y());
                continue;
            }
            if (font.pointSizeF() <= 7) {
                break;
            }
            font.setPointSizeF(font.pointSizeF() - 1);
            row.label->setFont(font);
            row.label->adjustSize();
        }
    }
}

void TMainForm::followSize() {
    const int dx = std::max(0, Panel1->width() - designSize().width());
    const int dy = std::max(0, Panel1->height() - designSize().height());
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
    const QWidget* chain[] = {
        FileListBox,  DirectoryListBox,      DriveComboBox1, FilterComboBox1, OuterFileName, StrongLock, OwnerName,
        BckDirectory, BckDirectoryButton,    BckFileName,    BackupYN,        FirstPass,     SecondPass, SOffSetNum,
        OffSetNum,    m_keyToggle->button(), CheckSecurity,  SpeedButton1,    SpeedButton2};
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        QWidget::setTabOrder(const_cast<QWidget*>(chain[i - 1]), const_cast<QWidget*>(chain[i]));
    }
}

void TMainForm::buildHints() {
    struct KeyHint {
        QLineEdit* edit;
        const char* pairing;
    };
    const KeyHint keys[] = {{FirstPass, QT_TR_NOOP("With the OffSet Number it locks the inner layer.")},
                            {SecondPass, QT_TR_NOOP("With the SOffSet Number it locks the outer layer.")},
                            {SOffSetNum, QT_TR_NOOP("With the Second Part it locks the outer layer.")},
                            {OffSetNum, QT_TR_NOOP("With the First Part it locks the inner layer.")}};
    for (const KeyHint& key : keys) {
        key.edit->setToolTip(tr("Up to %1 characters.\n%2\nAll four key words are needed to decode.\nThe eye shows "
                                "them; they are cleared after a success\nunless you keep them (right-click).")
                                 .arg(TQuarnel::MaxPassword)
                                 .arg(tr(key.pairing)));
    }
    buildKeyHelpers();
    OwnerName->setMaxLength(static_cast<int>(TQuarnel::MaxOwner));
    OwnerName->setToolTip(tr("Up to %1 characters, recorded in the locked file\nand shown to anyone "
                             "who selects it; not secret.")
                              .arg(TQuarnel::MaxOwner));
    const QString directoryHint =
        tr("Double-click \"Directory:\" or press the button beside the field\nto choose a folder for the backup "
           "copy (tick Backup first).");
    Label3->setToolTip(directoryHint);
    BckDirectory->setToolTip(directoryHint);
    const QString backupHint = tr("Keep a copy of the selected file\nunder the backup File Name in the "
                                  "backup Directory.");
    Label9->setToolTip(backupHint);
    BackupYN->setToolTip(backupHint);
    const QString securityHint = tr("Overwrite the input with zero bytes before deleting it.");
    Label12->setToolTip(securityHint);
    CheckSecurity->setToolTip(securityHint);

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
        const QString warning = QCoreApplication::translate("CapsLockWatch", kCapsLockWarning);
        if (on) {
            showOutcome(warning);
        } else if (Panel9->Caption() == warning) {
            showBanner();
        }
    });
    StrongLock->watchKeyWords(keys, OwnerName);
    // The component knows the choice at once: the status of a fixed file says Decode refuses it.
    Quarnel.SetStrongOnly(StrongLock->strongOnly());
    connect(StrongLock->strongOnlyAction(), &QAction::toggled, this, [this](bool on) {
        Quarnel.SetStrongOnly(on);
        TesselApplication::runHandler([this] { refreshStatus(); });
    });
    const auto showStrength = [this] {
        StrengthBar->setVisible(StrongLock->isChecked());
        StrengthBar->showStrength(StrongLock->strength());
    };
    connect(StrongLock, &StrongLockBox::strengthChanged, this, showStrength);
    showStrength();
    connect(StrongLock, &StrongLockBox::warningChanged, this, [this](const QString& now, const QString& before) {
        if (!now.isEmpty()) {
            showOutcome(now);
        } else if (!before.isEmpty() && Panel9->Caption() == before) {
            showBanner();
        }
    });
    KeepKeyWords = new QAction(tr("Keep the key words after Encode and Decode, until Tessel closes"), this);
    KeepKeyWords->setObjectName(QStringLiteral("KeepKeyWords"));
    KeepKeyWords->setCheckable(true);
    for (QLineEdit* key : keys) {
        key->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(key, &QWidget::customContextMenuRequested, this, [this, key](const QPoint& at) {
            const std::unique_ptr<QMenu> menu(key->createStandardContextMenu());
            menu->addSeparator();
            menu->addAction(KeepKeyWords);
            menu->addAction(StrongLock->strongOnlyAction());
            menu->exec(key->mapToGlobal(at));
        });
    }
}

} // namespace tessel
