#include "KeyEdit.h"

#include "Quarnel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>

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

} // namespace

void makeKeyField(QLineEdit* edit) {
    edit->setAcceptDrops(false);
    edit->setMaxLength(static_cast<int>(TQuarnel::MaxPassword));
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyle(starEchoStyle());
}

} // namespace tessel
