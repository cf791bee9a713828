#include "Panel.h"

#include <QPainter>

namespace tessel {

TPanel::TPanel(QWidget* parent, Bevel bevel, int bevelWidth) : AlignPanel(parent) {
    if (bevel == Bevel::Raised) {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(bevelWidth);
    } else {
        // A raised ring outside a lowered one: the box shape draws exactly that pair.
        setFrameStyle(QFrame::Box | QFrame::Raised);
        setLineWidth(bevelWidth);
        setMidLineWidth(0);
    }
}

void TPanel::SetCaption(const QString& caption) {
    m_caption = caption;
    // A caption longer than the panel is drawn cut short; the whole of it is the tooltip.
    setToolTip(fontMetrics().horizontalAdvance(caption) > contentsRect().width() ? caption : QString());
    update();
}

void TPanel::resizeEvent(QResizeEvent* event) {
    AlignPanel::resizeEvent(event);
    // The room changed: the caption may fit whole now, or no longer.
    SetCaption(m_caption);
}

void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_caption.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter,
                     fontMetrics().elidedText(m_caption, Qt::ElideMiddle, contentsRect().width()));
}

} // namespace tessel
