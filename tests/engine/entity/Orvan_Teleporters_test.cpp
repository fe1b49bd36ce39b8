// Teleporters, their destinations and the teleport system; conveyors and
// their force fields; attractor controllers.
#include "engine/entity/Orvan_ServerEntity_AttractorController.h"
#include "engine/entity/Orvan_ServerEntity_ForceField_Conveyor.h"
#include "engine/entity/Orvan_ServerEntity_TeleportDestination.h"
#include "engine/entity/Orvan_ServerEntity_Teleporter.h"
#include "engine/entity/Orvan_Teleport_System.h"
#include "engine/physics/Orvan_Physics_ForceField.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"
#include "tests/engine/entity/NodeTestSupport.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"

#include <cmath>

using namespace LevelLogicTest;
using LevelLogicWriter::Volume;

namespace
{
typedef Orvan_ServerEntity_Teleporter T;
typedef Orvan_Teleport_System TS;
// The tests add small offsets to TELEPORTER (10, 11 and 50) when they need further teleporters
// beside the first, so new GUIDs here must stay clear of those as well.
constexpr u32 TELEPORTER = 6000, DESTINATION = 6001, TARGET = 6002;

// Brings up the static message and teleport systems on top of the object fixture. The conveyor and
// attractor controller tests reuse it through typedefs, so a change to its set-up reaches all
// three groups.
class Teleports : public ObjectTest::Fixture
{
protected:
    void SetUp() override
    {
        ObjectTest::Fixture::SetUp();
        Orvan_StaticMessage_System::Initialise();
        TS::Initialise();
    }
    void TearDown() override
    {
        // The hook is static and outlives the test that sets it. Left in place, it would be asked
        // about entities teleported by later tests.
        TS::s_pfnProjectTeleportServerEntity = nullptr;
        Orvan_StaticMessage_System::Shutdown();
        ObjectTest::Fixture::TearDown();
    }
    // Looks the teleporter up in the live list instead of returning what Load gave, so a non-null
    // result also shows that the entity registered itself under its GUID.
    static T* MakeTeleporter(const T::Record& x)
    {
        NodeTest::Load<T>(T::CLASS_ID, TELEPORTER, LevelLogicWriter::TeleporterBuffer(x));
        return T::s_xList.FindLive(TELEPORTER);
    }
    // Returns void because a failed ASSERT leaves with a plain return. That ends only this helper;
    // the calling test carries on.
    static void MakeDestination()
    {
        Orvan_ServerEntity_TeleportDestination::Record x;
        x.xPosition = {5, 6, 7};
        x.xOrientation = {0, 1, 0, 0};
        ASSERT_NE(NodeTest::Load<Orvan_ServerEntity_TeleportDestination>(69, DESTINATION,
                                                                         LevelLogicWriter::TeleportDestinationBuffer(x)),
                  nullptr);
    }
    // Sends one message from sender 999 and returns what Send reports. The payload is copied in
    // after Make has sized the message for it; an empty payload copies nothing.
    static bool Post(u32 uTo, u16 uType, const std::vector<u8>& xPayload = {})
    {
        Orvan_Message* m = Make(uType, uTo, 999, static_cast<u32>(xPayload.size()));
        std::copy(xPayload.begin(), xPayload.end(), m->GetData());
        return Orvan_Network::Send(m, true, true);
    }
};

std::vector<u8> Word(u32 u) { return Bytes().U32(u); }
} // namespace

