/*
 * Turns a record list into lines on a widget: TURView holds the scroll and line arithmetic, and
 * TUnitRecordDisplay feeds it the font's measures and the list's size, then draws the lines it
 * returns. Relayout measures the font into the view, sizes the bitmap and the scroll bar, then
 * scrolls back to record 1. A scroll bar move comes back through ScrollBarChange into ScrollTo,
 * and the Busy flag stops ScrollTo from running again when it sets the bar itself. Each paint
 * redraws the visible lines into the off-screen bitmap under the list's lock, then copies the
 * bitmap to the widget.
 */
#include "unitrecord/URecDisp.h"

#include "gui/Fonts.h"
#include "gui/Messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

void TURView::SetMode(TURMode mode) {
  ViewMode = mode;
  ColumnCount = mode == URMPRN ? 132 : 80;
}

void TURView::Measure(int wmWidth, int lineHeight, int height, int lineWidth) {
  // This is one character's width taken from two wide ones: "WM" of 15 pixels gives 7, because
  // integer division drops the odd pixel.
  CharW = wmWidth / 2;
  LineW = std::max(0, lineWidth);
  // A font without height would make every paint loop for ever.
  LineH = std::max(1, lineHeight);
  AreaHeight = std::max(0, height);
  // Only whole lines count: a 100-pixel area with 12-pixel lines shows 8. The scroll range starts
  // at that number (at least 1) until SetScrollRange replaces it.
  Visible = AreaHeight / LineH;
  ScrollMax = std::max(1, Visible);
}

int TURView::ScrollTo(unsigned column, long record, size_t count) {
  FirstCol = column;
  SetScrollRange(count);
  // The record is clamped to 1..count, and an empty list also gives 1: with count 0 the first test
  // sets record to 0, then the second makes it 1.
  if (record > static_cast<long>(count)) record = static_cast<long>(count);
  if (record <= 0) record = 1;
  if (ViewMode == URMRDR) {
    Bottom = record;
    // A reader deck scrolls upside down: with 500 records, record 1 sits at position 500 and
    // record 500 at position 1, which RecordAt turns back.
    return ScrollMax - static_cast<int>(record) + 1;
  }
  Top = record;
  return static_cast<int>(record);
}

long TURView::RecordAt(int position) const {
  return ViewMode == URMRDR ? ScrollMax - position + 1 : position;
}

std::vector<TURView::TLine> TURView::Lines(size_t count) const {
  std::vector<TLine> lines;
  const long last = static_cast<long>(count);
  if (ViewMode == URMRDR) {
    long record = Bottom;
    // Lines are drawn upward from the bottom line, stopping before y reaches 0 or after the last
    // record. An area of 100 with lines of 12 draws at y 88, 76 and so on down to 4, which is 8
    // lines.
    for (int y = AreaHeight - LineH; y > 0 && record <= last; y -= LineH, ++record)
      lines.push_back({static_cast<int>(record), y});
  } else {
    // Top is cut to the list's length, and a Top of 0 draws nothing. Lines go on while their top
    // is within the area, so the last one may be only partly shown.
    long record = std::min(Top, last);
    for (int y = 0; y <= AreaHeight && record >= 1 && record <= last; y += LineH, ++record)
      lines.push_back({static_cast<int>(record), y});
  }
  return lines;
}

std::string_view TURView::Text(std::string_view record) const {
  std::string_view text = record.substr(0, URMaxRecordLength);
  // A record that ends before the first column shows as an empty line; FirstCol is 1-based, so
  // column 81 of a 100-character record gives its last 20.
  if (FirstCol > text.size()) return {};
  return text.substr(FirstCol - 1, ColumnCount);
}

TUnitRecordDisplay::TUnitRecordDisplay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("UnitRecord"));
  setFocusPolicy(Qt::StrongFocus);
  // The bitmap covers every pixel: nothing to erase first, so painting never flickers.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  resize(100, 100);

  SBRecords = new QScrollBar(Qt::Vertical, this);
  SBRecords->setFocusPolicy(Qt::NoFocus);
  PlaceScrollBar();
  connect(SBRecords, &QScrollBar::valueChanged, this, &TUnitRecordDisplay::ScrollBarChange);

  // The mode is set before setFont, so the relayout the font change starts measures an 80-column
  // line.
  View.SetMode(URMRDR);
  // A font change relayouts (changeEvent).
  setFont(FixedFontPoints(QStringLiteral("lucidia console"), 7));
}

TUnitRecordDisplay::~TUnitRecordDisplay() = default;

void TUnitRecordDisplay::Loaded(HWND parentWindow) {
  ParentWindow = parentWindow;
}

std::unique_lock<std::mutex> TUnitRecordDisplay::LockList() const {
  // Without a lock, the guard owns no mutex, so callers hold the result the same way in both
  // cases.
  return ListLock != nullptr ? std::unique_lock(*ListLock) : std::unique_lock<std::mutex>();
}

size_t TUnitRecordDisplay::ListSize() const {
  if (!HasRecords()) return 0;
  auto guard = LockList();
  return List != nullptr ? List->size() : Source->Count();
}

void TUnitRecordDisplay::SetURMode(TURMode mode) {
  if (List != nullptr) {
    auto guard = LockList();
    // The list is cleared under the device's lock, because the threads that change it may be
    // adding to it.
    List->clear();
  }
  View.SetMode(mode);
  Relayout();
}

