#include "gui/WindowPlacement.h"

#include <algorithm>

namespace {
// Cut to the area's size, then moved into it.
QRect Inside(const QRect& available, QRect frame) {
  frame.setWidth(std::min(frame.width(), available.width()));
  frame.setHeight(std::min(frame.height(), available.height()));
  if (frame.right() > available.right()) frame.moveRight(available.right());
  if (frame.bottom() > available.bottom()) frame.moveBottom(available.bottom());
  if (frame.left() < available.left()) frame.moveLeft(available.left());
  if (frame.top() < available.top()) frame.moveTop(available.top());
  return frame;
}

// A window cut to keep clear of its neighbours, unless that leaves too little of it to use: then
// it keeps its own size where the arrangement puts it, and may cover a neighbour (a small screen).
QRect Fitted(const QRect& available, const QRect& cut, const QRect& whole, const QRect& minimum) {
  const bool usable = cut.width() >= std::max(minimum.width(), std::min(whole.width(), 200)) &&
                      cut.height() >= std::max(minimum.height(), std::min(whole.height(), 120));
  return Inside(available, usable ? cut : whole);
}
} // namespace

TWindowFrames ArrangeWindows(const QRect& available, const TWindowFrames& frames,
                             const TWindowFrames& minimum) {
  const QRect& a = available;
  TWindowFrames placed;
  placed.Console = Inside(a, QRect(a.topLeft(), frames.Console.size()));
  const QRect& console = placed.Console;

  const QRect core(QPoint(a.left(), console.bottom() + 1), frames.Core.size());
  QRect cut = core;
  cut.setBottom(std::min(cut.bottom(), a.bottom()));
  placed.Core = Fitted(a, cut, core, minimum.Core);

  // The printer's height stops at the core display when the two share columns.
  const QRect printer(QPoint(console.right() + 1, a.top()), frames.Printer.size());
  cut = printer;
  cut.setRight(std::min(cut.right(), a.right()));
  if (cut.left() <= placed.Core.right())
    cut.setBottom(std::min(cut.bottom(), placed.Core.top() - 1));
  placed.Printer = Fitted(a, cut, printer, minimum.Printer);

  const QRect reader(QPoint(a.left(), a.bottom() + 1 - frames.Reader.height()),
                     frames.Reader.size());
  cut = reader;
  if (cut.top() <= placed.Core.bottom()) cut.setTop(placed.Core.bottom() + 1);
  placed.Reader = Fitted(a, cut, reader, minimum.Reader);

  const QRect trace(
      QPoint(a.right() + 1 - frames.Trace.width(), a.bottom() + 1 - frames.Trace.height()),
      frames.Trace.size());
  cut = trace;
  if (cut.top() <= placed.Core.bottom() && cut.left() <= placed.Core.right())
    cut.setTop(placed.Core.bottom() + 1);
  if (cut.left() <= placed.Reader.right() && cut.top() <= placed.Reader.bottom())
    cut.setLeft(placed.Reader.right() + 1);
  placed.Trace = Fitted(a, cut, trace, minimum.Trace);

  QRect tape = frames.Tape;
  if (tape.left() <= console.right() && tape.top() <= console.bottom())
    tape.moveLeft(console.right() + 1);
  placed.Tape = Inside(a, tape);

  const QRect charMap(QPoint(console.right() + 1, a.top()), frames.CharMap.size());
  cut = charMap;
  cut.setRight(std::min(cut.right(), a.right()));
  placed.CharMap = Fitted(a, cut, charMap, minimum.CharMap);
  return placed;
}