TEST_F(Teleports, TheRecordsKeepOneDestination)
{
    T::Record x;
    x.uFlags = 0;
    x.fFadeOut = 0.5f;
    x.fFadeIn = 0.75f;
    x.uFadeColour = 0x10203040;
    x.uDestination = DESTINATION;
    std::vector<u8> xBytes = LevelLogicWriter::TeleporterBuffer(x);
    // A count of 3: the first GUID is the destination.
    Orvan_BE_WriteU32(&xBytes[20], 3);
    xBytes.insert(xBytes.end(), {0, 0, 0, 1, 0, 0, 0, 2});
    // The buffer is now 24 bytes up to and including the count, then the GUIDs DESTINATION, 1 and
    // 2.
    T* pxTeleporter = NodeTest::Load<T>(T::CLASS_ID, TELEPORTER, xBytes);
    ASSERT_NE(pxTeleporter, nullptr);
    EXPECT_EQ(pxTeleporter->GetRecord().uDestination, DESTINATION);
    EXPECT_EQ(pxTeleporter->GetClassification(), T::CLASS_ID);
    // The expected bytes come from x, which has a single destination, so the two appended GUIDs
    // must be gone and the count back to 1.
    EXPECT_EQ(NodeTest::Written(*pxTeleporter), LevelLogicWriter::TeleporterBuffer(x));
    // A count of 0 names none; a later version reads nothing and keeps the defaults.
    Orvan_BE_WriteU32(&xBytes[20], 0);
    // Cuts the record straight after the count, 20 + 4 bytes, so no GUID is left to read by
    // mistake.
    xBytes.resize(24);
    pxTeleporter = NodeTest::Load<T>(T::CLASS_ID, TELEPORTER + 10, xBytes);
    EXPECT_EQ(pxTeleporter->GetRecord().uDestination, 999u);
    x.iVersion = 1;
    pxTeleporter = NodeTest::Load<T>(T::CLASS_ID, TELEPORTER + 11, LevelLogicWriter::TeleporterBuffer(x));
    // The buffer carried flags 0 and colour 0x10203040. Seeing the fade flag and 0xFF000000
    // instead shows that the loader took nothing from it.
    EXPECT_EQ(pxTeleporter->GetRecord().uFlags, T::FLAG_FADE);
    EXPECT_EQ(pxTeleporter->GetRecord().uFadeColour, 0xFF000000u);
    EXPECT_FALSE(pxTeleporter->IsActive());
}

TEST_F(Teleports, TriggeringTellsEveryClientWhereThePlayerGoes)
{
    MakeDestination();
    T::Record x;
    x.uFadeColour = 0x11223344;
    x.fFadeIn = 0.5f;
    x.fFadeOut = 0.75f;
    x.uDestination = DESTINATION;
    ASSERT_NE(MakeTeleporter(x), nullptr);
    Post(TELEPORTER, 5);
    EXPECT_EQ(TS::s_eNewState, TS::STATE_NONE) << "inactive";
    // Message 3 activates the entity and message 5 triggers it, so the same 5 that was ignored a
    // moment ago now takes effect.
    Post(TELEPORTER, 3);
    Post(TELEPORTER, 5);
    EXPECT_EQ(TS::s_eNewState, TS::STATE_FADE);
    EXPECT_EQ(TS::s_uTargetFadeColour, 0x11223344u);
    EXPECT_EQ(TS::s_fFadeInDuration, 0.5f);
    EXPECT_EQ(TS::s_fFadeOutDuration, 0.75f);
    EXPECT_EQ(TS::s_axTeleportedPlayerData[0].xPosition, Orvan_Vector_3(5, 6, 7));
    EXPECT_EQ(TS::s_axTeleportedPlayerData[0].uGUID, 999u);

    // Without the fade bit: colour 0, no durations, no fade state.
    x.uFlags = 0;
    x.uDestination = 999;
    // x still holds the colour and both fade times from above, so the zeros checked below come
    // from the missing flag and not from an empty record.
    T* pxPlain = NodeTest::Load<T>(T::CLASS_ID, TELEPORTER + 50, LevelLogicWriter::TeleporterBuffer(x));
    pxPlain->SetActive(true);
    // Activating an entity that is already active reports false.
    EXPECT_FALSE(pxPlain->SetActive(true));
    // The first teleport left (5, 6, 7) in this slot. Clearing it lets the check below tell an
    // untouched position from a stale one.
    TS::s_axTeleportedPlayerData[0].xPosition = {0, 0, 0};
    Post(TELEPORTER + 50, 5);
    EXPECT_EQ(TS::s_eNewState, TS::STATE_NO_FADE);
    EXPECT_EQ(TS::s_uTargetFadeColour, 0u);
    EXPECT_EQ(TS::s_fFadeInDuration, 0.0f);
    EXPECT_EQ(TS::s_axTeleportedPlayerData[0].xPosition, Orvan_Vector_3(0, 0, 0)) << "no destination";
    // A request while a teleport runs is ignored.
    TS::s_eCurrentState = 1;
    Post(TELEPORTER, 5);
    // TELEPORTER has the fade flag, so an accepted request would have changed this to STATE_FADE.
    EXPECT_EQ(TS::s_eNewState, TS::STATE_NO_FADE);

    // The payload itself: 44 bytes, the times left unwritten without a fade.
    Orvan_Message_BeginPlayerTeleport xRequest;
    xRequest.uFlags = 1;
    xRequest.fFadeIn = 9;
    // The 0xEE filling makes unwritten bytes visible. Bytes 32 to 39 must keep it although fFadeIn
    // is 9, while the last four bytes are written as 0.
    std::vector<u8> xPayload(Orvan_Message_BeginPlayerTeleport::SIZE, 0xEE);
    xRequest.Write(xPayload.data());
    EXPECT_EQ(std::vector<u8>(xPayload.begin() + 32, xPayload.begin() + 40), std::vector<u8>(8, 0xEE));
    EXPECT_EQ(std::vector<u8>(xPayload.begin() + 40, xPayload.end()), std::vector<u8>(4, 0));
}

