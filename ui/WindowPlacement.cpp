/*
 * Both functions reckon with the frame margins, so the whole window is fitted, not just its client
 * area.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace tessel {

QPoint fittingPosition(QSize size, QMargins frame, const QList<std::optional<QPoint>>& wanted,
                       const QList<QRect>& screens, QRect fallback) {
    const QSize outer = size.grownBy(frame);
    for (const std::optional<QPoint>& position : wanted) {
        if (!position) {
            continue;
        }
        const QRect at(*position, outer);
        // A frame straddling two adjacent screens lies wholly within neither, so that position is
        // passed over.
        if (std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) { return screen.contains(at); })) {
            return *position;
        }
    }
    QRect centred(QPoint(), outer);
    centred.moveCenter(fallback.center());
    // Too large for the screen: the title bar and the left edge stay reachable.
    return {std::max(centred.left(), fallback.left()), std::max(centred.top(), fallback.top())};
}

QSize fittingSize(QSize wanted, QMargins frame, QRect available, QSize smallest) {
    const QSize room = available.size().shrunkBy(frame);
    // The minimum is applied last and wins: with room for 500 rows and a smallest height of 600,
    // the result is 600.
    return wanted.boundedTo(room).expandedTo(smallest);
}

} // namespace tessel
