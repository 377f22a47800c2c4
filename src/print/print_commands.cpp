/*
 * Connects the print engine to the interpreter: print opcodes go to rPrint with the current task
 * number, and the run services point at the engine and the break code.
 */
#include "print/print_commands.h"

#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "print/print_engine.h"
#include "print/report_breaks.h"
#include "task/interp_state.h"

namespace print {

void registerPrintCommands() {
    const interp::CommandHandler print = [](const task::_COMMANDSCTL& command, short pc, pm::HWND) {
        return rPrint(command, pc, task::sTaskNum);
    };
    // OP_BREAK belongs to the same opcode family but is left out here; breaks are reached through
    // the rBreak service instead.
    for (int op : task::opcodesOf(task::OpFamily::Print))
        if (op != interp::OP_BREAK) interp::registerCommandHandler(op, print);
    interp::RunServices& services = interp::runServices();
    services.CallOpenPrint = CallOpenPrint;
    services.ClosePrn = ClosePrn;
    services.PrnNewStatus = [](short status) {
        if (isBreakStatus(status))
            BreakNewStatus(status);
        else
            PrnNewStatus(status);
    };
    services.rBreak = rBreak;
    services.LastBreak = LastBreak;
}

}  // namespace print