TEST_F(Teleports, EntitiesMoveToTheDestinationUnlessTheGameTakesThem)
{
    MakeDestination();
    T::Record x;
    x.uDestination = DESTINATION;
    ASSERT_NE(MakeTeleporter(x), nullptr);
    Orvan_Collision_Box xBox(-1, 1, -1, 1, -1, 1);
    ObjectTest::Object* pxObject = new ObjectTest::Object(TARGET);
    pxObject->GiveBody(xBox);
    // The client shares the object's GUID, so it can receive what is sent to that entity when it
    // moves.
    auto* pxClient = new EntityTest::Client(TARGET, 100);
    // The send succeeds even though the teleporter is inactive, so only the unmoved position shows
    // that the request had no effect.
    EXPECT_TRUE(Post(TELEPORTER, T::MSG_TELEPORT_ENTITY, Word(TARGET)));
    EXPECT_EQ(pxObject->GetPosition(), Orvan_Vector_3(0, 0, 0)) << "inactive";
    Post(TELEPORTER, 3);
    Post(TELEPORTER, T::MSG_TELEPORT_ENTITY);
    EXPECT_EQ(pxObject->GetPosition(), Orvan_Vector_3(0, 0, 0)) << "no payload";
    // Static so that the lambda can use it without a capture; a capturing lambda would not convert
    // to the plain function pointer of the hook.
    static std::vector<u32> s_auAsked;
    TS::s_pfnProjectTeleportServerEntity = [](unsigned int uGUID, const Orvan_Vector_3&, const Orvan_Quat&) {
        s_auAsked.push_back(uGUID);
        // Returning true claims the teleport for the game, which is why 1234 needs no object here.
        // Returning false for TARGET leaves the move to the engine.
        return uGUID == 1234;
    };
    Post(TELEPORTER, T::MSG_TELEPORT_ENTITY, Word(1234));
    Post(TELEPORTER, T::MSG_TELEPORT_ENTITY, Word(TARGET));
    EXPECT_EQ(s_auAsked, (std::vector<u32>{1234, TARGET}));
    EXPECT_EQ(pxObject->GetPosition(), Orvan_Vector_3(5, 6, 7));
    // The destination's quaternion is a half turn about y, so the first element of the rotation
    // matrix is 1 - 2 * 1 * 1 = -1.
    EXPECT_NEAR(pxObject->GetOrientation()[0], -1.0f, 1e-6f) << "turned half round y";
    ASSERT_FALSE(pxClient->m_axReceived.empty());
    EXPECT_EQ(pxClient->m_axReceived.back().uType, 0x88);
    // A destination that does not exist moves nothing.
    TS::TeleportEntity(TARGET, 999);
    TS::TeleportEntity(TARGET, 4321);
    // Still two entries: neither a destination of 999 nor the absent 4321 gets as far as asking
    // the hook.
    EXPECT_EQ(s_auAsked.size(), 2u);
}

// --- Conveyors -------------------------------------------------------------------------------------

namespace
{
typedef Orvan_ServerEntity_ForceField_Conveyor C;
// A typedef gives these tests a group name of their own while they run on the same fixture.
typedef Teleports Conveyors;

C* MakeConveyor(u32 uGUID, i32 iVersion, bool bActive, const std::vector<Volume>& xVolumes)
{
    return NodeTest::Load<C>(C::CLASS_ID, uGUID,
                             LevelLogicWriter::ConveyorBuffer(iVersion, bActive, {10, 20, 30}, {1, 0, 0},
                                                              {0.1f, 0.2f, 0.3f}, xVolumes));
}

// Walks the global list, so it counts the fields of every owner. The exact counts below hold only
// if no earlier conveyor has left a field behind.
u32 CountFields()
{
    u32 n = 0;
    for (const Orvan_Physics_ForceField* p = Orvan_Physics_ForceField::GetFirst(); p; p = p->GetNext())
        ++n;
    return n;
}
} // namespace

