/*
 * Checks the table that turns a material and a sound kind into a sound event, and the record of
 * impacts kept for the AI. The fixture loads a level with one event under three names, builds the
 * table from it and points the AI system at its own sound registry. The tests then look up cells
 * directly, or play events and read back what the registry heard.
 */
#include "game/core/Dosk_Material_Sound_System.h"

#include "ai/core/Rulk_Sound_Registry.h"
#include "ai/core/Rulk_System.h"
#include "engine/sound/Orvan_Sound_Event.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "tests/engine/sound/SoundTestSupport.h"

#include <vector>

namespace
{
using DMSS = Dosk_Material_Sound_System;

// Names the table looks up: material 0's footstep and impact, the kind
// every named material shares.
constexpr u32 STONE_STEP = 0x3E702365;
constexpr u32 STONE_IMPACT = 0x6928E8F7;
constexpr u32 SHARED_KIND5 = 0x4568E74C;

class MaterialSounds : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        m_xRegistry.Initialise();
        Rulk_System::s_pxSoundRegistry = &m_xRegistry;
        // One event under three of the table's names.
        ChunkFileWriter xLevel;
        SoundChunkWriter::Event e;
        e.xName = "thud";
        e.iPlaybackType = 4;
        e.fFarRadius = 12.0f;
        e.uMaxInstances = 1;
        e.xChildren = {{Orvan_GetHashID("s_fx\\tone"), 0}};
        SoundChunkWriter::AddEvent(xLevel, e);
        for (u32 uName : {STONE_STEP, STONE_IMPACT, SHARED_KIND5})
            SoundChunkWriter::AddMapping(xLevel, uName, Orvan_GetHashID("thud"));
        ASSERT_TRUE(LoadLevel(xLevel));
        // The table takes its events from the loaded level, so this has to follow LoadLevel.
        DMSS::PostLoad_Initialise();
        m_pxThud = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(Orvan_GetHashID("thud"), false);
        ASSERT_NE(m_pxThud, nullptr);
    }
    void TearDown() override
    {
        // The registry is a member of this fixture: the static pointer is cleared here so that it
        // does not outlive it.
        Rulk_System::s_pxSoundRegistry = nullptr;
        DMSS::Reset();
        SoundTest::TearDown();
    }
    // Newest first.
    std::vector<Rulk_Sound_Registry::SoundEntry> Heard() const
    {
        std::vector<Rulk_Sound_Registry::SoundEntry> xHeard;
        for (auto* pxNode = m_xRegistry.GetEntries().GetHead(); pxNode; pxNode = pxNode->pxNext)
            xHeard.push_back(*pxNode->pxData);
        return xHeard;
    }
    Rulk_Sound_Registry m_xRegistry;
    const Orvan_Sound_Event* m_pxThud = nullptr;
};
} // namespace

TEST_F(MaterialSounds, TheTableHoldsTheNamedEventsAndNothingOutsideIt)
{
    struct Case
    {
        u32 uMaterial;
        u32 uKind;
        bool bThud;
    };
    // Material 0 reaches the event by its own names at kinds 0 and 4, and by the shared name at
    // kind 5. Material 13 still has the shared kind and 14 does not. Kind 6 and material
    // 0xFFFFFFFF must give null, not a read beyond the table.
    const Case axCases[] = {
        {0, 0, true},   {0, 4, true},  {0, 1, false}, {0, 5, true},   {13, 5, true},
        {14, 5, false}, {17, 0, false}, {18, 0, false}, {0, 6, false}, {0xFFFFFFFF, 0, false},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(DMSS::GetMaterialSoundEvent(c.uMaterial, c.uKind), c.bThud ? m_pxThud : nullptr)
            << c.uMaterial << "," << c.uKind;
    DMSS::Reset();
    EXPECT_EQ(DMSS::GetMaterialSoundEvent(0, 0), nullptr) << "emptied with the level";
}

TEST_F(MaterialSounds, AnImpactIsHeardEvenWhenItsPlayIsRefused)
{
    const Orvan_Vector_3 xAt = {1, 2, 3};
    const int iBefore = Orvan_Sound_Event_System::GetNumInstancesInUse();
    DMSS::PlayEvent(0, DMSS::SOUNDEVENT_IMPACT, &xAt, 42, 1.0f);
    DMSS::PlayEvent(0, DMSS::SOUNDEVENT_IMPACT, &xAt, 43, 1.0f);
    EXPECT_EQ(Orvan_Sound_Event_System::GetNumInstancesInUse(), iBefore + 1) << "one instance at most";
    const auto xHeard = Heard();
    ASSERT_EQ(xHeard.size(), 2u);
    EXPECT_EQ(xHeard[0].uSourceGUID, 43u);
    EXPECT_EQ(xHeard[0].xPosition.z, 3.0f);
    // The radius is the event's fFarRadius from SetUp, here played with a last argument of 1.
    EXPECT_EQ(xHeard[0].fRadius, 12.0f);
    EXPECT_EQ(xHeard[0].uType, Rulk_Sound_Registry::SOUND_IMPACT);
    DMSS::PlayEvent(0, 0, &xAt, 44, 1.0f);
    DMSS::PlayEvent(1, DMSS::SOUNDEVENT_IMPACT, &xAt, 45, 1.0f);
    EXPECT_EQ(Heard().size(), 2u) << "a footstep, or an impact without an event, is not heard";
}
