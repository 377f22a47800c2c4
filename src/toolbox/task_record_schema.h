// The records of a task file as name=value attributes: one attribute per member, written when it
// differs from a freshly constructed record (or always, where a reader wants to see it).
#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "task/task_tables.h"
#include "toolbox/task_references.h"
#include "toolbox/text_syntax.h"

namespace toolbox {

template <class R>
struct Attr {
    std::string name;
    std::function<std::string(const R&, const Context&)> write;
    std::function<void(R&, const Token&, const Context&, int)> read;
    bool always = false;
    // Written also when equal to the default, for records this says yes to.
    std::function<bool(const R&)> alwaysFor = nullptr;
};

// The record an omitted attribute leaves as it is: a fresh record, except where a fresh record
// would give an unreadable screen when a text leaves its colours out (a window pale grey, a field
// black on white, as the runtime's own screens are).
template <class R>
R textFormDefault() {
    return R{};
}
template <>
task::_WindowStruct textFormDefault<task::_WindowStruct>();
template <>
task::_WindowFields textFormDefault<task::_WindowFields>();

// A title place that gives a field a title (right, below, left, above).
bool titlePlaced(char cTitPlace);

template <class R>
using Schema = std::vector<Attr<R>>;

template <class T>
T checkedInteger(const Token& t, int line, const std::string& name) {
    return static_cast<T>(
        parseInteger(t.text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), line, name));
}

const Schema<task::_GnrlStruct>& generalSchema();
const Schema<task::_PrinterStruct>& printerSchema();
const Schema<task::_FilStruct>& fileSchema();
const Schema<task::_FldStruct>& fieldSchema();  // without the name and the initial values
const Schema<task::_KeyStruct>& keySchema();
const Schema<task::_WindowStruct>& windowSchema();
const Schema<task::_WindowFields>& windowFieldSchema();
const Schema<task::_EditWindow>& editWindowSchema();
const Schema<task::_EditOp>& editOpSchema();
const Schema<task::_RANGES_STRUCTURE>& rangeSchema();
const Schema<task::_BREAKSTRUCT>& breakSchema();
const Schema<task::_ExternalCommand>& externSchema();
// Members of a command that its condition, flag and goto clauses do not show in the usual way.
const Schema<task::_COMMANDSCTL>& commandSchema();

template <class R>
std::string writeAttributes(const R& r, const Schema<R>& schema, const Context& ctx) {
    const R def = textFormDefault<R>();
    std::string out;
    for (const Attr<R>& a : schema) {
        const std::string v = a.write(r, ctx);
        if (a.always || (a.alwaysFor && a.alwaysFor(r)) || v != a.write(def, ctx))
            out += " " + a.name + "=" + v;
    }
    return out;
}

template <class R>
void readAttributes(R& r, const std::vector<Attribute>& attrs, const Schema<R>& schema, const Context& ctx,
                    int line, const std::string& keyword) {
    for (const Attribute& given : attrs) {
        const auto it = std::find_if(schema.begin(), schema.end(),
                                     [&](const Attr<R>& a) { return a.name == given.name; });
        if (it == schema.end()) {
            std::string known;
            for (const Attr<R>& a : schema) known += (known.empty() ? "" : ", ") + a.name;
            throw TextError(line,
                            "unknown attribute '" + given.name + "' of " + keyword + " (" + known + ")");
        }
        it->read(r, given.value, ctx, line);
    }
}

}  // namespace toolbox
