#include "AlignPanel.h"

#include <QChildEvent>
#include <QVariant>

#include <algorithm>
#include <array>
#include <vector>

namespace tessel {

namespace {

// The alignment lives on the child itself, so a child keeps it when it moves between panels.
constexpr const char* AlignProperty = "tesselAlign";

// Which child of two with the same alignment is nearer its edge, and so is placed first.
bool nearerEdge(TAlign align, const QWidget* a, const QWidget* b) {
    const QRect ra = a->geometry();
    const QRect rb = b->geometry();
    switch (align) {
    case TAlign::Top:
        return ra.y() < rb.y();
    case TAlign::Bottom:
        return ra.y() + ra.height() > rb.y() + rb.height();
    case TAlign::Left:
        return ra.x() < rb.x();
    case TAlign::Right:
        return ra.x() + ra.width() > rb.x() + rb.width();
    default:
        return false;
    }
}

} // namespace

AlignPanel::AlignPanel(QWidget* parent) : QFrame(parent) {}

void AlignPanel::setAlign(QWidget* child, TAlign align) {
    if (child == nullptr) {
        return;
    }
    child->setProperty(AlignProperty, static_cast<int>(align));
    // During a panel's own destruction its type is no longer AlignPanel, so nothing re-aligns there.
    if (auto* panel = qobject_cast<AlignPanel*>(child->parentWidget())) {
        panel->realign();
    }
}

TAlign AlignPanel::align(const QWidget* child) {
    if (child == nullptr) {
        return TAlign::None;
    }
    const QVariant value = child->property(AlignProperty);
    if (!value.isValid()) {
        return TAlign::None;
    }
    const int stored = value.toInt();
    if (stored < static_cast<int>(TAlign::None) || stored > static_cast<int>(TAlign::Client)) {
        return TAlign::None;
    }
    return static_cast<TAlign>(stored);
}

void AlignPanel::realign() {
    if (m_aligning) {
        return;
    }
    m_aligning = true;
    QRect space = contentsRect();
    int left = space.x();
    int top = space.y();
    int right = space.x() + space.width();
    int bottom = space.y() + space.height();

    static constexpr std::array order{TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client};
    for (const TAlign which : order) {
        std::vector<QWidget*> group;
        for (QObject* object : children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child != nullptr && !child->isWindow() && child->isVisibleTo(this) && align(child) == which) {
                group.push_back(child);
            }
        }
        std::stable_sort(group.begin(), group.end(),
                         [which](const QWidget* a, const QWidget* b) { return nearerEdge(which, a, b); });
        for (QWidget* child : group) {
            const int spaceWidth = std::max(0, right - left);
            const int spaceHeight = std::max(0, bottom - top);
            // Each child keeps the size across its strip that it has; the panel decides the rest.
            // What the child really took (its minimum size may refuse) is what the strip uses up.
            switch (which) {
            case TAlign::Top:
                child->setGeometry(left, top, spaceWidth, child->height());
                top += child->height();
                break;
            case TAlign::Bottom:
                child->setGeometry(left, bottom - child->height(), spaceWidth, child->height());
                bottom -= child->height();
                break;
            case TAlign::Left:
                child->setGeometry(left, top, child->width(), spaceHeight);
                left += child->width();
                break;
            case TAlign::Right:
                child->setGeometry(right - child->width(), top, child->width(), spaceHeight);
                right -= child->width();
                break;
            case TAlign::Client:
                child->setGeometry(left, top, spaceWidth, spaceHeight);
                break;
            case TAlign::None:
                break;
            }
        }
    }
    m_aligning = false;
}

bool AlignPanel::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Watch every child: one may be given an alignment, or be resized by the user, later on.
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        break;
    case QEvent::ChildRemoved:
        // The child may be half destroyed already: only its QObject side is touched.
        static_cast<QChildEvent*>(event)->child()->removeEventFilter(this);
        realign();
        break;
    case QEvent::ContentsRectChange:
        // A new frame or margin changes the space the children share.
        realign();
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

bool AlignPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!m_aligning && (type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)) {
        auto* child = qobject_cast<QWidget*>(watched);
        if (child != nullptr && child->parentWidget() == this && align(child) != TAlign::None) {
            realign();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void AlignPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    realign();
}

} // namespace tessel
