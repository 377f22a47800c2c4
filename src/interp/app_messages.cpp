/*
 * Registers every message of the shared table: each call stands before `&& ok`, so one failure
 * does not skip the rest.
 */
#include "interp/app_messages.h"

#include "pm/core/messages.h"

namespace interp {

bool registerAppMessages(pm::HAB hab) {
    bool ok = true;
#define ZEPHON_APP_MESSAGE_REGISTER(name, number, mp1, mp2, result) \
    ok = pm::WinRegisterUserMsg(hab, number, mp1, pm::RUM_IN, mp2, pm::RUM_IN, result, #name) && ok;
    ZEPHON_APP_MESSAGES(ZEPHON_APP_MESSAGE_REGISTER)
#undef ZEPHON_APP_MESSAGE_REGISTER
    return ok;
}

}  // namespace interp
