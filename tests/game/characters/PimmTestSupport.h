/*
 * Builds the world that a test of Pimm runs in and opens up the state such a test has to set or
 * read. The fixture loads a one-bone skin with markers, then creates a server half and a client
 * half under the same GUID and a player that owns the client. The server half copies each message
 * before handling it, so a test can act on the client and then look up what arrived by type.
 * Static game state is shared between tests, so it is reset around each of them.
 */
#pragma once
// Support of Pimm's tests: his two halves (the server half noting what
// reaches it, the client half with a body model of his markers and a
// body), a local player whose controls the test sets, and the level's
// attractors read from a writer's chunk.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_ServerEntity_Pimm.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tools/AttractorWriter.h"

#include <cmath>
#include <string>
#include <vector>

namespace PimmTestSupport
{
typedef Dosk_ClientEntity_Pimm C;
typedef Dosk_ServerEntity_Pimm S;
constexpr u32 PIMM = 2000;
const Orvan_Quat I(0, 0, 0, 1);
const Orvan_Matrix_3x3 FACING_Z(1, 0, 0, 0, 1, 0, 0, 0, 1);

// The payload is a copy, so it can still be read after the message has been destroyed.
struct Received
{
    u16 uType;
    std::vector<u8> xPayload;
};

// The server half, noting what reaches it.
class ServerPimm : public S
{
public:
    // The two virtual bases are named here because C++ has the most derived class construct them;
    // the initialisers in S are ignored for them.
    explicit ServerPimm(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), S(uGUID)
    {
        m_uStateFlags = STATE_ACTIVE;
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // The message is noted before S handles it, so it is listed whatever S answers. One
        // without data gets an empty payload, and a null one is passed on unlisted.
        if (pxMessage != nullptr)
        {
            const u8* p = pxMessage->GetData();
            m_axReceived.push_back({pxMessage->uType, p ? std::vector<u8>(p, p + pxMessage->uDataSize) : std::vector<u8>{}});
        }
        return S::HandleMessage(pxMessage);
    }
    std::vector<Received> Of(u16 uType) const
    {
        std::vector<Received> x;
        for (const Received& r : m_axReceived)
            if (r.uType == uType)
                x.push_back(r);
        return x;
    }
    void SetHealthTo(float f) { m_fHealth = f; }
    int LastLine() const { return m_iLastDialogueAction; }
    u32 Lines() const { return m_uDialogueRequests; }
    std::vector<Received> m_axReceived;
};

// The client half with a body model of Pimm's markers.
class ClientPimm : public C
{
public:
    // Needs the skin "pimm" that SetUp loads. Tests that ask for marker positions call this first.
    void GiveModel() { m_xShapeInstance.SetAnimation(new Orvan_Animation("pimm"), Orvan_GetHashID("pimm")); }
    // Moves the entity and its shape together, so that the markers follow. The heading is
    // separate: set it with SetHeading.
    void Place(const Orvan_Vector_3& p, const Orvan_Matrix_3x3& R = FACING_Z)
    {
        m_xPosition = p;
        m_xOrientation = R;
        m_xShapeInstance.SetNewPosAndOri(p, R);
    }
    void SetHeading(float f) { m_fYOrientation = f; }
    void SetSpeed(float f) { m_fMovementSpeed = f; }
    void SetMeleeTarget(u32 u) { m_uMeleeTargetGuid = u; }
    void GiveBody()
    {
        m_pxPhysicsObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    }
    void SetUseTarget(u32 u) { m_uUseTargetGuid = u; }
    // The stick as read this frame and the world direction it moves in.
    void Stick(float x, float y, const Orvan_Vector_3& w = Orvan_Vector_3(0, 0, 0))
    {
        // The speed is the length of the stick, without a limit: (0.6, 0.8) gives 1, but (1, 1)
        // gives about 1.41. It replaces a speed set earlier, so call SetSpeed after this.
        m_xInputDirection = Orvan_Vector_2(x, y);
        m_xRawStick = Orvan_Vector_2(x, y);
        m_fMovementSpeed = std::sqrt(x * x + y * y);
        m_xWorldInputDirection = w;
    }
    void SetCurrentVelocity(const Orvan_Vector_3& v) { m_xVelocity = v; }
};

class PimmTest : public ActorTest::Fixture
{
protected:
    // The order matters: the skin is loaded before its markers, and the markers are renamed before
    // a test gives the client its model. If an ASSERT fails here, the test body is skipped but
    // TearDown still runs.
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Dosk_Settings::s_eGameType = 0;
        Dosk_PlayerUpgrades::Initialise();
        C::s_iAmmoType = 0;
        Orvan_Render::s_bCutsceneHasCameraControl = false;
        Orvan_Animation_System::Initialise();
        HierarchyWriter::Skin k;
        k.xName = "pimm";
        // The only bone is its own parent and sits at the origin unrotated, so marker offsets are
        // relative to the model itself.
        k.xParents = {0};
        k.xFrames = {{{0, 0, 0}, I}};
        ASSERT_EQ(AddSkinChunk(k), 1);
        // Each marker named after the hash Pimm asks for.
        const std::pair<u32, Orvan_Vector_3> axMarkers[] = {
            {C::MARKER_CAPE, {0, -1.2f, -0.2f}},        {C::MARKER_HERO, {0, -1.0f, 0}},
            {C::MARKER_GRAPPLE_HAND, {0.3f, -1.0f, 0.2f}}, {C::MARKER_WIRE_GRAB, {0.3f, -1.5f, 0}},
            {C::MARKER_SLINGSHOT, {-0.3f, -1.0f, 0.2f}}, {C::MARKER_MUZZLE, {-0.3f, -1.1f, 0.4f}},
            {0x5733C32Bu, {0, -1.0f, 0.3f}},           {0xC4627051u, {0, -1.5f, 0}}};
        std::vector<HierarchyWriter::Marker> xMarkers;
        for (const auto& m : axMarkers)
            xMarkers.push_back({m.second, FACING_Z, 0, "m" + std::to_string(m.first)});
        ChunkFileWriter w;
        HierarchyWriter::AddMarkers(w, "pimm", xMarkers);
        ASSERT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_MarkerPoints>(w), 1);
        Orvan_Animation xModel("pimm");
        Orvan_Hierarchy_Skin* pxSkin = xModel.GetSkin();
        ASSERT_NE(pxSkin, nullptr);
        for (u32 i = 0; i < pxSkin->m_uNumMarkers; ++i)
            for (const auto& m : axMarkers)
                if (pxSkin->m_pxMarkers[i].m_uNameHash == Orvan_GetHashID(("m" + std::to_string(m.first)).c_str()))
                    pxSkin->m_pxMarkers[i].m_uNameHash = m.first;

