#pragma once
// The texts and figures of the core storage display, apart from its widget.
#include <cstdint>
#include <string>

// 100 characters over the columns of a row: "0....^...10....^...20 ... 90....^....".
std::string CoreRuler();

// The scroll bar's maximum (in rows of 100) for a core size and the rows that fit: the rows
// beyond the last screenful, but at least 5.
int CoreScrollMaximum(unsigned coreSize, int visibleRows);

// The readout of a mouse press: for address 123 holding an A with a word mark,
// ` 123="A"+WM ($31) `.
std::string CoreReadoutText(unsigned address, uint16_t cell);
