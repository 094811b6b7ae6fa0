#pragma once
// The core storage display: storage as rows of 100 characters, word marks on light blue.
//
// Painting. The window paints into a canvas of its own size and shows the canvas. A full repaint
// (on exposure, scrolling, resizing, reset or a mouse release) redraws the ruler, the row labels
// and every visible position; the 250 ms timer redraws only the positions whose Changed flag is
// set. Whichever paints a position clears its Changed flag with an atomic bit clear, so a store
// the processor makes at the same moment is never lost: it sets the flag again.
//
// The machine clears and resizes storage (machine/Machine.h); its CoreChanged notice makes the
// display rescale its scroll bar and repaint whole.
#include "platform/QtNotice.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QScrollBar;
class QTimer;
class TMachine;

class TCoreForm : public QWidget {
  Q_OBJECT
public:
  explicit TCoreForm(TMachine& machine, QWidget* parent = nullptr);

  // Window thread. A new size clears storage and rescales the scroll bar; the current size changes
  // nothing. Sizes outside 1 to 16000 are ignored, as storage has room for no more. False, with
  // nothing changed, while the processor is busy.
  bool SetCoreSize(unsigned size);
  // After storage was cleared or resized: rescale and repaint whole.
  void CoreChanged();

  void TIRefreshTimer();
  void SBBaseChange(int position);

  int VisibleRows() const { return VisibleRowCount; }
  unsigned BaseAddress() const { return Base; }
  int CharWidth() const { return CharW; }
  int CharHeight() const { return CharH; }
  // What the window shows now, and the number of positions the last cell painting drew.
  QImage Canvas();
  int LastPainted() const { return Painted; }
  // The text of the last mouse press, empty when the press showed nothing.
  const std::string& Readout() const { return ReadoutText; }

  QScrollBar* SBBase;
  QTimer* TIRefresh;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void FormCreate();
  void FormResize();
  void Invalidate();
  void Rescale();
  QSize CanvasSize() const;
  void FullRepaint();
  void PaintHeader(QPainter& painter);
  // Returns the region it drew.
  QRegion PaintCells(QPainter& painter);
  void FormMouseDown(int x, int y);

  QImage Buffer;
  unsigned Base = 0;
  int CharW = 8;
  int CharH = 12;
  int VisibleRowCount = 0;
  bool Full = false;    // a whole repaint is under way
  bool NeedFull = true; // the canvas is stale: repaint it whole at the next paint
  bool Scaled = false;  // the scroll bar has been scaled to a core size
  int Painted = 0;
  std::string ReadoutText;
  TMachine& Machine;
  std::unique_ptr<TNoticeConnection> CoreNotice;
};
