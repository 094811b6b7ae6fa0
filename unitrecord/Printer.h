#pragma once
// The 1403 printer without its window: the print list and the carriage.
//
// A print line is formed from storage 201-332, through the active mapping string (BcdToMapChar),
// so a printout follows the character set of the card file loaded last. There is no carriage
// tape: a skip or space is a number of empty lines, added at once or after the next printed line
// (the pending space), and the processor's channel tests work on the line count.
//
// Window thread only: the processor, console and script threads reach it through sent requests,
// handled one at a time while the sender waits. BAR and PrinterLineCount are processor registers
// written here while the processor is blocked in its request.
#include "core/DeviceRequest.h"
#include "unitrecord/TextFile.h"

#include <string>

constexpr unsigned PrintLineLength = 132;

// What the window does after a request.
enum class TPrinterUpdate {
  None,            // the request failed, or Turbo is on: the timer refreshes
  Refresh,         // refresh the display and the line count
  ScrollAndRefresh // a line was printed: bring the newest lines into view, then refresh
};

class TPrinter1403 {
public:
  // Handles one WM_DEVICEREQUEST. Failures throw (EIOCheck for an unknown operation, the storage
  // errors while forming a line, Exception for a file); the window's refresh is then skipped.
  TPrinterUpdate HandleRequest(const TDeviceRequest& request);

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

private:
  TRecordList Lines;
  unsigned Pending = 0;
};
