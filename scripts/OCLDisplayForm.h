#pragma once
// The script display window: what DISPLAY and IARCHECK have to say to the operator, as labels
// placed line by line, with Continue and Cancel at the bottom edge and option lines to click. A
// view of TOCLDisplay; WM_SCRIPTDISPLAY (posted by the script thread) shows and hides it.
//
// Its answers go to the script thread without waiting for it: Continue and an option line wake
// the wait the window was shown for, Cancel ends the script it was shown for.
//
// Window thread only.
#include "gui/Messages.h"
#include "platform/QtNotice.h"
#include "scripts/OCLDisplay.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class TOCLThread;

// The platform colour value ($00BBGGRR, or ColourInfoBk) as a Qt colour.
QColor DisplayColour(uint32_t colour);

class TOCLDisplayForm : public QWidget, public TMessageTarget {
  Q_OBJECT
public:
  TOCLDisplayForm(TOCLDisplay& display, TOCLThread& thread, QWidget* parent = nullptr);
  ~TOCLDisplayForm() override;

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void PBContinueClick();
  void PBCancelClick();
  void ClickHandler(int tag);

  QPushButton* PBContinue;
  QPushButton* PBCancel;
  // The lines as last laid out, in order.
  const std::vector<QLabel*>& LineLabels() const { return Labels; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Rebuild();
  void PlaceButtons();

  TOCLDisplay& Display;
  TOCLThread& Thread;
  TDisplaySnapshot Shown;
  std::vector<QLabel*> Labels;
  TNoticeConnection DisplayChanged;
};
