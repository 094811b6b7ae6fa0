#pragma once
// The 1403 printer without its window: the print list and the carriage.
//
// A print line is formed from storage 201-332, through the active mapping string (BcdToMapChar),
// so a printout follows the character set of the card file loaded last. There is no carriage
// tape: a skip or space is a number of empty lines, added at once or after the next printed line
// (the pending space), and the processor's channel tests work on the line count.
//
// Threads: requests come from any thread and run on the sender's thread under the device's lock
// (TDevice), which the window's reads take too. Changed is raised after every request that
// completes while Turbo is off. BAR and PrinterLineCount are processor registers, written here
// while the processor waits in its request.
#include "core/DeviceRequest.h"
#include "unitrecord/TextFile.h"

#include <string>
#include <utility>

constexpr unsigned PrintLineLength = 132;

class TPrinter1403 : public TDevice {
public:
  // Under Lock(). Failures throw (EIOCheck for an unknown operation, the storage errors while
  // forming a line, Exception for a file); Changed is then not raised.
  void HandleRequest(const TDeviceRequest& request) override;

  void Reset();                                 // 1: empty the print list; the pending space stays
  void Save(const std::string& fileName) const; // 5: CR LF lines, the file replaced
  void PrintLine(bool wordMarks);               // 7
  void CarriageControl(uint16_t modifier);      // 8: 1000 + n at once, n after the next print
  void ReportLineCount() const;                 // 9: PrinterLineCount := lines of the print list

  // At program end: the print list goes to "TAVRO.PRN" in the current directory.
  void WriteOutputFile() const;

  const TRecordList& PrintList() const { return Lines; }
  // For the window's display, which shows the list in place.
  TRecordList& PrintList() { return Lines; }
  unsigned LineCount() const { return static_cast<unsigned>(Lines.size()); }
  unsigned PendingSpace() const { return Pending; }
  // Whether a line was printed, with Turbo off, since the window last looked: it then brings the
  // newest lines into view. Looking clears it.
  bool TakeNewLines() { return std::exchange(NewLines, false); }

private:
  TRecordList Lines;
  unsigned Pending = 0;
  bool NewLines = false;
};
