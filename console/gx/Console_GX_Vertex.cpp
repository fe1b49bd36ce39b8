// The vertex loader and the display-list interpreter: big-endian command
// streams and arrays (or host-order arrays) to decoded vertices, every read
// bounded by its stream or array.
#include "console/gx/Console_GX_Internal.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Console::GX
{
namespace
{
// Reads fixed-size values from a byte range in one byte order.
struct Source
{
    // Neither reader checks a length, so whoever builds a Source must have proved beforehand that
    // the bytes at the offset lie inside the stream or array.
    const uint8_t* p;
    bool bHost;

    uint16_t U16(uint32_t uAt) const
    {
        uint16_t u;
        if (bHost)
        {
            // Copied bytewise because the value may sit at an address that is not aligned for its
            // type.
            std::memcpy(&u, p + uAt, 2);
            return u;
        }
        return static_cast<uint16_t>((p[uAt] << 8) | p[uAt + 1]);
    }
    uint32_t U32(uint32_t uAt) const
    {
        uint32_t u;
        if (bHost)
        {
            std::memcpy(&u, p + uAt, 4);
            return u;
        }
        return (uint32_t(p[uAt]) << 24) | (uint32_t(p[uAt + 1]) << 16) | (uint32_t(p[uAt + 2]) << 8) | p[uAt + 3];
    }
};

// Turns one stored number into a float by dividing integers by 2 to the power uFrac. A TYPE_S16 of
// 0xFE80 is -384, so with uFrac 8 it becomes -1.5.
float Component(const Source& x, uint32_t uAt, uint8_t uType, uint8_t uFrac)
{
    const float fScale = 1.0f / float(1u << uFrac);
    switch (uType)
    {
    case TYPE_U8:
        return float(x.p[uAt]) * fScale;
    case TYPE_S8:
        return float(int8_t(x.p[uAt])) * fScale;
    case TYPE_U16:
        return float(x.U16(uAt)) * fScale;
    case TYPE_S16:
        return float(int16_t(x.U16(uAt))) * fScale;
    // Every type not listed above is read as the bits of a 32-bit float, and uFrac has no effect
    // on it.
    default:
    {
        const uint32_t u = x.U32(uAt);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    }
}

// Widens each colour format to four bytes in the order red, green, blue, alpha. Formats without
// alpha give 255, so they come out opaque.
void Colour(const Source& x, uint32_t uAt, uint8_t uType, uint8_t* pOut)
{
    // Fills the low bits with a copy of the high bits, so that full intensity reaches 255 and zero
    // stays 0. With 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
    auto expand = [](uint32_t v, int bits) -> uint8_t {
        return static_cast<uint8_t>((v << (8 - bits)) | (v >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0)));
    };
    switch (uType)
    {
    case CLR_RGB565:
    {
        const uint16_t v = x.U16(uAt);
        pOut[0] = expand(v >> 11, 5), pOut[1] = expand((v >> 5) & 63, 6), pOut[2] = expand(v & 31, 5), pOut[3] = 255;
        break;
    }
    case CLR_RGB8:
    case CLR_RGBX8:
        pOut[0] = x.p[uAt], pOut[1] = x.p[uAt + 1], pOut[2] = x.p[uAt + 2], pOut[3] = 255;
        break;
    case CLR_RGBA4:
    {
        const uint16_t v = x.U16(uAt);
        for (int c = 0; c < 4; ++c)
        {
            // Multiplying by 17 repeats the four bits in both halves of the byte: 0xA becomes 0xAA
            // and 15 becomes 255. Red is in the topmost bits.
            pOut[c] = static_cast<uint8_t>(((v >> (12 - 4 * c)) & 15) * 17);
        }
        break;
    }
    case CLR_RGBA6:
    {
        // Four 6-bit channels are packed in three bytes, first byte highest, whatever the byte
        // order of the source.
        const uint32_t v = (uint32_t(x.p[uAt]) << 16) | (uint32_t(x.p[uAt + 1]) << 8) | x.p[uAt + 2];
        for (int c = 0; c < 4; ++c)
        {
            const uint32_t u = (v >> (18 - 6 * c)) & 63;
            pOut[c] = static_cast<uint8_t>((u << 2) | (u >> 4));
        }
        break;
    }
    default:
        pOut[0] = x.p[uAt], pOut[1] = x.p[uAt + 1], pOut[2] = x.p[uAt + 2], pOut[3] = x.p[uAt + 3];
        break;
    }
}

// Bytes of one attribute's value in its array or in the stream.
uint32_t ValueBytes(uint32_t uAttr, const VtxAttrFmt& x)
{
    if (uAttr == VA_POS)
    {
        return ComponentBytes(x.uType) * (x.uCount == POS_XY ? 2 : 3);
    }
    if (uAttr == VA_NRM)
    {
        return ComponentBytes(x.uType) * 3;
    }
    if (uAttr == VA_CLR0 || uAttr == VA_CLR1)
    {
        return ColourBytes(x.uType);
    }
    return ComponentBytes(x.uType) * (x.uCount == TEX_S ? 1 : 2);
}

// Writes one attribute at uAt into the vertex. Components that the format leaves out keep the
// value the Vertex started with, so a POS_XY position has z = 0.
void DecodeValue(uint32_t uAttr, const VtxAttrFmt& x, const Source& xSrc, uint32_t uAt, Vertex& v)
{
    const uint32_t uStep = ComponentBytes(x.uType);
    if (uAttr == VA_POS)
    {
        const int iCount = x.uCount == POS_XY ? 2 : 3;
        for (int c = 0; c < iCount; ++c)
        {
            v.afPos[c] = Component(xSrc, uAt + c * uStep, x.uType, x.uFrac);
        }
    }
    else if (uAttr == VA_NRM)
    {
        // Normals carry fixed fractions: 6 bits for bytes, 14 for shorts.
        const uint8_t uFrac = x.uType == TYPE_S8 || x.uType == TYPE_U8 ? 6 : x.uType == TYPE_F32 ? 0 : 14;
        // Just three components are decoded. When a direct normal brings two more vectors with it,
        // the caller steps over them by uDirectBytes.
        for (int c = 0; c < 3; ++c)
        {
            v.afNrm[c] = Component(xSrc, uAt + c * uStep, x.uType, uFrac);
        }
    }
    else if (uAttr == VA_CLR0 || uAttr == VA_CLR1)
    {
        Colour(xSrc, uAt, x.uType, v.aauColor[uAttr - VA_CLR0]);
    }
    else
    {
        // What is neither position, normal nor colour is taken as a texture coordinate, so matrix
        // indices must be handled before this is called.
        float* af = v.aafTex[uAttr - VA_TEX0];
        af[0] = Component(xSrc, uAt, x.uType, x.uFrac);
        af[1] = x.uCount == TEX_S ? 0.0f : Component(xSrc, uAt + uStep, x.uType, x.uFrac);
    }
}
} // namespace

namespace
{
// Each kind of bad vertex data is reported once after Init: a damaged model
// is drawn every frame, and its draws are dropped without a line each.
enum VertexFault : uint32_t
{
    FAULT_NO_POSITION = 1,
    FAULT_RECORD_SHORT = 2,
    FAULT_LIST_COMMAND = 4,
    FAULT_LIST_SHORT = 8,
    FAULT_INDEX = 16,
    FAULT_NULL_LIST = 32,
    FAULT_LIST_ENDS_IN_COMMAND = 64,
};
std::atomic<uint32_t> s_uFaultsReported{0};

// True just for the call that first sets the bit. fetch_or returns the earlier mask in the same
// atomic step, so two threads hitting the same fault cannot both report it.
bool FirstFault(VertexFault eFault) { return (s_uFaultsReported.fetch_or(eFault) & eFault) == 0; }

// An attribute the draw's vertices carry, with the highest index its array
// holds a whole value for (-1: none) when it is indexed.
struct Carried
{
    uint8_t uAttr;
    uint8_t eDesc;
    bool bIndexed;
    // How far the stream moves past this attribute when it is not indexed.
    uint32_t uDirectBytes;
    int64_t iMostIndex;
};
} // namespace

// Clears the whole mask, so every kind of fault can be reported once more.
void ResetVertexReports() { s_uFaultsReported.store(0); }

// Decodes uCount vertices from a big-endian stream and appends them to *paxOut. With a null paxOut
// it makes the same checks but stores nothing. The stream length is checked once up front and
// array indices one by one, and the result tells how many bytes the draw took.
VertexRead LoadVertices(const State& rxState, uint32_t uFormat, uint32_t uCount, const uint8_t* pData, uint32_t uSize,
                        std::vector<Vertex>* paxOut)
{
    const uint32_t uVertexSize = VertexSize(rxState, uFormat);
    if (uVertexSize == 0)
    {
        if (FirstFault(FAULT_NO_POSITION))
            Warn("draw with no position in its vertex description: dropped (and any more such draws)");
        return {0, VertexRead::NO_POSITION};
    }
    // The product of two 32-bit numbers is kept in 64 bits, since a wrapped value could slip past
    // the size check below. The later reads of pData have no check of their own and rely on this
    // one.
    const uint64_t uBytes = uint64_t(uVertexSize) * uCount;
    if (uBytes > uSize)
        return {0, VertexRead::CUT_SHORT};
    // The bounds of every indexed array, once for the draw: an index past
    // its array drops the draw before anything outside is read.
    Carried axCarried[VA_MAX_ATTR];
    uint32_t uCarried = 0;
    // Ascending attribute number is also the order of the values within a vertex in the stream, so
    // axCarried must keep it.
    for (uint32_t a = 0; a < VA_MAX_ATTR; ++a)
    {
        const uint8_t eDesc = rxState.aeVcd[a];
        if (eDesc == ATTR_NONE)
            continue;
        Carried& x = axCarried[uCarried++];
        x.uAttr = static_cast<uint8_t>(a);
        x.eDesc = eDesc;
        x.bIndexed = false;
        x.uDirectBytes = 1;
        x.iMostIndex = -1;
        if (a <= VA_TEX0MTXIDX + 7)
            continue; // matrix indices are always direct bytes
        const VtxAttrFmt& xFmt = rxState.aaxVat[uFormat][a];
        const uint32_t uValue = ValueBytes(a, xFmt);
        // As VertexSize counts them: anything but an index is direct.
        if (eDesc != ATTR_INDEX8 && eDesc != ATTR_INDEX16)
        {
            // A direct normal that is not NRM_XYZ holds three vectors. With 2-byte components that
            // is 18 bytes in the stream instead of 6.
            x.uDirectBytes = a == VA_NRM && xFmt.uCount != NRM_XYZ ? uValue * 3 : uValue;
            continue;
        }
        x.bIndexed = true;
        const ArrayDesc& xArray = rxState.axArrays[a];
        // The last index counts only if its whole value fits. For 100 bytes, stride 12 and 12-byte
        // values it is (100 - 12) / 12 = 7, ending at byte 96. A null or too short array keeps -1,
        // which refuses even index 0. With stride 0 every index reads the first value, so no index
        // is too high.
        if (xArray.pData != nullptr && xArray.uSize >= uValue)
            x.iMostIndex = xArray.uStride == 0 ? INT64_MAX : int64_t((xArray.uSize - uValue) / xArray.uStride);
    }
    // Returns the full size of the draw, not the bytes read so far, so that a display list can
    // step over the bad draw and go on with the next command.
    const auto Outside = [&](uint32_t uIndex, const Carried& x) {
        if (FirstFault(FAULT_INDEX))
            Warn("index %u of attribute %u lies past its array of %u bytes: draw dropped (and any more such draws)",
                 uIndex, x.uAttr, rxState.axArrays[x.uAttr].uSize);
        return VertexRead{static_cast<uint32_t>(uBytes), VertexRead::INDEX_OUTSIDE};
    };
    uint32_t uAt = 0;
    // An indexed attribute's index, read on; false when it lies past its array.
    const auto NextIndex = [&](const Carried& x, uint32_t& ruIndex) {
        // Indices in the stream are big-endian even when the array they point into is in host
        // order.
        ruIndex = pData[uAt++];
        if (x.eDesc == ATTR_INDEX16)
            ruIndex = (ruIndex << 8) | pData[uAt++];
        return int64_t(ruIndex) <= x.iMostIndex;
    };
    if (paxOut == nullptr)
    {
        // Only the indices are read.
        for (uint32_t i = 0; i < uCount; ++i)
        {
            for (uint32_t c = 0; c < uCarried; ++c)
            {
                const Carried& x = axCarried[c];
                uint32_t uIndex = 0;
                if (!x.bIndexed)
                    uAt += x.uDirectBytes;
                else if (!NextIndex(x, uIndex))
                    return Outside(uIndex, x);
            }
        }
        return {uAt, VertexRead::LOADED};
    }
    // Direct values come from the command stream, which is big-endian, hence bHost is false.
    const Source xStream{pData, false};
    std::vector<Vertex>& raxOut = *paxOut;
    // Vertices already in the vector belong to the caller. This mark lets a failed draw take back
    // only its own.
    const size_t uFirst = raxOut.size();
    raxOut.reserve(uFirst + uCount);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        Vertex v;
        // The matrices current in the state are the defaults. A matrix index carried by the vertex
        // replaces them in the loop below.
        v.uPosMtx = static_cast<uint8_t>(rxState.uCurrentMtx);
        for (int t = 0; t < kTexCoords; ++t)
        {
            v.auTexMtx[t] = static_cast<uint8_t>(rxState.axTexGens[t].uMtx);
        }
        for (uint32_t c = 0; c < uCarried; ++c)
        {
            const Carried& x = axCarried[c];
            const uint32_t a = x.uAttr;
            if (a == VA_PNMTXIDX)
            {
                v.uPosMtx = pData[uAt++];
                continue;
            }
            if (a <= VA_TEX0MTXIDX + 7)
            {
                v.auTexMtx[a - VA_TEX0MTXIDX] = pData[uAt++];
                continue;
            }
            const VtxAttrFmt& xFmt = rxState.aaxVat[uFormat][a];
            if (!x.bIndexed)
            {
                DecodeValue(a, xFmt, xStream, uAt, v);
                uAt += x.uDirectBytes;
                continue;
            }
            uint32_t uIndex = 0;
            if (!NextIndex(x, uIndex))
            {
                // An index can fail after several vertices were decoded, so the partial draw is
                // removed before returning.
                raxOut.resize(uFirst);
                return Outside(uIndex, x);
            }
            const ArrayDesc& xArray = rxState.axArrays[a];
            // NextIndex has accepted the index, so the whole value lies inside the array. The
            // pointer already includes the offset, which is why DecodeValue gets 0, and the byte
            // order is the array's own.
            DecodeValue(a, xFmt, Source{xArray.pData + uint64_t(uIndex) * xArray.uStride, xArray.eOrder == ORDER_HOST},
                        0, v);
        }
        raxOut.push_back(v);
    }
    return {uAt, VertexRead::LOADED};
}

