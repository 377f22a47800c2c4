// WinMessageBox: a modal box with an icon, a text and one of the platform's button sets, the
// default button chosen by the style, movable on request, application- or system-modal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pm/core/types.h"

namespace pm {

// Button sets.
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ENTERCANCEL = 0x0008;
// Icons.
inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_ICONASTERISK = 0x0030;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MB_QUERY = MB_ICONQUESTION;
inline constexpr ULONG MB_WARNING = MB_ICONEXCLAMATION;
inline constexpr ULONG MB_INFORMATION = MB_ICONASTERISK;
inline constexpr ULONG MB_CRITICAL = MB_ICONHAND;
inline constexpr ULONG MB_ERROR = MB_ICONHAND;
// Default button.
inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;
// Modality and the rest.
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_HELP = 0x2000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;

// Answers.
inline constexpr USHORT MBID_OK = 1;
inline constexpr USHORT MBID_CANCEL = 2;
inline constexpr USHORT MBID_ABORT = 3;
inline constexpr USHORT MBID_RETRY = 4;
inline constexpr USHORT MBID_IGNORE = 5;
inline constexpr USHORT MBID_YES = 6;
inline constexpr USHORT MBID_NO = 7;
inline constexpr USHORT MBID_HELP = 8;
inline constexpr USHORT MBID_ENTER = 9;
inline constexpr USHORT MBID_ERROR = 0xffff;

// The open message box or dialog, as the user sees it (what a script's `answer` and `expect-box`
// address).
struct OpenBox {
    HWND hwnd;
    std::string title;  // code page 862, as shown
    std::string text;
    struct Button {
        std::string text;  // its label without the mnemonic marker
        HWND hwnd;
    };
    std::vector<Button> buttons;
};
// The innermost open box or dialog; none when no modal loop runs.
std::optional<OpenBox> innermostOpenBox();

// Shows the box on hwndParent (HWND_DESKTOP normally), owned by hwndOwner, and waits for the
// answer. Esc answers Cancel when the box has it, and the only button of a one-button box. The
// Help button answers MBID_HELP. MBID_ERROR when the box cannot be shown. Each box is traced.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

}  // namespace pm
