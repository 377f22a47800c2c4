// Window words, the pointer side table, window text and presentation parameters.
#include <gtest/gtest.h>

#include <cstring>

#include "pm_test_support.h"

namespace pm {
namespace {

using testing_support::PmTest;

// The window carries WS_GROUP besides WS_VISIBLE, so that reading the style back has a second bit
// to find.
class WindowWordsTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        w = make(HWND_DESKTOP, 1, 0, 0, 10, 10, WS_VISIBLE | WS_GROUP);
    }
    HWND w;
};

TEST_F(WindowWordsTest, WordsStayInsideTheClassBytes) {
    // The spy class reserves 16 bytes: offsets 0..12 hold a ULONG, 0..14 a USHORT.
    EXPECT_TRUE(WinSetWindowULong(w, 12, 0xdeadbeef));
    EXPECT_EQ(WinQueryWindowULong(w, 12), 0xdeadbeefu);
    // A USHORT read at the offset of a ULONG sees its low half.
    EXPECT_EQ(WinQueryWindowUShort(w, 12), 0xbeef) << "little-endian bytes";
    // 13 + 4 = 17 runs past the 16 bytes, as does 15 + 2 on the next line, while 14 + 2 = 16 just
    // fits.
    EXPECT_FALSE(WinSetWindowULong(w, 13, 1));
    EXPECT_FALSE(WinSetWindowUShort(w, 15, 1));
    EXPECT_TRUE(WinSetWindowUShort(w, 14, 7));
    // Negative offsets select built-in words such as QWL_STYLE; this one is refused.
    EXPECT_FALSE(WinSetWindowULong(w, -7, 1));
    EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE) & (WS_VISIBLE | WS_GROUP), WS_VISIBLE | WS_GROUP);
    EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 1);
}

TEST_F(WindowWordsTest, PointersSurviveWholeThroughWordsAndParameters) {
    // Heap and stack addresses of a 64-bit process do not fit in 32 bits; they must come back whole.
    auto heap = std::make_unique<long long[]>(4);
    int onStack = 0;
    // The window word holds a 32-bit token that stands for the address, so a pointer takes four
    // bytes here and not eight.
    ASSERT_TRUE(WinSetWindowPtr(w, 0, heap.get()));
    ASSERT_TRUE(WinSetWindowPtr(w, 8, &onStack));
    EXPECT_EQ(WinQueryWindowPtr(w, 0), heap.get());
    EXPECT_EQ(WinQueryWindowPtr(w, 8), &onStack);
    EXPECT_EQ(PVOIDFROMMP(MPFROMP(&onStack)), &onStack);
    EXPECT_EQ(MPFROMP(&onStack), MPFROMP(&onStack)) << "the same address keeps its token";
    EXPECT_EQ(MPFROMP(nullptr), MPVOID);
    EXPECT_EQ(PVOIDFROMMP(MPVOID), nullptr);
    // Offset 4 lies between the two stored pointers and still reads as null, since neither spills
    // into it.
    EXPECT_EQ(WinQueryWindowPtr(w, 4), nullptr) << "untouched words read as null";
    // Numbers that were never pointers do not turn into some other object's address.
    for (ULONG n : {1u, 2u, 1000u, 0xffffffffu}) EXPECT_EQ(PVOIDFROMMP(MPFROMLONG(n)), nullptr) << n;
    // Writing a plain number over the token ends the link to the heap block: 3 is no pointer, so
    // the word reads as null.
    WinSetWindowULong(w, 0, 3);
    EXPECT_EQ(WinQueryWindowPtr(w, 0), nullptr);
}

TEST_F(WindowWordsTest, ParameterPacking) {
    const MPARAM mp = MPFROM2SHORT(0x1234, 0xfffe);
    EXPECT_EQ(SHORT1FROMMP(mp), 0x1234);
    // The halves come back unsigned; 0xfffe has to be cast to SHORT to read as -2.
    EXPECT_EQ(static_cast<SHORT>(SHORT2FROMMP(mp)), -2);
    // The short fills the low half and the two bytes the upper one, giving 0x1c030042.
    const MPARAM ch = MPFROMSH2CH(0x0042, 3, 0x1c);
    EXPECT_EQ(CHAR3FROMMP(ch), 3);
    EXPECT_EQ(CHAR4FROMMP(ch), 0x1c);
    EXPECT_EQ(HWNDFROMMP(MPFROMHWND(w)), w);
}