// Reads primitive, format, vertex count and byte size in that order, then the vertices. With a
// null pxCall the draw is only checked. The call's header fields are filled in even when the
// result is false.
bool LoadDrawRecord(const State& rxState, Reader xPayload, DrawCall* pxCall)
{
    DrawCall xUnused;
    DrawCall& rxCall = pxCall ? *pxCall : xUnused;
    rxCall.ePrimitive = xPayload.Get<uint8_t>();
    rxCall.uFormat = xPayload.Get<uint8_t>();
    const uint16_t uCount = xPayload.Get<uint16_t>();
    const uint32_t uBytes = xPayload.Get<uint32_t>();
    rxCall.bFromList = false;
    // The size given in the record is not relied on beyond what the payload still holds.
    const uint32_t uSize = std::min(uBytes, xPayload.RestSize());
    const VertexRead xRead = LoadVertices(rxState, rxCall.uFormat, uCount, xPayload.Rest(), uSize,
                                          pxCall ? &rxCall.axVertices : nullptr);
    if (xRead.eResult == VertexRead::CUT_SHORT && FirstFault(FAULT_RECORD_SHORT))
        Warn("draw of %u vertices needs %llu bytes, %u remain: dropped (and any more such draws)", uCount,
             static_cast<unsigned long long>(uint64_t(VertexSize(rxState, rxCall.uFormat)) * uCount), uSize);
    // A draw of zero vertices loads without a fault but still returns false, as there is nothing
    // to draw.
    return xRead.eResult == VertexRead::LOADED && uCount != 0;
}