TEST_F(Conveyors, OneFieldPerVolumeSwitchedByActivation)
{
    // A box one unit along x from the entity, turned: the field is not turned about the entity.
    const Volume xOffset = {{0.5f, 1.5f, -1, 1, -2, 2}, {0, 0.70710678f, 0, 0.70710678f}};
    const Volume xCentred = {{-1, 1, -1, 1, -1, 1}, {0, 0, 0, 1}};
    C* pxConveyor = MakeConveyor(6100, 1, false, {xOffset, xCentred});
    ASSERT_NE(pxConveyor, nullptr);
    EXPECT_EQ(CountFields(), 2u);
    const Orvan_Physics_ForceField_Conveyor* pxField = pxConveyor->GetField(0);
    ASSERT_NE(pxField, nullptr);
    EXPECT_FALSE(pxField->IsActive()) << "made with the entity's state";
    // The box runs from 0.5 to 1.5 in x, so its centre is 1 and the field sits at 10 + 1 = 11.
    // Turning the offset about the entity would bring x back to 10 and shift z by one.
    EXPECT_EQ(pxField->GetBox().m_xCentre.x, 11.0f);
    EXPECT_EQ(pxField->GetBox().m_xCentre.z, 30.0f);
    EXPECT_EQ(pxField->GetBox().m_xHalfExtents.z, 2.0f);
    // A quarter turn about y puts 2 * 0.7071 * 0.7071 = 1 in this matrix element.
    EXPECT_NEAR(pxField->GetBox().m_xOrientation.ToMat3()[2], 1.0f, 1e-6f) << "the volume's turn";
    EXPECT_EQ(pxField->GetVelocity().x, 1.0f);
    Post(6100, 3);
    EXPECT_TRUE(pxConveyor->GetField(0)->IsActive() && pxConveyor->GetField(1)->IsActive());
    Post(6100, 4);
    EXPECT_FALSE(pxConveyor->GetField(1)->IsActive());
    EXPECT_EQ(NodeTest::Written(*pxConveyor),
              LevelLogicWriter::ConveyorBuffer(1, false, {10, 20, 30}, {1, 0, 0}, {0.1f, 0.2f, 0.3f}, {xOffset, xCentred}));
    // Restored from its save, it makes its fields again, not more of them.
    NodeTest::ReadInto(*pxConveyor, NodeTest::Written(*pxConveyor));
    EXPECT_EQ(CountFields(), 2u);
    // The conveyor owns its fields: deleting it must take both off the global list.
    delete pxConveyor;
    EXPECT_EQ(CountFields(), 0u);

    // No volumes, no field; a later version is empty.
    C* pxEmpty = MakeConveyor(6101, 1, true, {});
    EXPECT_EQ(CountFields(), 0u);
    // Switching a conveyor that has no field must work too, and must not create one.
    Post(6101, 4);
    Post(6101, 3);
    C* pxLater = MakeConveyor(6102, 2, true, {xCentred});
    ASSERT_NE(pxLater, nullptr);
    // The buffer held one volume and a velocity of (1, 0, 0), so zeros here mean that none of it
    // was read.
    EXPECT_EQ(pxLater->GetVolumeCount(), 0u);
    EXPECT_EQ(pxLater->GetVelocity(), Orvan_Vector_3(0, 0, 0));
    EXPECT_EQ(CountFields(), 0u);
    delete pxEmpty;
}

TEST_F(Conveyors, VersionZeroTakesItsAnglesFromTheVelocity)
{
    struct Case
    {
        Orvan_Vector_3 xVelocity;
        Orvan_Euler_3 xAngles;
    };
    const float H = 1.5707963705062866f;
    // A velocity along z needs no turn. Straight down is a pitch of +H, straight up a pitch of -H
    // with a half turn of yaw.
    const Case axCases[] = {
        {{1, 0, 0}, {0, H, 0}}, {{0, 0, 2}, {0, 0, 0}}, {{0, -3, 0}, {H, 0, 0}}, {{0, 5, 0}, {-H, 2 * H, 0}}};
    for (const Case& c : axCases)
    {
        const Orvan_Euler_3 a = C::AnglesFromVelocity(c.xVelocity);
        EXPECT_NEAR(a.x, c.xAngles.x, 1e-6f);
        // Half a turn to either side is the same direction, so only the size of the yaw is
        // compared. The sign for (1, 0, 0) is checked on the loaded conveyor below.
        EXPECT_NEAR(std::fabs(a.y), std::fabs(c.xAngles.y), 1e-6f);
        EXPECT_NEAR(a.z, c.xAngles.z, 1e-6f);
    }
    C* pxConveyor = NodeTest::Load<C>(
        C::CLASS_ID, 6100, LevelLogicWriter::ConveyorBuffer(0, true, {0, 0, 0}, {1, 0, 0}, {9, 9, 9}, {}));
    ASSERT_NE(pxConveyor, nullptr);
    EXPECT_NEAR(pxConveyor->GetAngles().y, H, 1e-6f);
    // The angles of 9 passed in must not turn up: a version 0 record is written back as version 1
    // with the derived angles.
    EXPECT_EQ(NodeTest::Written(*pxConveyor), LevelLogicWriter::ConveyorBuffer(1, true, {0, 0, 0}, {1, 0, 0},
                                                                      pxConveyor->GetAngles(), {}));
}

