// Camera volume data as levels store it (every version, every camera type),
// the volumes' point test, both entity halves, and the modes made from them.
#include "engine/core/Orvan_Maths.h"
#include "engine/entity/Orvan_ServerEntity_CameraVolume.h"
#include "game/core/Dosk_CameraMode.h"
#include "game/core/Dosk_CameraMode_FixedAngle.h"
#include "game/core/Dosk_ServerEntity_CameraVolume.h"
#include "game/core/Dosk_Settings.h"
#include "engine/render/Orvan_Camera.h"
#include "tests/game/core/CameraFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using LevelLogicWriter::Bytes;

// What one read of a data block gave: the decoded data, how many bytes the codec moved on, and
// whether it still reports success.
struct Read
{
    Dosk_CameraVolumeData xData;
    u32 uConsumed;
    bool bOk;
};

// Runs the same DescribeBlock that CameraDataBlock uses for writing; the codec decides the
// direction. The position matters because in a volume record the block follows the engine's part,
// so a wrong length would show up there too.
Read ReadBlock(const std::vector<u8>& x)
{
    Read r;
    Orvan_RecordCodec c = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
    r.xData.DescribeBlock(c);
    r.uConsumed = c.GetPosition();
    r.bOk = c.Ok();
    return r;
}

// Every field a block can carry, different for each type and count.
Dosk_CameraVolumeData Filled(i32 iType, i32 iCount)
{
    Dosk_CameraVolumeData x;
    // Counts stay below 10, so each pair of type and count has its own number: type 2 with count 3
    // gives 23, hence a blend time of 23.5 and a look-at offset of 24.25.
    const f32 f = static_cast<f32>(iType * 10 + iCount);
    // The flags leave 0x10 clear on purpose: reading drops that bit and turns a rail into a
    // spiral, so a block carrying it would not read back as written.
    x.m_xShared = {iType, 0x3E1u, 0.5f + f, 0.7f, 4000u + static_cast<u32>(iType), 1.25f + f, iCount};
    for (i32 i = 0; i < iCount; ++i)
        x.m_auInterpolateFrom[i] = 5000u + static_cast<u32>(i);
    // Only the part that the type stores is filled. The other parts keep their defaults, which is
    // what a reader leaves in them, so ExpectSame can compare all three parts whatever the type.
    if (iType == Dosk_CameraVolumeData::TYPE_STATIC)
        x.m_xStaticPosition = Orvan_Vector_3(f, -f, 2.0f * f);
    else if (iType == Dosk_CameraVolumeData::TYPE_RAIL || iType == Dosk_CameraVolumeData::TYPE_SPIRAL)
        x.m_xRail = {{1, 2, 3}, {4, 5, f}, {7, 8, 9}, {10, 11, 12}, 13.0f, 14.0f};
    else
        x.m_xFixedAngle = {0.25f * f, 0.125f, 3.0f + f};
    return x;
}

// Compares floats exactly, which holds because values are stored and read back without arithmetic.
// A NaN would fail here even against itself.
void ExpectSame(const Dosk_CameraVolumeData& a, const Dosk_CameraVolumeData& b)
{
    const Dosk_CameraVolumeData::Shared &s = a.m_xShared, &t = b.m_xShared;
    EXPECT_EQ(s.iType, t.iType);
    EXPECT_EQ(s.uFlags, t.uFlags);
    EXPECT_EQ(s.fBlendTime, t.fBlendTime);
    EXPECT_EQ(s.fFOV, t.fFOV);
    EXPECT_EQ(s.uTargetGuid, t.uTargetGuid);
    EXPECT_EQ(s.fLookAtOffset, t.fLookAtOffset);
    EXPECT_EQ(s.iInterpolateFromCount, t.iInterpolateFromCount);
    // Slots past the count are left out, as they carry no meaning. The count itself was compared
    // just above, so a shorter list in b has already been reported.
    for (i32 i = 0; i < s.iInterpolateFromCount; ++i)
        EXPECT_EQ(a.m_auInterpolateFrom[i], b.m_auInterpolateFrom[i]);
    EXPECT_EQ(a.m_xFixedAngle.fYaw, b.m_xFixedAngle.fYaw);
    EXPECT_EQ(a.m_xFixedAngle.fPitch, b.m_xFixedAngle.fPitch);
    EXPECT_EQ(a.m_xFixedAngle.fDistance, b.m_xFixedAngle.fDistance);
    EXPECT_TRUE(a.m_xStaticPosition == b.m_xStaticPosition);
    EXPECT_TRUE(a.m_xRail.xStart == b.m_xRail.xStart && a.m_xRail.xEnd == b.m_xRail.xEnd);
    EXPECT_TRUE(a.m_xRail.xTrackStart == b.m_xRail.xTrackStart && a.m_xRail.xTrackEnd == b.m_xRail.xTrackEnd);
    EXPECT_EQ(a.m_xRail.fSpiralRadius, b.m_xRail.fSpiralRadius);
    EXPECT_EQ(a.m_xRail.fLateralFreedom, b.m_xRail.fLateralFreedom);
}

