#include "Panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace tessel {

namespace {

// A panel groups the controls on it; a panel that announces its caption is a status line, and
// its name is the whole caption, however short the panel cuts it on the screen.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(TPanel* panel) : QAccessibleWidget(panel) {}

    QAccessible::Role role() const override {
        return panel()->Announced() ? QAccessible::StatusBar : QAccessible::Grouping;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && panel()->Announced() && panel()->accessibleName().isEmpty()) {
            return panel()->Caption();
        }
        return QAccessibleWidget::text(t);
    }

private:
    const TPanel* panel() const { return static_cast<const TPanel*>(widget()); }
};

QAccessibleInterface* panelAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String(TPanel::staticMetaObject.className())) {
        if (auto* panel = qobject_cast<TPanel*>(object)) {
            return new PanelAccessible(panel);
        }
    }
    return nullptr;
}

} // namespace

TPanel::TPanel(QWidget* parent, Bevel bevel, int bevelWidth) : AlignPanel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    Q_UNUSED(installed);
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
    const bool changed = caption != m_caption;
    m_caption = caption;
    showWhole();
    update();
    if (changed && m_announced) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TPanel::showWhole() {
    // A caption longer than the panel is drawn cut short; the whole of it is the tooltip.
    setToolTip(fontMetrics().horizontalAdvance(m_caption) > contentsRect().width() ? m_caption : QString());
}

void TPanel::resizeEvent(QResizeEvent* event) {
    AlignPanel::resizeEvent(event);
    // The room changed: the caption may fit whole now, or no longer.
    showWhole();
}

void TPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_caption.isEmpty()) {
        return;
    }
    // Cut at the end: the start of a sentence says what happened, and a cut in its middle reads
    // as two sentences.
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter,
                     fontMetrics().elidedText(m_caption, Qt::ElideRight, contentsRect().width()));
}

} // namespace tessel
