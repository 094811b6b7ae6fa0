#pragma once
// The unit record display: a deck of card images or a printout as fixed-pitch text, with a
// vertical scroll bar of its own on the right.
//
// The display never owns or copies the list it shows: the owner window passes a pointer, and the
// lock of the device that changes the list, and calls RefreshRecords after the list has changed.
// Its width follows from the font and the number of columns; whenever that may have changed
// (Relayout) it posts WM_DISPLAYWIDTH to its parent window, which then fits its own width around
// the display.
//
// A reader deck is drawn bottom-up, as a hopper or stacker seen from the side: record 1 on the
// bottom line, later records above it. The scroll bar then runs upside down (its maximum shows
// record 1). Punch and print decks are drawn top-down.
//
// Painting draws only the lines that fit, into an off-screen bitmap first, so a printout of many
// thousand lines repaints as fast as a short one. Everything here runs on the window thread.
#include "platform/Messages.h"
#include "unitrecord/TextFile.h"

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class QScrollBar;

enum TURMode { URMRDR, URMPUN, URMPRN };

constexpr int URScrollBarWidth = 18;
// A record is cut to this many characters before its columns are chosen.
constexpr size_t URMaxRecordLength = 132;

// The scroll and draw arithmetic of the display, apart from its widget. Records are numbered
// from 1; count is the number of records of the list.
class TURView {
public:
  struct TLine {
    int Record; // 1-based
    int Y;      // top of the line
    bool operator==(const TLine&) const = default;
  };

  TURMode Mode() const { return ViewMode; }
  // Columns: 132 for print, 80 otherwise.
  void SetMode(TURMode mode);
  unsigned Columns() const { return ColumnCount; }

  // The measures of Relayout: wmWidth is the width of the text "WM" in the font, lineHeight its
  // height, height the display's; lineWidth, when known, the drawn width of a full line of
  // Columns characters, which a font of fractional advance makes wider than Columns whole
  // characters. Resets the scroll bar to 1..visible lines.
  void Measure(int wmWidth, int lineHeight, int height, int lineWidth = 0);
  int CharWidth() const { return CharW; }
  int LineHeight() const { return LineH; }
  int BitmapWidth() const { return std::max(CharW * static_cast<int>(ColumnCount), LineW) + 2; }
  int Width() const { return BitmapWidth() + URScrollBarWidth; }
  int Height() const { return AreaHeight; }
  int VisibleLines() const { return Visible; }

  // The scroll bar's range: 1 to the number of records (1 for an empty list).
  void SetScrollRange(size_t count) { ScrollMax = count == 0 ? 1 : static_cast<int>(count); }
  int ScrollMinimum() const { return 1; }
  int ScrollMaximum() const { return ScrollMax; }

  // Makes record the first shown (bottom line in URMRDR, top line otherwise), limited to the
  // list, and sets the scroll range; returns the scroll bar position that goes with it.
  int ScrollTo(unsigned column, long record, size_t count);
  // The record a scroll bar position stands for.
  long RecordAt(int position) const;

  unsigned FirstColumn() const { return FirstCol; }
  long TopRecord() const { return Top; }
  long BottomRecord() const { return Bottom; }

  // The lines a paint draws for a list of count records, in drawing order.
  std::vector<TLine> Lines(size_t count) const;
  // The part of a record a line shows: its first 132 characters, from the first column on, at
  // most one line's columns.
  std::string_view Text(std::string_view record) const;

private:
  TURMode ViewMode = URMRDR;
  unsigned ColumnCount = 80;
  int CharW = 0;
  int LineW = 0;
  int LineH = 1;
  int AreaHeight = 0;
  int Visible = 0;
  int ScrollMax = 1;
  unsigned FirstCol = 1;
  long Top = 0;    // top-down modes: 0 until the first scroll with a list set draws nothing
  long Bottom = 1; // URMRDR
};

// Records the display reads in place without their being a TRecordList (a print kept in a file).
// Read under the lock given with it.
class TRecordSource {
public:
  virtual ~TRecordSource() = default;
  virtual size_t Count() const = 0;
  // Valid until the next call.
  virtual std::string_view Record(size_t index) const = 0;
};

class TUnitRecordDisplay : public QWidget {
  Q_OBJECT
public:
  explicit TUnitRecordDisplay(QWidget* parent = nullptr);
  ~TUnitRecordDisplay() override;

  // The owner's creation is complete: the width notices go to parentWindow from now on.
  void Loaded(HWND parentWindow);

  TURMode URMode() const { return View.Mode(); }
  // Empties the list that is set, then Relayout.
  void SetURMode(TURMode mode);
  TRecordList* Records() const { return List; }
  // Nothing is repainted until the owner asks (RefreshRecords). lock, when given, guards the list
  // against the threads that change it; the display holds it while it reads the list.
  void SetRecords(TRecordList* records, std::mutex* lock = nullptr) {
    List = records;
    Source = nullptr;
    ListLock = lock;
  }
  void SetSource(const TRecordSource* source, std::mutex* lock = nullptr) {
    List = nullptr;
    Source = source;
    ListLock = lock;
  }
  const TRecordSource* RecordSource() const { return Source; }

  // Measures the font, sets the width, the visible lines and the scroll bar, scrolls back to
  // record 1 and posts WM_DISPLAYWIDTH to the parent window. Runs on a font or mode change. The
  // owner runs it with ownWidth false when the user resizes it: the display then keeps the width
  // the owner gave it and posts no notice, so a window widened or narrowed stays so.
  void Relayout(bool ownWidth = true);
  // The list has changed: new scroll range, repaint.
  void RefreshRecords();
  void ScrollTo(unsigned column, long record);
  // Scrolls through the scroll bar, which keeps value within its range.
  void SetScrollPosition(int value);

  const TURView& Layout() const { return View; }
  int VisibleLines() const { return View.VisibleLines(); }
  QScrollBar* ScrollBar() const { return SBRecords; }
  // What a paint shows now (the off-screen bitmap, drawn afresh).
  QImage Canvas();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void ScrollBarChange(int position);
  void PlaceScrollBar();
  void MakeBitmap();
  void PaintBitmap();
  std::unique_lock<std::mutex> LockList() const;
  size_t ListSize() const;
  bool HasRecords() const { return List != nullptr || Source != nullptr; }

  TURView View;
  QScrollBar* SBRecords;
  QImage Bitmap;
  TRecordList* List = nullptr;
  const TRecordSource* Source = nullptr;
  std::mutex* ListLock = nullptr;
  HWND ParentWindow = nullptr;
  bool Busy = false; // ScrollTo is under way: the scroll bar's own change is no scroll
};
