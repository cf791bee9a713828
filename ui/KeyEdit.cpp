#include "KeyEdit.h"

#include "Quarnel.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QToolButton>

namespace tessel {

namespace {

// The key fields echo "*", whatever the platform's own password character is.
class StarEchoStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style for every key field of every window. A widget does not own its style and still looks
// at it while it is destroyed, so the style lives as long as the application.
QStyle* starEchoStyle() {
    static QPointer<StarEchoStyle> style;
    if (!style) {
        style = new StarEchoStyle;
        style->setParent(qApp);
    }
    return style;
}

// An eye, struck through while the words are hidden; the theme's own where it has one.
QIcon eyeIcon(bool struck) {
    const QString name = struck ? QStringLiteral("view-hidden") : QStringLiteral("view-visible");
    if (QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QApplication::palette().color(QPalette::Text);
    painter.setPen(QPen(ink, 2.5));
    painter.drawEllipse(QRectF(3, 9, 26, 14));
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(16, 16), 4, 4);
    if (struck) {
        painter.drawLine(QPointF(5, 28), QPointF(27, 4));
    }
    return QIcon(pixmap);
}

} // namespace

SecretText textOf(const QLineEdit* field) {
    QByteArray utf8 = field->text().toUtf8();
    SecretText text(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    sodium::wipe(std::span(reinterpret_cast<std::uint8_t*>(utf8.data()), static_cast<std::size_t>(utf8.size())));
    return text;
}

KeyShowToggle::KeyShowToggle(const QList<QLineEdit*>& fields, QObject* parent) : QObject(parent), m_fields(fields) {
    for (QLineEdit* field : m_fields) {
        QAction* action = field->addAction(eyeIcon(true), QLineEdit::TrailingPosition);
        action->setObjectName(field->objectName() + QStringLiteral("Show"));
        connect(action, &QAction::triggered, this, [this] { setShown(!m_shown); });
        m_actions << action;
    }
    // The field draws its toggle as a button of its own, kept out of the Tab chain; the last one
    // joins it, so the keyboard reaches the toggle too.
    if (!m_actions.isEmpty()) {
        for (QObject* shown : m_actions.last()->associatedObjects()) {
            if (auto* button = qobject_cast<QToolButton*>(shown)) {
                m_button = button;
                m_button->setObjectName(m_actions.last()->objectName() + QStringLiteral("Button"));
                m_button->setFocusPolicy(Qt::TabFocus);
            }
        }
    }
    setShown(false);
}

void KeyShowToggle::setShown(bool shown) {
    m_shown = shown;
    const QIcon icon = eyeIcon(!shown);
    const QString tip = shown ? tr("Hide the key words") : tr("Show the key words");
    for (QLineEdit* field : m_fields) {
        field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    }
    for (QAction* action : m_actions) {
        action->setIcon(icon);
        action->setToolTip(tip);
        action->setText(tip);
    }
}

CapsLockWatch::CapsLockWatch(const QList<QLineEdit*>& fields, QObject* parent) : QObject(parent) {
    for (QLineEdit* field : fields) {
        field->installEventFilter(this);
    }
}

bool CapsLockWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only letters that have two cases tell; digits and signs leave the state as it was.
        if (text.size() == 1 && text[0].toUpper() != text[0].toLower()) {
            const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
            const bool on = text[0].isUpper() != shift;
            if (on != m_on) {
                m_on = on;
                emit changed(on);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void makeKeyField(QLineEdit* edit) {
    edit->setAcceptDrops(false);
    edit->setMaxLength(static_cast<int>(TQuarnel::MaxPassword));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyle(starEchoStyle());
}

} // namespace tessel
