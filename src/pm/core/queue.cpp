#include "pm/core/queue.h"

#include <bit>
#include <chrono>
#include <csignal>
#include <vector>

#include "pm/core/host_driver.h"
#include "pm/core/messages.h"
#include "pm/core/spy.h"
#include "pm/core/trace.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/core/window_table.h"

namespace pm {

using detail::lookup;

namespace {

constexpr HMQ kHmq = 1;

// Posted messages in a ring, allocated by WinCreateMsgQueue or at the first post into a queue never
// created: posting and taking allocate nothing. The ring is a power of two long, so a position wraps with a
// mask; `capacity` alone says when the queue is full.
struct PostQueue {
    std::vector<QMSG> ring;
    std::size_t mask = 0;  // ring.size() - 1
    std::size_t capacity = kDefaultQueueSize;
    std::size_t head = 0;
    std::size_t count = 0;
    ULONG time = 0;
    bool endedByHost = false;

    QMSG& at(std::size_t i) { return ring[(head + i) & mask]; }

    // The place for a new message at the back; null when the queue is full.
    QMSG* append() {
        if (count == capacity) return nullptr;
        if (ring.empty()) allocateRing();
        return &ring[(head + count++) & mask];
    }

    // Empties the queue and gives it a ring for `capacity` messages.
    void allocateRing() {
        ring.assign(std::bit_ceil(capacity), QMSG{});
        mask = ring.size() - 1;
        clear();
    }

    // An emptied queue starts again at the front of the ring: a post-and-take rhythm then keeps to
    // one slot, hot in the cache, instead of sweeping the whole ring.
    void popFront() { head = --count == 0 ? 0 : (head + 1) & mask; }

    void removeAt(std::size_t i) {
        if (i == 0) {
            popFront();
            return;
        }
        for (std::size_t k = i; k + 1 < count; ++k) at(k) = at(k + 1);
        --count;
    }

    void clear() {
        head = 0;
        count = 0;
    }
};

// Constant-initialised, so the queue's functions need no guard of first use.
constinit PostQueue g_queue;

bool inRange(ULONG msg, ULONG first, ULONG last) {
    if (first == 0 && last == 0) return true;
    if (first <= last) return msg >= first && msg <= last;
    return msg >= first || msg <= last;  // a wrapped range excludes the middle
}

bool matches(const QMSG& m, HWND filter, ULONG first, ULONG last) {
    if (filter && !WinIsChild(m.hwnd, filter)) return false;
    return inRange(m.msg, first, last);
}

// Messages for windows destroyed since they were posted are dropped, except WM_QUIT, which ends the
// loop whoever it was posted to.
bool forDestroyedWindow(const QMSG& m) {
    return m.hwnd && m.msg != WM_QUIT && !lookup(m.hwnd);
}

// Takes the first posted message that matches.
bool takePosted(QMSG& out, HWND filter, ULONG first, ULONG last, bool remove) {
    PostQueue& q = g_queue;
    for (std::size_t i = 0; i < q.count;) {
        const QMSG& m = q.at(i);
        if (forDestroyedWindow(m)) {
            q.removeAt(i);
            continue;
        }
        if (!matches(m, filter, first, last)) {
            ++i;
            continue;
        }
        out = m;
        if (remove) q.removeAt(i);
        return true;
    }
    return false;
}

bool takePaint(QMSG& out, HWND filter, ULONG first, ULONG last) {
    if (!inRange(WM_PAINT, first, last)) return false;
    const HWND hwnd = detail::firstInvalidUnder(filter ? filter : HWND_DESKTOP);
    if (!hwnd) return false;
    out = QMSG{};
    out.hwnd = hwnd;
    out.msg = WM_PAINT;
    out.time = g_queue.time;
    return true;
}

bool takeAny(QMSG& out, HWND filter, ULONG first, ULONG last, bool remove) {
    if (takePosted(out, filter, first, last, remove)) return true;
    // Input is for whoever has the focus or the pointer: a filtered wait leaves it queued.
    if (!filter && first == 0 && last == 0 && detail::takeInputMessage(out, remove)) return true;
    return takePaint(out, filter, first, last);
}

bool post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PostQueue& q = g_queue;
    const ULONG time = ++q.time;
    QMSG* m = q.append();
    if (!m) return false;
    *m = QMSG{};
    m->hwnd = hwnd;
    m->msg = msg;
    m->mp1 = mp1;
    m->mp2 = mp2;
    m->time = time;
    if (tracing()) detail::traceMessage("post", hwnd, msg, mp1, mp2);
    return true;
}

// Set from a signal handler: the run is to end at the next look at the queue.
volatile std::sig_atomic_t g_stopRequested = 0;

// While posted messages keep the queue from ever waiting (a task computing), the host is still
// asked for input and the screen painted now and then, so that the run can be watched and stopped.
// The clock is read only every `stride` messages; the stride adapts so that reads come about once
// a millisecond whatever a message costs.
class BusyPoll {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kPollEvery = std::chrono::milliseconds(15);  // leaves room within 20 ms

    // A message was taken without waiting; true when the host is to be polled now.
    bool due() {
        if (--countdown_ != 0) return false;
        const Clock::time_point now = Clock::now();
        const auto sinceCheck = now - lastCheck_;
        if (sinceCheck < std::chrono::microseconds(500) && stride_ < kMaxStride)
            stride_ *= 2;
        else if (sinceCheck > std::chrono::milliseconds(2) && stride_ > 1)
            stride_ /= 2;
        countdown_ = stride_;
        lastCheck_ = now;
        if (now - lastPoll_ < kPollEvery) return false;
        lastPoll_ = now;
        return true;
    }
    // The host was just waited on: it has given what it had.
    void waited() {
        lastPoll_ = lastCheck_ = Clock::now();
        countdown_ = stride_;
    }

