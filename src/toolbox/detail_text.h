// The text form of a printer detail file: one line per 74-byte record.
//
//   record "LASER PRINTER"               records that hold no escape sequence: their 74 bytes
//   esc 0  hex=1B45 label="RESET"        records 3-22: sequence 0-19 in hexadecimal, the label in
//                                        bytes 0-19 and a tail in bytes 70-73 when they are not blank
#pragma once

#include <string>
#include <string_view>

#include "print/printer_detail_file.h"

namespace toolbox {

std::string disassembleDetail(const print::PrinterDetailFile& file);
// Throws TextError naming the line of the first problem.
print::PrinterDetailFile assembleDetail(std::string_view text);

}  // namespace toolbox
