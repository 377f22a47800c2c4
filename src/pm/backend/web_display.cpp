/*
 * Serves the screen to a browser page on a loopback address and turns that page's messages into
 * injected input. HttpSession answers plain requests and hands the socket of an accepted upgrade
 * to a PageSocket, which passes text messages to Impl::handle and carries notes and binary frames
 * back. All of them share one Impl and run from its io_context, which is driven only inside
 * waitForInput and pollInput, so a handler never interrupts the program's own code. Frames are
 * differences against the last one sent, so a new page or a new size needs a full frame first.
 */
#include "pm/backend/web_display.h"

#include <utility>  // before Asio, which uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "pm/backend/frame_delta.h"
#include "pm/backend/script.h"
#include "pm/backend/web_page.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/cp862.h"
#include "pm/gpi/display_frame.h"
#include "pm/gpi/screen.h"
#include "pm/os/secret_token.h"

namespace pm {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Counted in UTF-8 bytes before the conversion to the code page: 256 ASCII characters fit, but
// only 128 Hebrew letters of two bytes each.
constexpr std::size_t kMaxTypedBytes = 256;
constexpr std::size_t kMaxRequestHeader = 8192;
constexpr auto kRequestTimeout = std::chrono::seconds(30);
// A page that does not take its frames in time is dropped rather than buffered without end.
constexpr std::size_t kMaxQueuedMessages = 256;
// How often a wait looks whether the run was asked to stop.
constexpr auto kStopLook = std::chrono::milliseconds(50);

// A query parameter of a request target ("/ws?token=…"), empty when absent.
std::string_view queryValue(std::string_view target, std::string_view name) {
    const auto q = target.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The '=' must follow the name directly, so a search for "token" passes over "tokens=1".
        // The first match wins, and its value is a view into `target` with no percent-decoding.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

std::string_view pathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

// Takes a number only when it fills the whole string and lies in min..max: "12x", "", "+5" and a
// value too big for long all fail. `*out` is written on success only, so a caller's default
// survives a failure.
bool parseWhole(std::string_view s, long min, long max, long* out) {
    long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < min || v > max) return false;
    *out = v;
    return true;
}

// Splits at every single space, so "a  b" gives "a", "" and "b", and the word counts checked in
// handle() refuse doubled spaces. A trailing space adds no word, and an empty string gives none.
// The words are views into `s`.
std::vector<std::string_view> wordsOf(std::string_view s) {
    std::vector<std::string_view> words;
    while (!s.empty()) {
        const auto space = s.find(' ');
        words.push_back(s.substr(0, space));
        if (space == std::string_view::npos) break;
        s.remove_prefix(space + 1);
    }
    return words;
}

// Pointer 0 hides the cursor, and a pointer without a case here falls back to the browser's
// default arrow.
const char* cssCursorOf(HPOINTER pointer) {
    switch (pointer) {
        case 0:
            return "none";
        case SPTR_TEXT:
            return "text";
        case SPTR_WAIT:
            return "wait";
        case SPTR_MOVE:
        case SPTR_SIZE:
            return "move";
        case SPTR_SIZENWSE:
            return "nwse-resize";
        case SPTR_SIZENESW:
            return "nesw-resize";
        case SPTR_SIZEWE:
            return "ew-resize";
        case SPTR_SIZENS:
            return "ns-resize";
        case SPTR_ILLEGAL:
            return "not-allowed";
        default:
            return "default";
    }
}

class PageSocket;

}  // namespace

