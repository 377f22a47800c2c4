// What a test under Xvfb needs to do to a window that xdotool cannot: press its close button (the
// window manager's WM_DELETE_WINDOW request, which Xvfb alone never sends) and tell whether it shows
// anything at all.
//   x11_probe close WINDOW     asks the window to close
//   x11_probe shown WINDOW     exit 0 when some pixel is not black, 1 when all are
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int closeWindow(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    return 0;
}

int shown(Display* d, Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return 2;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return 2;
    bool any = false;
    for (int y = 0; y < a.height && !any; ++y)
        for (int x = 0; x < a.width && !any; ++x) any = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return any ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "close") != 0 && std::strcmp(argv[1], "shown") != 0)) {
        std::fprintf(stderr, "usage: x11_probe close|shown WINDOW\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "x11_probe: no display\n");
        return 2;
    }
    const Window w = std::strtoul(argv[2], nullptr, 0);
    const int r = std::strcmp(argv[1], "close") == 0 ? closeWindow(d, w) : shown(d, w);
    XCloseDisplay(d);
    return r;
}