// Walks the list command by command and hands each loaded draw to pfnDraw. An empty pfnDraw makes
// it a check without decoding. False means the walk stopped early, and draws handed over before
// that point stay issued.
bool RunDisplayList(State& rxState, const uint8_t* pList, uint32_t uSize,
                    const std::function<void(DrawCall&)>& pfnDraw)
{
    if (pList == nullptr)
    {
        if (FirstFault(FAULT_NULL_LIST))
            Warn("display list at null");
        return false;
    }
    uint32_t uAt = 0;
    while (uAt < uSize)
    {
        const uint8_t uCommand = pList[uAt++];
        if (uCommand == 0x00 || uCommand == 0x48)
        {
            continue; // no-op, vertex-cache invalidation
        }
        // Draw commands hold the primitive in the upper five bits and the vertex format in the
        // lower three: 0x91 is primitive 0x90 with format 1. The length of an unknown command
        // can't be told, so the walk can't continue after one.
        if (uCommand < 0x80 || uCommand > 0xBF)
        {
            if (FirstFault(FAULT_LIST_COMMAND))
                Warn("display list command 0x%02X at byte %u is not known: list ended (and any more such lists)",
                     uCommand, uAt - 1);
            return false;
        }
        // The two bytes of the vertex count must be there before they are read.
        if (uAt + 2 > uSize)
        {
            if (FirstFault(FAULT_LIST_ENDS_IN_COMMAND))
                Warn("display list ends inside a draw command at byte %u (and any more such lists)", uAt - 1);
            return false;
        }
        DrawCall xDraw;
        xDraw.ePrimitive = uCommand & 0xF8;
        xDraw.uFormat = uCommand & 7;
        xDraw.bFromList = true;
        const uint32_t uCount = (uint32_t(pList[uAt]) << 8) | pList[uAt + 1];
        uAt += 2;
        const VertexRead xRead =
            LoadVertices(rxState, xDraw.uFormat, uCount, pList + uAt, uSize - uAt, pfnDraw ? &xDraw.axVertices : nullptr);
        if (xRead.eResult == VertexRead::CUT_SHORT && FirstFault(FAULT_LIST_SHORT))
            Warn("display list draw at byte %u is cut short: list ended (and any more such lists)", uAt - 3);
        // Both results leave no usable length to step over, so the list ends here. A draw with an
        // index outside its array does have one and is merely skipped.
        if (xRead.eResult == VertexRead::CUT_SHORT || xRead.eResult == VertexRead::NO_POSITION)
            return false;
        uAt += xRead.uBytes;
        if (xRead.eResult == VertexRead::LOADED && pfnDraw)
            pfnDraw(xDraw);
    }
    return true;
}

