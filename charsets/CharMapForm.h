#pragma once
// The character set processor window: the source of the mapping (the Character Map Control file
// or the string typed below), the active mapping string, and the report of the last card file
// loaded.
//
// A view of the machine's character set processor (TCharMap), through which the card read-punch
// loads card files, under the card read-punch's lock, which the window takes to read the report.
// A load that translates the whole file hides the window; one that stops at an unmapped character
// shows it, so the operator sees the report of the failing file beside the error. A load on
// another thread reaches the window through a queued call.
//
// Everything here runs on the window thread.
#include "charsets/CharMap.h"

#include <QWidget>

#include <mutex>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

class TCharMapForm : public QWidget {
  Q_OBJECT
public:
  // lock: the card read-punch's, which guards map.
  TCharMapForm(TCharMap& map, std::mutex& lock, QWidget* parent = nullptr);
  ~TCharMapForm() override;

  TCharMap& CharMap() { return Map; }

  void FormActivate();
  void EBCharMapChange();
  void RBUseCMCClick();

  QWidget* Panel1;
  QLabel* Label1;
  QRadioButton* RBUseCMC;
  QRadioButton* RBUseEBM;
  QLineEdit* EBCharMap;
  QListWidget* LBCharMap;

protected:
  bool event(QEvent* event) override;

private:
  void CreateControls();
  void FormCreate();
  void ShowReport();
  void LoadFinished(TWindowAction action);

  TCharMap& Map;
  std::mutex& MapLock;
};
