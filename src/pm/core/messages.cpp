/*
 * Gives messages their names and turns their parameters into text. Names come from three tables:
 * messages the program registers, the fixed system list and the controls' names. messageInfo
 * searches them in that order, and a number found in none is shown in hexadecimal.
 */
#include "pm/core/messages.h"

#include <cstdio>
#include <unordered_map>

#include "pm/core/window.h"

namespace pm {
namespace {

constexpr MessageInfo kSystemMessages[] = {PM_SYSTEM_MESSAGES(PM_MESSAGE_INFO)};

struct Registered {
    MessageInfo info;
    std::string name;  // owns the text info.name points to
};

std::unordered_map<ULONG, Registered>& registered() {
    static std::unordered_map<ULONG, Registered> table;
    return table;
}

// Control messages (BM_*, LM_* …) are named but not traced: they are the controls' own traffic.
std::unordered_map<ULONG, MessageInfo>& named() {
    static std::unordered_map<ULONG, MessageInfo> table;
    return table;
}

// Built once, on first use. It holds pointers into kSystemMessages, which lives as long as the
// program; if a number occurred twice, the first entry would win.
const std::unordered_map<ULONG, const MessageInfo*>& systemIndex() {
    static const auto index = [] {
        std::unordered_map<ULONG, const MessageInfo*> map;
        for (const MessageInfo& m : kSystemMessages) map.emplace(m.msg, &m);
        return map;
    }();
    return index;
}

// Zero means no parameter and any negative type a pointer. An unlisted positive type returns
// false, which makes the registration fail.
bool kindFromType(LONG type, ParamKind& kind) {
    switch (type) {
        case 0:
            kind = ParamKind::None;
            return true;
        case DTYP_SHORT:
            kind = ParamKind::Short;
            return true;
        case DTYP_USHORT:
            kind = ParamKind::UShort;
            return true;
        case DTYP_LONG:
            kind = ParamKind::Long;
            return true;
        case DTYP_ULONG:
            kind = ParamKind::ULong;
            return true;
        case DTYP_PCH:
            kind = ParamKind::String;
            return true;
        default:
            if (type < 0) {
                kind = ParamKind::Pointer;
                return true;
            }
            return false;
    }
}

std::string hex(ULONG v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

}  // namespace

BOOL WinRegisterUserMsg(HAB, ULONG msgid, LONG datatype1, LONG, LONG datatype2, LONG, LONG datatyper,
                        const char* name) {
    // Only numbers from WM_USER to 0xffff are accepted; registering one again replaces its entry.
    if (msgid < WM_USER || msgid > 0xffff) return FALSE;
    Registered entry;
    if (!kindFromType(datatype1, entry.info.mp1) || !kindFromType(datatype2, entry.info.mp2) ||
        !kindFromType(datatyper, entry.info.result))
        return FALSE;
    entry.info.msg = msgid;
    entry.info.application = true;
    entry.name = name ? name : hex(msgid);
    auto& slot = registered()[msgid] = std::move(entry);
    // Set only after the move: a short string can keep its characters inside the object, so a
    // pointer taken from entry.name could dangle. Map elements keep their address when the table
    // grows, so this one stays good.
    slot.info.name = slot.name.c_str();
    return TRUE;
}

void registerMessageNames(std::span<const MessageInfo> table) {
    for (const MessageInfo& m : table) {
        // Only the entry is copied, not the characters of its name, so the caller's name texts
        // must outlive the table.
        MessageInfo copy = m;
        copy.application = false;
        named()[m.msg] = copy;
    }
}

// The result for a registered message points into the table and is invalid after
// resetRegisteredMessages.
const MessageInfo* messageInfo(ULONG msg) {
    if (auto it = registered().find(msg); it != registered().end()) return &it->second.info;
    if (auto it = systemIndex().find(msg); it != systemIndex().end()) return it->second;
    if (auto it = named().find(msg); it != named().end()) return &it->second;
    return nullptr;
}

std::string messageName(ULONG msg) {
    const MessageInfo* info = messageInfo(msg);
    return info ? std::string(info->name) : hex(msg);
}

// The same bits read differently by kind: a low word of 0xffff is 65535 as UShort and -1 as Short.
// As TwoShorts, 0xfffe0003 gives "3,-2", low word first.
std::string formatParam(ParamKind kind, MPARAM mp) {
    char buf[32];
    switch (kind) {
        case ParamKind::None:
        case ParamKind::ULong:
            return mp.v == 0 ? "0" : hex(mp.v);
        case ParamKind::UShort:
            return std::to_string(SHORT1FROMMP(mp));
        case ParamKind::Short:
            return std::to_string(static_cast<SHORT>(SHORT1FROMMP(mp)));
        case ParamKind::Long:
            return std::to_string(static_cast<LONG>(mp.v));
        case ParamKind::TwoShorts:
            std::snprintf(buf, sizeof buf, "%d,%d", static_cast<SHORT>(SHORT1FROMMP(mp)),
                          static_cast<SHORT>(SHORT2FROMMP(mp)));
            return buf;
        case ParamKind::Hwnd:
            return mp.v == 0 ? "null" : windowLabel(HWNDFROMMP(mp));
        // What a pointer points to is not known to be text or how long it is: never read it.
        case ParamKind::Pointer:
        case ParamKind::String:
            return mp.v == 0 ? "null" : "ptr";
    }
    return hex(mp.v);
}

// System and control names stay; only the program's own registrations go.
void resetRegisteredMessages() {
    registered().clear();
}

}  // namespace pm
