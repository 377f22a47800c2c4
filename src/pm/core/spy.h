// The message spy: an observer that sees every message a window procedure is called with, sent or
// dispatched, so tests of any window class can state the expected sequence as data.
#pragma once

#include <functional>

#include "pm/core/types.h"

namespace pm {

enum class Delivery : unsigned char { Sent, Posted };

using MessageObserver = std::function<void(Delivery how, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)>;

// One observer at a time; an empty function removes it. Called before the procedure runs.
void setMessageObserver(MessageObserver observer);

namespace detail {
extern MessageObserver* g_messageObserver;  // null when none: the queue's fast path checks this only
}

}  // namespace pm
