/*
 * Builds each save chunk in a byte vector. Start lays down a 16-byte header with an empty size,
 * the public functions append the fields that the version calls for, and End fills in the size
 * once the length is known. Nothing may therefore be appended after End.
 */
#include "tools/SaveChunkWriter.h"

#include "tools/BigEndianBytes.h"

using namespace BigEndianBytes;

namespace SaveChunkWriter
{
namespace
{
std::vector<u8> Start(u32 uID, u32 uVersion)
{
    std::vector<u8> x;
    PutU32(x, uID);
    PutU32(x, 0);
    PutU32(x, uVersion);
    PutU32(x, 0);
    return x;
}

// The size word at byte 4 includes the header: an upgrades chunk has 16 + 5 * 4 = 36.
std::vector<u8> End(std::vector<u8> x)
{
    Orvan_BE_WriteU32(&x[4], static_cast<u32>(x.size()));
    return x;
}

void Align(std::vector<u8>& x)
{
    while (x.size() % 4)
        x.push_back(0);
}

void PutBytes(std::vector<u8>& x, const u8* p, size_t n) { x.insert(x.end(), p, p + n); }

// Characters up to the terminator, at most uMax of them with it.
void PutWide(std::vector<u8>& x, const std::u16string& s, size_t uMax)
{
    for (size_t i = 0; i < uMax; ++i)
    {
        const u16 u = i < s.size() ? static_cast<u16>(s[i]) : 0;
        PutU16(x, u);
        if (u == 0)
            return;
    }
}

void PutPad(std::vector<u8>& x, const Pad& p)
{
    x.push_back(p.bVibrate);
    x.push_back(p.bInvertX);
    x.push_back(p.bInvertY);
    PutF32(x, p.fSensiX);
    PutF32(x, p.fSensiY);
}
} // namespace

// Seventeen entries each need a non-zero start, and an initialiser such as {-1} would set only the
// first.
Profile::Profile()
{
    for (int i = 0; i < 17; ++i)
    {
        aiDeaths[i] = -1;
        afBest[i] = 3600.0f;
    }
}

std::vector<u8> Upgrades(u32 uVersion, u32 uFlags, u32 uTruneMob, u32 uPimmSlingshot, u32 uPimmGlide, u32 uYelaStun)
{
    std::vector<u8> x = Start(0x67756C70, uVersion);
    for (u32 u : {uFlags, uTruneMob, uPimmSlingshot, uPimmGlide, uYelaStun})
        PutU32(x, u);
    return End(x);
}

std::vector<u8> GameStats(u32 uVersion, f32 fTimer, u32 uDeaths, u32 uTriggerGUID, i32 iCounterType)
{
    std::vector<u8> x = Start(0x74617473, uVersion);
    PutF32(x, fTimer);
    PutU32(x, uDeaths);
    if (uVersion >= 2)
    {
        PutU32(x, uTriggerGUID);
        PutU32(x, static_cast<u32>(iCounterType));
    }
    return End(x);
}

std::vector<u8> SaveHeader(u32 uVersion, const Header& h)
{
    std::vector<u8> x = Start(0x6468736C, uVersion);
    PutBytes(x, h.aucTime, 8);
    PutWide(x, h.xName, 64);
    PutF32(x, h.fPercentage);
    // Same rule as PutWide in single bytes: the terminator is written only if it fits in the 128.
    for (size_t i = 0; i < 128; ++i)
    {
        const u8 c = i < h.xLevel.size() ? static_cast<u8>(h.xLevel[i]) : 0;
        x.push_back(c);
        if (c == 0)
            break;
    }
    x.push_back(h.bReturnsToCheckpoint);
    // The strings vary in length, so the end is padded to a whole word. The default header comes
    // to 56 bytes and needs none.
    Align(x);
    return End(x);
}

std::vector<u8> PlayerProfile(u32 uVersion, const Profile& rxFirst, const Profile& rxSecond, const Options& o)
{
    std::vector<u8> x = Start(0x72706C70, uVersion);
    // The tests follow file order, not version order: the options of versions 8 to 10 come before
    // the fields of versions 5 to 7. Moving a block shifts all that follows it.
    for (const Profile* p : {&rxFirst, &rxSecond})
    {
        if (uVersion >= 2)
            PutWide(x, p->xName, 16);
        PutBytes(x, p->aucDorb, 9);
        PutBytes(x, p->aucTrune, 4);
        PutBytes(x, p->aucPimm, 10);
        PutBytes(x, p->aucYela, 7);
        PutBytes(x, p->aucCliches, 5);
        if (uVersion >= 3)
            for (u32 u : {p->uLevels, p->uTutorials, p->uLastLevel})
                PutU32(x, u);
        if (uVersion >= 4)
        {
            for (f32 f : {o.fBrightness, o.fSfx, o.fMusic, o.fVoice})
                PutF32(x, f);
            x.push_back(o.bAutosave);
        }
        if (uVersion >= 8)
        {
            x.push_back(o.bSubtitles);
            PutF32(x, o.fOffsetX);
            PutF32(x, o.fOffsetY);
            PutPad(x, o.axPads[0]);
        }
        if (uVersion >= 9)
            x.push_back(o.bReplaying);
        if (uVersion >= 10)
            PutPad(x, o.axPads[1]);
        if (uVersion >= 5)
            PutBytes(x, p->aucPowerUps, 2);
        if (uVersion >= 6)
            PutU32(x, p->uVelaMoment);
        // Signed counts keep their bit pattern, so the initial -1 is written as four 0xFF bytes.
        if (uVersion >= 7)
            for (i32 i : p->aiDeaths)
                PutU32(x, static_cast<u32>(i));
        if (uVersion >= 11)
            for (f32 f : p->afBest)
                PutF32(x, f);
        // Padding each record starts the second on a word boundary. In version 1 a record has 35
        // bytes, so the first ends at 51, is padded to 52, and the chunk ends at 88.
        Align(x);
    }
    return End(x);
}
} // namespace SaveChunkWriter
