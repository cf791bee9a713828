// TMainForm: Tessel's one window. The file browser on the left, the key fields on the right, the
// backup and security options and the Encode and Decode buttons; it owns the cipher component
// Quarnel and drives it, and nothing else does.
#pragma once

#include "BatchRun.h"
#include "InfoBox.h"
#include "OperationRunner.h"
#include "OperationSettings.h"
#include "Quarnel.h"
#include "facts/OperationResult.h"

#include <QElapsedTimer>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QFileInfo;
class QFileSystemWatcher;
class QFocusFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSystemTrayIcon;
class QToolButton;

namespace tessel {

class StrengthMeter;
class StrongLockBox;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TFilterComboBox;
class KeyShowToggle;
class TPanel;
class TVellSplitter;
class OperationRunner;
class ProgressDisplay;
class BatchRun;

/// The settings the window writes into its component when it is built, in this order.
struct MainFormSettings {
    static constexpr const char* Owner = QuarnelDefaults::Owner;
    static constexpr const char* OffSet1 = "T";
    static constexpr const char* OffSet2 = "V";
    static constexpr const char* Password1 = "Tes";
    static constexpr const char* Password2 = "Sel";
};

/// The component's information box, shown as the window's message box.
class WindowInfoBox : public InfoBox {
public:
    explicit WindowInfoBox(QWidget* window) : m_window(window) {}
    void Show(const std::string& text) override;
    /// The message, with what failed as the box's detail text.
    void ShowFailure(const std::string& text, const FailureWords& detail) override;
    /// How many boxes were shown so far.
    int shownCount() const { return m_shown; }

private:
    QWidget* m_window;
    int m_shown = 0;
};

class TMainForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 490;
    static constexpr int ClientHeight = 347;
    static constexpr const char* Caption = "Tessel v. 1.0 (.exe)";
    /// The file types, in English; a translation keeps the masks and translates the descriptions.
    static constexpr const char* FilterText =
        QT_TRANSLATE_NOOP("tessel::TMainForm", "All files (*.*)|*.*|MsWord (*.doc)|*.doc|Lotus WordPro (*.lwp)|*.lwp|"
                                               "Text (*.txt)|*.txt|C (*.c)|*.c|CPP (*.cpp)|*.cpp|H (*.h)|*.h;*.hpp|"
                                               "Tessel files (*.Tessel)|*.Tessel");
    /// Work larger than this (bytes over all passes) gets a progress display.
    static constexpr std::uint64_t DefaultProgressThreshold = 64u << 20;
    /// Where the window goes when it has no remembered place, or that place is off the screens.
    static constexpr QPoint DefaultPosition{142, 132};
    /// The keys of what the window remembers between runs (QSettings, per user).
    static constexpr const char* FolderKey = "browser/folder";
    static constexpr const char* BackupFolderKey = "backup/folder";
    static constexpr const char* PositionKey = "window/position";
    static constexpr const char* SizeKey = "window/size";
    /// The window is never made smaller than this; below the design size it scrolls.
    static constexpr QSize SmallestSize{200, 150};

    /// Builds the window on the folder browsed last, or on the process's current directory when
    /// that is gone, at its remembered place if that is still on a screen.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    TQuarnel& quarnel() { return Quarnel; }
    /// Work larger than this many bytes gets the progress display.
    void SetProgressThreshold(std::uint64_t bytes) { m_progressThreshold = bytes; }
    /// An operation that took at least this long, ending while the window is not active, asks the
    /// desktop to draw attention to the window (about ten seconds by default), and says it ended in
    /// a notification where the desktop's tray shows them.
    void SetNotifyAfter(qint64 milliseconds) { m_notifyAfterMs = milliseconds; }
    /// How many times the window asked for attention so far.
    int notifications() const { return m_notifications; }
    /// Browses a folder, or a file's folder with the file selected and its status shown (the
    /// filter falls back to all files when it hides the file). A path that isn't there is
    /// reported in an information box; raises FileError when the folder can't be entered.
    void openPath(const QString& path);
    /// One path is opened as openPath does. Several are chosen for one Encode or Decode of them
    /// together: the files named and the regular files at the top of the folders named, from any
    /// number of folders; the list browses the first file's folder with those of it selected.
    /// A path that isn't there is reported in an information box, and nothing is chosen.
    void openPaths(const QStringList& paths);
    /// Shows the About box: the version, what the protection is worth, where the manual is.
    void showAbout();
    /// True from the moment an operation starts on its own thread until its outcome was shown.
    bool running() const { return m_running; }
    /// What runs the operations off the window's thread.
    OperationRunner& runner() { return *m_runner; }
    /// How much larger than designed the form is drawn: the desktop's font against the 8 points
    /// the layout was drawn for, as a form designed at 96 pixels per inch scales.
    double formScale() const { return m_scale; }
    /// The size the form was designed at, scaled with the font.
    QSize designSize() const;
    /// Why Encode or Decode of the selected file would be refused, as the status box tells it
    /// (its tooltip and the mark beside the status); empty when it would go ahead.
    QString statusReason() const { return m_statusReason; }

