// The effect registry: its randomised id tree, ids, the packed array and its
// compaction by the render passes, the render queue and the pass switch.
#include "engine/particles/Orvan_PFX_Platform.h"
#include "engine/render/Orvan_Render.h"
#include "tests/engine/particles/PfxTestSupport.h"

#include <algorithm>
#include <set>

using namespace PfxTest;

namespace
{
// Runs each test on a freshly started particle system with camera 0 at its defaults, so ids begin
// at 1 and the registry is empty unless a test changes that itself. Effects register themselves on
// construction, and the tests then drive destruction, update and the render passes through the
// system's static calls. Destroying only marks an effect, and a later pass of the matching type
// takes it out and closes the gap in the packed array. Ids, queue, statistics and the pass switch
// are static state that the tests set or read directly, so the order of calls within a test
// matters.
class Registry : public Fixture
{
};

// An effect that counts what the registry asks of it.
class Probe : public Orvan_PFX_Effect
{
public:
    // The base constructor registers the effect and gives it its id, so a plain new is enough and
    // the tests don't add it anywhere. The default 0x000F sets the four lowest camera bits and no
    // type flag, which makes it a world effect.
    explicit Probe(unsigned short usFlags = 0x000F) : Orvan_PFX_Effect(usFlags) {}
    void Render() override { ++m_iRenders; }
    void Update() override { ++m_iUpdates; }
    int m_iRenders = 0;
    int m_iUpdates = 0;
};

// Sizes are right and every key is in order below each node.
u32 Check(const Orvan_RandTree_Node<unsigned int>* p, unsigned int uLow, unsigned int uHigh, std::set<i32>& rxIndices)
{
    if (!p)
        return 0;
    EXPECT_GE(p->m_xKey, uLow);
    EXPECT_LT(p->m_xKey, uHigh);
    rxIndices.insert(p->m_iIndex);
    const u32 uSize = 1 + Check(p->m_pxLeft, uLow, p->m_xKey, rxIndices) + Check(p->m_pxRight, p->m_xKey + 1, uHigh, rxIndices);
    EXPECT_EQ(p->m_uSize, uSize);
    return uSize;
}
} // namespace

TEST_F(Registry, TheRandomisedTreeKeepsItsSizesThroughInsertsAndDeletes)
{
    Orvan_RandTree<unsigned int> xTree;
    std::vector<unsigned int> auKeys;
    for (unsigned int i = 0; i < 300; ++i)
    {
        // The product wraps in 32 bits before the remainder is taken, so the keys arrive in
        // scattered order: i = 1 gives 35761 and i = 2 gives 4226. The test also needs them
        // distinct, which the check on bNew confirms.
        const unsigned int uKey = (i * 2654435761u) % 100000u;
        // Starts at the opposite of the expected answer, so the check passes only if Insert writes
        // the flag.
        bool bNew = false;
        const i32 iIndex = xTree.Insert(uKey, &bNew);
        ASSERT_TRUE(bNew);
        EXPECT_EQ(iIndex, static_cast<i32>(i)) << "the node count is the new index";
        auKeys.push_back(uKey);
    }
    bool bNew = true;
    // A key already present returns the index it was first given and adds no node.
    EXPECT_EQ(xTree.Insert(auKeys[5], &bNew), 5);
    EXPECT_FALSE(bNew);
    // Removes the 100 keys at positions 0, 3, 6 up to 297, which leaves the 200 counted below.
    for (size_t i = 0; i < auKeys.size(); i += 3)
        EXPECT_EQ(xTree.Delete(auKeys[i]), static_cast<i32>(i));
    // Every inserted key is below 100000, so this one can't be present.
    EXPECT_EQ(xTree.Delete(123456789u), -1);
    std::set<i32> xIndices;
    EXPECT_EQ(Check(xTree.GetRoot(), 0, 0xFFFFFFFFu, xIndices), xTree.GetCount());
    EXPECT_EQ(xTree.GetCount(), 200u);
    // Deleting must not renumber the survivors, because an index taken at insertion is kept
    // outside the tree: position 4 still finds 4, while position 3 finds -1.
    for (size_t i = 0; i < auKeys.size(); ++i)
        EXPECT_EQ(xTree.FindIndex(auKeys[i]), i % 3 ? static_cast<i32>(i) : -1);
    EXPECT_EQ(xTree.FindNodeByIndex(4)->m_xKey, auKeys[4]);
    EXPECT_EQ(xTree.FindNodeByIndex(3), nullptr);
}

