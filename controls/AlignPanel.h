// AlignPanel: a panel that lays out the children that carry an alignment, the way the window's
// panels expect: top, then bottom, left, right and finally client, each taking its strip from the
// space the earlier ones left.
#pragma once

#include <QFrame>

namespace tessel {

/// Where an aligned child sits in its panel. None leaves the child where it is.
enum class TAlign { None, Top, Bottom, Left, Right, Client };

class AlignPanel : public QFrame {
    Q_OBJECT
public:
    explicit AlignPanel(QWidget* parent = nullptr);

    /// Stores the alignment on the child; when the child's parent is an AlignPanel, it re-aligns at once.
    /// Changing a child to None leaves it where the last alignment put it.
    static void setAlign(QWidget* child, TAlign align);
    /// The alignment stored on the child; None when it was never set.
    static TAlign align(const QWidget* child);

    /// Lays out the aligned, shown children inside contentsRect() now. Children with the same alignment
    /// keep their order of position: the one nearest its edge comes first.
    void realign();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Set while realign() moves children, so their own resize events don't start another pass.
    bool m_aligning = false;
};

} // namespace tessel
