/*
 * Tests the web display from both ends. A page of the test's own runs on a second thread and talks
 * over a real WebSocket, while the test thread serves the display and dispatches the messages that
 * result. The window procedure notes the input in a global string, which the test thread alone
 * touches. A promise keeps each page connected until its input has arrived, and the thread is
 * joined before its results are read. Separate tests cover the frame encoding and the parsing of
 * listening addresses without any connection.
 */
#include "pm/backend/web_display.h"

#include <gtest/gtest.h>

#include <utility>  // before Asio, which uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <future>
#include <thread>
#include <vector>

#include "pm/backend/frame_delta.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/sys_values.h"
#include "pm/core/window.h"
#include "pm/gpi/screen.h"
#include "support/pm_session.h"

namespace pm {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

std::string g_typed;  // what the focus window got: characters, and <vkey> for virtual keys

MRESULT noteProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR) {
        const CHARMSG c = charMsg(mp1, mp2);
        if (c.fs & KC_KEYUP) return MRESULT{};
        // A key with both a virtual key and a character is noted by its virtual key only, so Tab
        // gives <6> and Space gives <16>.
        if (c.fs & KC_VIRTUALKEY)
            g_typed += "<" + std::to_string(c.vkey) + ">";
        else if (c.fs & KC_CHAR)
            g_typed += static_cast<char>(c.chr);
        return MRFROMLONG(TRUE);
    }
    if (msg == WM_BUTTON1DOWN) {
        g_typed += "[" + std::to_string(SHORT1FROMMP(mp1)) + "," + std::to_string(SHORT2FROMMP(mp1)) + "]";
        return MRESULT{};
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A page of the test's own: the socket, opened as the real page opens it.
struct TestPage {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};

    TestPage(unsigned short port, const std::string& token) {
        beast::get_lowest_layer(ws).connect({asio::ip::make_address("127.0.0.1"), port});
        const std::string host = "127.0.0.1:" + std::to_string(port);
        // The decorator acts on the handshake request, so it has to be set before the handshake
        // for the Origin header to be sent.
        ws.set_option(websocket::stream_base::decorator(
            [host](websocket::request_type& r) { r.set(beast::http::field::origin, "http://" + host); }));
        ws.handshake(host, "/ws?token=" + token);
    }
    void send(const std::string& text, bool binary = false) {
        ws.binary(binary);
        ws.write(asio::buffer(text));
    }
    // The next text message, skipping frames; or the first rectangle (x y w h) of the next frame.
    std::string nextNote() { return next(true); }
    std::string nextFrame() { return next(false); }
    // A message of the other kind is read and thrown away, so waiting for a note loses the frames
    // before it, and the reverse.
    std::string next(bool text) {
        for (;;) {
            beast::flat_buffer buffer;
            ws.read(buffer);
            const std::string m = beast::buffers_to_string(buffer.data());
            if (ws.got_text() != text) continue;
            if (text) return m;
            auto u16 = [&](std::size_t at) {
                // Numbers in a frame are 16 bits wide with the low byte first: bytes 0x10 0x01
                // give 16 + 256 = 272.
                return std::to_string(static_cast<unsigned char>(m.at(at)) |
                                      static_cast<unsigned char>(m.at(at + 1)) << 8);
            };
            // The rectangle starts at byte 3, after the letter F and a count of two bytes.
            return u16(3) + " " + u16(5) + " " + u16(7) + " " + u16(9);
        }
    }
    // Reads until the display closes the socket: true when it did.
    bool dropped() {
        beast::flat_buffer buffer;
        beast::error_code ec;
        while (!ec) {
            buffer.clear();
            ws.read(buffer, ec);
        }
        return true;
    }
};