// `io` comes before the acceptor and the page because both are built on it and must be destroyed
// before it. The sockets keep a plain reference to this struct, so it has to stay at one address
// while they live.
struct WebDisplay::Impl {
    WebSettings settings;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    unsigned short port = 0;
    std::vector<std::string> hosts;    // the Host header values that name this display
    std::shared_ptr<PageSocket> page;  // the one page that shows the screen
    // Set when a page message reached the window system as input; this is what ends waitForInput.
    bool injected = false;
    std::optional<std::pair<int, int>> pageSize;  // the size the page asked for, not yet taken
    // Makes the next present send the whole screen instead of the differences from `shown`.
    bool needFull = true;
    // `shown` is the last frame given to the page and `frame` the one being built; present() swaps
    // them once an update is ready.
    std::vector<std::uint32_t> shown, frame;
    // Payload bytes, counted when a message is queued and not when it has been written.
    std::uint64_t bytesSent = 0;
    HPOINTER pointer = SPTR_ARROW;

    void accept();
    void pageOpened(const std::shared_ptr<PageSocket>& opened);
    void pageClosed(const PageSocket* closed);
    bool handle(std::string_view message);
    void present();
    void note(const std::string& text);
    void noteSize();
    bool takePageSize();

    // Why a request may not have what it asks for; empty when it may.
    std::string refusal(const http::request<http::string_body>& request, bool upgrade) const {
        const std::string_view host(request[http::field::host].data(), request[http::field::host].size());
        bool knownHost = false;
        // The whole header must match, port included. answer() compares the "unknown host" text
        // below to tell this refusal from a token refusal, so the two strings must stay the same.
        for (const std::string& h : hosts) knownHost = knownHost || h == host;
        // Another name for this address is how a foreign site reaches it (DNS rebinding).
        if (!knownHost) return "unknown host";
        const std::string_view target(request.target().data(), request.target().size());
        if (!sameSecret(queryValue(target, "token"), settings.token)) return "a valid token is needed";
        if (upgrade) {
            // Browsers let any site open a WebSocket to any host and only report the site in
            // Origin, so the comparison has to be made here. A handshake without the header
            // compares as an empty string and is refused.
            const auto origin = request[http::field::origin];
            if (std::string_view(origin.data(), origin.size()) != "http://" + std::string(host))
                return "the page is from another origin";
        }
        return {};
    }
};

namespace {

// The WebSocket of one page. Each pending operation holds a shared pointer to the object, so it
// outlives being dropped until its last handler has run. `open_` is true from the finished
// handshake until drop().
class PageSocket : public std::enable_shared_from_this<PageSocket> {
  public:
    PageSocket(tcp::socket socket, WebDisplay::Impl& display) : ws_(std::move(socket)), display_(display) {}

    void accept(http::request<http::string_body> request) {
        ws_.read_message_max(kMaxPageMessage);
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& r) { r.set(http::field::server, "zephon"); }));
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            // Must be set before pageOpened, whose first notes and frame go through send(), and
            // that ignores a socket that is not open. Reading starts last, so the page's first
            // message is handled after those are queued.
            self->open_ = true;
            self->display_.pageOpened(self);
            self->read();
        });
    }

    bool open() const { return open_; }

    void send(std::string message, bool binary) {
        if (!open_) return;
        if (queue_.size() >= kMaxQueuedMessages) return drop();
        display_.bytesSent += message.size();
        queue_.push_back({std::move(message), binary});
        // A stream allows one write at a time. Only the message that finds the queue empty starts
        // writing; later ones wait for the handler in writeNext to reach them.
        if (queue_.size() == 1) writeNext();
    }

    // Another page took the screen, or the display closes.
    void drop() {
        if (!open_) return;
        // Cleared first, so further calls do nothing. Closing the socket makes the pending read
        // and write fail, and their handlers call drop() again.
        open_ = false;
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).socket().close(ec);
        // Comes last because it can give up the display's reference to this socket.
        display_.pageClosed(this);
    }

  private:
    struct Outgoing {
        std::string data;
        bool binary;
    };

    void read() {
        ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->open_) return self->drop();
            if (!self->ws_.got_text()) return self->drop();  // the page sends only text
            const std::string message = beast::buffers_to_string(self->in_.data());
            // async_read appends to the buffer, so without this the next message would arrive with
            // the old one in front of it.
            self->in_.consume(self->in_.size());
            if (!self->display_.handle(message)) return self->drop();
            // The next read starts only after the message was handled, which keeps the page's
            // messages in order and one at a time.
            self->read();
        });
    }

    void writeNext() {
        // Chosen anew for each message, since text notes and binary frames share the queue.
        ws_.binary(queue_.front().binary);
        // The write reads straight from the front string, so that entry stays queued until the
        // handler pops it. Messages pushed meanwhile do not move it, because a deque's push_back
        // leaves its elements in place.
        ws_.async_write(asio::buffer(queue_.front().data),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec || !self->open_) return self->drop();
                            self->queue_.pop_front();
                            if (!self->queue_.empty()) self->writeNext();
                        });
    }

    websocket::stream<beast::tcp_stream> ws_;
    WebDisplay::Impl& display_;
    beast::flat_buffer in_;
    std::deque<Outgoing> queue_;
    bool open_ = false;
};

