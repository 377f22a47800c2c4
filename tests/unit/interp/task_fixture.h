// A task program built in memory for the interpreter's tests: fields in a variable pool, commands,
// ranges, general records and external commands, installed into the task layer's tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "interp/blocks.h"
#include "interp/dialog.h"
#include "interp/exec_window.h"
#include "interp/interp_services.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/task_loader.h"
#include "task/task_tables.h"
#include "values/value_conversions.h"

namespace interp_test {

inline task::_COMMANDSCTL command(short op, short p1 = -1, short p2 = -1, short p3 = -1, short gotoMtg = -1,
                                  char gotoVal = ' ', short gotoCmd = -1) {
    task::_COMMANDSCTL c;
    c.sCmdOpCode = op;
    c.sParam1 = p1;
    c.sParam2 = p2;
    c.sParam3 = p3;
    c.GotoMtg = gotoMtg;
    c.GotoMtgVal = gotoVal;
    c.sGotoCmd = gotoCmd;
    return c;
}

// A command that runs only when flag `mtg` is in state `val` (a single condition is condition 2: a
// command with only condition 1 runs unconditionally).
inline task::_COMMANDSCTL when(task::_COMMANDSCTL c, short mtg, char val) {
    c.Mtg2 = mtg;
    c.Mtg2Val = val;
    return c;
}

inline task::_COMMANDSCTL when2(task::_COMMANDSCTL c, short mtg1, char val1, short mtg2, char val2,
                                short boolCode) {
    c.Mtg1 = mtg1;
    c.Mtg1Val = val1;
    c.Mtg2 = mtg2;
    c.Mtg2Val = val2;
    c.sBoolCode = boolCode;
    return c;
}

class TaskBuilder {
  public:
    TaskBuilder() {
        task::_GnrlStruct g;
        g.sInitLabel = -1;
        g.sMainLabel = 0;
        g.sTermLabel = -1;
        general.push_back(g);
    }

    // A field of type `type` with `length` stored bytes (a vector when rep >= 2); numbers get the
    // display width `display` and `decimals`.
    short field(char type, std::uint16_t length, std::uint16_t rep = 0, std::uint16_t display = 0,
                char subType = '0') {
        task::_FldStruct f;
        f.Format.cType = type;
        f.Format.cSubType = subType;
        f.Format.sLength = display ? display : length;
        f.lBufPtr = static_cast<std::int32_t>(pool.size());
        f.sRepFactor = rep;
        f.sLength = length;
        pool.resize(pool.size() + task::fieldExtent(f), type == 'X' ? ' ' : 0);
        if (task::isVector(f)) std::memset(pool.data() + f.lBufPtr, 0, 4);
        fields.push_back(f);
        return static_cast<short>(fields.size() - 1);
    }
    short num(char type = 'F', double v = 0, std::uint16_t display = 10) {
        const std::uint16_t len = static_cast<std::uint16_t>(values::storedWidth(type));
        const short f = field(type, len, 0, display, type == 'F' || type == 'R' ? '2' : '0');
        initial.push_back({f, v});
        return f;
    }
    short text(std::string_view value, std::uint16_t length) {
        const short f = field('X', length);
        std::memcpy(pool.data() + fields[f].lBufPtr, value.data(),
                    value.size() < length ? value.size() : length);
        return f;
    }
    short cmd(task::_COMMANDSCTL c) {
        commands.push_back(c);
        return static_cast<short>(commands.size() - 1);
    }

    // Installs the program into the task tables and resets the interpreter for a new run.
    void install() {
        task::TaskProgram p;
        p.windows.resize(static_cast<std::size_t>(windowCount));
        // Subscreen s shows window subscreenWindows[s] (none past the list).
        p.windowFields.resize(static_cast<std::size_t>(subscreenCount));
        for (std::size_t s = 0; s < p.windowFields.size(); ++s) {
            p.windowFields[s].sSubScreen = static_cast<std::uint16_t>(s);
            p.windowFields[s].sWindowID =
                static_cast<std::uint16_t>(s < subscreenWindows.size() ? subscreenWindows[s] : -1);
        }
        p.varPool.assign(pool.begin(), pool.end());
        p.fields = fields;
        p.commands = commands;
        p.ranges = ranges;
        p.general = general;
        p.extCommands = externals;
        task::installProgram(std::move(p));
        interp::resetInterpreter();
        for (const auto& [f, v] : initial) setNum(f, v);
    }

    static void uninstall() {
        interp::resetInterpreter();
        task::sVirWipe();
    }

    // A task-call external command for task `number`.
    short taskCall(std::int16_t number) {
        task::_ExternalCommand e;
        e.acServer[0] = static_cast<char>(number & 0xFF);
        e.acServer[1] = static_cast<char>((number >> 8) & 0xFF);
        externals.push_back(e);
        return static_cast<short>(externals.size() - 1);
    }

    static void setNum(short f, double v) {
        task::VsHighPut(f, values::TransDoubleToOut(static_cast<std::uint16_t>(f), v));
    }
    static double getNum(short f) { return values::TransInpToDouble(static_cast<std::uint16_t>(f)); }
    static void setText(short f, std::string_view v) {
        std::string s(v);
        s.resize(task::pFldStruct[f].sLength, ' ');
        task::VsHighPut(f, s.data());
    }
    static std::string getText(short f) {
        std::string s(task::pFldStruct[f].sLength, '\0');
        task::VsHighGet(f, s.data());
        return s;
    }

    std::vector<task::_FldStruct> fields;
    std::vector<unsigned char> pool;
    std::vector<task::_COMMANDSCTL> commands;
    std::vector<task::_RANGES_STRUCTURE> ranges;
    std::vector<task::_GnrlStruct> general;
    std::vector<task::_ExternalCommand> externals;
    std::vector<std::pair<short, double>> initial;
    int subscreenCount = 0;
    int windowCount = 0;
    std::vector<std::int16_t> subscreenWindows;  // window of subscreen i
};

// Runs one command function as if command `pc` were executing (its GotoMtg receives the flag).
inline void asRunning(short pc) {
    task::ExecArea.sPrgCount = pc;
}

}  // namespace interp_test
