// Feeds arbitrary bytes to the bitmap header reader and, when a header is accepted, to the pixel
// loader of a memory presentation space: neither may read outside the bytes given.
#include "pm/gpi/bitmap.h"
#include "pm/gpi/presentation_space.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pm::BITMAPINFO2 info;
    std::string error;
    if (!pm::readBitmapInfo(data, size, 0, info, &error)) return 0;
    // Keep each run small; the reader's own limits are far larger.
    if (std::uint64_t{info.hdr.cx} * info.hdr.cy > (1u << 16)) return 0;

    const pm::HDC hdc = pm::DevOpenDC(0, pm::OD_MEMORY, "*", 0, nullptr, 0);
    const pm::SIZEL page{0, 0};
    const pm::HPS hps = pm::GpiCreatePS(0, hdc, &page, pm::PU_PELS | pm::GPIA_ASSOC);
    const pm::HBITMAP hbm = pm::GpiCreateBitmap(hps, &info.hdr, 0, nullptr, 0, nullptr);
    if (hbm) {
        pm::GpiSetBitmap(hps, hbm);
        const std::size_t bitsStart = info.hdr.cbFix + info.argbColor.size() * (info.hdr.cbFix == 12 ? 3 : 4);
        if (bitsStart <= size)
            pm::GpiSetBitmapBits(hps, 0, static_cast<pm::LONG>(info.hdr.cy), data + bitsStart,
                                 size - bitsStart, &info);
        pm::GpiSetBitmap(hps, 0);
        pm::GpiDeleteBitmap(hbm);
    }
    pm::GpiDestroyPS(hps);
    pm::DevCloseDC(hdc);
    return 0;
}