// One HTTP connection: read, answer and respond follow one another, and respond starts the next
// read when the connection is kept. The object lives through the shared pointer in its pending
// operation and goes away when none is started.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(tcp::socket socket, WebDisplay::Impl& display)
        : stream_(std::move(socket)), display_(display) {}

    void read() {
        // A parser serves a single message, so every request on a kept connection gets a new one.
        // `buffer_` stays, as it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(kMaxRequestHeader);
        parser_->body_limit(0);  // nothing here takes a body
        // The deadline is set afresh for each request and covers both reading it and writing the
        // answer, so an idle kept connection ends after 30 seconds.
        stream_.expires_after(kRequestTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) return;
                             self->answer(self->parser_->release());
                         });
    }

  private:
    void answer(http::request<http::string_body> request) {
        const std::string_view path =
            pathOf(std::string_view(request.target().data(), request.target().size()));
        if (websocket::is_upgrade(request)) {
            if (path != "/ws") return respond(request, http::status::not_found, "no such socket");
            if (std::string why = display_.refusal(request, true); !why.empty())
                return respond(request, http::status::forbidden, why);
            // The WebSocket stream brings its own timeouts, set in PageSocket::accept, and this
            // deadline must not run on beside them. After the socket is released this session
            // starts nothing more and ends.
            stream_.expires_never();
            std::make_shared<PageSocket>(stream_.release_socket(), display_)->accept(std::move(request));
            return;
        }
        if (request.method() != http::verb::get)
            return respond(request, http::status::method_not_allowed, "only GET");
        std::string_view name = path == "/" ? "index.html" : path.substr(1);
        const auto file = webPageFile(name);
        // Files lie directly under the root: "/a/b" has a second slash and is not found, whatever
        // the lookup said.
        if (!file || path.find('/', 1) != std::string_view::npos)
            return respond(request, http::status::not_found, "not found");
        // The page itself needs the token; its script and style are the same for everyone.
        if (std::string why = display_.refusal(request, false);
            !why.empty() && (name == "index.html" || why == "unknown host"))
            return respond(request, http::status::forbidden, why);
        respond(request, http::status::ok, std::string(file->bytes), file->contentType);
    }

    void respond(const http::request<http::string_body>& request, http::status status, std::string body,
                 std::string_view type = "text/plain; charset=utf-8") {
        // Shared with the write's handler, because the response must stay in memory until the
        // write is done.
        auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
        response->set(http::field::server, "zephon");
        response->set(http::field::content_type, std::string(type));
        response->set("Content-Security-Policy", kWebPagePolicy);
        response->set("X-Content-Type-Options", "nosniff");
        // The page's address carries the token, and this keeps the browser from passing that
        // address on as a referrer.
        response->set("Referrer-Policy", "no-referrer");
        response->set(http::field::cache_control, "no-store");
        // Only a 200 answer keeps the connection; after any other status it is closed, whatever
        // the client asked for.
        const bool keepAlive = status == http::status::ok && request.keep_alive();
        response->keep_alive(keepAlive);
        response->body() = std::move(body);
        // Sets the content length from the body, so it has to follow the line that fills it.
        response->prepare_payload();
        http::async_write(
            stream_, *response,
            [self = shared_from_this(), response, keepAlive](beast::error_code ec, std::size_t) {
                if (ec) return;
                if (keepAlive) return self->read();
                beast::error_code ignored;
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            });
    }

    beast::tcp_stream stream_;
    WebDisplay::Impl& display_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void WebDisplay::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;  // the display closes
        if (!ec) {
            // A frame that follows a note (a beep, a new pointer) would otherwise wait for the
            // page's delayed acknowledgement of the note: some 40 ms.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpSession>(std::move(socket), *this)->read();
        }
        // Also after a failed accept, so one bad connection does not end the listening. The
        // standing accept also keeps `io` supplied with work; without any it would stop, and later
        // run calls would return at once.
        accept();
    });
}

