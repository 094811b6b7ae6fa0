#pragma once
// The 1402 card read-punch window: the hopper and the five stackers of TCardReadPunch on a unit
// record display, the operator's Open, Deck and Load buttons, and the device requests
// (WM_DEVICEREQUEST) of the processor, the console and the scripts, sent to ReaderWindow.
//
// After a request that completes the window refreshes (display, card count, buttons) unless Turbo
// is on; a request that fails shows the standard error box and skips the refresh. The operator's
// actions always refresh.
//
// Everything here runs on the window thread.
#include "core/Messages.h"
#include "unitrecord/CardReadPunch.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TUnitRecordDisplay;

class TReaderForm : public QWidget, public TMessageTarget {
  Q_OBJECT
public:
  // charMap: the character set processor, which translates card files. programDirectory: where
  // the Open dialog starts. arguments: the command line without the program name; a first
  // argument naming a card file is loaded at once.
  TReaderForm(TCharMap& charMap, const std::string& programDirectory,
              const std::vector<std::string>& arguments = {}, QWidget* parent = nullptr);
  ~TReaderForm() override;

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  TCardReadPunch& Device() { return Reader; }

  void PBOpenClick();
  void PBDeckClick();
  void PBLoadClick();
  void RBClick(int tag);
  void CBSizeClick();
  // The display, the card count and the button states.
  void RefreshWindow();

  // The Open dialog: the chosen file's full name, or empty when cancelled. Tests replace it.
  std::function<QString(QWidget* parent, const QString& filter, const QString& defaultExtension,
                        const QString& initialDirectory)>
      OpenDialog;

  TUnitRecordDisplay* Hopper;
  QWidget* Panel1;
  QPushButton* PBOpen;
  QPushButton* PBDeck;
  QPushButton* PBLoad;
  QLabel* Label1;
  QLabel* LACardCount;
  QRadioButton* RBRdr;
  QRadioButton* RBStkrNR;
  QRadioButton* RBStkrR1;
  QRadioButton* RBStkr82;
  QRadioButton* RBStkrP4;
  QRadioButton* RBStkrNP;
  QCheckBox* CBSize;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void CreateControls();
  void FormCreate(const std::vector<std::string>& arguments);
  void FormResize();
  // Runs an operator's action and refreshes the window, also when the action fails.
  void RefreshAfter(const std::function<void()>& action);
  // The display and the radio buttons follow the deck the device shows (a reset shows the hopper).
  void ShowDeck();
  QRadioButton* DeckButton(TDeckId id) const;

  TCardReadPunch Reader;
};
