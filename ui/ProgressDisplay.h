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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* m_bar;
};

} // namespace tessel
