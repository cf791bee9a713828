// A panel: a frame with bevels and a caption drawn in its middle, under any children; it lays out
// the children that carry an alignment.
#pragma once

#include "AlignPanel.h"

#include <QString>

namespace tessel {

class TPanel : public AlignPanel {
    Q_OBJECT
public:
    enum class Bevel { Raised, RaisedOuterLoweredInner };

    TPanel(QWidget* parent, Bevel bevel, int bevelWidth = 1);

    const QString& Caption() const { return m_caption; }
    /// The caption, drawn whole when it fits and cut short at its end when not (with the whole
    /// caption as the panel's tooltip). A panel that announces its caption tells assistive
    /// technology of every new one.
    void SetCaption(const QString& caption);
    /// The panel is a status line: assistive technology sees it as one, named by its whole
    /// caption, and hears each new caption.
    void SetAnnounced(bool announced) { m_announced = announced; }
    bool Announced() const { return m_announced; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showWhole();

    QString m_caption;
    bool m_announced = false;
};

} // namespace tessel