class WebInputTest : public ::testing::Test {
  protected:
    // The window covers the whole screen and has the focus, so every valid click and key ends up
    // in noteProc.
    void SetUp() override {
        g_typed.clear();
        WinRegisterClass(session.hab(), "Note", &noteProc, 0, 0);
        const HWND w = WinCreateWindow(HWND_DESKTOP, "Note", "", WS_VISIBLE, 0, 0, 200, 100, NULLHANDLE,
                                       HWND_TOP, 1, nullptr, nullptr);
        WinSetFocus(HWND_DESKTOP, w);
        WebSettings settings;
        settings.width = 200;
        settings.height = 100;
        settings.followPage = follow;
        std::string error;
        display = WebDisplay::open(settings, &error);
        ASSERT_TRUE(display) << error;
        const std::string url = display->url();
        // The token is the last part of the address, so all the text after the six characters of
        // "token=" belongs to it.
        token = url.substr(url.find("token=") + 6);
    }
    // Serves the page until it gives input, then lets the window take it.
    void serve() {
        // Blocks while the display serves the page. The peek loop then empties the queue without
        // waiting, so that serve returns.
        ASSERT_TRUE(display->waitForInput());
        QMSG m;
        while (WinPeekMsg(session.hab(), &m, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(session.hab(), &m);
    }
    // Declared ahead of the display, so the display is destroyed first, while the session still
    // exists.
    testing::Session session{200, 100};
    bool follow = false;
    std::unique_ptr<WebDisplay> display;
    std::string token;
};

class WebFollowTest : public WebInputTest {
  protected:
    // The flag is set in the constructor because SetUp reads it, and SetUp runs after
    // construction.
    WebFollowTest() { follow = true; }
};

TEST_F(WebFollowTest, TheScreenTakesThePageWindowsSizeWithinItsRange) {
    // A maximised window must grow along with the screen, which the checks at the end read back.
    const HWND maximised = WinCreateWindow(HWND_DESKTOP, "Note", "", WS_VISIBLE | WS_MAXIMIZED, 0, 0, 200,
                                           100, NULLHANDLE, HWND_TOP, 2, nullptr, nullptr);
    std::vector<std::string> notes;
    std::string frame;
    std::promise<void> arrived;
    std::thread page([&] {
        TestPage p(display->port(), token);
        auto sizeNote = [&] {
            std::string note;
            while (note.rfind("size ", 0) != 0) note = p.nextNote();
            return note;
        };
        notes.push_back(sizeNote());  // the size on connect
        // The first size is within the range and taken as it is, the second is raised to 640 by
        // 480, and the third is cut to 3840 by 2160. Waiting for each answer keeps the sizes in
        // step.
        for (const char* size : {"1000 700", "100 100", "5000 3000"}) {
            p.send(std::string("viewport ") + size);
            notes.push_back(sizeNote());
        }
        // Frames sent ahead of the last size note were skipped while waiting for it, so this one
        // belongs to the new screen.
        frame = p.nextFrame();
        // The key gives the test thread something in g_typed, which ends its serving loop.
        p.send("key Esc");
        arrived.get_future().wait();
    });
    while (g_typed.empty()) serve();
    arrived.set_value();
    page.join();
    const std::vector<std::string> want = {"size 200 100 1 follow", "size 1000 700 1 follow",
                                           "size 640 480 1 follow", "size 3840 2160 1 follow"};
    EXPECT_EQ(notes, want);
    EXPECT_EQ(frame, "0 0 3840 2160");  // the whole of the new screen
    EXPECT_EQ(screen().width(), 3840);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 2160);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(maximised, &swp));
    EXPECT_EQ(swp.cx, 3840);
    EXPECT_EQ(swp.cy, 2160);
}

TEST_F(WebInputTest, AFixedScreenKeepsItsSizeWhateverThePageSays) {
    std::promise<void> arrived;
    std::thread page([&] {
        TestPage p(display->port(), token);
        // Both messages travel over one socket in order, so once the key has arrived the viewport
        // request has been dealt with too.
        p.send("viewport 1000 700");
        p.send("key Esc");
        arrived.get_future().wait();
    });
    while (g_typed.empty()) serve();
    arrived.set_value();
    page.join();
    EXPECT_EQ(screen().width(), 200);
    EXPECT_EQ(screen().height(), 100);
}

TEST_F(WebInputTest, KeysTextAndTheMouseReachTheProgram) {
    // A page closed while frames wait for it is reset, and what it sent may be lost with it: each
    // page here stays until its input has arrived.
    std::promise<void> arrived;
    std::thread page([&] {
        TestPage p(display->port(), token);
        // The page counts y from the top, while the window counts from the bottom: 20 becomes 100
        // - 1 - 20 = 79.
        for (const char* m : {"key Tab", "key Shift+Tab", "text a ש", "mouse down 1 10 20 0"}) p.send(m);
        arrived.get_future().wait();
    });
    const std::string want = "<6><7>a<16>\x99[10,79]";
    while (g_typed.size() < want.size()) serve();
    arrived.set_value();
    page.join();
    EXPECT_EQ(g_typed, want);
}

