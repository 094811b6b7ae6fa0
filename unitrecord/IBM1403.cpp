#include "unitrecord/IBM1403.h"

#include "core/Registers.h"
#include "gui/Guarded.h"
#include "gui/WindowRegistry.h"
#include "unitrecord/URecDisp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {
// The print as the display reads it: the newest lines from memory, older ones from the file.
class TPrintSource : public TRecordSource {
public:
  explicit TPrintSource(const TPrintSpool& print) : Print(print) {}
  size_t Count() const override { return Print.size(); }
  std::string_view Record(size_t index) const override { return Print[index]; }

private:
  const TPrintSpool& Print;
};
} // namespace

TPrinterForm::TPrinterForm(TPrinter1403& printer, QWidget* parent)
    : QWidget(parent, Qt::Window), Printer1403(printer) {
  CreateControls();
  FormCreate();
  Timer1->start();
}

TPrinterForm::~TPrinterForm() = default;

void TPrinterForm::CreateControls() {
  Printer = new TUnitRecordDisplay(this);
  Printer->setObjectName(QStringLiteral("Printer"));
  Printer->SetURMode(URMPRN);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Label1 = new QLabel(QStringLiteral("Lines:"), Panel1);
  LALineCount = new QLabel(QStringLiteral("0"), Panel1);
  QFont bold = LALineCount->font();
  bold.setBold(true);
  LALineCount->setFont(bold);
  LALineCount->setToolTip(QStringLiteral("Number of lines printed"));
  CBSize = new QCheckBox(QStringLiteral("Large"), Panel1);
  CBSize->setToolTip(QStringLiteral("Set display font size"));
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(4, 4, 4, 4);
  row->addWidget(Label1);
  row->addWidget(LALineCount);
  row->addSpacing(16);
  row->addWidget(CBSize);
  row->addStretch(1);
  connect(CBSize, &QCheckBox::clicked, this, [this] { Guarded([this] { CBSizeClick(); }); });

  Timer1 = new QTimer(this);
  Timer1->setInterval(250);
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });

  resize(Printer->width(), 420);
}

void TPrinterForm::FormCreate() {
  setWindowTitle(QStringLiteral("IBM Emulation - 1403 Printer"));
  PrintSource = std::make_unique<TPrintSource>(Printer1403.Print());
  Printer->SetSource(PrintSource.get(), &Printer1403.Lock());
  Printer->Loaded(this);
  RegisterWindow(TWindowId::Printer, this);
  FormResize();
  PrinterNotice =
      std::make_unique<TNoticeConnection>(Printer1403.Changed, this, [this] { PrinterChanged(); });
}

LRESULT TPrinterForm::HandleMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == WM_DISPLAYWIDTH) resize(Printer->width(), height());
  return 0;
}

void TPrinterForm::PrinterChanged() {
  bool printed;
  unsigned lines;
  {
    std::lock_guard guard(Printer1403.Lock());
    printed = Printer1403.TakeNewLines();
    lines = Printer1403.LineCount();
  }
  Printer->RefreshRecords();
  if (printed && !Turbo)
    Printer->SetScrollPosition(static_cast<int>(lines) - Printer->VisibleLines());
  RefreshWindow();
}

void TPrinterForm::RefreshWindow() {
  Printer->RefreshRecords();
  unsigned lines;
  {
    std::lock_guard guard(Printer1403.Lock());
    lines = Printer1403.LineCount();
  }
  LALineCount->setText(QString::number(lines));
}

void TPrinterForm::Timer1Timer() {
  RefreshWindow();
}

void TPrinterForm::CBSizeClick() {
  QFont font = Printer->font();
  font.setPointSize(CBSize->isChecked() ? 8 : 6);
  Printer->setFont(font);
}

void TPrinterForm::resizeEvent(QResizeEvent*) {
  FormResize();
}

void TPrinterForm::FormResize() {
  const int panelHeight = Panel1->sizeHint().height();
  Panel1->setGeometry(0, height() - panelHeight, width(), panelHeight);
  Printer->setGeometry(0, 0, width(), std::max(0, height() - panelHeight));
  Printer->Relayout(false);
}
