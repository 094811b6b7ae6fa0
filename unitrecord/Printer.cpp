#include "unitrecord/Printer.h"

#include "charsets/CharMap.h"
#include "core/Exceptions.h"
#include "core/Registers.h"
#include "core/Storage.h"
#include "unitrecord/TextFile.h"

#include <algorithm>
#include <array>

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
  std::array<char, 64> map;
  map.fill(' ');
  const std::string text = MappingString.Get();
  std::copy_n(text.begin(), std::min<size_t>(text.size(), map.size()), map.begin());
  std::string line(PrintLineLength, ' ');
  char* out = line.data();
  // The code a position prints: its character, or in word-mark print 1 for a word mark, else 0.
  const unsigned shift = wordMarks ? 7 : 0, mask = wordMarks ? 1 : CellCode;
  if (CoreWatched()) {
    for (unsigned ad = 201; ad <= 332; ++ad) {
      // A storage stop during the line leaves BAR at the failing position.
      BAR = static_cast<uint16_t>(ad);
      out[ad - 201] = map[(CoreReadCell(ad) >> shift) & mask];
    }
  } else {
    // Nothing watched: positions 201-332 lie in the smallest storage, so no read can fail.
    for (unsigned ad = 201; ad <= 332; ++ad)
      out[ad - 201] = map[(CoreCellRelaxed(ad) >> shift) & mask];
    BAR = 332;
  }
  Lines.push_back(line);
  Lines.append(Pending, {});
  Pending = 0;
}

void TPrinter1403::CarriageControl(uint16_t modifier) {
  if (modifier >= 1000) {
    Lines.append(modifier - 1000u, {});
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
