// Requests for a message box by message number, raised by conversions that go on after telling the
// user (a clamped calculation). The box itself belongs to the screens layer, which installs a
// handler at start-up; until then each request is written to standard error and recorded, so that
// tools and tests see it.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace values {

inline constexpr short MSG_ILLEGAL_CALCULATION = 337;  // "Illegal calculation"

struct MessageRequest {
    short sMessage = 0;        // number in the program's string table
    short sType = 0;           // box type of ZepMessageBox
    short sIcon = 0;           // icon kind
    short sDefaultButton = 0;  // default button
    bool operator==(const MessageRequest&) const = default;
};

using MessageHandler = std::function<void(const MessageRequest&)>;

// Passes the request to the installed handler, or to the default one.
void requestMessage(const MessageRequest& request);

// An empty function restores the default handler.
void setMessageHandler(MessageHandler handler);

// What the default handler has recorded (the most recent kMaxRecordedMessages requests).
inline constexpr std::size_t kMaxRecordedMessages = 256;
const std::vector<MessageRequest>& recordedMessages();
void clearRecordedMessages();

}  // namespace values