void TUnitRecordDisplay::Relayout(bool ownWidth) {
  QFontMetrics metrics(font());
  const QString line(static_cast<qsizetype>(View.Columns()), QLatin1Char('W'));
  // The line is measured with fractional advances rounded up and with whole-pixel advances, and
  // the larger is passed, so the bitmap is wide enough for either.
  const int lineWidth = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(line)));
  View.Measure(metrics.horizontalAdvance(QStringLiteral("WM")), metrics.height(), height(),
               std::max(lineWidth, metrics.horizontalAdvance(line)));
  if (ownWidth) resize(View.Width(), height());
  PlaceScrollBar();
  MakeBitmap();
  SBRecords->setSingleStep(1);
  SBRecords->setPageStep(View.VisibleLines());
  SBRecords->setRange(View.ScrollMinimum(), View.ScrollMaximum());
  // When records are set, this replaces the 1..visible range just set with 1..count; with none
  // set, ScrollTo returns at once and that range stays.
  ScrollTo(1, 1);
  if (ownWidth) PostMessage(ParentWindow, WM_DISPLAYWIDTH, 0, 0);
}

void TUnitRecordDisplay::RefreshRecords() {
  if (HasRecords()) {
    View.SetScrollRange(ListSize());
    // A shorter list may pull the position in, which scrolls through ScrollBarChange.
    SBRecords->setMaximum(View.ScrollMaximum());
  }
  update();
}

void TUnitRecordDisplay::ScrollTo(unsigned column, long record) {
  if (!HasRecords() || Busy) return;
  // Busy stops the nested call: setValue below emits valueChanged, and its ScrollBarChange would
  // otherwise call ScrollTo again with the position just set.
  Busy = true;
  int position = View.ScrollTo(column, record, ListSize());
  // The range is set before the value, so the bar does not clamp the new position to the old
  // range.
  SBRecords->setRange(View.ScrollMinimum(), View.ScrollMaximum());
  SBRecords->setValue(position);
  update();
  Busy = false;
}

void TUnitRecordDisplay::SetScrollPosition(int value) {
  SBRecords->setValue(value);
}

void TUnitRecordDisplay::ScrollBarChange(int position) {
  ScrollTo(View.FirstColumn(), View.RecordAt(position));
}

// The bitmap has the screen's pixels, not the window's: at a scale factor of 2 one of the window's
// size would be shown enlarged and blurred.
void TUnitRecordDisplay::MakeBitmap() {
  const qreal ratio = devicePixelRatio();
  Bitmap = QImage(QSize(View.BitmapWidth(), View.Height()) * ratio, QImage::Format_RGB32);
  // The ratio lets QPainter keep drawing in the widget's coordinates on a bitmap sized in device
  // pixels.
  Bitmap.setDevicePixelRatio(ratio);
}

void TUnitRecordDisplay::PaintBitmap() {
  if (Bitmap.isNull()) return;
  // Moved to a screen of another scale.
  if (Bitmap.devicePixelRatio() != devicePixelRatio()) MakeBitmap();
  // The bitmap is filled with the window colour even with no records set, so an empty display
  // paints white.
  Bitmap.fill(palette().color(QPalette::Window));
  if (!HasRecords()) return;
  QPainter painter(&Bitmap);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const int ascent = QFontMetrics(font()).ascent();
  // The count and every record are read under one hold of the lock, because each string_view is
  // valid only until the list changes.
  auto guard = LockList();
  const size_t count = List != nullptr ? List->size() : Source->Count();
  for (const TURView::TLine& line : View.Lines(count)) {
    // Line numbers are 1-based, list indexes 0-based.
    const size_t index = static_cast<size_t>(line.Record - 1);
    std::string_view text = View.Text(List != nullptr ? (*List)[index] : Source->Record(index));
    painter.drawText(0, line.Y + ascent,
                     QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  }
}

QImage TUnitRecordDisplay::Canvas() {
  PaintBitmap();
  return Bitmap;
}

void TUnitRecordDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBitmap();
  if (!Bitmap.isNull()) painter.drawImage(0, 0, Bitmap);
  // Whatever the bitmap does not cover until the next Relayout.
  const QRect bitmap(QPoint(0, 0), Bitmap.deviceIndependentSize().toSize());
  // The scroll bar's rectangle is left out because the scroll bar paints itself.
  QRegion rest = QRegion(rect()) - QRegion(bitmap) - QRegion(SBRecords->geometry());
  for (const QRect& r : rest)
    painter.fillRect(r, palette().color(QPalette::Window));
}

void TUnitRecordDisplay::resizeEvent(QResizeEvent*) {
  PlaceScrollBar();
}

// The wheel anywhere on the records scrolls them, as it would on the scroll bar.
void TUnitRecordDisplay::wheelEvent(QWheelEvent* event) {
  QCoreApplication::sendEvent(SBRecords, event);
}

void TUnitRecordDisplay::PlaceScrollBar() {
  // The scroll bar sits flush with the right edge at full height, in the URScrollBarWidth that
  // Width adds beyond the bitmap.
  SBRecords->setGeometry(width() - URScrollBarWidth, 0, URScrollBarWidth, height());
}

void TUnitRecordDisplay::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) Relayout();
  QWidget::changeEvent(event);
}
