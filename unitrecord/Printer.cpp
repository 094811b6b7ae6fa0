#include "unitrecord/Printer.h"

#include "charsets/CharMap.h"
#include "core/Exceptions.h"
#include "core/Registers.h"
#include "core/Storage.h"
#include "unitrecord/TextFile.h"

void TPrinter1403::HandleRequest(const TDeviceRequest& request) {
  bool printed = false;
  switch (request.Op) {
  case PrinterClear: Reset(); break;
  case PrinterSave: Save(request.Text != nullptr ? *request.Text : std::string()); break;
  case PrinterPrint:
    PrintLine(request.Modifier == 1);
    printed = true;
    break;
  case PrinterCarriage: CarriageControl(request.Modifier); break;
  case PrinterLineCountRequest: ReportLineCount(); break;
  default: RaiseIOCheck("Invalid I/O Op for PRN: " + std::to_string(request.Op), 0);
  }
  if (Turbo) return;
  if (printed) NewLines = true;
  Changed.Raise();
}

void TPrinter1403::Reset() {
  Lines.clear();
}

void TPrinter1403::Save(const std::string& fileName) const {
  SaveLines(fileName, Lines);
}

void TPrinter1403::PrintLine(bool wordMarks) {
  // One copy of the map per line rather than a lock per character.
  const std::string map = MappingString.Get();
  std::string line;
  line.reserve(PrintLineLength);
  for (unsigned ad = 201; ad <= 332; ++ad) {
    // A storage stop during the line leaves BAR at the failing position.
    BAR = static_cast<uint16_t>(ad);
    TCoreChar c = CoreReadWM(ad);
    uint8_t code = wordMarks ? (c.WM ? 1 : 0) : c.CH;
    line += code < map.size() ? map[code] : ' ';
  }
  Lines.push_back(std::move(line));
  Lines.insert(Lines.end(), Pending, std::string());
  Pending = 0;
}

void TPrinter1403::CarriageControl(uint16_t modifier) {
  if (modifier >= 1000) {
    Lines.insert(Lines.end(), modifier - 1000u, std::string());
    Pending = 0;
  } else {
    Pending = modifier;
  }
}

void TPrinter1403::ReportLineCount() const {
  PrinterLineCount = static_cast<uint16_t>(Lines.size());
}

void TPrinter1403::WriteOutputFile() const {
  Save("TAVRO.PRN");
}