// A version-3 header: type, flags, blend, FOV, target, look-at offset, count.
Bytes Header3(i32 iType, u32 uFlags, i32 iCount)
{
    Bytes b;
    // Eight words, 32 bytes. The caller appends the listed GUIDs, then the sub-version word, then
    // the floats of the type; the blend time of 1.5 and target 999 are the same for every case.
    b.U32(3).I32(iType).U32(uFlags).F32(1.5f).F32(0.9f).U32(999).F32(0.0f).I32(iCount);
    return b;
}
} // namespace

TEST(CameraVolumeData, EveryTypeAndCountReadsBackWhatWasWritten)
{
    for (i32 iType = 0; iType < Dosk_CameraVolumeData::NUM_TYPES; ++iType)
    {
        for (i32 iCount = 0; iCount <= 4; ++iCount)
        {
            SCOPED_TRACE(testing::Message() << "type " << iType << ", count " << iCount);
            const Dosk_CameraVolumeData xWritten = Filled(iType, iCount);
            const std::vector<u8> xBlock = CameraDataBlock(xWritten);
            // Rails and spirals store four points and two floats, 14 * 4 = 56 bytes; the other
            // types store three floats, 12 bytes. The 36 below is the 32-byte header plus the
            // sub-version word, so type 2 with count 3 takes 36 + 56 + 12 = 104 bytes.
            const u32 uBlock = iType == 2 || iType == 3 ? 56 : 12;
            EXPECT_EQ(xBlock.size(), 36 + uBlock + 4 * static_cast<u32>(iCount));
            // The size is computed apart from the writing, so a field added to one has to be added
            // to the other.
            EXPECT_EQ(xWritten.GetChunkBufferSize(), xBlock.size());
            const Read r = ReadBlock(xBlock);
            EXPECT_TRUE(r.bOk);
            EXPECT_EQ(r.uConsumed, xBlock.size());
            ExpectSame(r.xData, xWritten);
        }
    }
}

