// Where the window goes on the screens there are now, and how large it may be there. A position
// remembered from another screen setup, or the built-in one on a small or scaled screen, can leave
// Encode and Decode off-screen.
#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace tessel {

/// The top-left corner of the frame of a window of client size `size` with frame margins
/// `frame`: the first of `wanted` (a remembered position, then the built-in one) at which the
/// whole frame lies on one of the screens' available areas; else centred on `fallback` (the
/// primary screen's available area), and kept inside it, title bar first, when the frame is
/// larger than it.
QPoint fittingPosition(QSize size, QMargins frame, const QList<std::optional<QPoint>>& wanted,
                       const QList<QRect>& screens, QRect fallback);

/// The client size of a window that wants `wanted` with frame margins `frame` on a screen whose
/// available area is `available`: as wanted where the whole frame fits, else cut to what fits (the
/// window then scrolls its contents), but never below `smallest`.
QSize fittingSize(QSize wanted, QMargins frame, QRect available, QSize smallest);

} // namespace tessel
