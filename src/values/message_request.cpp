/*
 * Routes each message request either to the installed handler or, while none is set, to standard
 * error and a bounded list; one function-local state holds both the handler and the list.
 */
#include "values/message_request.h"

#include <cstdio>
#include <utility>

namespace values {
namespace {

struct MessageState {
    MessageHandler handler;
    std::vector<MessageRequest> recorded;
};

// Built on first use, so a handler can be installed even during another file's static
// initialisation.
MessageState& state() {
    static MessageState s;
    return s;
}

void recordAndReport(MessageState& s, const MessageRequest& request) {
    std::fprintf(stderr, "message %d\n", request.sMessage);
    // A long run without screens must not grow without bound: keep the latest requests.
    if (s.recorded.size() == kMaxRecordedMessages) s.recorded.erase(s.recorded.begin());
    s.recorded.push_back(request);
}

}  // namespace

void requestMessage(const MessageRequest& request) {
    MessageState& s = state();
    if (s.handler) {
        s.handler(request);
    } else {
        recordAndReport(s, request);
    }
}

void setMessageHandler(MessageHandler handler) {
    state().handler = std::move(handler);
}

const std::vector<MessageRequest>& recordedMessages() {
    return state().recorded;
}

void clearRecordedMessages() {
    state().recorded.clear();
}

}  // namespace values