void WebDisplay::Impl::pageOpened(const std::shared_ptr<PageSocket>& opened) {
    // One page shows the screen: a newer one (a reload, another tab) takes it over.
    if (page && page != opened) page->drop();
    // Assigned after the old page was dropped, since drop() calls pageClosed, which clears `page`.
    page = opened;
    needFull = true;
    // The size goes ahead of the frame, so the page knows the dimensions when the pixels arrive.
    // Title and pointer are repeated because a new page has seen none of the earlier notes.
    noteSize();
    note("title " + settings.title);
    note(std::string("pointer ") + cssCursorOf(pointer));
    present();
}

void WebDisplay::Impl::pageClosed(const PageSocket* closed) {
    // The comparison protects a newer page: a replaced socket that reports late must not clear its
    // successor.
    if (page.get() == closed) page.reset();
}

// For example "size 640 480 2 fixed": width, height, scale, and whether the screen follows the
// page's window.
void WebDisplay::Impl::noteSize() {
    note("size " + std::to_string(settings.width) + " " + std::to_string(settings.height) + " " +
         std::to_string(settings.scale) + (settings.followPage ? " follow" : " fixed"));
}

// Resizes the screen to the size the page asked for, as a display whose window changed size does:
// a new framebuffer, the desktop's size and a whole repaint, the maximised frames refitted, and a
// full frame for the page. True when the size changed.
bool WebDisplay::Impl::takePageSize() {
    if (!pageSize) return false;
    const auto [w, h] = *pageSize;
    // Cleared before anything can fail, so a request is tried once and not again at every look.
    pageSize.reset();
    if (w == settings.width && h == settings.height) return false;
    // Done before the settings change, so that a failure leaves the old size in force everywhere.
    if (!screen().init(w, h)) return false;  // no memory for it: the old screen stays
    const int oldW = settings.width, oldH = settings.height;
    settings.width = w;
    settings.height = h;
    setDesktopSize(w, h);
    WinSendMsg(HWND_DESKTOP, WM_SIZE, MPFROM2SHORT(oldW, oldH), MPFROM2SHORT(w, h));
    for (HWND child = WinQueryWindow(HWND_DESKTOP, QW_TOP); child; child = WinQueryWindow(child, QW_NEXT))
        if (WinQueryWindowULong(child, QWL_STYLE) & WS_MAXIMIZED)
            WinSetWindowPos(child, NULLHANDLE, 0, 0, w, h, SWP_MOVE | SWP_SIZE);
    // Needed even though present() compares pixel counts: 1000 x 800 and 800 x 1000 both have
    // 800000 pixels, and differences between them would mean nothing.
    needFull = true;
    noteSize();
    return true;
}

// Without a page the note is lost. What a later page still has to know is sent again by
// pageOpened; a beep is not.
void WebDisplay::Impl::note(const std::string& text) {
    if (page) page->send(text, false);
}

