#include "console/CoreForm.h"

#include "charsets/IBMChars.h"
#include "console/CoreDisplay.h"
#include "core/Storage.h"
#include "gui/Fonts.h"
#include "gui/WindowRegistry.h"
#include "machine/Machine.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {
constexpr int CellsLeft = 40;
constexpr int RowsTop = 15;
const QColor WordMarkColour(0x9D, 0x9D, 0xFF);
const QColor ReadoutColour(0xC0, 0xC0, 0xC0);
} // namespace

TCoreForm::TCoreForm(TMachine& machine, QWidget* parent)
    : QWidget(parent, Qt::Window), Machine(machine) {
  setWindowTitle(QStringLiteral("IBM 1401 Emulator - Core Storage"));
  setFont(FixedFontPoints(QStringLiteral("Lucida Console"), 8));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(palette);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(775, 100);
  setMaximumWidth(900);
  move(1, 272);
  resize(775, 235);

  SBBase = new QScrollBar(Qt::Vertical, this);
  SBBase->setObjectName(QStringLiteral("SBBase"));
  SBBase->setRange(0, 159);
  SBBase->setPageStep(10);
  connect(SBBase, &QScrollBar::valueChanged, this, &TCoreForm::SBBaseChange);

  TIRefresh = new QTimer(this);
  TIRefresh->setInterval(250);
  connect(TIRefresh, &QTimer::timeout, this, &TCoreForm::TIRefreshTimer);

  FormCreate();
  FormResize();
  TIRefresh->start();
  CoreNotice =
      std::make_unique<TNoticeConnection>(Machine.CoreChanged, this, [this] { CoreChanged(); });
}

void TCoreForm::FormCreate() {
  QFontMetrics metrics(font());
  CharW = metrics.horizontalAdvance(QLatin1Char('W'));
  CharH = metrics.height();
  RegisterWindow(TWindowId::CoreDisplay, this);
}

// The wheel anywhere on the storage rows scrolls them, as it would on the scroll bar.
void TCoreForm::wheelEvent(QWheelEvent* event) {
  QCoreApplication::sendEvent(SBBase, event);
}

void TCoreForm::FormResize() {
  VisibleRowCount = std::max(0, (height() - 20) / CharH);
  SBBase->setGeometry(width() - 16, 0, 16, height());
}

bool TCoreForm::SetCoreSize(unsigned size) {
  if (size == 0 || size > MaxCoreSize) return true;
  if (size == CoreSize && Scaled) return true;
  if (!Machine.SetCoreSize(size)) return false;
  Rescale();
  Invalidate();
  return true;
}

void TCoreForm::CoreChanged() {
  Rescale();
  Invalidate();
}

void TCoreForm::Rescale() {
  SBBase->setMaximum(CoreScrollMaximum(CoreSize, VisibleRowCount));
  Scaled = true;
}

void TCoreForm::SBBaseChange(int position) {
  Base = static_cast<unsigned>(position) * 100;
  Invalidate();
}

void TCoreForm::Invalidate() {
  NeedFull = true;
  update();
}

void TCoreForm::TIRefreshTimer() {
  // A pending full repaint paints every position anyway.
  if (!isVisible() || NeedFull) return;
  QPainter painter(&Buffer);
  QRegion changed = PaintCells(painter);
  if (!changed.isEmpty()) update(changed);
}

QImage TCoreForm::Canvas() {
  if (NeedFull || Buffer.size() != CanvasSize()) FullRepaint();
  return Buffer;
}

// The canvas has the screen's pixels, not the window's: at a scale factor of 2 a canvas of the
// window's size would be shown enlarged and blurred.
QSize TCoreForm::CanvasSize() const {
  return size() * devicePixelRatio();
}

