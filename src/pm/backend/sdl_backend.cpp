/*
 * Shows the window system's screen in one SDL window and feeds SDL's keyboard, text and mouse
 * events into the input queue. Both waitForInput and pollInput pass events through
 * Impl::translate; pictures go through Impl::present, which draws the caret over a copy of the
 * screen and returns early when nothing visible has changed. SdlDisplay::open brings up video,
 * window, renderer and texture in that order, then sizes the screen and desktop and installs the
 * display as host driver. Impl owns the SDL objects, and its destructor also cleans up after an
 * open that failed halfway. The audio device waits for the first tone.
 */
#include "pm/backend/sdl_backend.h"

#include "pm/core/caret.h"
#include "pm/core/input.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/gpi/cp862.h"
#include "pm/gpi/display_frame.h"
#include "pm/gpi/screen.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace pm {

namespace {

constexpr int kAudioRate = 22050;
constexpr Uint32 kBlinkMs = 500;
constexpr std::chrono::milliseconds kStepPause{4};
constexpr int kStopLookMs = 50;  // a wait looks for a requested stop this often
// Tones queued beyond this are dropped: a program beeping in a loop must not build up minutes.
constexpr Uint32 kMaxQueuedAudioMs = 3000;

// The initialisation that both the probe and the display share; SDL reference-counts it.
bool initVideo(std::string* error) {
    // With no Wayland session SDL's Wayland probe only prints a warning about XDG_RUNTIME_DIR: try
    // the display servers that can answer. A driver the user names in SDL_VIDEODRIVER still wins.
    if (!SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,kmsdrm", SDL_HINT_DEFAULT);
    // Each success must be matched by one SDL_QuitSubSystem: sdlDisplayAvailable does that itself,
    // while an opened display leaves it to ~Impl.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL cannot open a display: ") + SDL_GetError();
        return false;
    }
    return true;
}

USHORT shiftState(Uint16 mod) {
    USHORT s = 0;
    if (mod & KMOD_SHIFT) s |= KC_SHIFT;
    if (mod & KMOD_CTRL) s |= KC_CTRL;
    if (mod & KMOD_ALT) s |= KC_ALT;
    return s;
}

// The virtual key of an SDL key and the character it carries, or 0 for keys that type text
// (those arrive as SDL_TEXTINPUT).
struct VirtualKey {
    USHORT vkey = 0;
    USHORT chr = 0;
};

// Keys are matched by keycode, which follows the user's layout, not the key's position. Shift
// matters here for Tab alone, which becomes VK_BACKTAB with the same character.
VirtualKey virtualKeyOf(SDL_Keycode key, Uint16 mod) {
    switch (key) {
        case SDLK_TAB:
            return {static_cast<USHORT>((mod & KMOD_SHIFT) ? VK_BACKTAB : VK_TAB), 0x09};
        case SDLK_RETURN:
            return {VK_NEWLINE, 0x0D};
        case SDLK_KP_ENTER:
            return {VK_ENTER, 0x0D};
        case SDLK_ESCAPE:
            return {VK_ESC, 0x1B};
        case SDLK_BACKSPACE:
            return {VK_BACKSPACE, 0x08};
        case SDLK_SPACE:
            return {VK_SPACE, ' '};
        case SDLK_PAGEUP:
            return {VK_PAGEUP, 0};
        case SDLK_PAGEDOWN:
            return {VK_PAGEDOWN, 0};
        case SDLK_END:
            return {VK_END, 0};
        case SDLK_HOME:
            return {VK_HOME, 0};
        case SDLK_LEFT:
            return {VK_LEFT, 0};
        case SDLK_UP:
            return {VK_UP, 0};
        case SDLK_RIGHT:
            return {VK_RIGHT, 0};
        case SDLK_DOWN:
            return {VK_DOWN, 0};
        case SDLK_INSERT:
            return {VK_INSERT, 0};
        case SDLK_DELETE:
            return {VK_DELETE, 0};
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return {VK_SHIFT, 0};
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return {VK_CTRL, 0};
        case SDLK_LALT:
            return {VK_ALT, 0};
        case SDLK_RALT:
            return {VK_ALTGRAF, 0};
        case SDLK_CAPSLOCK:
            return {VK_CAPSLOCK, 0};
        case SDLK_NUMLOCKCLEAR:
            return {VK_NUMLOCK, 0};
        case SDLK_SCROLLLOCK:
            return {VK_SCRLLOCK, 0};
        case SDLK_PAUSE:
            return {VK_PAUSE, 0};
        case SDLK_PRINTSCREEN:
            return {VK_PRINTSCRN, 0};
        default:
            break;
    }
    // SDL numbers F1 to F12 in a row, so the distance from F1 carries over: F5 is 4 past F1 and
    // gives VK_F1 + 4.
    if (key >= SDLK_F1 && key <= SDLK_F12) return {static_cast<USHORT>(VK_F1 + (key - SDLK_F1)), 0};
    return {};
}

SDL_SystemCursor systemCursorOf(HPOINTER pointer) {
    switch (pointer) {
        case SPTR_WAIT:
            return SDL_SYSTEM_CURSOR_WAIT;
        case SPTR_TEXT:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case SPTR_MOVE:
        case SPTR_SIZE:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        case SPTR_SIZENWSE:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
        case SPTR_SIZENESW:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case SPTR_SIZEWE:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case SPTR_SIZENS:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case SPTR_ILLEGAL:
            return SDL_SYSTEM_CURSOR_NO;
        default:
            return SDL_SYSTEM_CURSOR_ARROW;
    }
}

}  // namespace

