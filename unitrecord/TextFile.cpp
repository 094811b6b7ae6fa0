/*
 * Writes a record list to a file as CR LF lines through a TAtomicFile, calling Commit only after
 * every line is written, and optionally pads and converts each line.
 */
#include "unitrecord/TextFile.h"

#include "platform/AtomicFile.h"

#include <algorithm>

void SaveLines(const std::string& fileName, const TRecordList& lines) {
  TAtomicFile file(fileName);
  for (std::string_view line : lines) {
    file.Write(line);
    file.Write("\r\n");
  }
  file.Commit();
}

void SaveLines(const std::string& fileName, const TRecordList& lines, size_t width,
               char (*convert)(char)) {
  TAtomicFile file(fileName);
  std::string text;
  for (std::string_view line : lines) {
    text.assign(line);
    // This only pads: a line longer than width keeps all its characters.
    text.resize(std::max(text.size(), width), ' ');
    if (convert != nullptr)
      for (char& c : text)
        c = convert(c);
    text += "\r\n";
    file.Write(text);
  }
  file.Commit();
}
