#pragma once
// The character set processor window: the source of the mapping (the Character Map Control file
// or the string typed below), the active mapping string, and the report of the last card file
// loaded.
//
// The card read-punch loads card files through the TCharMap this window holds. A load that
// translates the whole file hides the window; one that stops at an unmapped character shows it,
// so the operator sees the report of the failing file beside the error.
//
// Everything here runs on the window thread.
#include "charsets/CharMap.h"

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

class TCharMapForm : public QWidget {
  Q_OBJECT
public:
  // cmcFileName: program directory + program base name + ".CMC".
  explicit TCharMapForm(const std::string& cmcFileName, QWidget* parent = nullptr);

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

  TCharMap Map;
};