  private:
    static constexpr std::uint32_t kMaxStride = 1u << 16;
    std::uint32_t stride_ = 1;
    std::uint32_t countdown_ = 1;
    Clock::time_point lastCheck_ = Clock::now();
    Clock::time_point lastPoll_ = Clock::now();
};
BusyPoll g_busyPoll;

// A window that leaves its update region untouched would be asked to paint forever.
MRESULT dispatchPaint(const detail::Window& w, PFNWP proc, const QMSG& m) {
    const Region before = w.update;
    const MRESULT result = proc(m.hwnd, WM_PAINT, m.mp1, m.mp2);
    if (const detail::Window* after = lookup(m.hwnd);
        after && !after->update.empty() && after->update == before)
        WinValidateRect(m.hwnd, nullptr, FALSE);
    return result;
}

}  // namespace

namespace detail {

void queueReset() {
    g_queue.clear();
    g_queue.endedByHost = false;
    g_stopRequested = 0;
}

void traceMessage(const char* how, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const MessageInfo* info = messageInfo(msg);
    if (!info || !info->application) return;
    std::string line = how;
    line += ' ';
    line += info->name;
    line += ' ';
    line += windowLabel(hwnd);
    line += ' ';
    line += formatParam(info->mp1, mp1);
    line += ' ';
    line += formatParam(info->mp2, mp2);
    traceLine(line);
}

}  // namespace detail

HMQ WinCreateMsgQueue(HAB, LONG cmsg) {
    PostQueue& q = g_queue;
    q.clear();
    q.endedByHost = false;
    q.capacity = cmsg > 0 ? static_cast<std::size_t>(cmsg) : kDefaultQueueSize;
    q.allocateRing();
    return kHmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    if (hmq != kHmq) return FALSE;
    g_queue.clear();
    return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const detail::Window* w = lookup(hwnd);
    if (!w) return FALSE;
    return post(hwnd, msg, mp1, mp2) ? TRUE : FALSE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (hmq != kHmq) return FALSE;
    return post(NULLHANDLE, msg, mp1, mp2) ? TRUE : FALSE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const detail::Window* w = lookup(hwnd);
    if (!w) return MRESULT{};
    if (tracing()) detail::traceMessage("send", hwnd, msg, mp1, mp2);
    if (detail::g_messageObserver) (*detail::g_messageObserver)(Delivery::Sent, hwnd, msg, mp1, mp2);
    if (!(w = lookup(hwnd))) return MRESULT{};  // the observer may do anything
    const PFNWP proc = w->proc;
    return proc ? proc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

namespace {

// Nothing will ever come, or the run is to stop: the loop ends rather than hang.
BOOL endedByHost(PQMSG pqmsg) {
    g_queue.endedByHost = true;
    *pqmsg = QMSG{};
    pqmsg->msg = WM_QUIT;
    return FALSE;
}

}  // namespace

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast) {
    if (!pqmsg) return FALSE;
    for (;;) {
        if (g_stopRequested) return endedByHost(pqmsg);
        if (g_busyPoll.due()) {
            if (HostDriver* driver = hostDriver()) {
                driver->present();
                if (!driver->pollInput()) return endedByHost(pqmsg);
                // Painting goes ahead of the busy queue, so that the screen follows the computation.
                if (takePaint(*pqmsg, hwndFilter, msgFirst, msgLast)) return TRUE;
            }
        }
        if (takeAny(*pqmsg, hwndFilter, msgFirst, msgLast, true)) {
            // A key goes to the frames around the focus first (mnemonics of their action bars).
            if (pqmsg->msg == WM_CHAR && lookup(pqmsg->hwnd))
                WinSendMsg(pqmsg->hwnd, WM_TRANSLATEACCEL, MPFROMP(pqmsg), MPVOID);
            return pqmsg->msg == WM_QUIT ? FALSE : TRUE;
        }
        HostDriver* driver = hostDriver();
        if (driver) driver->present();
        const bool more = driver && driver->waitForInput();
        g_busyPoll.waited();
        if (!more || g_stopRequested) return endedByHost(pqmsg);
    }
}

void requestStop() {
    g_stopRequested = 1;
}

bool stopRequested() {
    return g_stopRequested != 0;
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl) {
    QMSG m;
    if (!takeAny(m, hwndFilter, msgFirst, msgLast, (fl & PM_REMOVE) != 0)) return FALSE;
    if (pqmsg) *pqmsg = m;
    return TRUE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* pqmsg) {
    if (!pqmsg) return MRESULT{};
    const detail::Window* w = lookup(pqmsg->hwnd);
    if (!w) return MRESULT{};
    if (detail::g_messageObserver) {
        (*detail::g_messageObserver)(Delivery::Posted, pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
        if (!(w = lookup(pqmsg->hwnd))) return MRESULT{};
    }
    const PFNWP proc = w->proc ? w->proc : &WinDefWindowProc;
    if (pqmsg->msg == WM_PAINT) return dispatchPaint(*w, proc, *pqmsg);
    return proc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

bool queueEndedByHost() {
    return g_queue.endedByHost;
}

bool queueIdle() {
    QMSG m;
    return !takeAny(m, NULLHANDLE, 0, 0, false);
}

ULONG dispatchUntilIdle(HAB hab) {
    ULONG n = 0;
    QMSG m;
    while (takeAny(m, NULLHANDLE, 0, 0, false)) {
        if (m.msg == WM_QUIT) break;
        if (!takeAny(m, NULLHANDLE, 0, 0, true)) break;
        WinDispatchMsg(hab, &m);
        ++n;
    }
    return n;
}

ULONG postedMessageCount() {
    return static_cast<ULONG>(g_queue.count);
}

}  // namespace pm
