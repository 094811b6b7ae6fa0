#include "unitrecord/TextFile.h"

#include "platform/AtomicFile.h"

void SaveLines(const std::string& fileName, const TRecordList& lines) {
  TAtomicFile file(fileName);
  for (std::string_view line : lines) {
    file.Write(line);
    file.Write("\r\n");
  }
  file.Commit();
}
