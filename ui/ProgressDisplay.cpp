/*
 * Shows a long operation's progress in thousandths and turns the button, Escape and a close
 * request into the same canceled signal. The handler connected in the constructor marks the
 * display as cancelling. The label is rebuilt from the fixed text, the latest detail and that
 * mark, so a detail arriving later doesn't wipe out the cancelling line.
 */
#include "ProgressDisplay.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

namespace tessel {

ProgressDisplay::ProgressDisplay(const QString& label, QWidget* parent)
    : QProgressDialog(label, QString(), 0, 1000, parent), m_bar(new QProgressBar(this)), m_label(label) {
    m_bar->setRange(0, 1000);
    setBar(m_bar);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    setCancelButton(cancel);
    // Canceling only asks; the display must not hide before the operation has stopped. Qt joins
    // the two by their names, and only their names part them.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel())); // NOLINT
    connect(this, &QProgressDialog::canceled, this, [this, cancel] {
        // Escape can still emit canceled again after this; here that just repeats the same steps.
        cancel->setEnabled(false);
        m_cancelling = true;
        showLabel();
    });
}

void ProgressDisplay::setDetail(const QString& detail) {
    m_detail = detail;
    showLabel();
}

void ProgressDisplay::showLabel() {
    QStringList lines{m_label};
    if (!m_detail.isEmpty()) {
        lines << m_detail;
    }
    if (m_cancelling) {
        lines << tr("Cancelling: stopping before anything is changed...");
    }
    setLabelText(lines.join(QLatin1Char('\n')));
}

void ProgressDisplay::setPermille(int permille) {
    // 425 fills 42.5 percent of the bar; a value outside 0 to 1000 is ignored by QProgressBar.
    m_bar->setValue(permille);
}

int ProgressDisplay::permille() const {
    return m_bar->value();
}

void ProgressDisplay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Handled here because the dialog's own Escape would reject and hide it.
        event->accept();
        emit canceled();
    } else {
        QProgressDialog::keyPressEvent(event);
    }
}

void ProgressDisplay::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open while the request goes out.
    event->ignore();
    emit canceled();
}

} // namespace tessel
