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
    /// The caption, drawn whole when it fits and cut short in the middle when not (with the whole
    /// caption as the panel's tooltip).
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_caption;
};

} // namespace tessel
