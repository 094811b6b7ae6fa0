#include "console/WindowPlacement.h"

#include <algorithm>

namespace {
// Cut to what the area holds from its top left, and moved in only when even that is nothing.
QRect Inside(const QRect& available, QRect frame) {
  frame.setWidth(std::min(frame.width(), available.width()));
  frame.setHeight(std::min(frame.height(), available.height()));
  if (frame.right() > available.right()) frame.moveRight(available.right());
  if (frame.bottom() > available.bottom()) frame.moveBottom(available.bottom());
  if (frame.left() < available.left()) frame.moveLeft(available.left());
  if (frame.top() < available.top()) frame.moveTop(available.top());
  return frame;
}
} // namespace

TWindowFrames ArrangeWindows(const QRect& available, const TWindowFrames& frames) {
  const QRect& a = available;
  TWindowFrames placed;
  placed.Console = Inside(a, QRect(a.topLeft(), frames.Console.size()));
  const QRect& console = placed.Console;

  QRect core(QPoint(a.left(), console.bottom() + 1), frames.Core.size());
  core.setBottom(std::min(core.bottom(), a.bottom()));
  placed.Core = Inside(a, core);

  // The printer's height stops at the core display when the two share columns.
  QRect printer(QPoint(console.right() + 1, a.top()), frames.Printer.size());
  printer.setRight(std::min(printer.right(), a.right()));
  if (printer.left() <= placed.Core.right())
    printer.setBottom(std::min(printer.bottom(), placed.Core.top() - 1));
  placed.Printer = Inside(a, printer);

  QRect reader(QPoint(a.left(), a.bottom() + 1 - frames.Reader.height()), frames.Reader.size());
  if (reader.top() <= placed.Core.bottom()) reader.setTop(placed.Core.bottom() + 1);
  reader.setBottom(a.bottom());
  placed.Reader = Inside(a, reader);

  QRect trace(QPoint(a.right() + 1 - frames.Trace.width(), a.bottom() + 1 - frames.Trace.height()),
              frames.Trace.size());
  if (trace.top() <= placed.Core.bottom() && trace.left() <= placed.Core.right())
    trace.setTop(placed.Core.bottom() + 1);
  if (trace.left() <= placed.Reader.right() && trace.top() <= placed.Reader.bottom())
    trace.setLeft(placed.Reader.right() + 1);
  trace.setBottom(a.bottom());
  trace.setRight(a.right());
  placed.Trace = Inside(a, trace);

  QRect tape = frames.Tape;
  if (tape.left() <= console.right() && tape.top() <= console.bottom())
    tape.moveLeft(console.right() + 1);
  placed.Tape = Inside(a, tape);

  placed.CharMap = Inside(a, QRect(QPoint(console.right() + 1, a.top()), frames.CharMap.size()));
  return placed;
}
