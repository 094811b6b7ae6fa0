#pragma once
// The 1403 printer window: a view of the machine's printer (TPrinter1403), its print list on a
// unit record display and the line count.
//
// The printer takes its requests on the senders' threads; after each that completes it raises its
// Changed notice unless Turbo is on, and the window refreshes when the notice arrives, bringing the
// newest lines into view after a print. A 250 ms timer refreshes in any case, so with Turbo on
// printing costs no painting per line. The print file is written by the program at its end.
//
// Everything here runs on the window thread.
#include "gui/Messages.h"
#include "platform/QtNotice.h"
#include "unitrecord/Printer.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QTimer;
class TRecordSource;
class TUnitRecordDisplay;

class TPrinterForm : public QWidget, public TMessageTarget {
  Q_OBJECT
public:
  explicit TPrinterForm(TPrinter1403& printer, QWidget* parent = nullptr);
  ~TPrinterForm() override;

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  TPrinter1403& Device() { return Printer1403; }

  void Timer1Timer();
  void CBSizeClick();
  // The display and the line count.
  void RefreshWindow();

  TUnitRecordDisplay* Printer;
  QWidget* Panel1;
  QLabel* Label1;
  QLabel* LALineCount;
  QCheckBox* CBSize;
  QTimer* Timer1;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void CreateControls();
  void FormCreate();
  void FormResize();
  void PrinterChanged();

  TPrinter1403& Printer1403;
  std::unique_ptr<TRecordSource> PrintSource;
  std::unique_ptr<TNoticeConnection> PrinterNotice;
};
