#include "unitrecord/IBM1403.h"

#include "console/Guarded.h"
#include "console/WindowRegistry.h"
#include "unitrecord/URecDisp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

TPrinterForm::TPrinterForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  CreateControls();
  FormCreate();
  Timer1->start();
}

TPrinterForm::~TPrinterForm() {
  FormDestroy();
}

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
  Printer->SetRecords(&Printer1403.PrintList());
  Printer->Loaded(this);
  PrinterWindow = this;
  RegisterWindow(TWindowId::Printer, this);
  FormResize();
}

void TPrinterForm::FormDestroy() {
  HWND self = this;
  PrinterWindow.compare_exchange_strong(self, nullptr);
  Guarded([this] { Printer1403.WriteOutputFile(); });
}

LRESULT TPrinterForm::HandleMessage(UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
  case WM_DEVICEREQUEST:
    switch (Printer1403.HandleRequest(*reinterpret_cast<const TDeviceRequest*>(lParam))) {
    case TPrinterUpdate::ScrollAndRefresh:
      Printer->SetScrollPosition(static_cast<int>(Printer1403.LineCount()) -
                                 Printer->VisibleLines());
      RefreshWindow();
      break;
    case TPrinterUpdate::Refresh: RefreshWindow(); break;
    case TPrinterUpdate::None: break;
    }
    break;
  case WM_DISPLAYWIDTH: resize(Printer->width(), height()); break;
  default: break;
  }
  return 0;
}

void TPrinterForm::RefreshWindow() {
  Printer->RefreshRecords();
  LALineCount->setText(QString::number(Printer1403.LineCount()));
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
  Printer->setGeometry(0, 0, Printer->width(), std::max(0, height() - panelHeight));
  Printer->Relayout();
}