TEST_F(WebInputTest, APageThatBreaksTheProtocolIsDroppedWithNothingTyped) {
    const std::string tooLong(300, 'a');
    // Each pair is a message and whether it goes out as binary. They cover missing and surplus
    // arguments, bad numbers, unknown words and values out of range: on a screen 200 wide, x 200
    // is one past the last column.
    const std::vector<std::pair<std::string, bool>> bad = {
        {"key NoSuchKey", false},
        {"key", false},
        {"key Tab Tab", false},
        {"text ", false},
        {"text " + tooLong, false},
        {"text ab\x01", false},
        {"mouse down 1 200 0 0", false},
        {"mouse down 1 -1 0 0", false},
        {"mouse down 4 1 1 0", false},
        {"mouse fly 1 1 1 0", false},
        {"mouse down 1 1 1 8", false},
        {"sync x", false},
        {"viewport 0 480", false},
        {"viewport 800", false},
        {"viewport 800 -1", false},
        {"viewport 800 600x", false},
        {"viewport 70000 600", false},
        {"hello", false},
        {"key Tab", true},  // binary frames are not the page's
        {std::string(2000, 'k'), false},
    };
    for (const auto& [message, binary] : bad) {
        bool dropped = false;
        std::promise<void> arrived;
        std::thread page([&] {
            {
                // The inner block closes this page before the next one connects.
                TestPage p(display->port(), token);
                p.send(message, binary);
                dropped = p.dropped();
            }
            TestPage next(display->port(), token);  // the display still serves
            // A broken message wakes nothing, so this key is what lets the single serve call on
            // the test thread return.
            next.send("key Esc");
            arrived.get_future().wait();
        });
        serve();
        arrived.set_value();
        page.join();
        EXPECT_TRUE(dropped) << message;
        // Only the Esc of the second page is there. Text with one bad character is refused as a
        // whole, so not even its valid start is typed.
        EXPECT_EQ(g_typed, "<15>") << message;
        g_typed.clear();
    }
}

TEST(FrameDeltaTest, ChangedTilesMergeIntoRectangles) {
    // 100 is six tiles and 4 pixels, and 40 is two tiles and 8 pixels, so the corner tile starts
    // at (96, 32) and measures 4 by 8.
    constexpr int w = 100, h = 40;  // tiles of 16: the last column and row are partial
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changed;  // pixels (x, y from the top)
        std::vector<PixelRect> rects;
    };
    // Neighbouring changed tiles in a row form a run, and runs in successive rows join when they
    // cover the same columns. Three full-column changes give a height of 16 + 16 + 8 = 40.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one pixel", {{20, 3}}, {{16, 0, 16, 16}}},
        {"a run along a tile row", {{1, 1}, {17, 1}, {40, 1}}, {{0, 0, 48, 16}}},
        {"two runs", {{1, 1}, {40, 1}}, {{0, 0, 16, 16}, {32, 0, 16, 16}}},
        {"a column grows down", {{1, 1}, {1, 20}, {1, 39}}, {{0, 0, 16, 40}}},
        {"the partial corner", {{99, 39}}, {{96, 32, 4, 8}}},
        {"rows that differ stay apart", {{1, 1}, {17, 20}}, {{0, 0, 16, 16}, {16, 16, 16, 16}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> a(w * h, 0x112233), b = a;
        for (auto [x, y] : c.changed) b[y * w + x] = 0xFFFFFF;
        EXPECT_EQ(changedRects(a.data(), b.data(), w, h), c.rects) << c.what;
    }
}

TEST(FrameDeltaTest, UpdateCarriesRectanglesAndTheirPixels) {
    std::vector<std::uint32_t> frame(32 * 16, 0x00A0B0C0);
    const std::string message = encodeFrameUpdate(frame.data(), 32, {{16, 0, 16, 16}});
    ASSERT_GT(message.size(), 11u);
    // The letter F, the count 1, then x 16, y 0, width 16 and height 16, two bytes each. The
    // length is spelled out because the text contains zero bytes, which would otherwise end it
    // early.
    EXPECT_EQ(message.substr(0, 11), std::string("F\x01\x00\x10\x00\x00\x00\x10\x00\x10\x00", 11));
    // Flat colour deflates to a few bytes: a keystroke costs little on the wire.
    EXPECT_LT(message.size(), 60u);
}

TEST(WebDisplayTest, AddressesAreLoopbackOnly) {
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        unsigned short port;
    };
    // A missing host means the usual loopback address, and a missing port stays 0. Other loopback
    // addresses pass as well, but names other than localhost, ports above 65535 and an unclosed
    // bracket do not.
    const Case cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {":9000", true, "127.0.0.1", 9000},
        {"localhost", true, "127.0.0.1", 0},
        {"[::1]:81", true, "::1", 81},
        {"127.0.0.2:1", true, "127.0.0.2", 1},
        {"0.0.0.0:8080", false, "", 0},
        {"192.168.1.5:80", false, "", 0},
        {"127.0.0.1:99999", false, "", 0},
        {"127.0.0.1:http", false, "", 0},
        {"[::1:80", false, "", 0},
        {"example.org:80", false, "", 0},
    };
    for (const Case& c : cases) {
        WebSettings s;
        std::string error;
        EXPECT_EQ(parseWebAddress(c.text, &s, &error), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            // A refused address has only its error to check; the address and port in such a case
            // are placeholders.
            continue;
        }
        EXPECT_EQ(s.address, c.address) << c.text;
        EXPECT_EQ(s.port, c.port) << c.text;
    }
}

}  // namespace
}  // namespace pm