// --- Attractor controllers ----------------------------------------------------------------------------

namespace
{
typedef Orvan_ServerEntity_AttractorController A;
typedef Teleports AttractorControllers;
} // namespace

TEST_F(AttractorControllers, FlagMessagesListTheAttractors)
{
    A* pxController =
        NodeTest::Load<A>(A::CLASS_ID, 6200, LevelLogicWriter::AttractorControllerBuffer(0xDEADBEEF, {7, 999, 8}));
    ASSERT_NE(pxController, nullptr);
    EXPECT_EQ(pxController->GetStoredWord(), 0xDEADBEEFu);
    EXPECT_EQ(NodeTest::Written(*pxController), LevelLogicWriter::AttractorControllerBuffer(0xDEADBEEF, {7, 999, 8}));
    Orvan_Message* pxMessage = pxController->MakeAttractorFlagMessage(1, 0, 0);
    ASSERT_NE(pxMessage, nullptr);
    const std::vector<u8> xPayload(pxMessage->GetData(), pxMessage->GetData() + pxMessage->uDataSize);
    // Three words precede the ids, the third being their count, so the ids start at byte 12, where
    // the long list is checked below. The 999 in the list is sent like the others.
    EXPECT_EQ(xPayload, std::vector<u8>(Bytes().U32(1).U32(0).U32(3).U32(7).U32(999).U32(8)));
    EXPECT_EQ(pxMessage->uType, A::MSG_ATTRACTOR_FLAGS);
    // This message was never sent, so the test has to destroy it itself.
    Orvan_Network::DestroyMessage(pxMessage);
    // The list has three ids, so a start index of 3 leaves nothing to send.
    EXPECT_EQ(pxController->MakeAttractorFlagMessage(1, 1, 3), nullptr);
    EXPECT_TRUE(Post(6200, 3));
    EXPECT_TRUE(Post(6200, 4));
    Orvan_Message* pxOther = Make(5, 6200, 999);
    EXPECT_FALSE(pxController->HandleMessage(pxOther));
    Orvan_Network::DestroyMessage(pxOther);

    // A long list goes out in pieces that each fit the shared payload buffer.
    std::vector<u32> xMany(600);
    // Each id equals its index, so the first id in a message tells where that piece began.
    for (u32 i = 0; i < xMany.size(); ++i)
        xMany[i] = i;
    A* pxLong = NodeTest::Load<A>(A::CLASS_ID, 6201, LevelLogicWriter::AttractorControllerBuffer(0, xMany));
    ASSERT_NE(pxLong, nullptr);
    // The third start gives a message only while 2 * MAX_IDS_PER_MESSAGE is below 600; raising the
    // limit may call for a longer list.
    for (u32 uFirst : {0u, A::MAX_IDS_PER_MESSAGE, 2 * A::MAX_IDS_PER_MESSAGE})
    {
        Orvan_Message* m = pxLong->MakeAttractorFlagMessage(1, 1, uFirst);
        ASSERT_NE(m, nullptr);
        EXPECT_LE(m->uDataSize, Orvan_Network::SHARED_BUFFER_SIZE);
        EXPECT_EQ(Orvan_BE_ReadU32(m->GetData() + 12), uFirst);
        Orvan_Network::DestroyMessage(m);
    }
    // An empty list sends nothing; a destroyed controller takes everything.
    A* pxEmpty = NodeTest::Load<A>(A::CLASS_ID, 6202, LevelLogicWriter::AttractorControllerBuffer(0, {}));
    EXPECT_EQ(pxEmpty->MakeAttractorFlagMessage(1, 1, 0), nullptr);
    pxEmpty->SetAsDestroyed();
    // Passing null shows that the destroyed state is checked before the message is read.
    EXPECT_TRUE(pxEmpty->HandleMessage(nullptr));
}
