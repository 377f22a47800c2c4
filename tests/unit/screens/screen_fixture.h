// A task with screens built in memory, a headless session with the fixed test font (cells 8 x 16
// pixels), the screen classes registered, and a stand-in interpreter window that records the
// AM_RESUME answers the desktop sends.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "interp/app_messages.h"
#include "interp/desktop_link.h"
#include "interp/exec_window.h"
#include "interp/interp_services.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/core/window.h"
#include "pm/gpi/font.h"
#include "screens/desktop.h"
#include "screens/field_common.h"
#include "screens/field_data.h"
#include "screens/line_window.h"
#include "screens/screen_hooks.h"
#include "screens/screens.h"
#include "support/pm_session.h"
#include "task/environment.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/task_tables.h"
#include "values/value_conversions.h"

namespace screens_test {

struct Resume {
    pm::USHORT reason;
    pm::USHORT lo;
    pm::USHORT hi;
};

// The list is a function-local static shared by every test in the program, so it must be cleared
// between tests.
inline std::vector<Resume>& resumes() {
    static std::vector<Resume> r;
    return r;
}

// The reason comes from the low half of mp1 and the two values from the halves of mp2. Recording
// does not swallow the message: it still gets the default handling.
inline pm::MRESULT recordingInterpProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (msg == interp::AM_RESUME)
        resumes().push_back({pm::SHORT1FROMMP(mp1), pm::SHORT1FROMMP(mp2), pm::SHORT2FROMMP(mp2)});
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ScreenTest : public ::testing::Test {
  protected:
    ScreenTest() : session_(640, 480) {
        pm::setDefaultFont(pm::makeFixedTestFont());
        // tmpfile gives a nameless file that disappears when closed, so traces of one test cannot
        // be found by the next.
        trace_ = std::tmpfile();
        pm::setTraceFile(trace_);
        interp::registerAppMessages(session_.hab());
        screens::registerScreenClasses(session_.hab());
        screens::installScreenServices();
        // A help library is installed, so a screen's start shows no "Help Not Available" box.
        screens::screenHooks().helpLibrary = helpLibrary();
        pm::WinRegisterClass(session_.hab(), "TEST INTERP", recordingInterpProc, 0, 0);
        // The class must be registered before this call. A child of HWND_OBJECT is never drawn and
        // serves only to receive messages.
        interpWindow_ = pm::WinCreateWindow(pm::HWND_OBJECT, "TEST INTERP", "", 0, 0, 0, 0, 0, pm::NULLHANDLE,
                                            pm::HWND_TOP, 1, nullptr, nullptr);
        resumes().clear();
    }
    // Members are destroyed after this body, so tracing is detached before the file closes and the
    // table pointers are nulled before the vectors go.
    ~ScreenTest() override {
        pm::setTraceFile(nullptr);
        std::fclose(trace_);
        interp::hwndZepDesktop = pm::HWND_DESKTOP;
        interp::hwndCONTROL1Client = pm::NULLHANDLE;
        interp::resetDesktopFocus();
        task::AcceptIsOn = 0;
        // The counts must go together with the pointers below, or a later test would find a count
        // with no table behind it.
        for (task::_DIRECTORY& d : task::Directory) d = task::_DIRECTORY{};
        task::pFldStruct = nullptr;
        task::pWindowStruct = nullptr;
        task::pWindowFields = nullptr;
        task::pVarPool = nullptr;
        task::ctlDesktopWin = nullptr;
        task::ctlDesktopSub = nullptr;
        task::ctlDesktopEdit = nullptr;
        task::MAX_WINDOWS = task::MAX_SUBSCREENS = 0;
        task::Zepenviron.Language = 0;
        screens::resetScreenHooks();
    }

    // The empty file is created on the first call only, and later calls return the same path.
    static std::string helpLibrary() {
        static const std::string path = [] {
            const std::string p = ::testing::TempDir() + "screens_test_rzepe.hlp";
            if (std::FILE* f = std::fopen(p.c_str(), "wb")) std::fclose(f);
            return p;
        }();
        return path;
    }

    // ---- the task ----
    short field(char type, std::uint16_t stored, std::uint16_t display, char subtype = ' ',
                const char* name = "") {
        task::_FldStruct f;
        f.Format.cType = type;
        f.Format.cSubType = subtype;
        f.Format.sLength = display;
        // The description is blank-filled, then at most 15 characters of the name are laid over
        // it, without a terminating null.
        std::memset(f.cDescription, ' ', sizeof f.cDescription);
        std::memcpy(f.cDescription, name, std::min<std::size_t>(std::strlen(name), 15));
        // The offset is taken before the pool grows. Two text fields of 4 and 6 bytes get offsets
        // 0 and 4, and the pool ends at 10 bytes.
        f.lBufPtr = static_cast<std::int32_t>(pool_.size());
        f.sLength = stored;
        pool_.resize(pool_.size() + stored, type == 'X' ? ' ' : 0);
        fields_.push_back(f);
        return static_cast<short>(fields_.size() - 1);
    }
    short window(float x, float y, float w, float h, std::uint16_t background = 15) {
        task::_WindowStruct ws;
        ws.Pos = {x, y};
        ws.Dimensions = {w, h};
        ws.sBGAttrib = background;
        ws.sTitleFieldPtr = 0xFFFF;
        windows_.push_back(ws);
        // The index returned here is the window number that place, declareAndShow and line expect.
        return static_cast<short>(windows_.size() - 1);
    }
    std::uint16_t place(short win, short fld, float x, float y, float w, float h, std::uint16_t style,
                        std::uint16_t subscreen, char titPlace = 0, float split = 0) {
        task::_WindowFields r;
        r.sWindowID = static_cast<std::uint16_t>(win);
        r.sOutFieldPtr = static_cast<std::uint16_t>(fld);
        r.Pos = {x, y};
        r.Dimensions = {w, h};
        r.cStyle = style;
        r.sBGAttrib = 15;
        r.sFGAttrib = 0;
        r.sSubScreen = subscreen;
        r.cTitPlace = titPlace;
        r.fSplitLinePos = split;
        records_.push_back(r);
        return static_cast<std::uint16_t>(records_.size() - 1);
    }
    // Publishes copies, so entries added later stay invisible until install runs again. Each copy
    // has one default entry past the end that the directory does not count, which also keeps
    // data() pointing at real storage when a table is empty.
    void install() {
        fieldTable_ = fields_;
        fieldTable_.emplace_back();
        windowTable_ = windows_;
        windowTable_.emplace_back();
        recordTable_ = records_;
        recordTable_.emplace_back();
        poolBytes_ = pool_;
        poolBytes_.resize(pool_.size() + 1);
        task::Directory[task::SLOT_FIELDS].usTimes = static_cast<std::uint16_t>(fields_.size());
        task::Directory[task::SLOT_WINDOWS].usTimes = static_cast<std::uint16_t>(windows_.size());
        task::Directory[task::SLOT_WINDOW_FIELDS].usTimes = static_cast<std::uint16_t>(records_.size());
        // The directory length is cast to 16 bits, so a test's pool must stay within 65535 bytes
        // to agree with ulVarPoolSize.
        task::Directory[task::SLOT_VAR_POOL].usLen = static_cast<std::uint16_t>(pool_.size());
        task::Directory[task::SLOT_VAR_POOL].usTimes = 1;
        task::pFldStruct = fieldTable_.data();
        task::pWindowStruct = windowTable_.data();
        task::pWindowFields = recordTable_.data();
        task::pVarPool = poolBytes_.data();
        task::ulVarPoolSize = pool_.size();
        task::MAX_WINDOWS = static_cast<int>(windows_.size()) + 1;
        // Subscreen numbers index subs_ directly. Two records give three slots, so the numbers 0
        // to 2 are valid and a larger one would run past the end in the loop below.
        task::MAX_SUBSCREENS = static_cast<int>(records_.size()) + 1;
        wins_.assign(static_cast<std::size_t>(task::MAX_WINDOWS), task::_DSKTPWINCTL{});
        edits_.assign(static_cast<std::size_t>(task::MAX_WINDOWS), task::_DSKTPEDTCTL{});
        subs_.assign(static_cast<std::size_t>(task::MAX_SUBSCREENS), task::_DSKTPSUBCTL{});
        // When records of one subscreen name different windows, the last record decides.
        for (const task::_WindowFields& r : records_)
            subs_[r.sSubScreen].sWinID = static_cast<std::int16_t>(r.sWindowID);
        task::ctlDesktopWin = wins_.data();
        task::ctlDesktopEdit = edits_.data();
        task::ctlDesktopSub = subs_.data();
    }

    // ---- the run ----
    // The screen declaration and a Put-Win of window `w`, as the interpreter asks for them.
    void declareAndShow(short w) {
        // A failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(screens::New_Scrn(-1, -1, -1, interpWindow_));
        interp::resetDesktopFocus();
        // The message is posted, so nothing is shown until runUntilIdle works through the queue.
        pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_PUT_WIN,
                       pm::MPFROMSHORT(static_cast<pm::USHORT>(w)), pm::MPVOID);
        session_.runUntilIdle();
        resumes().clear();  // the window-shown answer
    }
    // An Accept on subscreen `s`, as the interpreter starts one.
    void accept(short s) {
        // Leaves exactly one subscreen open for input, whatever an earlier accept had marked.
        for (task::_DSKTPSUBCTL& sub : subs_) sub.sIsInputAble = 0;
        subs_[s].sIsInputAble = 1;
        subs_[s].SSNeedsInputRfrsh = 1;
        task::AcceptIsOn = 1;
        // The refresh is sent and completes before AM_ACCEPT is even queued, so the input state is
        // current when the Accept starts.
        pm::WinSendMsg(interp::hwndZepDesktop, interp::AM_REFRESH_INPUT, pm::MPVOID, pm::MPVOID);
        pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_ACCEPT,
                       pm::MPFROM2SHORT(static_cast<pm::USHORT>(s), 1), pm::MPVOID);
        session_.runUntilIdle();
    }
    pm::HWND line(short w = 0) const { return task::ctlDesktopWin[w].hwndLineWnd; }
    // Goes from the line window's entries through sVirIndex to the placement record and compares
    // its field number. A field placed twice yields its first entry, and a field not in the window
    // yields NULLHANDLE.
    pm::HWND fieldWindow(short fld, short w = 0) const {
        const screens::LineWords words = screens::lineWords(line(w));
        for (std::uint16_t i = 0; i < words.focus->sFieldsInWin; ++i)
            if (task::pWindowFields[words.entries[i].sVirIndex].sOutFieldPtr ==
                static_cast<std::uint16_t>(fld))
                return words.entries[i].hwndFieldWnd;
        return pm::NULLHANDLE;
    }
    // The caller picks the structure: this one suits text-type fields, dateData the date and time
    // ones. Both look in window 0 only.
    screens::_ZepHebrStrData* textData(short fld) const {
        return screens::fieldData<screens::_ZepHebrStrData>(fieldWindow(fld));
    }
    screens::_ZepDateTimeDataStructure* dateData(short fld) const {
        return screens::fieldData<screens::_ZepDateTimeDataStructure>(fieldWindow(fld));
    }
    // Takes Size characters rather than stopping at a null, so padding blanks are part of the
    // result.
    std::string shown(short fld) const { return std::string(textData(fld)->String, textData(fld)->Size); }
    std::int16_t current(short w = 0) const { return screens::lineWords(line(w)).focus->sCurrentFieldActive; }
    pm::USHORT idOf(short fld) const { return pm::WinQueryWindowUShort(fieldWindow(fld), pm::QWS_ID); }
    bool hasFocus(short fld) const { return pm::WinQueryFocus(pm::HWND_DESKTOP) == fieldWindow(fld); }

    std::string run(std::string_view step) { return session_.run(step); }
    // The flush and rewind let the stream be read after writing. Reading on to end of file puts
    // the position back where the next trace line belongs, and C allows a switch back to writing
    // there without a seek.
    std::string traceText() const {
        std::fflush(trace_);
        std::rewind(trace_);
        std::string text;
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, trace_)) text.append(buf, n);
        return text;
    }
    // Counts from the start of the test, so later checks expect running totals. The search resumes
    // one character on, so overlapping matches count too.
    int traceCount(const std::string& what) const {
        const std::string t = traceText();
        int n = 0;
        for (std::size_t p = t.find(what); p != std::string::npos; p = t.find(what, p + 1)) ++n;
        return n;
    }
    void setNumber(short fld, double v) {
        task::VsHighPut(fld, values::TransDoubleToOut(static_cast<std::uint16_t>(fld), v));
    }
    double number(short fld) const { return values::TransInpToDouble(static_cast<std::uint16_t>(fld)); }
    // Pads with blanks or cuts to the stored length: "zz" in a 6-byte field becomes "zz" and four
    // blanks.
    void setText(short fld, std::string v) {
        v.resize(task::pFldStruct[fld].sLength, ' ');
        task::VsHighPut(fld, v.data());
    }
    std::string storedText(short fld) const {
        std::string v(task::pFldStruct[fld].sLength, '\0');
        task::VsHighGet(fld, v.data());
        return v;
    }

    // Declared first, so it is built before the constructor body needs its handle and destroyed
    // after the table vectors.
    pm::testing::Session session_;
    std::FILE* trace_ = nullptr;
    pm::HWND interpWindow_;

  private:
    // In each pair the first vector grows while the test builds, and the second is the copy the
    // globals point into.
    std::vector<task::_FldStruct> fields_, fieldTable_;
    std::vector<unsigned char> pool_, poolBytes_;
    std::vector<task::_WindowStruct> windows_, windowTable_;
    std::vector<task::_WindowFields> records_, recordTable_;
    std::vector<task::_DSKTPWINCTL> wins_;
    std::vector<task::_DSKTPEDTCTL> edits_;
    std::vector<task::_DSKTPSUBCTL> subs_;
};

}  // namespace screens_test