TEST_F(Registry, IdsRunOnAcrossResetsAndFinishedEffectsGoWithTheirPass)
{
    Probe* pxA = new Probe;
    EXPECT_EQ(pxA->GetID(), 1u);
    // Empties the registry but leaves the id counter alone, so an id kept from before can't name a
    // newer effect. pxA must not be used after this.
    Orvan_PFX_System::Reset();
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffectCount(), 0u);
    Probe* pxWorld = new Probe;
    Probe* pxSky = new Probe(Orvan_PFX_Effect::FLAG_SKYBOX);
    Probe* pxOther = new Probe;
    Probe* pxWater = new Probe(Orvan_PFX_Effect::FLAG_WATER_DISTORTER);
    Probe* pxTemplate = new Probe(Orvan_PFX_Effect::FLAG_RENDER_TYPE_1 | Orvan_PFX_Effect::FLAG_SKYBOX);
    EXPECT_EQ(pxWorld->GetID(), 2u) << "not 1 again";
    EXPECT_EQ(pxTemplate->GetRenderType(), ORVAN_PFX_RENDER_TYPE_TEMPLATE) << "0x0010 is tested first";
    Orvan_PFX_Handler& h = Orvan_PFX_System::s_xHandler;
    EXPECT_EQ(h.GetEffect(0), nullptr);
    EXPECT_EQ(h.GetEntityEffect(pxWorld->GetID()), nullptr) << "not an entity effect";
    EXPECT_FALSE(h.StopEntityEffect(pxWorld->GetID(), true));

    unsigned int uWorld = pxWorld->GetID();
    // DestroyEffect takes the id by reference and zeroes it, so a copy is needed to look the
    // effect up afterwards.
    const unsigned int uWorldKept = uWorld;
    h.DestroyEffect(uWorld);
    EXPECT_EQ(uWorld, 0u);
    EXPECT_EQ(h.GetEffect(uWorldKept), pxWorld) << "found until its pass";
    // A destroyed effect is skipped by the update although it is still registered.
    Orvan_PFX_System::Update();
    EXPECT_EQ(pxWorld->m_iUpdates, 0);
    EXPECT_EQ(pxWater->m_iUpdates, 1) << "never drawn, still updated";
    Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_SKYBOX);
    EXPECT_EQ(h.GetEffect(uWorldKept), pxWorld) << "another type's pass";
    EXPECT_EQ(pxSky->m_iRenders, 1);
    // Off, the pass neither draws nor removes.
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_PFX] = false;
    Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_WORLD);
    // The switch is static and must go back on before the next pass, which is the one expected to
    // remove pxWorld and draw pxOther.
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_PFX] = true;
    EXPECT_EQ(pxOther->m_iRenders, 0);
    EXPECT_EQ(h.GetEffect(uWorldKept), pxWorld);
    Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_WORLD);
    EXPECT_EQ(h.GetEffect(uWorldKept), nullptr);
    EXPECT_EQ(pxOther->m_iRenders, 1);
    EXPECT_EQ(h.GetEffectCount(), 4u);
    // Removal moves an effect within the packed array, so the id tree has to follow the move or an
    // id would lead to the wrong slot.
    for (Probe* p : {pxSky, pxOther, pxWater, pxTemplate})
        EXPECT_EQ(h.GetEffect(p->GetID()), p) << "every id still finds its own effect";
    // Types 1 and 4 are never removed by a pass.
    pxWater->m_iState = Orvan_PFX_Effect::STATE_FINISHED;
    for (ORVAN_PFX_RENDER_TYPE e : {ORVAN_PFX_RENDER_TYPE_WORLD, ORVAN_PFX_RENDER_TYPE_SKYBOX,
                                    ORVAN_PFX_RENDER_TYPE_PROJECT})
        Orvan_PFX_System::Render(e);
    EXPECT_EQ(h.GetEffect(pxWater->GetID()), pxWater);
}

// The ids above the last one are never handed out: callers keep them as
// marks beside real ids.
TEST_F(Registry, IdsStartAgainAtOneAfterTheLast)
{
    // Moves the counter straight to the end of the range. The registry is empty, so id 1 is free
    // when the count wraps, and 0 is passed over because it means no effect.
    Orvan_PFX_System::s_uNextEffectID = ORVAN_PFX_LAST_ID;
    Probe* pxLast = new Probe;
    Probe* pxNext = new Probe;
    EXPECT_EQ(pxLast->GetID(), ORVAN_PFX_LAST_ID);
    EXPECT_EQ(pxNext->GetID(), 1u);
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffect(ORVAN_PFX_LAST_ID), pxLast);
}

