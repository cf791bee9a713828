// ProgressDisplay: the progress of a long operation. Cancel, Escape and closing it ask the
// operation to stop; the display stays until the operation has returned, which it does at its next
// check, with the input untouched and no new file.
#pragma once

#include <QProgressDialog>

class QProgressBar;

namespace tessel {

class ProgressDisplay : public QProgressDialog {
    Q_OBJECT
public:
    ProgressDisplay(const QString& label, QWidget* parent);
    /// Moves the bar without QProgressDialog::setValue, which turns the event loop of a modal
    /// display: the operation's end could then take the display away from under its own call.
    void setPermille(int permille);
    int permille() const;
    /// Lines beneath the label: how far the work is, the file it is on.
    void setDetail(const QString& detail);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showLabel();
    QProgressBar* m_bar;
    QString m_label;
    QString m_detail;
    bool m_cancelling = false;
};

} // namespace tessel
