#pragma once
// The 1402 card read-punch window: a view of the machine's card read-punch (TCardReadPunch), its
// hopper and five stackers on a unit record display, and the operator's Open, Deck and Load
// buttons.
//
// The device takes its requests on the senders' threads; after each that completes it raises its
// Changed notice unless Turbo is on, and the window refreshes (display, card count, buttons) when
// the notice arrives. The operator's actions always refresh. Load is enabled only while the
// processor is idle.
//
// Everything here runs on the window thread.
#include "gui/Messages.h"
#include "platform/QtNotice.h"
#include "unitrecord/CardReadPunch.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TMachine;
class TUnitRecordDisplay;

class TReaderForm : public QWidget, public TMessageTarget {
  Q_OBJECT
public:
  explicit TReaderForm(TMachine& machine, QWidget* parent = nullptr);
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
  void FormCreate();
  void FormResize();
  // Runs an operator's action and refreshes the window, also when the action fails.
  void RefreshAfter(const std::function<void()>& action);
  // The display and the radio buttons follow the deck the device shows (a reset shows the hopper).
  void ShowDeck();
  QRadioButton* DeckButton(TDeckId id) const;

  TMachine& Machine;
  TCardReadPunch& Reader;
  std::unique_ptr<TNoticeConnection> ReaderNotice;
};
