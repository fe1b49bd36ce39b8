// The vertex loader and the display-list interpreter: big-endian command
// streams and arrays (or host-order arrays) to decoded vertices, every read
// bounded by its stream or array.
#include "console/gx/Console_GX_Internal.h"

#include <algorithm>

namespace Console::GX
{
namespace
{
// Reads fixed-size values from a byte range in one byte order.
struct Source
{
    const uint8_t* p;
    bool bHost;

    uint16_t U16(uint32_t uAt) const
    {
        uint16_t u;
        if (bHost)
        {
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
    default:
    {
        const uint32_t u = x.U32(uAt);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    }
}

void Colour(const Source& x, uint32_t uAt, uint8_t uType, uint8_t* pOut)
{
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
            pOut[c] = static_cast<uint8_t>(((v >> (12 - 4 * c)) & 15) * 17);
        }
        break;
    }
    case CLR_RGBA6:
    {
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
        float* af = v.aafTex[uAttr - VA_TEX0];
        af[0] = Component(xSrc, uAt, x.uType, x.uFrac);
        af[1] = x.uCount == TEX_S ? 0.0f : Component(xSrc, uAt + uStep, x.uType, x.uFrac);
    }
}
} // namespace

uint32_t LoadVertices(const State& rxState, uint32_t uFormat, uint32_t uCount, const uint8_t* pData, uint32_t uSize,
                      std::vector<Vertex>& raxOut)
{
    const uint32_t uVertexSize = VertexSize(rxState, uFormat);
    if (uVertexSize == 0)
    {
        Warn("draw with no position in its vertex description");
        return 0;
    }
    if (uint64_t(uVertexSize) * uCount > uSize)
    {
        Warn("draw of %u vertices needs %llu bytes, %u remain", uCount,
             static_cast<unsigned long long>(uint64_t(uVertexSize) * uCount), uSize);
        return 0;
    }
    const Source xStream{pData, false};
    bool bReported = false;
    uint32_t uAt = 0;
    raxOut.reserve(raxOut.size() + uCount);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        Vertex v;
        v.uPosMtx = static_cast<uint8_t>(rxState.uCurrentMtx);
        for (int t = 0; t < kTexCoords; ++t)
        {
            v.auTexMtx[t] = static_cast<uint8_t>(rxState.axTexGens[t].uMtx);
        }
        for (uint32_t a = 0; a < VA_MAX_ATTR; ++a)
        {
            const uint8_t eDesc = rxState.aeVcd[a];
            if (eDesc == ATTR_NONE)
            {
                continue;
            }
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
            if (eDesc == ATTR_DIRECT)
            {
                DecodeValue(a, xFmt, xStream, uAt, v);
                uAt += a == VA_NRM && xFmt.uCount != NRM_XYZ ? ValueBytes(a, xFmt) * 3 : ValueBytes(a, xFmt);
                continue;
            }
            uint32_t uIndex = pData[uAt++];
            if (eDesc == ATTR_INDEX16)
            {
                uIndex = (uIndex << 8) | pData[uAt++];
            }
            const ArrayDesc& xArray = rxState.axArrays[a];
            const uint64_t uOffset = uint64_t(uIndex) * xArray.uStride;
            if (xArray.pData == nullptr || uOffset + ValueBytes(a, xFmt) > xArray.uSize)
            {
                if (!bReported)
                {
                    Warn("index %u of attribute %u lies past its array of %u bytes", uIndex, a, xArray.uSize);
                    bReported = true;
                }
                continue;
            }
            DecodeValue(a, xFmt, Source{xArray.pData + uOffset, xArray.eOrder == ORDER_HOST}, 0, v);
        }
        raxOut.push_back(v);
    }
    return uAt;
}

bool LoadDrawRecord(const State& rxState, Reader xPayload, DrawCall& rxCall)
{
    rxCall.ePrimitive = xPayload.Get<uint8_t>();
    rxCall.uFormat = xPayload.Get<uint8_t>();
    const uint16_t uCount = xPayload.Get<uint16_t>();
    const uint32_t uBytes = xPayload.Get<uint32_t>();
    rxCall.bFromList = false;
    return LoadVertices(rxState, rxCall.uFormat, uCount, xPayload.Rest(), std::min(uBytes, xPayload.RestSize()),
                        rxCall.axVertices) != 0;
}

bool RunDisplayList(State& rxState, const uint8_t* pList, uint32_t uSize,
                    const std::function<void(DrawCall&)>& pfnDraw)
{
    if (pList == nullptr)
    {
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
        if (uCommand < 0x80 || uCommand > 0xBF)
        {
            Warn("display list command 0x%02X at byte %u is not known: list ended", uCommand, uAt - 1);
            return false;
        }
        if (uAt + 2 > uSize)
        {
            Warn("display list ends inside a draw command at byte %u", uAt - 1);
            return false;
        }
        DrawCall xDraw;
        xDraw.ePrimitive = uCommand & 0xF8;
        xDraw.uFormat = uCommand & 7;
        xDraw.bFromList = true;
        const uint32_t uCount = (uint32_t(pList[uAt]) << 8) | pList[uAt + 1];
        uAt += 2;
        const uint32_t uRead = LoadVertices(rxState, xDraw.uFormat, uCount, pList + uAt, uSize - uAt, xDraw.axVertices);
        if (uRead == 0 && uCount != 0)
        {
            Warn("display list draw at byte %u cut short: list ended", uAt - 3);
            return false;
        }
        uAt += uRead;
        pfnDraw(xDraw);
    }
    return true;
}

void PrimitiveIndices(uint8_t ePrimitive, uint32_t uCount, std::vector<uint32_t>& rau, bool& rbLines, bool& rbPoints)
{
    rau.clear();
    rbLines = false;
    rbPoints = false;
    switch (ePrimitive)
    {
    case PRIM_QUADS:
    case PRIM_QUADS2:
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
                rau.insert(rau.end(), {i + 1, i, i + 2});
            }
            else
            {
                rau.insert(rau.end(), {i, i + 1, i + 2});
            }
        }
        break;
    case PRIM_TRIANGLEFAN:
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
        rbPoints = true;
        for (uint32_t i = 0; i < uCount; ++i)
        {
            rau.push_back(i);
        }
        break;
    }
}
} // namespace Console::GX