TEST(CameraVolumeData, OlderAndDamagedBlocks)
{
    const Dosk_CameraVolumeData xDefault;
    // Appends 1, 2, 3 and so on, so each value tells its place in the block: the tracking line's
    // end reads 10, 11, 12, the radius 13 and the freedom 14. The block comes in by value, leaving
    // the caller's header as it was.
    auto Rail = [](Bytes b, u32 uFloats) {
        for (u32 i = 0; i < uFloats; ++i)
            b.F32(static_cast<f32>(i + 1));
        return b;
    };
    struct Case
    {
        const char* pszName;
        Bytes xBlock;
        // Compared only when the read succeeds; for a refused block the position is not checked.
        u32 uConsumed;
        bool bOk;
        std::function<void(const Dosk_CameraVolumeData&)> fnCheck;
    };
    const f32 fNaN = std::nanf("");
    // The blocks are written word by word, so the sizes can be added up: version 1 has ten words,
    // 40 bytes. The longest list claims 1 << 30 entries of 4 bytes, 2^32 bytes in all, which wraps
    // to 0 in 32 bits; a bounds check must not be fooled by that.
    const Case axCases[] = {
        {"version 1: blend 2, no offset, no list",
         Bytes().U32(1).I32(0).U32(0x80).F32(9.0f).F32(0.8f).U32(4000).U32(0).F32(1).F32(2).F32(3), 40, true,
         [](const Dosk_CameraVolumeData& d) {
             // The stored 9 is stepped over and 2 takes its place, while the field of view next to
             // it is kept as stored.
             EXPECT_EQ(d.m_xShared.fBlendTime, 2.0f);
             EXPECT_EQ(d.m_xShared.fFOV, 0.8f);
             EXPECT_EQ(d.m_xShared.uTargetGuid, 4000u);
             EXPECT_EQ(d.m_xShared.fLookAtOffset, 0.0f);
             EXPECT_EQ(d.m_xShared.iInterpolateFromCount, 0);
             EXPECT_EQ(d.m_xFixedAngle.fDistance, 3.0f);
         }},
        {"version 2: no offset",
         Bytes().U32(2).I32(1).U32(0).F32(3.0f).F32(0.9f).U32(5).I32(1).U32(77).U32(0).F32(4).F32(5).F32(6), 48,
         true,
         [](const Dosk_CameraVolumeData& d) {
             // Version 2 does keep its stored blend time. Its count follows the target directly,
             // so the 1 there is the list length and 77 the one entry.
             EXPECT_EQ(d.m_xShared.fBlendTime, 3.0f);
             EXPECT_EQ(d.m_xShared.fLookAtOffset, 0.0f);
             EXPECT_TRUE(d.ShouldInterpolateFrom(77));
             EXPECT_TRUE(d.m_xStaticPosition == Orvan_Vector_3(4, 5, 6));
         }},
        {"rail, sub-version 0: radius 2, no freedom", Rail(Header3(2, 0, 0).U32(0), 12), 84, true,
         [](const Dosk_CameraVolumeData& d) {
             // Sub-version 0 ends after the four points, 32 + 4 + 48 = 84 bytes, so radius and
             // freedom have to be filled in. Each later sub-version adds one float, giving 88 and
             // 92 bytes.
             EXPECT_TRUE(d.m_xRail.xTrackEnd == Orvan_Vector_3(10, 11, 12));
             EXPECT_EQ(d.m_xRail.fSpiralRadius, 2.0f);
             EXPECT_EQ(d.m_xRail.fLateralFreedom, 0.0f);
         }},
        {"rail, sub-version 1: no freedom", Rail(Header3(3, 0, 0).U32(1), 13), 88, true,
         [](const Dosk_CameraVolumeData& d) {
             EXPECT_EQ(d.m_xRail.fSpiralRadius, 13.0f);
             EXPECT_EQ(d.m_xRail.fLateralFreedom, 0.0f);
         }},
        {"0x10 makes a rail a spiral", Rail(Header3(2, 0x11, 0).U32(2), 14), 92, true,
         [](const Dosk_CameraVolumeData& d) {
             // The type changes from 2 to 3 and the bit is cleared, 0x11 becoming 0x01, so the
             // data holds the type in one place only.
             EXPECT_EQ(d.m_xShared.iType, 3);
             EXPECT_EQ(d.m_xShared.uFlags, 0x01u);
             EXPECT_EQ(d.m_xRail.fLateralFreedom, 14.0f);
         }},
        {"0x10 on another type is only dropped", Header3(0, 0x10, 0).U32(0).F32(1).F32(2).F32(3), 48, true,
         [](const Dosk_CameraVolumeData& d) {
             EXPECT_EQ(d.m_xShared.iType, 0);
             EXPECT_EQ(d.m_xShared.uFlags, 0u);
         }},
        {"more than four listed: all read, four kept",
         Header3(0, 0, 6).U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(0).F32(1).F32(2).F32(3), 72, true,
         [](const Dosk_CameraVolumeData& d) {
             // Entries 5 and 6 must still be read past: otherwise the 5 would be taken for the
             // sub-version word. That gives 32 + 24 + 4 + 12 = 72 bytes.
             EXPECT_EQ(d.m_xShared.iInterpolateFromCount, 4);
             EXPECT_TRUE(d.ShouldInterpolateFrom(4));
             EXPECT_FALSE(d.ShouldInterpolateFrom(5));
         }},
        {"a negative count lists none", Header3(0, 0, -1).U32(0).F32(1).F32(2).F32(3), 48, true,
         [](const Dosk_CameraVolumeData& d) { EXPECT_EQ(d.m_xShared.iInterpolateFromCount, 0); }},
        {"numbers that are not: defaults; the field of view in range",
         Bytes().U32(3).I32(0).U32(0).F32(fNaN).F32(40.0f).U32(999).F32(fNaN).I32(0).U32(0).F32(fNaN).F32(2).F32(3),
         48, true,
         [](const Dosk_CameraVolumeData& d) {
             // A value that is not a number takes its default, while a real number out of range is
             // clamped: the field of view of 40 becomes 3.1.
             EXPECT_EQ(d.m_xShared.fBlendTime, 1.0f);
             EXPECT_EQ(d.m_xShared.fFOV, 3.1f);
             EXPECT_EQ(d.m_xShared.fLookAtOffset, 0.0f);
             EXPECT_EQ(d.m_xFixedAngle.fYaw, 0.0f);
         }},
        {"another version: its word alone, defaults", Bytes().U32(7).U32(1).U32(2), 4, true,
         [&](const Dosk_CameraVolumeData& d) { ExpectSame(d, xDefault); }},
        {"the empty block: defaults", Bytes().U32(0), 4, true,
         [&](const Dosk_CameraVolumeData& d) { ExpectSame(d, xDefault); }},
        {"a sub-version that does not fit the type: defaults", Header3(0, 0, 0).U32(2).F32(1).F32(2).F32(3), 36, true,
         [&](const Dosk_CameraVolumeData& d) { ExpectSame(d, xDefault); }},
        {"a type beyond 7: defaults", Header3(9, 0, 0).U32(0).F32(1).F32(2).F32(3), 36, true,
         [&](const Dosk_CameraVolumeData& d) { ExpectSame(d, xDefault); }},
        {"a list longer than the record: refused", Header3(0, 0, 1 << 30).U32(0).F32(1), 32, false,
         [&](const Dosk_CameraVolumeData& d) { ExpectSame(d, xDefault); }},
        {"a block cut short: refused", Header3(1, 0, 0).U32(0).F32(1), 44, false,
         [&](const Dosk_CameraVolumeData& d) { ExpectSame(d, xDefault); }},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        const Read r = ReadBlock(c.xBlock.Get());
        // Two outcomes differ here. An unknown version, type or sub-version leaves defaults but
        // the read succeeds, stopping after the word or header it understood; running out of bytes
        // makes the read fail. Either way the data is whole defaults, never half a block.
        EXPECT_EQ(r.bOk, c.bOk);
        if (c.bOk)
        {
            EXPECT_EQ(r.uConsumed, c.uConsumed);
        }
        c.fnCheck(r.xData);
    }
}

