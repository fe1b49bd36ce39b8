/*
 * Packs and unpacks save chunks through a caller's description of the body, the same function
 * serving for sizing, writing and reading. Write runs it twice, once to measure and once to fill a
 * buffer, then hands the stream the whole chunk at once. Read copies the body out of the stream
 * before running it. The field helpers work in both directions, so a field's layout is stated in
 * one place.
 */
#include "game/frontend/Dosk_SaveChunk.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <cctype>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace Dosk_SaveChunk
{
bool Refuse(u32 uID, const char* pszWhy)
{
    char acTag[5];
    for (int i = 0; i < 4; ++i)
    {
        const char c = static_cast<char>(uID >> (24 - 8 * i));
        acTag[i] = std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    acTag[4] = 0;
    Orvan_CommandConsole::Printf("Save: '%s' %s; not applied", acTag, pszWhy);
    return false;
}

bool Write(Orvan_Chunk_Stream& rxStream, u32 uID, u32 uVersion, const Describe& fnBody)
{
    // Runs for both passes, so fnBody must describe the same fields each time; a second pass that
    // needs more than was measured runs out of buffer.
    const auto Whole = [&](Orvan_RecordCodec& c) {
        u32 uZero = 0;
        c.U32(uID).U32(uZero).U32(uVersion).U32(uZero);
        fnBody(c);
    };
    Orvan_RecordCodec xSizer = Orvan_RecordCodec::Sizer();
    Whole(xSizer);
    std::vector<u8> xBytes(xSizer.GetPosition());
    Orvan_RecordCodec xWriter = Orvan_RecordCodec::Writer(xBytes.data(), xBytes.data() + xBytes.size());
    Whole(xWriter);
    if (!xWriter.Ok() || xBytes.size() < 16)
        return false;
    // The size is unknown while the header is described, so its zero at offset 4 is replaced here.
    // The check above guarantees that these bytes exist.
    Orvan_BE_WriteU32(&xBytes[4], static_cast<u32>(xBytes.size()));
    return rxStream.Write(static_cast<u32>(xBytes.size()), xBytes.data()) == xBytes.size();
}

bool Read(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxStream, const Describe& fnBody)
{
    const u32 uBody = rxHeader.GetBodyLength(Orvan_Chunk_Header::BASE_LENGTH);
    if (rxHeader.m_uSize < Orvan_Chunk_Header::BASE_LENGTH || uBody > MAX_BODY)
        return Refuse(rxHeader.m_uID, "has a size no save chunk has");
    std::vector<u8> xBody(uBody);
    if (uBody && rxStream.Read(uBody, xBody.data()) != uBody)
        return Refuse(rxHeader.m_uID, "breaks off");
    Orvan_RecordCodec c = Orvan_RecordCodec::Reader(xBody.data(), xBody.data() + xBody.size());
    fnBody(c);
    // The description has already run by now and may have set some of its variables. Callers
    // should read into temporaries and apply them after true is returned.
    if (!c.Ok())
        return Refuse(rxHeader.m_uID, "does not hold what its version says");
    return true;
}

void WideString(Orvan_RecordCodec& c, Orvan_WChar* pwszText, u32 uMax)
{
    for (u32 i = 0; i < uMax; ++i)
    {
        // The character goes through a local and back into the buffer in every mode, so the buffer
        // must be writable even when saving.
        u16 u = static_cast<u16>(pwszText[i]);
        c.U16(u);
        pwszText[i] = static_cast<Orvan_WChar>(u);
        if (u == 0)
            return;
    }
    if (c.IsReading() && uMax)
        pwszText[uMax - 1] = 0;
}

void String(Orvan_RecordCodec& c, char* pszText, u32 uMax)
{
    for (u32 i = 0; i < uMax; ++i)
    {
        u8 u = static_cast<u8>(pszText[i]);
        c.U8(u);
        pszText[i] = static_cast<char>(u);
        if (u == 0)
            return;
    }
    if (c.IsReading() && uMax)
        pszText[uMax - 1] = 0;
}

void Bool8(Orvan_RecordCodec& c, bool& rb)
{
    u8 u = rb ? 1 : 0;
    c.U8(u);
    // Any byte other than zero reads as true.
    rb = u != 0;
}

void FiniteF32(Orvan_RecordCodec& c, f32& rf, f32 fFallback)
{
    f32 f = rf;
    c.F32(f);
    rf = std::isfinite(f) ? f : fFallback;
}
} // namespace Dosk_SaveChunk
