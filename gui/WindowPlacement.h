#pragma once
// Where the first activation puts the windows: the console top left, the core storage display
// below it, the printer to its right, the card read-punch bottom left and the trace display bottom
// right, all by their frames (title bar and border included) and inside the screen's available
// area, so that every title bar can be grabbed and none covers another window's controls. The
// tape units keep their own place, moved only off the console and into the area. The character
// set window, shown on demand, opens to the right of the console. Window thread.
#include <QMargins>
#include <QRect>

struct TWindowFrames {
  QRect Console, Core, Printer, Reader, Trace, Tape, CharMap;
};

// The frame a window is placed by until the desktop has told its real one (a bare X server, the
// offscreen platform, or a window not yet decorated): a title bar and a thin border.
constexpr QMargins AssumedFrameMargins(4, 28, 4, 4);

// frames gives each window's frame size and, for the tape units, its own position, minimum the
// smallest frame size each window takes; the result gives every frame's place and size. A window
// is made smaller only where its full size would cover a neighbour or leave the area.
TWindowFrames ArrangeWindows(const QRect& available, const TWindowFrames& frames,
                             const TWindowFrames& minimum = {});
