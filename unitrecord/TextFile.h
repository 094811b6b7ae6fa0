#pragma once
// Text files written from the unit record lists (stackers, print file).
#include <string>
#include <vector>

// One line per element, each ended by CR LF; an existing file is replaced, an empty list gives an
// empty file. Throws Exception when the file cannot be written.
void SaveLines(const std::string& fileName, const std::vector<std::string>& lines);