// Effects made while the system is down go with the next start, which hands
// its ids out again from 1: each new effect is filed under its own.
TEST_F(Registry, AStartClearsTheEffectsMadeBeforeItSoNoIdIsHandedOutTwice)
{
    Orvan_PFX_System::Shutdown();
    // No pointer is kept, since the start below clears this effect.
    new Probe;
    Orvan_PFX_System::Initialise();
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffectCount(), 0u);
    Probe* pxAfter = new Probe;
    EXPECT_EQ(pxAfter->GetID(), 1u);
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffect(pxAfter->GetID()), pxAfter);
}

TEST_F(Registry, AFullRegistryRefusesUntilAPassFreesAPlace)
{
    Orvan_PFX_Handler& h = Orvan_PFX_System::s_xHandler;
    std::vector<Probe*> axProbes;
    while (Orvan_PFX_System::CanCreateEffect())
        axProbes.push_back(new Probe);
    EXPECT_EQ(axProbes.size(), Orvan_PFX_Handler::MAX_EFFECTS);
    unsigned int uLast = axProbes.back()->GetID();
    // Destroys the effect in the last slot, 1023, as well as the one in slot 500. The hole must
    // not be filled with an effect that is itself finished, so the one from slot 1022 has to move
    // there.
    h.DestroyEffect(uLast);
    unsigned int uMiddle = axProbes[500]->GetID();
    const unsigned int uMoved = axProbes[1022]->GetID();
    h.DestroyEffect(uMiddle);
    Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_WORLD);
    EXPECT_TRUE(Orvan_PFX_System::CanCreateEffect());
    EXPECT_EQ(h.GetEffectCount(), 1022u);
    EXPECT_EQ(h.GetEffect(uMoved), axProbes[1022]);
    EXPECT_EQ(h.GetEffectAt(500), axProbes[1022]) << "the last effect filled the hole";
    // The 1022 survivors are probes 0 to 1022 without 500. At i = 500 the loop checks probe 1022
    // instead, and so never touches the two removed probes.
    for (u32 i = 0; i < 1022; ++i)
        ASSERT_EQ(h.GetEffect(axProbes[i == 500 ? 1022 : i]->GetID()), axProbes[i == 500 ? 1022 : i]);
}

// Once the ids wrap, the next id can still be held: the registry refuses the
// new effect, and its creator reports failure instead of an id that names
// the older effect.
TEST_F(Registry, AnEffectTheRegistryRefusesIsNotMadeAndItsCreatorFails)
{
    LoadPlainEffect(0x7EF1u);
    const unsigned int uHeld = Orvan_PFX_Entity_Effect::Create({0, 0, 0}, IDENTITY, 0x7EF1u, nullptr, 0x000F);
    ASSERT_NE(uHeld, 0u);
    Orvan_PFX_Handler& h = Orvan_PFX_System::s_xHandler;
    Orvan_PFX_Effect* pxHeld = h.GetEffect(uHeld);
    ASSERT_NE(pxHeld, nullptr);
    // Turns the counter back to an id in use, which stands in for a full wrap of the range.
    Orvan_PFX_System::s_uNextEffectID = uHeld;
    EXPECT_EQ(Orvan_PFX_Entity_Effect::Create({0, 0, 0}, IDENTITY, 0x7EF1u, nullptr, 0x000F), 0u);
    EXPECT_EQ(h.GetEffectCount(), 1u) << "the refused effect is not kept";
    EXPECT_EQ(h.GetEffect(uHeld), pxHeld);
    EXPECT_EQ(pxHeld->m_iState, Orvan_PFX_Effect::STATE_RUNNING);
    // The refused attempt still used up its id, so trying again moves past the held one instead of
    // failing for as long as that effect lives.
    const unsigned int uNext = Orvan_PFX_Entity_Effect::Create({0, 0, 0}, IDENTITY, 0x7EF1u, nullptr, 0x000F);
    EXPECT_EQ(uNext, uHeld + 1) << "the next id is free again";
    EXPECT_NE(h.GetEffect(uNext), nullptr);
}