TEST_F(WindowWordsTest, TextGoesThroughWindowParamsAndStaysEightBit) {
    // The space ends the last hex escape. Three letters and seven further characters make the
    // length of 10 expected below.
    const char hebrew[] = "\x80\x81\x82 shalom";  // CP862 letters travel unchanged
    ASSERT_TRUE(WinSetWindowText(w, hebrew));
    char buf[64];
    EXPECT_EQ(WinQueryWindowText(w, sizeof buf, buf), 10);
    EXPECT_STREQ(buf, hebrew);
    EXPECT_EQ(WinQueryWindowTextLength(w), 10);
    // Room for three characters and the terminator, so the text is cut after the third letter.
    char small[4];
    EXPECT_EQ(WinQueryWindowText(w, sizeof small, small), 3);
    // Comparing four bytes includes the terminating zero.
    EXPECT_EQ(std::memcmp(small, "\x80\x81\x82", 4), 0);
    // A class that keeps its own text answers the same messages.
    spy.handlers[WM_QUERYWINDOWPARAMS] = [](HWND, ULONG, MPARAM mp1, MPARAM, MRESULT& r) {
        // The query arrives as a WNDPARAMS whose fsStatus says which fields the caller wants, so
        // length and text are filled in separately.
        auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
        if (wp->fsStatus & WPM_CCHTEXT) wp->cchText = 2;
        if (wp->fsStatus & WPM_TEXT) std::strncpy(wp->pszText, "ok", wp->cchText);
        r = MRFROMLONG(TRUE);
        return true;
    };
    EXPECT_EQ(WinQueryWindowText(w, sizeof buf, buf), 2);
    EXPECT_STREQ(buf, "ok");
}

TEST_F(WindowWordsTest, PresentationParametersInheritFromTheParent) {
    const HWND child = make(w, 2, 0, 0, 5, 5);
    LONG blue = 1, red = 2;
    // The parent gets just a background and the child just a foreground, so each query below shows
    // where its value came from.
    WinSetPresParam(w, PP_BACKGROUNDCOLORINDEX, sizeof blue, &blue);
    WinSetPresParam(child, PP_FOREGROUNDCOLORINDEX, sizeof red, &red);
    LONG value = 0;
    ULONG found = 0;
    EXPECT_EQ(WinQueryPresParam(child, PP_BACKGROUNDCOLORINDEX, 0, &found, sizeof value, &value, 0),
              sizeof value);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(found, PP_BACKGROUNDCOLORINDEX);
    // QPF_NOINHERIT confines the search to the child, which has no background of its own; 0 bytes
    // means not found.
    EXPECT_EQ(
        WinQueryPresParam(child, PP_BACKGROUNDCOLORINDEX, 0, &found, sizeof value, &value, QPF_NOINHERIT),
        0u);
    // The first id is set on neither window, so the second is tried, and found reports which of
    // the two matched.
    EXPECT_EQ(WinQueryPresParam(child, PP_BACKGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, &found, sizeof value,
                                &value, 0),
              sizeof value);
    EXPECT_EQ(found, PP_FOREGROUNDCOLORINDEX);
    EXPECT_EQ(value, 2);
    // The parent never had a foreground, so once the child's is gone there is nothing left to
    // inherit.
    WinRemovePresParam(child, PP_FOREGROUNDCOLORINDEX);
    EXPECT_EQ(WinQueryPresParam(child, PP_FOREGROUNDCOLORINDEX, 0, &found, sizeof value, &value, 0), 0u);
}

TEST_F(WindowWordsTest, PresentationParametersGivenAtCreation) {
    // The block: its byte count, then (id, byte count, bytes) entries; the second entry claims more
    // bytes than the block holds and is ignored.
    const ULONG block[] = {12 + 12, PP_FOREGROUNDCOLORINDEX, 4, 6, PP_BACKGROUNDCOLORINDEX, 400, 1};
    const HWND child = WinCreateWindow(w, "Spy", "", WS_VISIBLE, 0, 0, 5, 5, NULLHANDLE, HWND_TOP, 3, nullptr,
                                       const_cast<ULONG*>(block));
    LONG value = 0;
    EXPECT_EQ(
        WinQueryPresParam(child, PP_FOREGROUNDCOLORINDEX, 0, nullptr, sizeof value, &value, QPF_NOINHERIT),
        sizeof value);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(
        WinQueryPresParam(child, PP_BACKGROUNDCOLORINDEX, 0, nullptr, sizeof value, &value, QPF_NOINHERIT),
        0u);
}

TEST_F(WindowWordsTest, ClassesSubclassingAndNames) {
    CLASSINFO info;
    ASSERT_TRUE(WinQueryClassInfo(hab, "Spy", &info));
    EXPECT_EQ(info.cbWindowData, 16u);
    // Two characters and the terminator fit, so the name Spy is cut to Sp.
    char name[3];
    EXPECT_EQ(WinQueryClassName(w, sizeof name, name), 2);
    EXPECT_STREQ(name, "Sp");
    // Static so that the lambda needs no capture and still converts to a window procedure.
    static int calls = 0;
    static PFNWP previous = nullptr;
    previous = WinSubclassWindow(w, [](HWND h, ULONG m, MPARAM a, MPARAM b) {
        ++calls;
        return previous(h, m, a, b);
    });
    ASSERT_EQ(previous, &testing_support::Spy::proc);
    spy.log.clear();
    WinSendMsg(w, WM_USER + 5, MPVOID, MPVOID);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(spy.log.size(), 1u) << "the old procedure still runs";
    // The lookup goes by the id given at creation, among the desktop's children; an unknown id
    // gives a null handle.
    EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, 1), w);
    EXPECT_FALSE(WinWindowFromID(HWND_DESKTOP, 99));
}

}  // namespace
}  // namespace pm
