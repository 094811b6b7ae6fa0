#pragma once
// The text files written from the unit record lists (decks, the print list).
#include "unitrecord/RecordList.h"

#include <string>

// One line per element, each ended by CR LF; an existing file is replaced, an empty list gives an
// empty file. Throws Exception naming the file and the system's reason when the file cannot be
// written; an existing file is then left as it was.
void SaveLines(const std::string& fileName, const TRecordList& lines);
// The same with each line blank-padded to width, then each character passed through convert when
// one is given (a card in another card code), the list left as it is.
void SaveLines(const std::string& fileName, const TRecordList& lines, size_t width,
               char (*convert)(char) = nullptr);