TEST_F(Registry, TheQueueDrawsByTemplateAndFlushesBeforeOverflowing)
{
    // Two templates with textures: the translucent one is drawn last.
    Orvan_PFX_Particle_Template* pxGlow = new Orvan_PFX_Particle_Template;
    pxGlow->m_uTranslucencyMode = 1;
    pxGlow->m_iTexture = 4;
    Orvan_PFX_Particle_Template* pxRock = new Orvan_PFX_Particle_Template;
    pxRock->m_iTexture = 2;
    ASSERT_EQ(Orvan_PFX_System::AddParticleTemplate(1, pxGlow), 0);
    ASSERT_EQ(Orvan_PFX_System::AddParticleTemplate(2, pxRock), 1);
    // An effect of the whole box around the camera, seen by camera 0.
    class Drawn : public Probe
    {
    public:
        void Render() override {}
    };
    Drawn* pxEffect = new Drawn;
    pxEffect->SetBoundingBox({-1000, 1000, -1000, 1000, -1000, 1000});
    Orvan_PFX_Particle axParticles[3] = {};
    // The frame statistics keep adding up, so a copy is taken and only differences are compared.
    const Orvan_PFX_Statistics xBefore = Orvan_PFX_Statistics::s_xFrame;
    // Fills the queue exactly, 64 batches for each template with 3 particles apiece, which makes
    // 128 * 3 = 384 particles once drawn. A full queue is not flushed until another batch arrives.
    for (int i = 0; i < Orvan_PFX_System::RENDER_QUEUE_LENGTH; ++i)
        Orvan_PFX_System::QueueParticles(i % 2 ? pxGlow : pxRock, axParticles, 3, {1, 1, 1, 1}, pxEffect);
    EXPECT_EQ(Orvan_PFX_System::s_iNumRenderQueueEntries, 128);
    EXPECT_EQ(Orvan_PFX_Statistics::s_xFrame.uBatches, xBefore.uBatches) << "nothing drawn while queued";
    Orvan_PFX_System::QueueParticles(pxGlow, axParticles, 1, {1, 1, 1, 1}, pxEffect);
    EXPECT_EQ(Orvan_PFX_System::s_iNumRenderQueueEntries, 1) << "the 129th batch flushed the 128";
    EXPECT_EQ(Orvan_PFX_Statistics::s_xFrame.uBatches - xBefore.uBatches, 128u);
    EXPECT_EQ(Orvan_PFX_Statistics::s_xFrame.uParticles - xBefore.uParticles, 384u);
    // Each template points at its queued batches. The flush must clear that pointer, as it did for
    // pxRock, or it would refer to an entry that has been reused. pxGlow points at slot 0 because
    // its new batch is the first after the flush.
    EXPECT_EQ(pxGlow->m_pxQueued, &Orvan_PFX_System::s_pxRenderQueue[0]);
    EXPECT_EQ(pxRock->m_pxQueued, nullptr);
    Orvan_PFX_System::FlushQueue();
    EXPECT_EQ(Orvan_PFX_Statistics::s_xFrame.uParticles - xBefore.uParticles, 385u);
    // A template without a texture is never drawn.
    pxGlow->m_iTexture = -1;
    Orvan_PFX_System::QueueParticles(pxGlow, axParticles, 3, {1, 1, 1, 1}, pxEffect);
    Orvan_PFX_System::FlushQueue();
    EXPECT_EQ(Orvan_PFX_Statistics::s_xFrame.uParticles - xBefore.uParticles, 385u);
}

TEST_F(Registry, VisibilityIsWorkedOutOnceAFrameFromTheBoxAndTheCameraMask)
{
    Probe* pxNoBox = new Probe;
    // Without a box there is nothing to test against the camera, so both the exact and the
    // potential visibility are empty.
    EXPECT_EQ(pxNoBox->GetCameraFlags(true), 0);
    EXPECT_EQ(pxNoBox->GetCameraFlags(false), 0);
    Probe* pxAhead = new Probe(0x0001);
    Probe* pxOnlyOne = new Probe(0x0002);
    Probe* pxBehind = new Probe(0x0001);
    // The default camera looks along +z from the origin.
    pxAhead->SetBoundingBox({-1, 1, -1, 1, 9, 11});
    pxOnlyOne->SetBoundingBox({-1, 1, -1, 1, 9, 11});
    pxBehind->SetBoundingBox({-1, 1, -1, 1, -11, -9});
    EXPECT_EQ(pxAhead->GetCameraFlags(true), 0x01);
    EXPECT_EQ(pxOnlyOne->GetCameraFlags(true) & 0x01, 0) << "camera 0 is not in its mask";
    EXPECT_EQ(pxBehind->GetCameraFlags(true), 0);
    EXPECT_EQ(pxBehind->GetCameraFlags(false), 0x01) << "potentially visible: the level has no modules";
    // Cached for the frame; a new box forces the work again.
    pxBehind->SetBoundingBox({-1, 1, -1, 1, 9, 11});
    EXPECT_EQ(pxBehind->GetCameraFlags(true), 0x01);
}
