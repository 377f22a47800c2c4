// The print family's place in the run: its opcodes and the run services it owns.
#pragma once

namespace print {

// Registers OP_PRINT, OP_SKIP and OP_PRINT_TITLE with the interpreter and fills the run services
// CallOpenPrint, ClosePrn, PrnNewStatus, rBreak and LastBreak.
void registerPrintCommands();

}  // namespace print