// Rewrites a primitive as a list of separate triangles, lines or points, replacing what rau held.
// Vertices left over from an incomplete primitive are dropped, and too few vertices give an empty
// list.
void PrimitiveIndices(uint8_t ePrimitive, uint32_t uCount, std::vector<uint32_t>& rau, bool& rbLines, bool& rbPoints)
{
    rau.clear();
    rbLines = false;
    rbPoints = false;
    switch (ePrimitive)
    {
    case PRIM_QUADS:
    case PRIM_QUADS2:
        // Each quad is split along the diagonal from its first to its third corner, giving 0, 1, 2
        // and 0, 2, 3. Ten vertices make two quads and the last two are unused.
        for (uint32_t q = 0; q + 3 < uCount; q += 4)
        {
            rau.insert(rau.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
        }
        break;
    case PRIM_TRIANGLES:
        for (uint32_t i = 0; i + 2 < uCount; i += 3)
        {
            rau.insert(rau.end(), {i, i + 1, i + 2});
        }
        break;
    case PRIM_TRIANGLESTRIP:
        for (uint32_t i = 0; i + 2 < uCount; ++i)
        {
            if (i & 1)
            {
                // Every second triangle of a strip runs the other way round, so its first two
                // corners are swapped to keep one winding for culling. Triangle 1 becomes 2, 1, 3.
                rau.insert(rau.end(), {i + 1, i, i + 2});
            }
            else
            {
                rau.insert(rau.end(), {i, i + 1, i + 2});
            }
        }
        break;
    case PRIM_TRIANGLEFAN:
        // All triangles share vertex 0. Testing i + 1 < uCount instead of i < uCount - 1 avoids an
        // unsigned wrap when uCount is 0.
        for (uint32_t i = 1; i + 1 < uCount; ++i)
        {
            rau.insert(rau.end(), {0u, i, i + 1});
        }
        break;
    case PRIM_LINES:
        rbLines = true;
        for (uint32_t i = 0; i + 1 < uCount; i += 2)
        {
            rau.insert(rau.end(), {i, i + 1});
        }
        break;
    case PRIM_LINESTRIP:
        rbLines = true;
        for (uint32_t i = 0; i + 1 < uCount; ++i)
        {
            rau.insert(rau.end(), {i, i + 1});
        }
        break;
    default:
        // Any primitive value not handled above is drawn as points, one index per vertex.
        rbPoints = true;
        for (uint32_t i = 0; i < uCount; ++i)
        {
            rau.push_back(i);
        }
        break;
    }
}
} // namespace Console::GX