// One message of the page. False for one that breaks the protocol: the page is dropped.
bool WebDisplay::Impl::handle(std::string_view message) {
    const auto words = wordsOf(message);
    if (words.empty()) return false;
    if (words[0] == "key" && words.size() == 2) {
        const auto key = parseKeyName(words[1]);
        if (!key) return false;
        injectKeystroke(key->vkey, key->chr, key->shift);
        injected = true;
        return true;
    }
    if (words[0] == "text") {
        // Cut from the message and not from the words, so spaces survive: "text a  b" types "a  b"
        // with both of them.
        const std::string_view text = message.size() > 5 ? message.substr(5) : std::string_view();
        if (text.empty() || text.size() > kMaxTypedBytes) return false;
        // Characters missing from the code page become 0, which the second loop below skips.
        const std::string bytes = utf8ToCp862(text, '\0');
        // The whole text is checked before the first keystroke, so a refused message types
        // nothing.
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b != 0 && (b < 0x20 || b == 0x7f)) return false;  // control characters come as keys
        }
        // A character the code page lacks cannot be typed (as on a desktop keyboard): it is left out.
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b == 0) continue;
            if (b == ' ')
                injectKeystroke(VK_SPACE, ' ');
            else
                injectKeystroke(0, b);
            // Text made up only of skipped characters leaves the flag alone, and the wait goes on.
            injected = true;
        }
        return true;
    }
    // The form is "mouse ACTION BUTTON X Y MODS", and a move needs a button from 1 to 3 as well.
    // On a screen 480 high, "mouse down 1 10 0 4" presses button 1 at (10, 479) with Alt held.
    if (words[0] == "mouse" && words.size() == 6) {
        long button = 0, x = 0, y = 0, mods = 0;
        if (!parseWhole(words[2], 1, 3, &button) || !parseWhole(words[3], 0, settings.width - 1, &x) ||
            !parseWhole(words[4], 0, settings.height - 1, &y) || !parseWhole(words[5], 0, 7, &mods))
            return false;
        MouseEvent mouse;
        if (words[1] == "move")
            mouse.action = MouseAction::Move;
        else if (words[1] == "down")
            mouse.action = MouseAction::Down;
        else if (words[1] == "up")
            mouse.action = MouseAction::Up;
        else if (words[1] == "double")
            mouse.action = MouseAction::DoubleClick;
        else
            return false;
        mouse.button = static_cast<int>(button);
        // The page counts from the top, the window system from the bottom.
        mouse.pt = POINTL{static_cast<LONG>(x), static_cast<LONG>(settings.height - 1 - y)};
        // Bit 1 is Shift, 2 Ctrl and 4 Alt, so 5 means Shift and Alt together.
        mouse.shift = static_cast<USHORT>(((mods & 1) ? KC_SHIFT : 0) | ((mods & 2) ? KC_CTRL : 0) |
                                          ((mods & 4) ? KC_ALT : 0));
        injectMouse(mouse);
        injected = true;
        return true;
    }
    if (words[0] == "viewport" && words.size() == 3) {
        // The page's window in screen pixels; taken between messages, in the display's wait.
        long w = 0, h = 0;
        if (!parseWhole(words[1], 1, 65535, &w) || !parseWhole(words[2], 1, 65535, &h)) return false;
        // With a fixed size the message is still valid and has no effect. Of several that arrive
        // before the size is taken, the last one counts.
        if (settings.followPage)
            pageSize = std::pair{std::clamp(static_cast<int>(w), kFollowedMinWidth, kFollowedMaxWidth),
                                 std::clamp(static_cast<int>(h), kFollowedMinHeight, kFollowedMaxHeight)};
        return true;
    }
    if (words[0] == "sync" && words.size() == 2) {
        // Handled only while the program waits for input: everything sent before is drawn.
        long n = 0;
        if (!parseWhole(words[1], 0, 1'000'000'000, &n)) return false;
        // The frame is queued ahead of the reply, so a page that reads "synced 7" after sending
        // "sync 7" already has the screen as it was at that moment.
        present();
        note("synced " + std::to_string(n));
        return true;
    }
    return false;
}

void WebDisplay::Impl::present() {
    // With no page `shown` goes stale, which does no harm because pageOpened asks for a full
    // frame.
    if (!page || !page->open()) return;
    const Screen& s = screen();
    const int w = s.width(), h = s.height();
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    frame.resize(pixels);
    // Copied row by row: the screen's rows are `stride` apart, while the frame packs them at w * 4
    // bytes. Working on a copy also keeps the caret out of the screen itself.
    for (int y = 0; y < h; ++y)
        std::memcpy(frame.data() + static_cast<std::size_t>(y) * w,
                    s.data() + static_cast<std::ptrdiff_t>(y) * s.stride(), static_cast<std::size_t>(w) * 4);
    // The caret shows steadily, as in the headless display's screenshots.
    drawCaretOver(reinterpret_cast<unsigned char*>(frame.data()), w * 4, w, h, true);
    std::vector<PixelRect> rects;
    if (needFull || shown.size() != pixels)
        rects.push_back(PixelRect{0, 0, w, h});
    else
        rects = changedRects(shown.data(), frame.data(), w, h);
    if (rects.empty()) return;
    std::string message = encodeFrameUpdate(frame.data(), w, rects);
    if (message.empty()) return;  // no memory to deflate: the next present tries again
    // Changed only once the update is encoded, so after a failure `shown` still matches what the
    // page has and the same changes are found again. The swap leaves the older picture in `frame`,
    // which the next present overwrites completely.
    needFull = false;
    shown.swap(frame);
    page->send(std::move(message), true);
}

// Takes ADDRESS, ADDRESS:PORT or :PORT, with IPv6 in brackets, and lets `*out` supply the part
// left out: ":9000" keeps the address, "[::1]" keeps the port. `*out` changes only on success.
bool parseWebAddress(const std::string& text, WebSettings* out, std::string* error) {
    std::string address = text, port;
    if (!text.empty() && text[0] == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            *error = "an IPv6 address is written in brackets: [::1]:8080";
            return false;
        }
        address = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') {
            *error = "expected :PORT after the address, not '" + rest + "'";
            return false;
        }
        if (!rest.empty()) port = rest.substr(1);
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        // The split is at the last colon, so a bare "::1" becomes address ":" and port "1" and is
        // refused as no IP address.
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (address.empty()) address = out->address;
    if (address == "localhost") address = "127.0.0.1";
    beast::error_code ec;
    const auto ip = asio::ip::make_address(address, ec);
    if (ec) {
        *error = "'" + address + "' is not an IP address";
        return false;
    }
    if (!ip.is_loopback()) {
        *error = "the web display listens on loopback addresses only (" + address +
                 " is not one); serve other machines with `zephon serve`, which adds TLS and logins";
        return false;
    }
    // Starts from the caller's port, so "localhost:" with nothing after the colon keeps it. Port 0
    // is allowed: the system then picks a free one, which WebDisplay::open reads back.
    long p = out->port;
    if (!port.empty() && !parseWhole(port, 0, 65535, &p)) {
        *error = "the port is a number from 0 to 65535, not '" + port + "'";
        return false;
    }
    out->address = address;
    out->port = static_cast<unsigned short>(p);
    return true;
}

