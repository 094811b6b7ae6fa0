#pragma once
// The 1403 printer window: the print list of TPrinter1403 on a unit record display, the line
// count, and the device requests (WM_DEVICEREQUEST) of the processor, the console and the
// scripts, sent to PrinterWindow.
//
// After a request that completes the window refreshes unless Turbo is on, and a printed line
// scrolls the newest lines into view; a 250 ms timer refreshes in any case, so with Turbo on
// printing costs no painting per line. Destroying the window writes the print list to
// "TAVRO.PRN" in the current directory.
//
// Everything here runs on the window thread.
#include "core/Messages.h"
#include "unitrecord/Printer.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QTimer;
class TUnitRecordDisplay;

class TPrinterForm : public QWidget, public TMessageTarget {
  Q_OBJECT
public:
  explicit TPrinterForm(QWidget* parent = nullptr);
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
  void FormDestroy();
  void FormResize();

  TPrinter1403 Printer1403;
};