        m_pxServer = new ServerPimm(PIMM);
        // The client takes its GUID from here, which gives both halves the same one. It is cleared
        // right after, so that the next client entity does not take it too.
        Orvan_Entity_System::NextClientGuid = PIMM;
        m_pxClient = new ClientPimm();
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        m_pxPlayer = new Dosk_Player(1000);
        m_pxClient->SetOwnerGuid(1000);
    }
    void TearDown() override
    {
        // The entities go before the animation system is shut down, since the client's model uses
        // it.
        delete m_pxClient;
        delete m_pxServer;
        delete m_pxPlayer;
        Dosk_Settings::s_eGameType = 0;
        Dosk_PlayerUpgrades::Initialise();
        C::s_iAmmoType = 0;
        Orvan_Render::s_bCutsceneHasCameraControl = false;
        Dosk_Pimm_HUD::s_uNextRingGuid = 999;
        Orvan_Animation_System::Shutdown();
        ActorTest::Fixture::TearDown();
    }
    Dosk_Player_ControlData& Controls() { return *m_pxPlayer->GetControlData(); }
    // The level's attractors read as the level chunk gives them.
    static bool LoadAttractors(const AttractorWriter::Level& rxLevel)
    {
        Orvan_Attractor_System::Initialise();
        const std::vector<u8> xBody = AttractorWriter::AttractorBody(rxLevel, 6);
        Orvan_Chunk_Attractors h;
        h.m_uVersion = 6;
        // The size counts the 16 bytes of the header as well, so a body of 100 bytes gives 116.
        // The stream holds the body alone, because the header fields are set by hand.
        h.m_uSize = static_cast<u32>(16 + xBody.size());
        Orvan_Chunk_Memory_Stream s(xBody.data(), static_cast<u32>(xBody.size()));
        return h.Process(s) == 1;
    }
    // Reads big-endian, as payloads are written. The offset is not checked: four bytes must lie
    // behind it, so test the payload's size first.
    static u32 Word(const std::vector<u8>& x, u32 uOffset) { return Orvan_BE_ReadU32(x.data() + uOffset); }
    static float Float(const std::vector<u8>& x, u32 uOffset) { return Orvan_BE_ReadF32(x.data() + uOffset); }

    // Null until SetUp gets that far, so that TearDown can delete them after an early failure.
    ServerPimm* m_pxServer = nullptr;
    ClientPimm* m_pxClient = nullptr;
    Dosk_Player* m_pxPlayer = nullptr;
};

} // namespace PimmTestSupport