void TCoreForm::FullRepaint() {
  if (Buffer.size() != CanvasSize()) {
    Buffer = QImage(CanvasSize(), QImage::Format_RGB32);
    Buffer.setDevicePixelRatio(devicePixelRatio());
  }
  Buffer.fill(Qt::white);
  QPainter painter(&Buffer);
  Full = true;
  PaintHeader(painter);
  PaintCells(painter);
  Full = false;
  NeedFull = false;
}

void TCoreForm::paintEvent(QPaintEvent* event) {
  if (NeedFull || Buffer.size() != CanvasSize()) FullRepaint();
  QPainter painter(this);
  const QRectF area = event->rect();
  const qreal ratio = Buffer.devicePixelRatio();
  painter.drawImage(area, Buffer, QRectF(area.topLeft() * ratio, area.size() * ratio));
}

void TCoreForm::resizeEvent(QResizeEvent*) {
  FormResize();
  NeedFull = true;
}

void TCoreForm::showEvent(QShowEvent*) {
  // Positions changed while the window was hidden are still flagged: paint them all.
  NeedFull = true;
}

void TCoreForm::PaintHeader(QPainter& painter) {
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  std::string ruler = CoreRuler();
  for (int c = 0; c < 100; ++c)
    painter.drawText(QRect(CellsLeft + c * CharW, 0, CharW, CharH), Qt::AlignLeft | Qt::AlignTop,
                     QString(QLatin1Char(ruler[static_cast<size_t>(c)])));
  for (int r = 0; r < VisibleRowCount; ++r) {
    unsigned start = Base + static_cast<unsigned>(r) * 100;
    if (start >= CoreSize) break;
    painter.drawText(QRect(0, RowsTop + r * CharH, CellsLeft, CharH), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(FormatAddress(start)));
  }
}

QRegion TCoreForm::PaintCells(QPainter& painter) {
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  QRegion drawn;
  Painted = 0;
  for (int r = 0; r < VisibleRowCount; ++r) {
    unsigned start = Base + static_cast<unsigned>(r) * 100;
    if (start >= CoreSize) break;
    for (unsigned c = 0; c < 100 && start + c < MaxCoreSize; ++c) {
      unsigned address = start + c;
      if (!Full && (CoreCellRelaxed(address) & CellChanged) == 0) continue;
      uint16_t cell = CoreTakeChanged(address);
      QRect place(CellsLeft + static_cast<int>(c) * CharW, RowsTop + r * CharH, CharW, CharH);
      painter.fillRect(place, (cell & CellWM) != 0 ? WordMarkColour : QColor(Qt::white));
      painter.drawText(place, Qt::AlignLeft | Qt::AlignTop,
                       QString(QLatin1Char(BcdToAscii(static_cast<uint8_t>(cell & CellCode)))));
      drawn += place;
      ++Painted;
    }
  }
  return drawn;
}

void TCoreForm::mousePressEvent(QMouseEvent* event) {
  FormMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

void TCoreForm::mouseReleaseEvent(QMouseEvent*) {
  Invalidate();
}

void TCoreForm::FormMouseDown(int x, int y) {
  ReadoutText.clear();
  if (x < CellsLeft || y < RowsTop) return;
  int row = (y - RowsTop) / CharH;
  int column = (x - CellsLeft) / CharW;
  unsigned address = Base + static_cast<unsigned>(row) * 100 + static_cast<unsigned>(column);
  // A press right of the hundredth column or below storage's last row names no position.
  if (column >= 100 || address >= CoreSize) return;
  ReadoutText = CoreReadoutText(address, CoreCellRelaxed(address));
  QString text = QString::fromStdString(ReadoutText);
  int textWidth = QFontMetrics(font()).horizontalAdvance(text);
  if (width() - 30 < x + textWidth) x -= textWidth;
  if (NeedFull || Buffer.size() != CanvasSize()) FullRepaint();
  QPainter painter(&Buffer);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  QRect place(x, (row - 1) * CharH + RowsTop, textWidth, CharH);
  painter.fillRect(place, ReadoutColour);
  painter.drawText(place, Qt::AlignLeft | Qt::AlignTop, text);
  update(place);
}
