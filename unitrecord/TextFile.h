#pragma once
// The text files written from the unit record lists (decks, the print list).
#include "unitrecord/RecordList.h"

#include <string>

// One line per element, each ended by CR LF; an existing file is replaced, an empty list gives an
// empty file. Throws Exception naming the file and the system's reason when the file cannot be
// written; an existing file is then left as it was.
void SaveLines(const std::string& fileName, const TRecordList& lines);