TEST(CameraVolumeData, WhichVolumesAChangeBlendsFrom)
{
    Dosk_CameraVolumeData x;
    EXPECT_TRUE(x.ShouldInterpolateFrom(999)) << "the default camera, even with an empty list";
    EXPECT_FALSE(x.ShouldInterpolateFrom(0xFFFFFFFF)) << "no camera at all";
    x.m_xShared.iInterpolateFromCount = 2;
    // Slot 0 holds the GUID for no camera, to show that this value is turned down before the list
    // is looked at. Slot 2 is filled but lies past the count of 2.
    x.m_auInterpolateFrom[0] = 0xFFFFFFFF;
    x.m_auInterpolateFrom[1] = 3001;
    x.m_auInterpolateFrom[2] = 3002;
    EXPECT_FALSE(x.ShouldInterpolateFrom(0xFFFFFFFF)) << "even when listed";
    EXPECT_TRUE(x.ShouldInterpolateFrom(3001));
    EXPECT_FALSE(x.ShouldInterpolateFrom(3002)) << "beyond the count";
}

// Adds nothing to CameraLevel; it gives these tests a suite of their own, with player 2000 at the
// origin.
class CameraVolumes : public CameraLevel
{
};

TEST_F(CameraVolumes, TheHighestPriorityWinsAndTheCurrentVolumeKeepsTies)
{
    const auto xBig = Box(-10, -10, -10, 10, 10, 10);
    const auto xSmall = Box(-1, -1, -1, 1, 1, 1);
    // The returned pointers are dropped because FindVolume searches the volumes that exist in the
    // level. 3001 and 3002 tie at 50, 3003 would beat both with 60, and 3004 is the fallback at
    // 40.
    MakeCameraVolume(3001, {xBig}, 50, CameraData(0));
    MakeCameraVolume(3002, {xSmall}, 50, CameraData(1));
    MakeCameraVolume(3003, {xSmall}, 60, CameraData(0, Dosk_CameraVolumeData::FLAG_OWN_TARGET));
    MakeCameraVolume(3004, {}, 40, CameraData(4));
    // Returns 0 when no volume is found, a GUID that none of the volumes here has.
    auto Find = [](Orvan_Vector_3 p, u32 uCurrent) {
        const Orvan_ClientEntity_CameraVolume* pxFound = Orvan_ClientEntity_CameraVolume::FindVolume(p, uCurrent, 2000);
        return pxFound ? pxFound->GetGUID() : 0u;
    };
    const Orvan_Vector_3 xCentre(0, 0, 0), xEdge(5, 0, 0), xOutside(50, 0, 0);
    // 3003 looks at an entity that does not exist: never chosen, and the
    // others are chosen as if it were not there.
    EXPECT_EQ(Find(xCentre, 3002), 3002u) << "the current volume keeps an equal priority";
    EXPECT_EQ(Find(xCentre, 3001), 3001u);
    // The point (5, 0, 0) lies outside the small box, so being current does not help 3002; 3001
    // with 50 then beats 3004 with 40.
    EXPECT_EQ(Find(xEdge, 3002), 3001u);
    EXPECT_EQ(Find(xOutside, 0xFFFFFFFF), 3004u) << "a volume without boxes holds every point";
    // Once its target exists it outranks them.
    Dosk_CameraVolumeData xTarget = CameraData(0, Dosk_CameraVolumeData::FLAG_OWN_TARGET);
    // 2000 is the level's player, so this target can be found.
    xTarget.m_xShared.uTargetGuid = 2000;
    MakeCameraVolume(3005, {xSmall}, 70, xTarget);
    // Being current settles ties only: 70 beats the 50 of 3002 although 3002 is the current
    // volume.
    EXPECT_EQ(Find(xCentre, 3002), 3005u);
}

