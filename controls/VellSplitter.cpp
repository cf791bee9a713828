#include "VellSplitter.h"

#include "AlignPanel.h"

#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>

namespace tessel {

namespace {

constexpr int BarWidth = 4;

// One drag code serves both orientations: these read the coordinate along which the bar moves.
int along(bool vertical, QPoint point) {
    return vertical ? point.x() : point.y();
}
int start(bool vertical, const QWidget* widget) {
    return vertical ? widget->x() : widget->y();
}
int extent(bool vertical, const QWidget* widget) {
    return vertical ? widget->width() : widget->height();
}

} // namespace

TVellSplitter::TVellSplitter(QWidget* parent) : QFrame(parent) {
    resize(BarWidth, height());
    setFrameStyle(QFrame::NoFrame);
    // A panel paints its own face; without this the bar would show whatever lies behind it.
    setAutoFillBackground(true);
    setCursor(Qt::SizeHorCursor);
}

TVellSplitter::~TVellSplitter() = default;

void TVellSplitter::SetOrientation(TOrientation Value) {
    if (Value == FOrientation) {
        return;
    }
    FOrientation = Value;
    setCursor(Value == soHorizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void TVellSplitter::SetLeftTopControl(QWidget* Value) {
    if (Value != nullptr && (Value == FLeftTopControl || Value == FRightBottomControl || Value == this)) {
        return;
    }
    linkPane(FLeftTopControl, Value);
}

void TVellSplitter::SetRightBottomControl(QWidget* Value) {
    if (Value != nullptr && (Value == FRightBottomControl || Value == FLeftTopControl || Value == this)) {
        return;
    }
    linkPane(FRightBottomControl, Value);
}

void TVellSplitter::linkPane(QWidget*& pane, QWidget* value) {
    if (pane != nullptr) {
        disconnect(pane, &QObject::destroyed, this, &TVellSplitter::paneDestroyed);
        AlignPanel::setAlign(pane, TAlign::None);
    }
    pane = value;
    if (pane != nullptr) {
        // The pane may go before the splitter does; a stale link would be followed on the next drag.
        connect(pane, &QObject::destroyed, this, &TVellSplitter::paneDestroyed);
    }
}

void TVellSplitter::paneDestroyed(QObject* pane) {
    // Only the address is compared: the pane is past its widget part by now.
    if (pane == FLeftTopControl) {
        unlinkPane(FLeftTopControl);
    }
    if (pane == FRightBottomControl) {
        unlinkPane(FRightBottomControl);
    }
}

void TVellSplitter::unlinkPane(QWidget*& pane) {
    pane = nullptr;
    // Without its partner the bar has nothing to split, so neither it nor the other pane keeps
    // the place the pair shared.
    QWidget* other = (&pane == &FLeftTopControl) ? FRightBottomControl : FLeftTopControl;
    if (other != nullptr) {
        AlignPanel::setAlign(other, TAlign::None);
        AlignPanel::setAlign(this, TAlign::None);
    }
}

void TVellSplitter::Loaded() {
    AlignPanel::setAlign(this, vertical() ? TAlign::Left : TAlign::Top);
}

void TVellSplitter::computeFreeSpace() {
    const QWidget* parent = parentWidget();
    // The parent's client area is its contents rectangle: inside a panel's frame, where its aligned
    // children live. Starting at the outer edge would let the ghost onto the frame.
    const QRect client = parent->contentsRect();
    FBounds = TRect{client.x(), client.y(), client.x() + client.width(), client.y() + client.height()};
    for (const QObject* object : parent->children()) {
        const auto* control = qobject_cast<const QWidget*>(object);
        if (control == nullptr || control == this || control == FLeftTopControl || control == FRightBottomControl) {
            continue;
        }
        const QRect r = control->geometry();
        switch (AlignPanel::align(control)) {
        case TAlign::Top:
            FBounds.Top = std::max(FBounds.Top, r.y() + r.height());
            break;
        case TAlign::Bottom:
            FBounds.Bottom = std::min(FBounds.Bottom, r.y() - 1);
            break;
        case TAlign::Left:
            FBounds.Left = std::max(FBounds.Left, r.x() + r.width());
            break;
        case TAlign::Right:
            FBounds.Right = std::min(FBounds.Right, r.x() - 1);
            break;
        case TAlign::None:
        case TAlign::Client:
            break;
        }
    }
    FSpanX = FBounds.Right - FBounds.Left;
    FSpanY = FBounds.Bottom - FBounds.Top;
}

void TVellSplitter::drawGhost(int at) {
    if (!m_ghost) {
        m_ghost = std::make_unique<QRubberBand>(QRubberBand::Line, parentWidget());
        m_ghost->setObjectName(QStringLiteral("VellSplitterGhost"));
        m_ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (vertical()) {
        m_ghost->setGeometry(at, y(), width(), height());
    } else {
        m_ghost->setGeometry(x(), at, width(), height());
    }
    m_ghost->show();
    m_ghost->raise();
}

TVellSplitter::Travel TVellSplitter::travel(const QMouseEvent* event) const {
    const bool v = vertical();
    const int down = v ? FDownX : FDownY;
    return Travel{along(v, event->position().toPoint()) + start(v, this) - down, v ? FBounds.Left : FBounds.Top,
                  start(v, FRightBottomControl) + extent(v, FRightBottomControl) - extent(v, this)};
}

void TVellSplitter::stopDrag() {
    m_ghost.reset();
    FDownX = -1;
    FDownY = -1;
}

void TVellSplitter::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    // The bar handles its own button: the press must not travel on to the parent.
    event->accept();
    // A second button during a drag must not start another one over it.
    if (FDownX != -1 || FDownY != -1) {
        return;
    }
    if (parentWidget() == nullptr || FLeftTopControl == nullptr || FRightBottomControl == nullptr) {
        return;
    }
    emit OnBeginSplit(this);
    if (FLeftTopControl == nullptr || FRightBottomControl == nullptr) {
        return;
    }
    computeFreeSpace();
    const bool v = vertical();
    int& down = v ? FDownX : FDownY;
    int& ghost = v ? FGhostX : FGhostY;
    down = along(v, event->position().toPoint());
    ghost = start(v, this);
    drawGhost(ghost);
}

void TVellSplitter::mouseMoveEvent(QMouseEvent* event) {
    QFrame::mouseMoveEvent(event);
    event->accept();
    if ((vertical() ? FDownX : FDownY) == -1) {
        return;
    }
    if (FLeftTopControl == nullptr || FRightBottomControl == nullptr) {
        stopDrag();
        return;
    }
    auto [p, low, high] = travel(event);
    if (p <= low) {
        p = low;
    } else if (p > high) {
        p = high;
    }
    drawGhost(p);
    (vertical() ? FGhostX : FGhostY) = p;
}

void TVellSplitter::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    event->accept();
    if ((vertical() ? FDownX : FDownY) == -1) {
        return;
    }
    m_ghost.reset();
    QWidget* pane = FLeftTopControl;
    if (pane == nullptr || FRightBottomControl == nullptr) {
        stopDrag();
        return;
    }
    auto [p, low, high] = travel(event);
    if (p >= high) {
        p = high - 1;
    }
    // The release holds to the same low limit as the ghost: a pane dropped past it would get a
    // size below what the user saw, down to a negative one.
    p = std::max(p, low);
    const int size = p - start(vertical(), pane);
    if (vertical()) {
        pane->resize(size, pane->height());
    } else {
        pane->resize(pane->width(), size);
    }
    stopDrag();
    // Hidden panes report their resize only when shown; the bar and the other pane must follow now.
    if (auto* panel = qobject_cast<AlignPanel*>(parentWidget())) {
        panel->realign();
    }
    emit OnEndSplit(this);
}

} // namespace tessel
