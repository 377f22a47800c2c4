#include "pm/controls/controls.h"

#include <array>
#include <string>

#include "pm/controls/button.h"
#include "pm/controls/combo_box.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/controls/menu.h"
#include "pm/controls/mle.h"
#include "pm/controls/scroll_bar.h"
#include "pm/controls/static_text.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"

namespace pm {

namespace {

struct ClassEntry {
    PCSZ name;
    PFNWP proc;
    ULONG style;
};

// One table registers every built-in class.
const std::array kClasses{
    ClassEntry{WC_BUTTON, ButtonWindowProc, CS_PARENTCLIP | CS_SYNCPAINT},
    ClassEntry{WC_STATIC, StaticWindowProc, CS_PARENTCLIP | CS_SYNCPAINT},
    ClassEntry{WC_ENTRYFIELD, EntryFieldWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW},
    ClassEntry{WC_LISTBOX, ListBoxWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW | CS_CLIPCHILDREN},
    ClassEntry{WC_COMBOBOX, ComboBoxWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_CLIPCHILDREN},
    ClassEntry{WC_MLE, MleWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW | CS_CLIPCHILDREN},
    ClassEntry{WC_SCROLLBAR, ScrollBarWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW},
    ClassEntry{WC_MENU, MenuWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SAVEBITS},
    ClassEntry{WC_FRAME, FrameWindowProc, CS_FRAME | CS_SIZEREDRAW | CS_CLIPCHILDREN | CS_MOVENOTIFY},
    ClassEntry{WC_TITLEBAR, TitleBarWindowProc, CS_PARENTCLIP | CS_SYNCPAINT | CS_SIZEREDRAW},
};

#define PM_CONTROL_MESSAGE(name, mp1, mp2) MessageInfo{name, #name, ParamKind::mp1, ParamKind::mp2},
const std::array kMessageNames{
    PM_CONTROL_MESSAGE(BM_CLICK, UShort, None) PM_CONTROL_MESSAGE(
        BM_QUERYCHECKINDEX, None,
        None) PM_CONTROL_MESSAGE(BM_QUERYHILITE, None,
                                 None) PM_CONTROL_MESSAGE(BM_SETHILITE, UShort,
                                                          None) PM_CONTROL_MESSAGE(BM_QUERYCHECK, None, None)
        PM_CONTROL_MESSAGE(BM_SETCHECK, UShort, None) PM_CONTROL_MESSAGE(
            BM_SETDEFAULT, UShort, None) PM_CONTROL_MESSAGE(EM_QUERYCHANGED, None,
                                                            None) PM_CONTROL_MESSAGE(EM_QUERYSEL, None, None)
            PM_CONTROL_MESSAGE(EM_SETSEL, TwoShorts, None) PM_CONTROL_MESSAGE(
                EM_SETTEXTLIMIT, UShort,
                None) PM_CONTROL_MESSAGE(EM_CUT, None, None) PM_CONTROL_MESSAGE(EM_COPY, None, None)
                PM_CONTROL_MESSAGE(EM_CLEAR, None, None) PM_CONTROL_MESSAGE(EM_PASTE, None, None) PM_CONTROL_MESSAGE(
                    EM_QUERYFIRSTCHAR,
                    None,
                    None) PM_CONTROL_MESSAGE(EM_SETFIRSTCHAR, UShort,
                                             None) PM_CONTROL_MESSAGE(EM_QUERYREADONLY, None, None)
                    PM_CONTROL_MESSAGE(EM_SETREADONLY, UShort, None) PM_CONTROL_MESSAGE(EM_SETINSERTMODE, UShort, None) PM_CONTROL_MESSAGE(
                        LM_QUERYITEMCOUNT,
                        None,
                        None) PM_CONTROL_MESSAGE(LM_INSERTITEM, Short,
                                                 String) PM_CONTROL_MESSAGE(LM_SETTOPINDEX, Short,
                                                                            None) PM_CONTROL_MESSAGE(LM_DELETEITEM, Short, None)
                        PM_CONTROL_MESSAGE(LM_SELECTITEM, Short, UShort) PM_CONTROL_MESSAGE(
                            LM_QUERYSELECTION,
                            Short,
                            None) PM_CONTROL_MESSAGE(LM_SETITEMTEXT, Short,
                                                     String) PM_CONTROL_MESSAGE(LM_QUERYITEMTEXTLENGTH, Short, None)
                            PM_CONTROL_MESSAGE(LM_QUERYITEMTEXT, TwoShorts, Pointer) PM_CONTROL_MESSAGE(
                                LM_SETITEMHANDLE,
                                Short, ULong) PM_CONTROL_MESSAGE(LM_QUERYITEMHANDLE, Short,
                                                                 None) PM_CONTROL_MESSAGE(LM_SEARCHSTRING, TwoShorts, String)
                                PM_CONTROL_MESSAGE(LM_SETITEMHEIGHT, Short, None) PM_CONTROL_MESSAGE(
                                    LM_QUERYTOPINDEX, None,
                                    None) PM_CONTROL_MESSAGE(LM_DELETEALL, None, None)
                                    PM_CONTROL_MESSAGE(MLM_SETTEXTLIMIT, Long, None) PM_CONTROL_MESSAGE(
                                        MLM_SETWRAP, ULong,
                                        None) PM_CONTROL_MESSAGE(MLM_SETREADONLY, ULong,
                                                                 None) PM_CONTROL_MESSAGE(MLM_QUERYTEXTLENGTH, None, None)
                                        PM_CONTROL_MESSAGE(MLM_SETIMPORTEXPORT, Pointer, ULong) PM_CONTROL_MESSAGE(
                                            MLM_IMPORT,
                                            Pointer,
                                            ULong) PM_CONTROL_MESSAGE(MLM_EXPORT, Pointer,
                                                                      Pointer) PM_CONTROL_MESSAGE(MLM_DELETE, Long, Long)
                                            PM_CONTROL_MESSAGE(MLM_INSERT, String, None) PM_CONTROL_MESSAGE(
                                                MLM_SETSEL,
                                                Long,
                                                Long) PM_CONTROL_MESSAGE(MLM_QUERYSEL, UShort,
                                                                         None) PM_CONTROL_MESSAGE(MLM_SETTEXTCOLOR, Long, None)
                                                PM_CONTROL_MESSAGE(MLM_SETBACKCOLOR, Long, None) PM_CONTROL_MESSAGE(
                                                    MLM_SETFIRSTCHAR, Long,
                                                    None) PM_CONTROL_MESSAGE(CBM_SHOWLIST, UShort,
                                                                             None) PM_CONTROL_MESSAGE(CBM_HILITE,
                                                                                                      UShort,
                                                                                                      None)
                                                    PM_CONTROL_MESSAGE(CBM_ISLISTSHOWING, None, None) PM_CONTROL_MESSAGE(
                                                        MM_INSERTITEM, Pointer,
                                                        String) PM_CONTROL_MESSAGE(MM_DELETEITEM, TwoShorts, None)
                                                        PM_CONTROL_MESSAGE(MM_QUERYITEM, TwoShorts, Pointer) PM_CONTROL_MESSAGE(
                                                            MM_QUERYITEMCOUNT,
                                                            None,
                                                            None) PM_CONTROL_MESSAGE(MM_STARTMENUMODE, UShort,
                                                                                     UShort)
                                                            PM_CONTROL_MESSAGE(
                                                                MM_ENDMENUMODE,
                                                                None,
                                                                None) PM_CONTROL_MESSAGE(MM_REMOVEITEM,
                                                                                         TwoShorts,
                                                                                         None)
                                                                PM_CONTROL_MESSAGE(
                                                                    MM_SELECTITEM,
                                                                    TwoShorts,
                                                                    TwoShorts) PM_CONTROL_MESSAGE(MM_SETITEMTEXT,
                                                                                                  UShort,
                                                                                                  String)
                                                                    PM_CONTROL_MESSAGE(MM_QUERYITEMATTR,
                                                                                       TwoShorts, UShort)
                                                                        PM_CONTROL_MESSAGE(
                                                                            MM_SETITEMATTR,
                                                                            TwoShorts, TwoShorts)
                                                                            PM_CONTROL_MESSAGE(
                                                                                MM_ISITEMVALID,
                                                                                TwoShorts,
                                                                                None) PM_CONTROL_MESSAGE(SBM_SETSCROLLBAR,
                                                                                                         Short,
                                                                                                         TwoShorts)
                                                                                PM_CONTROL_MESSAGE(
                                                                                    SBM_SETPOS,
                                                                                    Short, None)
                                                                                    PM_CONTROL_MESSAGE(
                                                                                        SBM_QUERYPOS, None,
                                                                                        None)
                                                                                        PM_CONTROL_MESSAGE(
                                                                                            SBM_QUERYRANGE,
                                                                                            None, None)
                                                                                            PM_CONTROL_MESSAGE(
                                                                                                SBM_SETTHUMBSIZE,
                                                                                                TwoShorts,
                                                                                                None)
                                                                                                PM_CONTROL_MESSAGE(
                                                                                                    TBM_SETHILITE,
                                                                                                    UShort,
                                                                                                    None)
                                                                                                    PM_CONTROL_MESSAGE(
                                                                                                        TBM_QUERYHILITE,
                                                                                                        None,
                                                                                                        None)};
#undef PM_CONTROL_MESSAGE

}  // namespace

BOOL registerStandardControls(HAB hab) {
    for (const ClassEntry& c : kClasses)
        if (!WinRegisterClass(hab, c.name, c.proc, c.style | CS_PUBLIC, 0)) return FALSE;
    registerMessageNames(kMessageNames);
    return TRUE;
}

MRESULT notifyOwner(HWND control, USHORT code) {
    const HWND owner = WinQueryWindow(control, QW_OWNER);
    if (!owner) return MRESULT{};
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(control, QWS_ID), code),
                      MPFROMHWND(control));
}

}  // namespace pm