TEST_F(CameraVolumes, BothHalvesCarryTheDataThroughTheirRecords)
{
    Dosk_CameraVolumeData xData = Filled(2, 3);
    // A rail with three listed volumes uses both parts of the block that vary in length, the list
    // and the larger type data.
    const std::vector<u8> xRecord = GameCameraVolumeBuffer({Box(0, 0, 0, 1, 1, 1)}, 55, xData);
    auto Reader = [&]() { return Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size()); };
    Orvan_RecordCodec xServerReader = Reader();
    Dosk_ServerEntity_CameraVolume* pxServer = Dosk_ServerEntity_CameraVolume::CreateFromChunkBuffer(3001, xServerReader);
    ASSERT_NE(pxServer, nullptr);
    EXPECT_EQ(xServerReader.GetPosition(), xRecord.size()) << "the server half passes the data over";

    // Writes the record afresh on each call, so the same server half can be asked before and after
    // its client half exists.
    auto Written = [&]() {
        return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxServer->DescribeRecord(c); });
    };
    // Without its client half the server half writes the empty block.
    std::vector<u8> xAlone = Written();
    // The empty block is a single version word of 0. The size is asserted first because end() - 4
    // needs at least four bytes to stay inside the vector.
    ASSERT_GE(xAlone.size(), 4u);
    EXPECT_EQ(std::vector<u8>(xAlone.end() - 4, xAlone.end()), std::vector<u8>(4, 0));
    EXPECT_TRUE(ReadBlock(std::vector<u8>(xAlone.end() - 4, xAlone.end())).bOk);

    Orvan_RecordCodec xClientReader = Reader();
    // Made under the server half's GUID, 3001. The server half skipped the data when it read the
    // record, so what it writes from here on comes from this client half.
    Dosk_ClientEntity_CameraVolume* pxClient = Orvan_EntityRecord::Create<Dosk_ClientEntity_CameraVolume>(3001, xClientReader);
    ASSERT_NE(pxClient, nullptr);
    ExpectSame(pxClient->GetProperty(), xData);
    EXPECT_EQ(Dosk_ClientEntity_CameraVolume::FindEntity(3001), pxClient);
    EXPECT_EQ(Dosk_ClientEntity_CameraVolume::FindEntity(999), nullptr);
    EXPECT_EQ(Written(), xRecord) << "with it, the record as the level holds it";

    // A record cut inside the data makes no client half.
    Orvan_RecordCodec xCut = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size() - 2);
    EXPECT_EQ(Orvan_EntityRecord::Create<Dosk_ClientEntity_CameraVolume>(3002, xCut), nullptr);
}

