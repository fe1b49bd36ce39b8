// Display lists of any bytes under a vertex description chosen by the first
// bytes, through the capture backend: every command stays inside the list and
// every index inside its array.
#include "fuzz/driver/DoskFuzz.h"

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"

#include <cstdlib>

namespace
{
using namespace Console::GX;

struct CaptureBackend
{
    CaptureBackend()
    {
        Config xConfig;
        xConfig.eBackend = BACKEND_CAPTURE;
        if (!Init(xConfig))
        {
            std::abort();
        }
    }
};

// Header: position, colour and texture descriptions and types, one byte each.
constexpr size_t kHeader = 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CaptureBackend s_xCapture;
    static uint8_t s_auArray[96];
    if (size < kHeader || size > (1u << 16))
    {
        return 0;
    }
    for (size_t i = 0; i < sizeof(s_auArray); ++i)
    {
        s_auArray[i] = static_cast<uint8_t>(i * 37);
    }
    const uint32_t uFormat = data[0] >> 5;
    ClearVtxDesc();
    SetVtxDesc(VA_POS, static_cast<AttrType>(1 + data[0] % 3));
    SetVtxAttrFmt(uFormat, VA_POS, data[0] & 8 ? POS_XYZ : POS_XY, data[1] % 5, data[1] >> 3);
    SetVtxDesc(VA_CLR0, static_cast<AttrType>(data[2] & 3));
    SetVtxAttrFmt(uFormat, VA_CLR0, CLR_RGBA, (data[2] >> 2) % 6, 0);
    SetVtxDesc(VA_TEX0, static_cast<AttrType>(data[3] & 3));
    SetVtxAttrFmt(uFormat, VA_TEX0, TEX_ST, (data[3] >> 2) % 5, data[3] >> 5);
    SetVtxDesc(VA_PNMTXIDX, data[3] & 0x80 ? ATTR_DIRECT : ATTR_NONE);
    for (Attr eAttr : {VA_POS, VA_CLR0, VA_TEX0})
    {
        SetArray(eAttr, s_auArray, sizeof(s_auArray), 1 + data[1] % 16, data[2] & 0x80 ? ORDER_HOST : ORDER_BIG_ENDIAN);
    }
    Capture::Clear();
    // The list in an allocation of its own size, so any read past it is caught.
    std::vector<uint8_t> xList(data + kHeader, data + size);
    CallDisplayList(xList.data(), static_cast<uint32_t>(xList.size()));
    size_t uVertices = 0;
    for (const Capture::Draw& rxDraw : Capture::Draws())
    {
        uVertices += rxDraw.axVertices.size();
    }
    // A vertex takes at least one byte of the list.
    if (uVertices > xList.size())
    {
        std::abort();
    }
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    return {
        // Direct f32 positions, RGBA8 colours: a strip of two vertices.
        {0x09 | 0x08, 0x04, 0x01 | (5 << 2), 0x00, 0x98, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4,
         0x3F, 0x80, 0, 0, 0x3F, 0x80, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8},
        // 16-bit indexed s16 positions in format 4, one index past the array.
        {0x80 | 0x08 | 0x02, 0x03, 0x00, 0x00, 0x9C, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x40},
        // An unknown command after a no-op, and a cut count.
        {0x09, 0x00, 0x00, 0x00, 0x00, 0x61, 0x98},
        {0x0A, 0x00, 0x02, 0x82, 0x48, 0xA0, 0x00, 0x05, 1, 2, 3, 4},
    };
}
