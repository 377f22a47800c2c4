/*
 * Writes a person's session as a script while it happens. The recorder stands in front of the real
 * display as host driver and also observes injected input: keys and clicks become script lines as
 * they arrive, and each wait first writes checkpoint lines and the text of a newly opened box,
 * then passes on to the display. Lines are flushed at once, and the last one can be replaced,
 * which is how typed text grows. Calling finish adds the trailer, closes the file and inserts late
 * header lines.
 */
#include "pm/backend/session_recorder.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "pm/backend/script.h"
#include "pm/backend/script_driver.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/gpi/cp862.h"

namespace pm {

namespace {

// Left and bottom edges belong to the rectangle, right and top do not, so neighbours share no
// pixel: from 10 to 20, x = 10 is inside and 20 is not.
bool inside(const RECTL& r, POINTL pt) {
    return pt.x >= r.xLeft && pt.x < r.xRight && pt.y >= r.yBottom && pt.y < r.yTop;
}

// The line of a box's text a script can look for: its first line that is not blank.
std::string firstLine(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const auto last = line.find_last_not_of(' ');
        return line.substr(first, last - first + 1);
    }
    return {};
}

bool modifierOnly(USHORT vkey) {
    switch (vkey) {
        case VK_SHIFT:
        case VK_CTRL:
        case VK_ALT:
        case VK_ALTGRAF:
        case VK_CAPSLOCK:
        case VK_NUMLOCK:
        case VK_SCRLLOCK:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The display must outlive the recorder, which keeps a reference to it. Each header string must be
// a single line, because finish skips as many lines as there were strings.
std::unique_ptr<SessionRecorder> SessionRecorder::open(const std::string& path, HostDriver& display,
                                                       const std::vector<std::string>& header,
                                                       std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        if (error) *error = "cannot create the script " + path;
        return nullptr;
    }
    std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(path, file, display));
    for (const std::string& line : header) recorder->write("# " + line);
    recorder->headerLines_ = header.size();
    setHostDriver(recorder.get());
    setInputObserver(recorder.get());
    return recorder;
}

SessionRecorder::SessionRecorder(std::string path, std::FILE* file, HostDriver& display)
    : path_(std::move(path)), file_(file), display_(display) {}

// The display gets its place back only if the recorder still holds it. After finish, file_ is null
// and there is nothing to close.
SessionRecorder::~SessionRecorder() {
    setInputObserver(nullptr);
    if (hostDriver() == this) setHostDriver(&display_);
    if (file_) std::fclose(file_);
}

void SessionRecorder::addClickDescriber(ClickDescriber describer) {
    describers_.push_back(std::move(describer));
}

void SessionRecorder::addCheckpoint(Checkpoint checkpoint) {
    checkpoints_.push_back(std::move(checkpoint));
}

void SessionRecorder::write(const std::string& line) {
    if (!file_) return;
    lastLineStart_ = std::ftell(file_);
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

// Cuts the file back to where the last line began and writes there. Without a line to replace, or
// if the cut fails, the new line is appended instead.
void SessionRecorder::replaceLastLine(const std::string& line) {
    if (!file_ || lastLineStart_ < 0) return write(line);
    std::fflush(file_);
    if (::ftruncate(::fileno(file_), lastLineStart_) != 0) return write(line);
    // Truncating does not move the file position; writing at the old one would leave a gap of zero
    // bytes.
    std::fseek(file_, lastLineStart_, SEEK_SET);
    write(line);
}

void SessionRecorder::keyInjected(const KeyEvent& key) {
    // A modifier pressed alone types nothing: the keys it modifies carry it.
    if (key.up || finished_ || modifierOnly(key.vkey)) return;
    const bool plain = !(key.shift & (KC_CTRL | KC_ALT));
    // Shift alone still counts as text. The blank needs its own case because it arrives with
    // VK_SPACE, while other characters come with virtual key 0.
    const bool text = plain && ((key.vkey == 0 && key.chr >= 0x20 && key.chr != 0x7f && key.chr < 0x100) ||
                                (key.vkey == VK_SPACE && key.chr == ' '));
    if (text) {
        // The same `type` line grows while the person types; it is on disk after every letter.
        const bool growing = typing_;
        typed_ += static_cast<char>(key.chr);
        const std::string line = "type " + quotedScriptArgument(cp862ToUtf8(typed_));
        if (growing)
            replaceLastLine(line);
        else
            write(line);
        typing_ = true;
        return;
    }
    endTyping();
    const Keystroke stroke{key.vkey, key.chr, key.shift};
    if (const auto name = keyNameOf(stroke))
        write("key " + *name);
    else
        write("# a key that no script name gives: virtual key " + std::to_string(key.vkey) + ", character " +
              std::to_string(key.chr));
}

// Moves, releases and the middle button return before endTyping, so they do not split a typed
// line.
void SessionRecorder::mouseInjected(const MouseEvent& mouse) {
    if (finished_ || (mouse.button != 1 && mouse.button != 2)) return;
    if (mouse.action != MouseAction::Down && mouse.action != MouseAction::DoubleClick) return;
    endTyping();
    const std::string at = std::to_string(mouse.pt.x) + " " + std::to_string(mouse.pt.y);
    if (mouse.action == MouseAction::DoubleClick) {
        // The first press of a double click was written as a click: the double click replays both.
        const bool sameSpot = lastClick_ && lastClick_->x == mouse.pt.x && lastClick_->y == mouse.pt.y;
        const std::string line =
            (mouse.button == 1 ? "dblclick " : "# a double click of the right button at ") + at;
        if (sameSpot)
            replaceLastLine(line);
        else
            write(line);
        lastClick_.reset();
        return;
    }
    write(describeClick(mouse.pt, mouse.button));
    lastClick_ = mouse.pt;
}

// Tries the most lasting description first: a button of the open box, then a describer's step,
// then an item's text, and pixels only when none fits. Right clicks go by pixels at once.
std::string SessionRecorder::describeClick(POINTL pt, int button) {
    const std::string at = std::to_string(pt.x) + " " + std::to_string(pt.y);
    if (button == 2) return "rclick " + at;
    if (const auto box = findOpenBox()) {
        for (const OpenBox::Button& b : box->buttons)
            if (inside(windowScreenRect(b.hwnd), pt)) {
                // The mnemonic mark is left out: "~Yes" is written as "Yes".
                std::string label;
                for (char c : b.text)
                    if (c != '~') label += c;
                return "answer " + quotedScriptArgument(cp862ToUtf8(label));
            }
    }
    for (const ClickDescriber& d : describers_)
        if (auto step = d(pt, button)) return *step;
    if (const auto item = itemTextAt(pt)) return "choose " + quotedScriptArgument(cp862ToUtf8(*item));
    return "click " + at;
}

void SessionRecorder::endTyping() {
    typed_.clear();
    typing_ = false;
}

// Remembering the handle gives one line per box, however many waits it stays open. Clearing it
// when no box is open lets a later box with the same handle be written again.
void SessionRecorder::checkOpenBox() {
    const auto box = findOpenBox();
    if (!box) {
        lastBox_ = NULLHANDLE;
        return;
    }
    if (box->hwnd == lastBox_) return;
    lastBox_ = box->hwnd;
    const std::string line = firstLine(box->text);
    if (!line.empty()) write("expect-box " + quotedScriptArgument(cp862ToUtf8(line)));
}

bool SessionRecorder::waitForInput() {
    if (!finished_) {
        std::vector<std::string> lines;
        for (const Checkpoint& c : checkpoints_) {
            std::vector<std::string> more = c();
            lines.insert(lines.end(), more.begin(), more.end());
        }
        // Ends the typed line only when a checkpoint has something to write; otherwise text goes
        // on growing across waits. Without this the next letter would replace a checkpoint line.
        if (!lines.empty()) endTyping();
        for (const std::string& line : lines) write(line);
        checkOpenBox();
        lastClick_.reset();
    }
    return display_.waitForInput();
}

void SessionRecorder::finish(const std::vector<std::string>& header,
                             const std::vector<std::string>& trailer) {
    if (finished_ || !file_) return;
    finished_ = true;
    if (!trailer.empty()) write("# What the run's end left in the fields:");
    for (const std::string& line : trailer) write(line);
    // Closed before the file is read back and rewritten through its path below.
    std::fclose(file_);
    file_ = nullptr;
    if (header.empty()) return;
    // The header's own comment lines stay first; what only the end could tell follows them.
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    const std::string all = text.str();
    std::size_t at = 0;
    // Finds the end of the original header: with two header lines, at stops at the start of the
    // third line, where the added ones go in.
    for (std::size_t n = 0; n < headerLines_ && at < all.size(); ++n) {
        const auto end = all.find('\n', at);
        at = end == std::string::npos ? all.size() : end + 1;
    }
    std::string added;
    for (const std::string& line : header) added += "# " + line + "\n";
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << all.substr(0, at) << added << all.substr(at);
}

}  // namespace pm