TEST_F(CameraVolumes, TheFactoryMakesTheModeOfEachType)
{
    // Runs one step below the valid types and two above. Create returns null for those, so a
    // caller has to test the result; for types 0 to 7 the caller owns the mode.
    for (i32 iType = -1; iType <= 9; ++iType)
    {
        SCOPED_TRACE(iType);
        Dosk_CameraVolumeData xData = CameraData(iType, Dosk_CameraVolumeData::FLAG_USE_FOV);
        xData.m_xShared.fFOV = 0.75f;
        std::unique_ptr<Dosk_CameraMode> pxMode(Dosk_CameraMode::Create(Camera(), xData, 3000 + iType));
        const bool bBuilt = iType >= 0 && iType <= 7;
        ASSERT_EQ(pxMode != nullptr, bBuilt);
        if (!pxMode)
            continue;
        EXPECT_EQ(pxMode->GetType(), iType);
        EXPECT_EQ(pxMode->GetCameraVolumeGuid(), static_cast<u32>(3000 + iType));
        EXPECT_EQ(pxMode->GetFOV(), 0.75f) << "the volume's settings replace the mode's own";
        EXPECT_EQ(pxMode->GetWeight(), 1.0f);
    }
}

TEST_F(CameraVolumes, TheFieldOfViewWidensOnlyForTheFirstMiniGameOnAWideScreen)
{
    Dosk_CameraVolumeData xData = CameraData(0, Dosk_CameraVolumeData::FLAG_USE_FOV);
    xData.m_xShared.fFOV = 1.0f;
    std::unique_ptr<Dosk_CameraMode> pxMode(Dosk_CameraMode::Create(Camera(), xData, 3001));
    // Widening scales the tangent of the half angle, not the angle: tan(0.5) is 0.5463, times
    // 1.3333 is 0.7284, whose arctangent is 0.6295, doubled 1.2591. The last check of the test
    // pins that number apart from the formula.
    const f32 fWide = 2.0f * std::atan(1.3333335f * std::tan(0.5f));
    struct Case
    {
        bool bWide;
        u32 uGameType;
        f32 fFOV;
    } const axCases[] = {{false, 5, 1.0f}, {true, 5, fWide}, {true, 0, 1.0f}, {true, 6, 1.0f}};
    for (const Case& c : axCases)
    {
        // One mode serves all cases, since GetFOV looks at both settings when it is called. Only a
        // wide screen together with game type 5 widens the view.
        Orvan_Camera::s_bIsWidescreen = c.bWide;
        Dosk_Settings::s_eGameType = c.uGameType;
        EXPECT_NEAR(pxMode->GetFOV(), c.fFOV, 1e-6f) << c.bWide << " " << c.uGameType;
    }
    EXPECT_NEAR(fWide, 1.2591f, 1e-4f);
    // These are statics that outlive the test, so they are put back for the tests that run after
    // it in the same process.
    Orvan_Camera::s_bIsWidescreen = false;
    Dosk_Settings::s_eGameType = 0;
}