    // The controls, named as on the form.
    TPanel* Panel1;
    TPanel* Panel2;
    TDirectoryListBox* DirectoryListBox;
    TVellSplitter* VellSplitter1;
    TFileListBox* FileListBox;
    TPanel* Panel3;
    TDriveComboBox* DriveComboBox1;
    TFilterComboBox* FilterComboBox1;
    TPanel* Panel4;
    QLabel* Label1;
    QLineEdit* OuterFileName;
    TPanel* Panel5;
    QLabel* Label2;
    QLineEdit* OwnerName;
    TPanel* Panel6;
    QLabel* Label9;
    QCheckBox* BackupYN;
    QLabel* Label3;
    QLineEdit* BckDirectory;
    /// Opens the chooser of the backup folder, as a double click on "Directory:" does.
    QToolButton* BckDirectoryButton;
    QLabel* Label4;
    QLineEdit* BckFileName;
    TPanel* Panel7;
    QLabel* Label5;
    /// How hard the key words are to guess, beside them while the strong lock is chosen.
    StrengthMeter* StrengthBar;
    QLineEdit* FirstPass;
    QLabel* Label6;
    QLineEdit* SecondPass;
    QLabel* Label7;
    QLineEdit* SOffSetNum;
    QLabel* Label8;
    QLineEdit* OffSetNum;
    TPanel* Panel8;
    QLabel* Label11;
    QLabel* FileStatus;
    QLabel* Label10;
    QLabel* FileOwner;
    /// A mark beside the status when Encode or Decode of the file would be refused; its tooltip says why.
    QLabel* StatusNote;
    QLabel* Label12;
    QCheckBox* CheckSecurity;
    /// Encode writes the strong format; remembered between runs.
    StrongLockBox* StrongLock;
    TPanel* ExecutePanel;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
    TPanel* Panel9;
    /// Checked: the key words stay in their fields after a success, until the window closes.
    QAction* KeepKeyWords;

