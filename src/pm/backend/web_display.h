#pragma once
// The web display: the screen served to one browser page over HTTP and a WebSocket. The page
// draws the rectangles of the framebuffer that changed since it last saw it (deflated), and sends
// back keys, typed text and the mouse, all checked here like any other outside input. The socket
// is served from the display's own wait, so the runtime stays single-threaded.
//
// Only a page that knows the secret token of the run gets the screen, and the WebSocket upgrade
// must come from the page's own origin. The display listens on loopback addresses only: serving
// other machines (TLS, logins) is the gateway's work.

#include <cstdint>
#include <memory>
#include <string>

#include "pm/core/host_driver.h"

namespace pm {

struct WebSettings {
    std::string address = "127.0.0.1";  // a loopback address
    unsigned short port = 0;            // 0: any free port
    int width = 800;                    // screen size in pixels
    int height = 600;
    int scale = 1;  // the page shows each screen pixel as scale × scale
    // The screen takes the size of the page's window (within kFollowedMin .. kFollowedMax); when
    // false the size is fixed and the page scales the canvas to fit its window.
    bool followPage = false;
    std::string title = "ZEPHON";
    std::string token;  // empty: a fresh random one
};

// "ADDRESS:PORT", "ADDRESS" or ":PORT" (an IPv6 address in brackets) over the defaults in *out.
// False with the reason in *error for a malformed value or an address that is not loopback.
bool parseWebAddress(const std::string& text, WebSettings* out, std::string* error);

// The range of screen sizes that follow the page: smaller screens cut the applications' windows, and
// larger ones cost the wire more than any desk shows.
inline constexpr int kFollowedMinWidth = 640, kFollowedMinHeight = 480;
inline constexpr int kFollowedMaxWidth = 3840, kFollowedMaxHeight = 2160;

class WebDisplay final : public HostDriver {
  public:
    // Listens, sizes the screen and the desktop and installs itself as the host driver. Null with
    // the reason in *error when the address cannot be bound or the screen cannot be made.
    static std::unique_ptr<WebDisplay> open(const WebSettings& settings, std::string* error);
    ~WebDisplay() override;  // uninstalls itself and closes the sockets

    // Serves the page until it has handed the window system some input (false when the run is
    // asked to stop).
    bool waitForInput() override;
    // Serves what the page has already sent, and shows the screen as it is, without waiting.
    bool pollInput() override;
    // Sends the rectangles that changed to the page (if one is connected).
    void present() override;
    void playTone(ULONG frequency, ULONG milliseconds) override;
    void setPointer(HPOINTER pointer) override;

    // The address to open in a browser, token included.
    std::string url() const;
    unsigned short port() const;

    // What went out to pages so far, in bytes of WebSocket payload (frames and notes).
    std::uint64_t bytesSent() const;

    struct Impl;

  private:
    explicit WebDisplay(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pm