TEST_F(CameraVolumes, FixedCamerasStandWhereTheirAnglesPutThem)
{
    // The heading is a quarter turn so that modes which follow the target's heading end up on x,
    // and those which do not stay on z. At heading 0 the two would be harder to tell apart.
    m_pxPlayer->SetPose(Orvan_Vector_3(0, 0, 0), 1.5707964f, Orvan_Vector_3(0, 0, 0));
    Dosk_CameraVolumeData xData = CameraData(0);
    std::unique_ptr<Dosk_CameraMode> pxFixed(Dosk_CameraMode::Create(Camera(), xData, 3001));
    // The target has to be taken first: Update places the camera from the target point and heading
    // gathered by this call.
    pxFixed->UpdateTargetPosOrient();
    pxFixed->Update();
    // The defaults: pitch 30 degrees, distance 6, y pointing down.
    EXPECT_NEAR(pxFixed->GetPosition().x, 0.0f, 1e-5f);
    // 6 * sin 30 degrees = 3 and 6 * cos 30 degrees = 5.196. The y is negative because up is
    // negative here, which puts the camera above the player.
    EXPECT_NEAR(pxFixed->GetPosition().y, -3.0f, 1e-5f);
    EXPECT_NEAR(pxFixed->GetPosition().z, 5.196152f, 1e-5f);
    // The vector runs from the camera to the player at the origin; its length is 6, as 9 + 27 =
    // 36. A dot product of 1 means the camera looks straight along it.
    EXPECT_NEAR(pxFixed->GetOrientation().GetForward().Dot(Orvan_Vector_3(0, 3.0f, -5.196152f) * (1.0f / 6.0f)), 1.0f,
                1e-5f);

    // The chat camera turns with its target: at yaw 0 it lies along the
    // target's forward axis; only with 0x200 is it full screen.
    xData = CameraData(4, Dosk_CameraVolumeData::FLAG_FULL_SCREEN_CHAT);
    xData.m_xFixedAngle = {0.0f, 0.0f, 2.0f};
    std::unique_ptr<Dosk_CameraMode> pxChat(Dosk_CameraMode::Create(Camera(), xData, 3002));
    pxChat->UpdateTargetPosOrient();
    pxChat->Update();
    EXPECT_NEAR(pxChat->GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(pxChat->GetPosition().z, 0.0f, 1e-5f);
    EXPECT_TRUE(pxChat->IsEnabledFullScreenChatCam());
    EXPECT_FALSE(pxFixed->IsEnabledFullScreenChatCam());

    // The hand-power camera takes the target's heading, never the volume's yaw.
    xData = CameraData(6, Dosk_CameraVolumeData::FLAG_FULL_SCREEN_CHAT);
    // If the yaw of 3 were added to the heading, the camera would stand near x = -1.98; it stands
    // at 2, just like the chat camera with yaw 0.
    xData.m_xFixedAngle = {3.0f, 0.0f, 2.0f};
    std::unique_ptr<Dosk_CameraMode> pxHand(Dosk_CameraMode::Create(Camera(), xData, 3003));
    pxHand->UpdateTargetPosOrient();
    pxHand->Update();
    EXPECT_NEAR(pxHand->GetPosition().x, 2.0f, 1e-5f);
    // The flag is set in this data as well, so the answer depends on the camera type too, not on
    // the flag alone.
    EXPECT_FALSE(pxHand->IsEnabledFullScreenChatCam());

    // A static camera on its look-at point keeps the identity.
    xData = CameraData(1);
    std::unique_ptr<Dosk_CameraMode> pxStatic(Dosk_CameraMode::Create(Camera(), xData, 3004));
    pxStatic->UpdateTargetPosOrient();
    pxStatic->Update();
    // Camera and target are both at the origin, so the look direction has no length and cannot be
    // normalised; a fixed orientation stands in for it.
    EXPECT_TRUE(pxStatic->GetOrientation().ApproximatelyEquals(Orvan_Maths::IdentityMatrix3x3, 1e-6f));
}

TEST_F(CameraVolumes, TargetsAreTrackedByWhatTheGuidNames)
{
    // A look-at offset of 1 lowers the player's point by 1 (y points down).
    Dosk_CameraVolumeData xData = CameraData(0, Dosk_CameraVolumeData::FLAG_USE_LOOK_AT_OFFSET);
    xData.m_xShared.fLookAtOffset = 1.0f;
    m_pxPlayer->SetPose(Orvan_Vector_3(1, 2, 3), 0.0f, Orvan_Vector_3(0, 0, 0));
    std::unique_ptr<Dosk_CameraMode> pxMode(Dosk_CameraMode::Create(Camera(), xData, 3001));
    pxMode->UpdateTargetPosOrient();
    // The offset is subtracted from y, 2 - 1 = 1, and x and z are left alone. Exact comparison
    // works because such small whole numbers are exact in a float.
    EXPECT_TRUE(pxMode->GetTargetPosition() == Orvan_Vector_3(1, 1, 3));
    // A target that names nothing falls back to the player.
    xData = CameraData(0, Dosk_CameraVolumeData::FLAG_OWN_TARGET);
    xData.m_xShared.uTargetGuid = 4242;
    pxMode.reset(Dosk_CameraMode::Create(Camera(), xData, 3001));
    pxMode->UpdateTargetPosOrient();
    // The point is the player's own, with y still 2, because this data does not carry the offset
    // flag.
    EXPECT_TRUE(pxMode->GetTargetPosition() == Orvan_Vector_3(1, 2, 3));
    // Another player is followed by its GUID.
    Dosk_ClientEntity_Player* pxOther = MakeTestPlayer(4242);
    pxOther->SetPose(Orvan_Vector_3(7, 8, 9), 0.0f, Orvan_Vector_3(0, 0, 0));
    pxMode->UpdateTargetPosOrient();
    EXPECT_TRUE(pxMode->GetTargetPosition() == Orvan_Vector_3(7, 8, 9));
}
