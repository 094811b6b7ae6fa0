#include "tape/TapeUnits.h"

#include "core/Exceptions.h"
#include "core/Registers.h"
#include "core/Storage.h"

namespace {
// Which unit a failure happened on, the file mounted there and, for a record moved, where that
// record begins: with four tapes mounted, "Tape Read Error" alone says too little.
std::string Whereabouts(const TTapeDrive& drive, uint16_t op) {
  std::string text = " (tape unit " + std::to_string(drive.UnitNumber());
  // A failed mount leaves the old file's name: the message names the new one.
  if (op != TapeMount && !drive.FileName().empty()) text += ": " + drive.FileName();
  const bool record = op == TapeRead || op == TapeWrite || op == TapeLoadKey || op == TapeWriteMark;
  if (record && !drive.Image().Empty())
    text += ", record at byte " + std::to_string(drive.RecordStart());
  return text + ")";
}
} // namespace

TTapeUnits::TTapeUnits() {
  for (unsigned i = 0; i < TapeUnitCount; ++i) {
    auto drive = std::make_unique<TTapeDrive>(static_cast<uint8_t>(i + 1));
    drive->OnCoreRead = [](uint16_t AD, bool& WM, uint8_t& CH) {
      const TCoreChar c = CoreReadWM(AD);
      WM = c.WM;
      CH = c.CH;
    };
    drive->OnCoreWrite = [](uint16_t AD, bool WM, uint8_t CH) { CoreWriteBoth(AD, WM, CH); };
    drive->OnLoadClick = [](TTapeDrive&) { State = InitialTape; };
    Drives[i] = std::move(drive);
  }
}

void TTapeUnits::HandleRequest(const TDeviceRequest& request) {
  if (request.Modifier == 0) {
    if (request.Op != TapeReset)
      RaiseIOCheck("Invalid I/O Op for All Tape Units: " + std::to_string(request.Op), 0);
    for (auto& drive : Drives)
      drive->ResetDrive();
    Changed.Raise();
    return;
  }
  TTapeDrive& drive = Unit(request.Modifier);
  try {
    Operate(drive, request);
  } catch (const EProcessCheck& e) {
    // A storage check while the drive moved data: its address, as the processor would give it.
    SetStop(MachineCheck, e.Message() + std::to_string(e.Address));
  } catch (const std::exception& e) {
    SetStop(MachineCheck, e.what() + Whereabouts(drive, request.Op));
  }
  const bool transfer = request.Op == TapeRead || request.Op == TapeWrite;
  if (!transfer || !Turbo) Changed.Raise();
}

intptr_t TTapeUnits::HandlePatch(const TTapePatch& patch) {
  Unit(patch.Unit).ZapByte(patch.Position, static_cast<uint8_t>(patch.Value & 0xFF));
  return 0;
}

TTapeDrive& TTapeUnits::Unit(unsigned unit) {
  if (unit < 1 || unit > TapeUnitCount)
    RaiseIOCheck("Invalid tape unit: " + std::to_string(unit), 0);
  return *Drives[unit - 1];
}

void TTapeUnits::Operate(TTapeDrive& drive, const TDeviceRequest& request) {
  // The count starts as ChrsTransferred: a drive that refuses before the transfer leaves it.
  uint16_t count = ChrsTransferred;
  auto transfer = [&](auto operation, uint16_t address) {
    try {
      (drive.*operation)(address, count);
    } catch (...) {
      ChrsTransferred = count;
      throw;
    }
    ChrsTransferred = count;
  };
  switch (request.Op) {
  case TapeMount: drive.Mount(request.Text != nullptr ? *request.Text : std::string()); break;
  case TapeLoadKey:
    transfer(&TTapeDrive::ReadRecord, 1);
    if (drive.OnLoadClick) drive.OnLoadClick(drive);
    break;
  case TapeRead:
  case TapeWrite:
    transfer(request.Op == TapeRead ? &TTapeDrive::ReadRecord : &TTapeDrive::WriteRecord, BAR);
    BAR = static_cast<uint16_t>(BAR + count);
    break;
  case TapeIndicateOff: drive.IndicateOff(); break;
  case TapeProtectOn: drive.SetWriteProtect(true); break;
  case TapeProtectOff: drive.SetWriteProtect(false); break;
  case TapeRewind: drive.Rewind(); break;
  case TapeRewindUnload: drive.Unload(); break;
  case TapeWriteMark: drive.WriteTapeMark(); break;
  default: RaiseIOCheck("Invalid I/O Op for Tape: " + std::to_string(request.Op), 0);
  }
  // The end-of-reel indicator shows the indicate of the unit the processor works with.
  switch (request.Op) {
  case TapeRead:
  case TapeWrite:
  case TapeIndicateOff:
  case TapeRewind:
  case TapeRewindUnload:
  case TapeWriteMark: EndOfReelInd = drive.IndicateOn(); break;
  default: break;
  }
}

void TTapeUnits::MountForWriting(unsigned unit, const std::string& fileName) {
  TTapeDrive& drive = Unit(unit);
  drive.Mount(fileName);
  drive.SetWriteProtect(false);
  drive.UpdateDisplay();
  Changed.Raise();
}

void TTapeUnits::SaveWrittenTapes() {
  std::string failures;
  for (auto& drive : Drives) {
    if (!drive->Written() || drive->Image().Empty()) continue;
    try {
      drive->Unload();
    } catch (const std::exception& e) {
      failures += (failures.empty() ? "" : "\r") + std::string(e.what());
    }
  }
  Changed.Raise();
  if (!failures.empty()) throw Exception(failures);
}
