#include "scripts/OCLDisplayForm.h"

#include "gui/Guarded.h"
#include "gui/WindowRegistry.h"
#include "scripts/OCLThread.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
constexpr int MinWidth = 200, MinHeight = 100;

// An option line: a label that reports a click.
class TOptionLabel : public QLabel {
public:
  TOptionLabel(const QString& text, QWidget* parent, std::function<void()> clicked)
      : QLabel(text, parent), Clicked(std::move(clicked)) {}

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) Guarded(Clicked);
  }

private:
  std::function<void()> Clicked;
};
} // namespace

QColor DisplayColour(uint32_t colour) {
  if (colour == ColourInfoBk) return QApplication::palette().color(QPalette::ToolTipBase);
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

TOCLDisplayForm::TOCLDisplayForm(TOCLDisplay& display, TOCLThread& thread, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Display(display), Thread(thread),
      DisplayChanged(display.Changed, this, [this] { Rebuild(); }) {
  setWindowTitle(QStringLiteral("IBM Emulation OCL Script"));
  PBContinue = new QPushButton(QStringLiteral("Continue"), this);
  PBCancel = new QPushButton(QStringLiteral("Cancel"), this);
  for (QPushButton* b : {PBContinue, PBCancel}) {
    b->setFixedSize(75, 25);
    b->setProperty("tag", -1); // permanent: ClearLines keeps the buttons
  }
  connect(PBContinue, &QPushButton::clicked, this,
          [this] { Guarded([this] { PBContinueClick(); }); });
  connect(PBCancel, &QPushButton::clicked, this, [this] { Guarded([this] { PBCancelClick(); }); });
  setFixedSize(266, 159);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  ScriptDisplayWindow = this;
  RegisterWindow(TWindowId::ScriptDisplay, this);
  Rebuild();
}

TOCLDisplayForm::~TOCLDisplayForm() {
  HWND self = this;
  ScriptDisplayWindow.compare_exchange_strong(self, nullptr);
}

LRESULT TOCLDisplayForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_SCRIPTDISPLAY) return 0;
  Display.ChosenOption = 0;
  Rebuild();
  PBContinue->setVisible(Shown.ContinueVisible);
  if (wParam != 0) {
    hide();
  } else {
    show();
    raise();
  }
  return 0;
}

// The lines as AddLine places them: labels go below each other only at line breaks, so two labels
// added without one lie on top of each other.
void TOCLDisplayForm::Rebuild() {
  Shown = Display.Snapshot();
  for (QLabel* label : Labels)
    delete label;
  Labels.clear();
  int maxWidth = 200, nextTop = 10, lastHeight = 0;
  const int left = 10;
  for (const TDisplayItem& item : Shown.Items) {
    if (item.Kind == LineBreak) {
      nextTop += lastHeight != 0 ? lastHeight : 15;
      lastHeight = 0;
      continue;
    }
    QLabel* label;
    const QString text =
        QString::fromLatin1(item.Text.data(), static_cast<qsizetype>(item.Text.size()));
    if (item.Kind == LineOption) {
      const int tag = item.Tag;
      label = new TOptionLabel(text, this, [this, tag] { ClickHandler(tag); });
      label->setCursor(Qt::PointingHandCursor);
    } else {
      label = new QLabel(text, this);
    }
    QFont font = label->font();
    font.setPointSize(9);
    font.setBold(item.Kind == LineOption);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DisplayColour(item.Colour));
    label->setPalette(palette);
    label->setProperty("tag", item.Tag);
    label->adjustSize();
    label->move(left, nextTop);
    label->show();
    maxWidth = std::max(maxWidth, label->width());
    lastHeight = label->height();
    Labels.push_back(label);
  }
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, DisplayColour(Shown.Background));
  setPalette(palette);
  setAutoFillBackground(true);
  setFixedSize(std::max(MinWidth, maxWidth + 25), std::max(MinHeight, nextTop + 80));
  PlaceButtons();
}

void TOCLDisplayForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceButtons();
}

void TOCLDisplayForm::PlaceButtons() {
  const int top = height() - PBContinue->height() - 8;
  PBContinue->move(8, top);
  PBCancel->move(width() - PBCancel->width() - 8, top);
}

void TOCLDisplayForm::PBContinueClick() {
  hide();
  Thread.Wake(Shown.Ticket);
}

void TOCLDisplayForm::ClickHandler(int tag) {
  hide();
  Display.ChosenOption = tag;
  Thread.Wake(Shown.Ticket);
}

void TOCLDisplayForm::PBCancelClick() {
  hide();
  Thread.CancelScript(Shown.Script);
}
