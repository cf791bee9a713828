// TVellSplitter: a thin bar between two sibling panes that the user drags to move the boundary
// between them. While the button is held a ghost bar follows the pointer inside the parent's free
// space; on release the left (top) pane takes the new size and the parent's alignment does the rest.
#pragma once

#include <QFrame>

#include <memory>

class QRubberBand;

namespace tessel {

/// soVertical: an upright bar between a left and a right pane, moved sideways.
/// soHorizontal: a lying bar between a top and a bottom pane, moved up and down.
enum TOrientation : int { soVertical = 0, soHorizontal = 1 };

// This program has no form designer, so the designer-only behaviour of a splitter (the dotted outline
// of an invisible bar, placing a new bar across the middle, re-arranging the panes when a link
// changes) has nothing to act on and is left out.
class TVellSplitter : public QFrame {
    Q_OBJECT
public:
    /// Edges as the free-space computation keeps them: Right and Bottom lie just past the space.
    struct TRect {
        int Left = 0;
        int Top = 0;
        int Right = 0;
        int Bottom = 0;
    };

    /// A vertical bar 4 pixels wide, without frame, with the sideways resize cursor and no panes.
    explicit TVellSplitter(QWidget* parent = nullptr);
    ~TVellSplitter() override;

    TOrientation Orientation() const { return FOrientation; }
    /// Also switches the cursor to the resize arrows that match the direction the bar moves in.
    void SetOrientation(TOrientation Value);

    /// The left (top) pane: the one a drag resizes.
    QWidget* LeftTopControl() const { return FLeftTopControl; }
    /// Ignored when the control already is either pane or is the splitter itself. The pane it replaces
    /// loses its alignment. nullptr unlinks the pane. A linked pane unlinks itself when it is destroyed.
    void SetLeftTopControl(QWidget* Value);
    /// The right (bottom) pane: it fills what the left (top) pane leaves.
    QWidget* RightBottomControl() const { return FRightBottomControl; }
    /// The same rules as SetLeftTopControl, with the roles swapped.
    void SetRightBottomControl(QWidget* Value);

    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

    /// To be called once the window has set the splitter up: the bar aligns itself left (vertical) or
    /// top (horizontal), so it follows its left (top) pane.
    void Loaded();

signals:
    /// A drag starts; sent before the ghost is first shown.
    void OnBeginSplit(QObject* Sender);
    /// A drag ended; sent after the left (top) pane was resized and the parent re-aligned.
    void OnEndSplit(QObject* Sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool vertical() const { return FOrientation == soVertical; }
    void paneDestroyed(QObject* pane);
    void unlinkPane(QWidget*& pane);
    void linkPane(QWidget*& pane, QWidget* value);
    void computeFreeSpace();
    void drawGhost(int at);
    // Where the pointer would put the bar's near edge in the parent, and the limits a drag keeps to:
    // the free space's near edge and the far pane's far edge less the bar.
    struct Travel {
        int wanted;
        int low;
        int high;
    };
    Travel travel(const QMouseEvent* event) const;
    void stopDrag();

    QWidget* FLeftTopControl = nullptr;
    QWidget* FRightBottomControl = nullptr;
    TOrientation FOrientation = soVertical;
    TRect FBounds;
    int FSpanX = 0;
    int FSpanY = 0;
    int FDownX = -1;
    int FGhostX = 0;
    int FDownY = -1;
    int FGhostY = 0;
    int FTag = 0;
    // The ghost lives only from button down to button up, as a child of the parent over its siblings.
    std::unique_ptr<QRubberBand> m_ghost;
};

} // namespace tessel
