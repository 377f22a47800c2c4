/*
 * Keeps the observer in static storage and publishes its address, or null when there is none.
 */
#include "pm/core/spy.h"

namespace pm {

namespace detail {
MessageObserver* g_messageObserver = nullptr;
}

void setMessageObserver(MessageObserver observer) {
    static MessageObserver held;
    held = std::move(observer);
    detail::g_messageObserver = held ? &held : nullptr;
}

}  // namespace pm
