#include "tape/IBM729IV.h"

#include "core/CPU.h"
#include "gui/Guarded.h"
#include "gui/Messages.h"
#include "gui/WindowRegistry.h"
#include "machine/ConsoleLogic.h"
#include "tape/TapeDisp.h"

#include <QTimer>

#include <stdexcept>

TTapeUnitForm::TTapeUnitForm(TTapeUnits& units, QWidget* parent)
    : QWidget(parent, Qt::Window), Units(units) {
  setWindowTitle(QStringLiteral("IBM Emulation - 729IV Tape Units"));
  move(698, 185);
  resize(325, 420);
  for (unsigned i = 0; i < TapeUnitCount; ++i) {
    auto* panel = new TTapeDrivePanel(Units.Drive(i + 1), Units.Lock(), this);
    panel->setObjectName(QStringLiteral("TapeDrive%1").arg(i + 1));
    panel->setGeometry(5, 5 + static_cast<int>(i) * 65, 310, 60);
    panel->Action = [this](const std::function<void()>& operation) {
      OperateDevice(Units, operation);
    };
    // The Load button stores into storage: only while the processor is idle.
    panel->LoadAction = [this](const std::function<void()>& operation) {
      if (!WhileProcessorIdle([&] { OperateDevice(Units, operation); }))
        throw std::runtime_error("The processor is running: stop it before loading a tape record");
    };
    connect(panel, &TTapeDrivePanel::Operated, this, [this] { UnitsChanged(); });
    Panels[i] = panel;
  }
  TIRefresh = new QTimer(this);
  TIRefresh->setInterval(250);
  connect(TIRefresh, &QTimer::timeout, this, [this] { Guarded([this] { RefreshWindow(); }); });
  TIRefresh->start();
  RegisterWindow(TWindowId::Tape, this);
  UnitsNotice =
      std::make_unique<TNoticeConnection>(Units.Changed, this, [this] { UnitsChanged(); });
}

TTapeUnitForm::~TTapeUnitForm() = default;

void TTapeUnitForm::RefreshWindow() {
  for (TTapeDrivePanel* panel : Panels)
    panel->Refresh();
}

void TTapeUnitForm::UnitsChanged() {
  RefreshWindow();
  // The console's status follows a request of the scripts or a button (a tape loaded, a machine
  // check). While the processor runs it shows the run, and its stop brings the status up to date
  // anyway; an update now would redraw the registers, which Turbo keeps still.
  if (ProcessorBusy()) return;
  // On the window thread a send is a direct call.
  SendMessage(ConsoleWindow.load(), WM_CONSOLECOMMAND, CmdUpdateStatus, 0);
}