struct SdlDisplay::Impl {
    SdlSettings settings;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // The screen's pixels packed without gaps, 4 bytes each. The caret is drawn in this copy, so
    // the screen itself stays free of it.
    std::vector<unsigned char> frame;
    std::uint64_t shownVersion = ~std::uint64_t{0};
    bool shownBlink = true;
    bool shownCaret = false;
    SDL_Cursor* cursor = nullptr;
    SDL_AudioDeviceID audio = 0;
    bool audioTried = false;

    // Taken from the clock rather than a stored toggle, so waitForInput can work out the next
    // change: ticks 0 to 499 give true, 500 to 999 false.
    bool blinkPhase() const { return (SDL_GetTicks() / kBlinkMs) % 2 == 0; }

    // Handles one event. It sets injected and quit but does not clear them, so a caller can pass
    // the same two flags through a run of events and look at them afterwards.
    void translate(const SDL_Event& e, bool& injected, bool& quit) {
        switch (e.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                // The window's picture may be gone: forgetting the shown version makes the next
                // present draw even though the screen did not change.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) shownVersion = ~std::uint64_t{0};
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const Uint16 mod = e.key.keysym.mod;
                const VirtualKey vk = virtualKeyOf(e.key.keysym.sym, mod);
                KeyEvent key;
                key.shift = shiftState(mod);
                key.up = e.type == SDL_KEYUP;
                key.scancode = static_cast<UCHAR>(e.key.keysym.scancode & 0xFF);
                // Shift+A has no virtual key and no Ctrl or Alt, so it takes the last branch and
                // its letter comes as text. Ctrl+A takes the middle one with character 0x61,
                // because the keycode is the unshifted letter.
                if (vk.vkey) {
                    key.vkey = vk.vkey;
                    key.chr = vk.chr;
                } else if ((mod & (KMOD_CTRL | KMOD_ALT)) && e.key.keysym.sym > 0 &&
                           e.key.keysym.sym < 0x80) {
                    // Ctrl and Alt combinations type no text: the key's own character goes with them.
                    key.chr = static_cast<USHORT>(e.key.keysym.sym);
                } else {
                    break;  // typed text arrives as SDL_TEXTINPUT
                }
                injectKey(key);
                injected = true;
                break;
            }
            case SDL_TEXTINPUT: {
                // A Hebrew layout types Hebrew letters here with no key event of their own.
                const std::string bytes = utf8ToCp862(e.text.text, '\0');
                const USHORT shift = shiftState(SDL_GetModState());
                for (char c : bytes) {
                    if (c == '\0' || c == ' ') continue;  // not in the code page; the blank came as VK_SPACE
                    // The cast keeps codes above 0x7F positive: alef is 0x80 in code page 862 and
                    // would turn negative where char is signed.
                    injectKeystroke(0, static_cast<unsigned char>(c), shift & KC_SHIFT);
                    injected = true;
                }
                break;
            }
            case SDL_MOUSEMOTION:
                // At a height of 600, toScreen turns SDL's top row 0 into 599 and its bottom row
                // 599 into 0.
                injectMouse(MouseEvent{MouseAction::Move, 1, toScreen(e.motion.x, e.motion.y),
                                       shiftState(SDL_GetModState())});
                injected = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int button = e.button.button == SDL_BUTTON_LEFT     ? 1
                                   : e.button.button == SDL_BUTTON_RIGHT  ? 2
                                   : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                                          : 0;
                if (!button) break;
                MouseAction action = MouseAction::Up;
                // The second press of a double click arrives as the double click, as the system sends it.
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    action = e.button.clicks >= 2 ? MouseAction::DoubleClick : MouseAction::Down;
                injectMouse(MouseEvent{action, button, toScreen(e.button.x, e.button.y),
                                       shiftState(SDL_GetModState())});
                injected = true;
                break;
            }
            default:
                break;
        }
    }

    // SDL reports logical (unscaled) pixels from the top; the window system counts from the bottom.
    POINTL toScreen(int x, int y) const { return POINTL{x, settings.height - 1 - y}; }

    // Draws only if the screen version, the blink phase or the caret's visibility differs from the
    // last drawing, so a loop can call it on every pass at little cost.
    void present(bool force) {
        Screen& s = screen();
        const bool blink = blinkPhase();
        const bool caret = caretDrawState().shown;
        if (!force && s.version() == shownVersion && blink == shownBlink && caret == shownCaret) return;
        shownVersion = s.version();
        shownBlink = blink;
        shownCaret = caret;
        const int rowBytes = s.width() * 4;
        frame.resize(static_cast<std::size_t>(rowBytes) * s.height());
        // Row by row, because the screen's stride need not equal width × 4; the signed offset
        // allows a negative stride too. At 800 × 600 a packed row has 3200 bytes and the frame
        // 1,920,000.
        for (int y = 0; y < s.height(); ++y)
            std::memcpy(frame.data() + static_cast<std::size_t>(y) * rowBytes,
                        s.data() + static_cast<std::ptrdiff_t>(y) * s.stride(),
                        static_cast<std::size_t>(rowBytes));
        drawCaretOver(frame.data(), rowBytes, s.width(), s.height(), blink);
        SDL_UpdateTexture(texture, nullptr, frame.data(), rowBytes);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    void openAudio() {
        // Set before anything can fail, so that a machine without sound is tried once and not at
        // every beep.
        audioTried = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound here: tones are silent
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        // With no callback the device plays what SDL_QueueAudio hands it. No format changes are
        // allowed, so SDL converts for the hardware and tone can count on 16-bit mono at
        // kAudioRate.
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (audio) SDL_PauseAudioDevice(audio, 0);
    }

    void tone(ULONG frequency, ULONG ms) {
        if (!audioTried) openAudio();
        if (!audio || ms == 0) return;
        // Two bytes a sample at 22050 a second make 44 bytes per millisecond in whole numbers, so
        // the limit lies near 132,000 bytes. It measures what is already queued, not the new tone.
        if (SDL_GetQueuedAudioSize(audio) / (2 * kAudioRate / 1000) > kMaxQueuedAudioMs) return;
        // Capping the length at ten seconds before multiplying keeps the product within 32 bits
        // (at most 220,500,000). 100 ms gives 2205 samples.
        const ULONG samples = std::min<ULONG>(ms, 10000) * kAudioRate / 1000;
        std::vector<Sint16> wave(samples);
        // Radians per sample, with the frequency held between 37 and 10000 Hz: 441 Hz gives a
        // period of 50 samples. The loop uses only the sine's sign, which makes a square wave.
        const double step =
            2 * std::numbers::pi * std::min<ULONG>(std::max<ULONG>(frequency, 37), 10000) / kAudioRate;
        // The limit of a quarter keeps rise and fall from overlapping in short tones: 1 ms has 22
        // samples and fades over 5 at each end, not 110.
        const ULONG fade = std::min<ULONG>(samples / 4, kAudioRate / 200);  // 5 ms edges, no clicks
        for (ULONG i = 0; i < samples; ++i) {
            double amplitude = 6000;
            if (i < fade) amplitude *= static_cast<double>(i) / fade;
            if (samples - i < fade) amplitude *= static_cast<double>(samples - i) / fade;
            wave[i] = static_cast<Sint16>(amplitude * (std::sin(step * i) >= 0 ? 1 : -1));
        }
        SDL_QueueAudio(audio, wave.data(), static_cast<Uint32>(wave.size() * sizeof(Sint16)));
    }

    // The null checks matter for an Impl that open filled only in part. Texture, renderer and
    // window go in the reverse order of their creation, since each was made from the next.
    ~Impl() {
        if (audio) SDL_CloseAudioDevice(audio);
        if (audioTried) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (cursor) SDL_FreeCursor(cursor);
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
};

bool sdlDisplayAvailable() {
    if (!initVideo(nullptr)) return false;
    // SDL falls back to drivers that draw nowhere; they are no display for a user.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
                      std::strcmp(driver, "evdev") != 0;
    const bool any = real && SDL_GetNumVideoDisplays() > 0;
    // The driver name and the display count can be asked only while video is up, so the count is
    // given back after both.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return any;
}

SdlDisplay::SdlDisplay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<SdlDisplay> SdlDisplay::open(const SdlSettings& settings, std::string* error) {
    if (settings.width <= 0 || settings.height <= 0 || settings.scale < 1 || settings.scale > 16) {
        if (error) *error = "screen size or scale out of range";
        return nullptr;
    }
    if (!initVideo(error)) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    // 800 × 600 at scale 2 opens a window of 1600 × 1200. Each later step runs only if the one
    // before succeeded, so a null texture stands for a failure of any of them.
    impl->window =
        SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         settings.width * settings.scale, settings.height * settings.scale, SDL_WINDOW_SHOWN);
    if (impl->window) impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
    if (impl->renderer) {
        // Nearest-pixel scaling keeps the picture exact at every integer scale.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        // The logical size also makes SDL report mouse positions in screen pixels instead of
        // window pixels, which toScreen depends on.
        SDL_RenderSetLogicalSize(impl->renderer, settings.width, settings.height);
        SDL_RenderSetIntegerScale(impl->renderer, SDL_TRUE);
        impl->texture = SDL_CreateTexture(impl->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          settings.width, settings.height);
    }
    if (!impl->texture || !screen().init(settings.width, settings.height)) {
        if (error) *error = std::string("SDL cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    setDesktopSize(settings.width, settings.height);
    // Letters reach translate as SDL_TEXTINPUT events, which SDL sends only while text input is
    // on.
    SDL_StartTextInput();
    std::unique_ptr<SdlDisplay> display(new SdlDisplay(std::move(impl)));
    setHostDriver(display.get());  // beeps reach playTone through the window system's beep sink
    return display;
}

// A driver installed since then, such as a recorder wrapped around this display, is left in place.
// This body runs before impl_ is destroyed, so video is still up for SDL_StopTextInput.
SdlDisplay::~SdlDisplay() {
    if (hostDriver() == this) setHostDriver(nullptr);
    SDL_StopTextInput();
}

// Returns true once input was injected, false on a requested stop or a closed window. Each pass
// draws first, so the user sees the program's latest changes while it waits.
bool SdlDisplay::waitForInput() {
    while (!stopRequested()) {
        impl_->present(false);
        SDL_Event e;
        // Wake at the caret's next blink even without input, so that it flashes, and often enough
        // to see a requested stop.
        const bool flashing = caretDrawState().shown && (caretDrawState().fs & CURSOR_FLASH);
        // The extra millisecond lands just past the change: at tick 1480 the wait is 500 - 480 + 1
        // = 21 ms.
        const int toBlink = static_cast<int>(kBlinkMs - SDL_GetTicks() % kBlinkMs) + 1;
        if (!SDL_WaitEventTimeout(&e, flashing ? std::min(toBlink, kStopLookMs) : kStopLookMs)) continue;
        bool injected = false, quit = false;
        // Takes all events already waiting before returning, unless one is a quit. A batch that
        // injects nothing, such as a lone expose, leads back to the top to draw and wait again.
        do impl_->translate(e, injected, quit);
        while (!quit && SDL_PollEvent(&e));
        if (quit) return false;  // the user closed the window: the run ends
        if (injected) return true;
    }
    return false;
}

// Takes queued events without blocking or drawing. False means that the user closed the window,
// not that there was no input.
bool SdlDisplay::pollInput() {
    SDL_Event e;
    bool injected = false, quit = false;
    while (!quit && SDL_PollEvent(&e)) impl_->translate(e, injected, quit);
    return !quit;
}

void SdlDisplay::present() {
    impl_->present(false);
}

void SdlDisplay::showStep() {
    impl_->present(false);
    std::this_thread::sleep_for(kStepPause);
}

void SdlDisplay::playTone(ULONG frequency, ULONG milliseconds) {
    impl_->tone(frequency, milliseconds);
}

void SdlDisplay::setPointer(HPOINTER pointer) {
    if (pointer == 0) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // The old cursor is freed only after the new one is in use; if SDL cannot create the new one,
    // the old one stays.
    SDL_Cursor* next = SDL_CreateSystemCursor(systemCursorOf(pointer));
    if (!next) return;
    SDL_SetCursor(next);
    SDL_ShowCursor(SDL_ENABLE);
    if (impl_->cursor) SDL_FreeCursor(impl_->cursor);
    impl_->cursor = next;
}

unsigned SdlDisplay::windowId() const {
    return SDL_GetWindowID(impl_->window);
}

}  // namespace pm
