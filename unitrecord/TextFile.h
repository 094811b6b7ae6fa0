#pragma once
// The unit record lists (decks, the print list) and the text files written from them.
#include <deque>
#include <string>

// One record a line, first record first. A deque, because the hopper feeds from its front: taking
// the first card of a long deck must not move the rest.
using TRecordList = std::deque<std::string>;

// One line per element, each ended by CR LF; an existing file is replaced, an empty list gives an
// empty file. Throws Exception naming the file and the system's reason when the file cannot be
// written; an existing file is then left as it was.
void SaveLines(const std::string& fileName, const TRecordList& lines);