    // The handlers.
    void FileListBoxClick();
    void DirectoryListBoxChange();
    void BackupYNClick();
    void Label3DblClick();
    void CheckSecurityClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void FormShow();
    void FormClose(QCloseEvent* event);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildPanel2();
    void buildControls();
    void buildTabOrder();
    void buildHints();
    void buildKeyHelpers();
    /// Names every control for assistive technology, its label as its buddy where it has one.
    void buildAccessibility();
    /// The field an entry is typed into.
    QLineEdit* entryField(Entry entry) const;
    void linkControls();
    /// Runs the handler on the signal, its errors going to the application's error display.
    template <typename Sender, typename Signal>
    void connectHandler(Sender* sender, Signal signal, void (TMainForm::*handler)());
    /// The fields as settings for the component, as typed.
    OperationSettings readSettings() const;
    /// The folder for copies, as BckDirectory names it, relative to the browsed folder.
    QString backupDirectory() const;
    /// Refuses, in an information box, backup fields that name no place for the copy.
    bool backupEntriesAcceptable();
    void runOperation(char action);
    /// Refuses, in an information box, settings that would be refused, with the field named taking
    /// the keyboard; otherwise gives them to the component. False when refused or not confirmed.
    bool applyAcceptedSettings(const OperationSettings& settings);
    /// Files for one Encode or Decode together, the folders they are from, and what the list
    /// selected when they were chosen.
    struct Chosen {
        std::vector<BatchFile> files;
        QStringList folders;
        QStringList selection;
    };
    /// Takes the files dropped or given (see openPaths) for the next Encode or Decode.
    void chooseFiles(const QStringList& paths);
    /// Asks for the key words again before locking a file, or (folders given) the files (their
    /// paths) from them.
    bool keyWordsConfirmed(const QString& file, const QStringList& files = {}, const QStringList& folders = {});
    void startOperation(char action, const QString& input, OperationRunner::Work work);
    /// Encode or Decode of several files: one confirmation, one progress, one summary.
    void runBatch(char action, const Chosen& chosen);
    void showBatchOutcome(const BatchRun& batch);
    void endBatch();
    void clearKeyWords();
    /// On the window's thread, once the operation's thread has ended: the window follows the disk
    /// and says what happened.
    void endOperation();
    void reportProgress(quint64 done, quint64 total, const QString& current);
    /// A desktop notification of text, where the desktop has a tray that shows them.
    void notifyDesktop(const QString& text);
    /// Shows the selected file's status, owner and what would refuse it, as the disk has them now.
    void refreshStatus();
    /// What Encode ('c') or Decode ('d') of the file would be refused with; empty when it would go ahead.
    QString refusalOf(const std::string& name, char action);
    /// Precheck(action) of the shown file by its name in the browsed folder, with the backup asked
    /// for only when backup is true; the component's settings are left as they were.
    OperationResult precheckShown(const std::string& name, char action, bool backup);
    /// Why the file can't be used, as the operation would say; empty when it can.
    QString whyInaccessible(const std::string& name);
    void showStatus(const QString& status, const QString& owner, const QString& reason);
    /// The tooltips of Encode and Decode: what a press would do to the selected file, or why it
    /// would be refused, as the fields are now.
    void showActionHints();
    /// Watches the selected file and its folder, so the status follows changes made from outside.
    void watchShownFile();
    /// Browses the file's folder and selects it, showing every file when the filter hides it.
    void selectFile(const QFileInfo& file);
    /// Sizes the window as remembered (or as designed) within the screen it is on, then places it.
    void fitOnScreen(QMargins frame);
    void placeOnScreen(QMargins frame);
    void rememberPlace();
    void buildScroller();
    /// Moves, and where that is not enough shrinks, a label that would run under the control to
    /// its right (the desktop's font may be wider than the design's).
    void fitLabels();
    /// On a screen smaller than the form at the desktop's font, a smaller font and form.
    void fitFontToScreen();
    /// Gives the room beyond the design size to the controls that take it.
    void followSize();
    void remember(const char* key, const QVariant& value);
    /// The footer says what the last operation did, until the next action puts the banner back.
    void showOutcome(const QString& outcome);
    void showBanner();

    double m_scale = 1.0;
    WindowInfoBox m_infoBox;
    // Declared after the box it speaks through.
    TQuarnel Quarnel;
    std::uint64_t m_progressThreshold = DefaultProgressThreshold;
    qint64 m_notifyAfterMs = 10000;
    int m_notifications = 0;
    static constexpr int NotificationMs = 10000;
    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<ProgressDisplay> m_progress;
    QString m_progressLabel;
    bool m_running = false;
    // The operation under way: what it does, to which file, since when, and how it ended.
    char m_action = 0;
    QString m_input;
    QElapsedTimer m_took;
    std::shared_ptr<OperationResult> m_result;
    std::shared_ptr<BatchRun> m_batch;
    // Files a drop chose, while the list still selects what the drop selected.
    Chosen m_chosen;
    // The file a batch is on now, as its progress says.
    QString m_progressFile;
    // The file whose status the window shows, and why an operation on it would be refused.
    QString m_shownFile;
    QString m_statusReason;
    // What Encode and Decode of the shown file would be refused with, as the disk has it now.
    QString m_encodeRefusal;
    QString m_decodeRefusal;
    // The shown file is a locked file (not a note that merely starts with the marker).
    bool m_shownLocked = false;
    QFileSystemWatcher* m_watcher;
    QString m_banner;
    // The footer's text when it tells why the selected file would be refused.
    QString m_footerReason;
    bool m_placed = false;
    struct Anchor {
        QWidget* widget;
        unsigned follow;
        QRect design = {};
    };
    std::vector<Anchor> m_anchors;
    QScrollArea* m_scroller = nullptr;
    KeyShowToggle* m_keyToggle = nullptr;
    QPointer<QFocusFrame> m_focusFrame;
    // Last: it waits for a running operation before anything that operation reports to goes.
    std::unique_ptr<OperationRunner> m_runner;
};

} // namespace tessel