WebDisplay::WebDisplay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<WebDisplay> WebDisplay::open(const WebSettings& settings, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (settings.width <= 0 || settings.height <= 0 || settings.width > 8192 || settings.height > 8192 ||
        settings.scale < 1 || settings.scale > 16)
        return fail("screen size or scale out of range");
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    // queryValue returns an empty view for a request without a token, so the token in force must
    // never be empty.
    if (impl->settings.token.empty()) {
        auto token = randomHexToken(16);
        if (!token) return fail("no random numbers for the web display's token");
        impl->settings.token = *token;
    }
    beast::error_code ec;
    const auto ip = asio::ip::make_address(settings.address, ec);
    // Checked again because settings can reach this function without going through
    // parseWebAddress. A name such as "localhost" is refused here; only the parser translates it.
    if (ec || !ip.is_loopback()) return fail("the web display listens on a loopback address only");
    const tcp::endpoint endpoint(ip, settings.port);
    // Each step runs only if the ones before it succeeded, so `ec` holds the first failure.
    impl->acceptor.open(endpoint.protocol(), ec);
    if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(endpoint, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return fail("the web display cannot listen on " + settings.address + ":" +
                    std::to_string(settings.port) + ": " + ec.message());
    // Read back from the socket because port 0 asks for a free one; the host names below and the
    // URL need the real number.
    impl->port = impl->acceptor.local_endpoint().port();
    const std::string port = std::to_string(impl->port);
    const std::string shown = ip.is_v6() ? "[" + ip.to_string() + "]" : ip.to_string();
    // The first entry is the one url() shows. Both have to name the port, as the Host header is
    // compared whole.
    impl->hosts = {shown + ":" + port, "localhost:" + port};
    if (!screen().init(settings.width, settings.height))
        return fail("cannot make a " + std::to_string(settings.width) + " x " +
                    std::to_string(settings.height) + " screen");
    setDesktopSize(settings.width, settings.height);
    // This only arms the accept; nobody is served until the program first waits or polls. The
    // handler keeps the Impl's address, which stays the same when its unique_ptr is moved below.
    impl->accept();
    std::unique_ptr<WebDisplay> display(new WebDisplay(std::move(impl)));
    // Registered last, when nothing can fail any more, so a failed open leaves the previous host
    // driver in place.
    setHostDriver(display.get());
    return display;
}

WebDisplay::~WebDisplay() {
    // Another driver, such as a recorder wrapped around this display, may have taken its place and
    // must not be removed.
    if (hostDriver() == this) setHostDriver(nullptr);
    beast::error_code ec;
    impl_->acceptor.close(ec);
    if (impl_->page) impl_->page->drop();
}

// Serves the page until it sends input or the screen takes a new size; false means the run was
// asked to stop.
bool WebDisplay::waitForInput() {
    impl_->injected = false;
    while (!impl_->injected) {
        if (stopRequested()) return false;
        impl_->present();
        // Runs one handler at most and waits no longer than kStopLook for it. The loop therefore
        // looks for a stop request, and presents the screen again, after every single event.
        impl_->io.run_one_for(kStopLook);
        // The windows repaint at the new size before the page sees a frame.
        if (impl_->takePageSize()) return true;
    }
    return true;
}

bool WebDisplay::pollInput() {
    impl_->present();  // a long computation's screen reaches the page as it goes
    // Runs the handlers that are ready without waiting for more. A stop request is not looked at
    // here but in waitForInput.
    impl_->io.poll();
    impl_->takePageSize();
    return true;
}

void WebDisplay::present() {
    impl_->present();
}

void WebDisplay::playTone(ULONG frequency, ULONG milliseconds) {
    impl_->note("beep " + std::to_string(frequency) + " " + std::to_string(milliseconds));
}

void WebDisplay::setPointer(HPOINTER pointer) {
    if (pointer == impl_->pointer) return;
    // Remembered even while no page is connected, so that pageOpened can tell the next one.
    impl_->pointer = pointer;
    impl_->note(std::string("pointer ") + cssCursorOf(pointer));
}

// Holds the token, so whoever has this address can open the page.
std::string WebDisplay::url() const {
    return "http://" + impl_->hosts.front() + "/?token=" + impl_->settings.token;
}

unsigned short WebDisplay::port() const {
    return impl_->port;
}

std::uint64_t WebDisplay::bytesSent() const {
    return impl_->bytesSent;
}

}  // namespace pm
