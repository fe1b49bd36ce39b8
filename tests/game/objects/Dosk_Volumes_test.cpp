// Death volumes and respawn points, damage volumes and damagers: what is
// inside, who is hurt or sent back and with which message, and where to.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/objects/Dosk_ServerEntity_DamageVolume.h"
#include "game/objects/Dosk_ServerEntity_DamagerObject.h"
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_Respawn.h"
#include "tests/game/objects/MoverTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>

namespace
{
using namespace GameObjectTest;
// Short aliases for the four entity classes under test. They also give the tests the constants of
// those classes, such as DV::FLAG_ACTIVE and DO::MODE_LETHAL.
typedef Dosk_ServerEntity_DeathVolume DV;
typedef Dosk_ServerEntity_DamageVolume DmV;
typedef Dosk_ServerEntity_DamagerObject DO;
typedef Dosk_ServerEntity_Respawn RP;

// Half a unit to each side of the origin. GiveBody hands on its address, and at namespace scope it
// outlives each test body.
const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
const Orvan_Matrix_3x3 IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

// A character that notes the notices, deactivations and move starts reaching it.
template <class Base> class Noting : public Base
{
public:
    // A Noting is the finished object, so the two virtual bases are built from this list, before
    // Base; the values that Logged and the Plain classes give for them are ignored.
    explicit Noting(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Base(uGUID) {}
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // The noted messages end here and do not reach Base. A move start therefore moves nobody
        // and a type 4 switches nobody off, so a test can run several updates on an actor that
        // stays where it is.
        if (pxMessage && (pxMessage->uType == DV::MSG_DEATH_NOTICE || pxMessage->uType == 4 ||
                          pxMessage->uType == Dosk_Msg_Move_Start::TYPE_START))
        {
            m_auTypes.push_back(pxMessage->uType);
            // Only move starts keep their bytes, copied out because the message belongs to its
            // sender.
            if (pxMessage->uType == Dosk_Msg_Move_Start::TYPE_START)
                m_axStarts.emplace_back(pxMessage->GetData(), pxMessage->GetData() + pxMessage->uDataSize);
            return true;
        }
        // Anything else, such as damage, takes the usual way through Logged into the game class.
        return Base::HandleMessage(pxMessage);
    }
    void SetCharacterType(u32 uType) { this->m_eCharacterType = uType; }
    // Sets the position together with the flag that a location is stored. SetRespawnPosition alone
    // does not raise the flag here, and the rows with GUID 2050 in RespawnChoice depend on that
    // difference.
    void StoreRespawn(const Orvan_Vector_3& xPosition)
    {
        this->SetRespawnPosition(xPosition);
        this->m_bRespawnLocationStored = 1;
    }
    // In order of arrival, so that a test can check that the death notice comes before the move
    // start.
    std::vector<u16> m_auTypes;
    std::vector<std::vector<u8>> m_axStarts;
};
typedef Noting<Actor> NotingActor;
typedef Noting<Player> NotingPlayer;
typedef Noting<NPC> NotingNPC;

class Volumes : public Fixture
{
protected:
    // The base fixture goes first, then the statics these tests depend on. A frame lasts 0.1 s, so
    // a rate of 10 does 1.0 damage per update; the scaled clock starts at 10 s, and the damager
    // test moves it on by hand.
    void SetUp() override
    {
        Fixture::SetUp();
        Dosk_Settings::s_uNumberOfLocalPlayers = 1;
        Dosk_Game_Core::s_uNumDeaths = 0;
        Orvan_Timers::s_fGameTime = 0.1f;
        Orvan_Timers::s_fLocalScaledTime = 10.0f;
    }
    // The scaled clock is static and would carry over into the next test, so it goes back to 0
    // before the base fixture is torn down.
    void TearDown() override
    {
        Orvan_Timers::s_fLocalScaledTime = 0.0f;
        Fixture::TearDown();
    }
    // Makes the entity from its record as a level load would, then looks it up by GUID. Null means
    // either that no live entity has the GUID or that it is not a T; the tests of bad records rely
    // on the first.
    template <class T> static T* Load(u32 uGUID, u16 uClass, const std::vector<u8>& xRecord)
    {
        LevelTest::ProcessEntity(0, uGUID, uClass, xRecord);
        return dynamic_cast<T*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    static RP* Point(u32 uGUID, const Orvan_Vector_3& xPosition, bool bEnabled = true,
                     const Orvan_Matrix_3x3& xOrientation = IDENTITY)
    {
        return Load<RP>(uGUID, RP::CLASS_ID, ObjectChunkWriter::RespawnBuffer(xPosition, xOrientation, bEnabled));
    }
    // A unit box about the origin (offset by the position), respawning at the GUIDs.
    static DV* BoxVolume(u32 uGUID, std::vector<u32> xRespawn, u32 uFlags = DV::FLAG_ACTIVE | DV::FLAG_PLAYERS,
                         u32 uType = 1)
    {
        // Fields not set here keep the writer's defaults. The GUIDs are not checked: a list may
        // name points that do not exist, as some rows of RespawnChoice do.
        ObjectChunkWriter::DeathVolume x;
        x.uFlags = uFlags;
        x.xRespawnGuids = xRespawn;
        Orvan_OrientedVolume v;
        // Minimum and maximum for each axis in turn, so the box runs from -1 to 1 on x, y and z.
        v.m_xBox = {-1, 1, -1, 1, -1, 1};
        x.xVolumes = {v};
        x.uType = uType;
        return Load<DV>(uGUID, DV::CLASS_ID, ObjectChunkWriter::DeathVolumeBuffer(x));
    }
    // The body has to come first, as the next line reaches through it. It carries the actor's GUID
    // too: the damager tests report contacts between bodies only, yet look the damage up by GUID.
    // The caller gets a plain pointer and deletes the actor itself if its GUID is to be used
    // again.
    template <class T> static T* Make(u32 uGUID, const Orvan_Vector_3& xPosition)
    {
        T* pxActor = new T(uGUID);
        pxActor->GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        pxActor->GetPhysicsObject()->SetAssociatedEntityGuid(uGUID);
        pxActor->SetPosition(xPosition);
        return pxActor;
    }
    static std::vector<u32> Types(const std::vector<Dosk_Msg_Damage>& x)
    {
        std::vector<u32> a;
        for (const Dosk_Msg_Damage& d : x)
            a.push_back(d.uType);
        return a;
    }
};

// The tolerance is absolute and applies to each component alone, which suits the small coordinates
// and unit directions compared here.
void ExpectNear(const Orvan_Vector_3& a, const Orvan_Vector_3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

// One source record is written in five versions, and the table holds what must come out. Type 3 is
// lost in version 0, which yields 0; one respawn GUID grows to a list from version 2; the radius
// 2.5 arrives only in version 4.
TEST_F(Volumes, DeathVolumeRecordsOfEveryVersion)
{
    struct Case
    {
        // The only input of the row; the fields after it are the values expected once the record
        // is loaded.
        i32 iVersion;
        u32 uFlags;
        std::vector<u32> xRespawn;
        u32 uType;
        float fRadius;
    };
    const std::vector<Case> axCases = {{0, DV::FLAG_ACTIVE | DV::FLAG_PLAYERS, {5000}, 0, 0},
                                       {1, DV::FLAG_ACTIVE | DV::FLAG_PLAYERS, {5000}, 3, 0},
                                       {2, DV::FLAG_ACTIVE | DV::FLAG_PLAYERS, {5000, 5001}, 3, 0},
                                       {3, DV::FLAG_ACTIVE, {5000, 5001}, 3, 0},
                                       {4, DV::FLAG_ACTIVE | DV::FLAG_CAPSULE, {5000, 5001}, 3, 2.5f}};
    u32 uGUID = 6000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        ObjectChunkWriter::DeathVolume x;
        x.iVersion = c.iVersion;
        // The players bit is not set for any version, yet versions 0 to 2 are expected to have it:
        // loading those has to add it, while version 3 keeps the flags as stored.
        x.uFlags = c.iVersion == 4 ? (DV::FLAG_ACTIVE | DV::FLAG_CAPSULE) : DV::FLAG_ACTIVE;
        x.xRespawnGuids = c.iVersion >= 2 ? std::vector<u32>{5000, 5001} : std::vector<u32>{5000};
        // Two volumes rather than one, so that the volume count is checked along with the values
        // that follow the list in the record.
        x.xVolumes = {Orvan_OrientedVolume(), Orvan_OrientedVolume()};
        x.uType = 3;
        x.fRadius = 2.5f;
        // GUIDs run from 6000 in step with the versions, so version 4 ends up as 6004, the one
        // fetched for the round trip.
        DV* pxVolume = Load<DV>(uGUID++, DV::CLASS_ID, ObjectChunkWriter::DeathVolumeBuffer(x));
        ASSERT_NE(pxVolume, nullptr);
        const DV::Body& b = pxVolume->GetBody();
        EXPECT_EQ(b.uFlags, c.uFlags);
        ASSERT_EQ(b.auRespawnGuids.Size(), c.xRespawn.size());
        for (u32 i = 0; i < b.auRespawnGuids.Size(); ++i)
            EXPECT_EQ(b.auRespawnGuids[i], c.xRespawn[i]);
        EXPECT_EQ(b.axVolumes.Size(), 2u);
        EXPECT_EQ(b.uType, c.uType);
        EXPECT_EQ(b.fRadius, c.fRadius);
    }
    // The newest round-trips byte for byte.
    DV* pxVolume = dynamic_cast<DV*>(Orvan_Entity_Server::s_xList.FindLive(6004));
    // The copy starts from its defaults under another GUID, so equal records show that the
    // contents came across by reading.
    DV* pxCopy = new DV(6100);
    EXPECT_EQ(Restored(*pxVolume, *pxCopy), Saved(*pxVolume));
    // A count larger than the record holds makes nothing.
    ObjectChunkWriter::DeathVolume x;
    x.xRespawnGuids = {5000};
    std::vector<u8> xBytes = ObjectChunkWriter::DeathVolumeBuffer(x);
    // The count is the big-endian word at byte 16. With 4 bytes per GUID, 0x40000000 entries need
    // 2^32 bytes, which is 0 in 32-bit arithmetic, so a length check that multiplied in u32 would
    // let this record through.
    Orvan_BE_WriteU32(xBytes.data() + 16, 0x40000000u);
    EXPECT_EQ(Load<DV>(6200, DV::CLASS_ID, xBytes), nullptr);
    // Built afresh so that the missing last byte is the only thing wrong with the record.
    xBytes = ObjectChunkWriter::DeathVolumeBuffer(x);
    xBytes.pop_back();
    EXPECT_EQ(Load<DV>(6201, DV::CLASS_ID, xBytes), nullptr);
    // The made-at-run-time volume has one box from -1 to 1.
    DV xDefault(6300, true);
    // The x of 1 and the y of -1 lie exactly on faces, so the bounds are inclusive; 1.01 is
    // already outside.
    EXPECT_TRUE(xDefault.Contains({1, -1, 0.5f}));
    EXPECT_FALSE(xDefault.Contains({1.01f, 0, 0}));
}

// Traced for the capsules: with position 0 the point (0, 0, -2) becomes (0, 0, 2), on the segment,
// so inside. The point (-1, 0, -3) becomes (1, 0, 3), exactly one radius away and still inside.
// The point (0, 0, -4.5) becomes (0, 0, 4.5), only 0.5 beyond the end and yet outside at radius 1:
// the ends are flat, not rounded. With both ends equal, distance alone decides, 1.9 against 2.1 at
// radius 2.
TEST_F(Volumes, DeathVolumeShapes)
{
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xPosition;
        bool bCapsule;
        // Both ends are relative to the volume's position, like the box.
        Orvan_Vector_3 xStart, xEnd;
        float fRadius;
        // In world space; the volume does the subtraction.
        Orvan_Vector_3 xPoint;
        bool bInside;
    };
    // Boxes test the point minus the position; capsules the position minus the point.
    const std::vector<Case> axCases = {
        {"box face", {10, 0, 0}, false, {}, {}, 0, {11, 1, -1}, true},
        {"box outside", {10, 0, 0}, false, {}, {}, 0, {11.01f, 0, 0}, false},
        {"box at the origin", {10, 0, 0}, false, {}, {}, 0, {0, 0, 0}, false},
        {"capsule mirrored", {0, 0, 0}, true, {0, 0, 0}, {0, 0, 4}, 1, {0, 0, -2}, true},
        {"capsule not as placed", {0, 0, 0}, true, {0, 0, 0}, {0, 0, 4}, 1, {0, 0, 2}, false},
        {"capsule side", {0, 0, 0}, true, {0, 0, 0}, {0, 0, 4}, 1, {-1, 0, -3}, true},
        {"capsule past its end", {0, 0, 0}, true, {0, 0, 0}, {0, 0, 4}, 1, {0, 0, -4.5f}, false},
        {"degenerate capsule is a sphere", {5, 0, 0}, true, {1, 0, 0}, {1, 0, 0}, 2, {4, 0, 1.9f}, true},
        {"outside that sphere", {5, 0, 0}, true, {1, 0, 0}, {1, 0, 0}, 2, {4, 0, 2.1f}, false},
    };
    u32 uGUID = 6000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        ObjectChunkWriter::DeathVolume x;
        x.xPosition = c.xPosition;
        // The flag alone picks the shape, as the record carries the box in either case. The
        // mirrored capsule's point (0, 0, -2) lies outside that box, so only the capsule test can
        // find it inside.
        x.uFlags = DV::FLAG_ACTIVE | (c.bCapsule ? DV::FLAG_CAPSULE : 0);
        Orvan_OrientedVolume v;
        v.m_xBox = {-1, 1, -1, 1, -1, 1};
        x.xVolumes = {v};
        x.fRadius = c.fRadius;
        x.xSegmentStart = c.xStart;
        x.xSegmentEnd = c.xEnd;
        DV* pxVolume = Load<DV>(uGUID++, DV::CLASS_ID, ObjectChunkWriter::DeathVolumeBuffer(x));
        ASSERT_NE(pxVolume, nullptr);
        EXPECT_EQ(pxVolume->Contains(c.xPoint), c.bInside);
        // Inactive volumes count for the respawn-location rule.
        Deliver(*pxVolume, 4);
        EXPECT_EQ(DV::IsPositionInAnyDeathVolume(c.xPoint), c.bInside);
        // IsPositionInAnyDeathVolume asks about all death volumes, so one left over from an
        // earlier row could answer for a later one. Each row has to remove its own.
        pxVolume->SetAsDestroyed();
        delete pxVolume;
    }
}

// Follows one volume through its update: who is picked, what the move-start payload holds, and
// when a death is counted. A second volume with the players bit then repeats it for the player.
TEST_F(Volumes, DeathVolumeSendsActorsBack)
{
    // The third number of the matrix is 1 and the ninth 0, a facing along x, which the payload
    // must turn into a heading of a quarter turn.
    RP* pxPoint = Point(5000, {7, 0, 3}, true, Orvan_Matrix_3x3(0, 0, 1, 0, 1, 0, -1, 0, 0));
    ASSERT_NE(pxPoint, nullptr);
    // Without FLAG_PLAYERS on purpose: the player at the origin is well inside and must still be
    // passed over.
    DV* pxVolume = BoxVolume(6000, {5000}, DV::FLAG_ACTIVE | DV::FLAG_DEATH_NOTICE, 1);
    ASSERT_NE(pxVolume, nullptr);
    auto* pxInside = Make<NotingActor>(100, {0.5f, 0, 0});
    auto* pxOutside = Make<NotingActor>(101, {2, 0, 0});
    auto* pxPlayer = Make<NotingPlayer>(2000, {0, 0, 0});
    pxVolume->Update();
    ASSERT_EQ(pxInside->m_axStarts.size(), 1u);
    const std::vector<u8>& p = pxInside->m_axStarts[0];
    // Stops the test here if the size is wrong, since the checks below read up to byte 55.
    ASSERT_EQ(p.size(), DV::MOVE_START_BYTES);
    EXPECT_EQ(Orvan_BE_ReadU32(p.data()), 0u);
    EXPECT_EQ(Orvan_BE_ReadU32(p.data() + 4), DV::MOVE_DEATH_VOLUME);
    EXPECT_EQ(Orvan_BE_ReadU32(p.data() + 8), 0x80000000u);
    EXPECT_EQ(Orvan_BE_ReadU32(p.data() + 36), 1u);
    // The destination starts at byte 40 with x, followed by y and z, so byte 48 holds the point's
    // z of 3. The heading comes after it at byte 52.
    EXPECT_EQ(Orvan_BE_ReadF32(p.data() + 40), 7.0f);
    EXPECT_EQ(Orvan_BE_ReadF32(p.data() + 48), 3.0f);
    EXPECT_NEAR(Orvan_BE_ReadF32(p.data() + 52), 1.5707964f, 1e-6f);
    for (u32 i : {12u, 16u, 20u, 24u, 28u, 32u})
        EXPECT_EQ(Orvan_BE_ReadU32(p.data() + i), 0u) << "unnamed bytes are zero";
    EXPECT_TRUE(pxOutside->m_auTypes.empty());
    // Player characters only with bit 30.
    EXPECT_TRUE(pxPlayer->m_auTypes.empty());
    // A character that is no player was sent back by a volume with the notice flag, and the death
    // count did not move.
    EXPECT_EQ(Dosk_Game_Core::s_uNumDeaths, 0u);
    Deliver(*pxVolume, 4);
    pxVolume->Update();
    EXPECT_EQ(pxInside->m_axStarts.size(), 1u) << "an inactive volume does nothing";
    DV* pxPlayers = BoxVolume(6001, {5000}, DV::FLAG_ACTIVE | DV::FLAG_PLAYERS | DV::FLAG_DEATH_NOTICE, 1);
    // Taken out of the box so that the player is what the next volume finds.
    pxInside->SetPosition({10, 10, 10});
    pxPlayers->Update();
    // Checks the order as well: the notice goes out before the move begins. The player swallows
    // the move start and so stays at the origin, which lets the next update find it again.
    EXPECT_EQ(pxPlayer->m_auTypes, (std::vector<u16>{DV::MSG_DEATH_NOTICE, Dosk_Msg_Move_Start::TYPE_START}));
    EXPECT_EQ(Dosk_Game_Core::s_uNumDeaths, 1u);
    // Counted again every frame it stays.
    pxPlayers->Update();
    EXPECT_EQ(Dosk_Game_Core::s_uNumDeaths, 2u);
    // Inactive actors are left alone; a downed one without a move counts.
    pxPlayer->SetPosition({10, 10, 10});
    auto* pxIdle = Make<NotingActor>(102, {0, 0, 0});
    // Still inside the box, so being inactive is the only reason why it gets no move start.
    pxIdle->SetActive(false, false);
    auto* pxDowned = Make<NotingActor>(103, {0, 0, 0});
    pxDowned->SetDowned(true);
    pxPlayers->Update();
    EXPECT_TRUE(pxIdle->m_axStarts.empty());
    EXPECT_EQ(pxDowned->m_axStarts.size(), 1u);
}

TEST_F(Volumes, DeathVolumeDestroysOnlyDestructiblesThatAskForIt)
{
    DV* pxVolume = BoxVolume(6000, {}, DV::FLAG_ACTIVE);
    ObjectChunkWriter::Destructible x;
    auto* pxAsks = Load<Dosk_ServerEntity_DestructibleObject>(7000, 0x8006, ObjectChunkWriter::DestructibleBuffer(x));
    // The two records differ in this bit alone. Both objects stand at the same place, so the
    // volume reaches both and the setting decides.
    x.uSettings &= ~Dosk_ServerEntity_DestructibleObject::SETTING_DIES_IN_DEATH_VOLUMES;
    auto* pxStays = Load<Dosk_ServerEntity_DestructibleObject>(7001, 0x8006, ObjectChunkWriter::DestructibleBuffer(x));
    ASSERT_NE(pxAsks, nullptr);
    ASSERT_NE(pxStays, nullptr);
    pxVolume->Update();
    EXPECT_TRUE(pxAsks->IsDestroyed());
    EXPECT_FALSE(pxStays->IsDestroyed());
}

// The choice runs through the list in order, skips points that cannot be used, and takes the first
// that is not where the partner respawns. If each usable point coincides with the partner's, the
// last of them is taken; if no point is usable, the answer is 2050.
TEST_F(Volumes, RespawnChoice)
{
    // With two local players the partner is the other player; the end of the test goes down to
    // one.
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    auto* pxPlayer = Make<NotingPlayer>(2000, {100, 0, 0});
    auto* pxPartner = Make<NotingPlayer>(2001, {100, 0, 0});
    // The partner's respawn position is what counts, not where it stands. Both players stand at x
    // = 100, and only this value makes 5001 coincide.
    pxPartner->SetRespawnPosition({1, 0, 0});
    Point(5001, {1, 0, 0});
    Point(5002, {2, 0, 0});
    // Off by 0.0001, which still counts as coinciding; a strict comparison would pick this point
    // for a different reason.
    Point(5003, {1, 0, 1e-4f});
    Point(5004, {3, 0, 0}, false);
    struct Case
    {
        const char* pszName;
        std::vector<u32> xList;
        bool bStored;
        u32 uChosen;
    };
    const std::vector<Case> axCases = {
        {"the first that does not coincide", {5001, 5002}, false, 5002},
        {"all coincide: the last", {5001, 5003}, false, 5003},
        {"disabled never, not even as fallback", {5004, 5001}, false, 5001},
        {"2050 needs a stored location", {2050, 5002}, false, 5002},
        {"2050 with one", {2050, 5002}, true, 2050},
        {"missing points", {999, 4999}, false, 2050},
        {"none usable", {5004}, false, 2050},
    };
    u32 uGUID = 6000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        DV* pxVolume = BoxVolume(uGUID++, c.xList);
        ASSERT_NE(pxVolume, nullptr);
        // The stored location is not taken back, so the rows after this one run with it too. The
        // row that expects 2050 to be skipped has to come before.
        if (c.bStored)
            pxPlayer->StoreRespawn({9, 9, 9});
        EXPECT_EQ(pxVolume->ChooseRespawnPoint(pxPlayer), c.uChosen);
    }
    // One player: the partner is the first active buddy; NPCs have none.
    Dosk_Settings::s_uNumberOfLocalPlayers = 1;
    DV* pxVolume = BoxVolume(uGUID++, {5001, 5002});
    // No second player and no buddy yet, so there is nothing to coincide with and the first point
    // wins.
    EXPECT_EQ(pxVolume->ChooseRespawnPoint(pxPlayer), 5001u);
    auto* pxBuddy = Make<NotingNPC>(3000, {0, 0, 0});
    pxBuddy->SetRespawnPosition({1, 0, 0});
    // Moved by hand from one list to the other, so that it is in only one of them when the volume
    // looks for a buddy.
    Dosk_ServerActor_NPC::s_xNotBuddies.Remove(pxBuddy);
    Dosk_ServerActor_NPC::s_xBuddies.Insert(pxBuddy);
    EXPECT_EQ(pxVolume->ChooseRespawnPoint(pxPlayer), 5002u);
    EXPECT_EQ(pxVolume->ChooseRespawnPoint(pxBuddy), 5001u);
    // The respawn sets the location from the point, heading 0 without a horizontal facing.
    Point(5005, {4, 5, 6}, true, Orvan_Matrix_3x3(1, 0, 0, 0, 0, 1, 0, -1, 0));
    // The third, sixth and ninth numbers of this matrix are 0, 1, 0: the facing runs along y and
    // has neither an x nor a z part to take a heading from.
    pxVolume->RespawnActor(pxBuddy, 5005);
    ExpectNear(pxBuddy->GetRespawnPosition(), {4, 5, 6});
    EXPECT_EQ(pxBuddy->GetRespawnOri(), 0.0f);
    // A missing point keeps the location and still starts the move.
    pxVolume->RespawnActor(pxBuddy, 4999);
    ExpectNear(pxBuddy->GetRespawnPosition(), {4, 5, 6});
    // One start for each RespawnActor call. The calls to ChooseRespawnPoint before them only give
    // an answer and send nothing.
    EXPECT_EQ(pxBuddy->m_axStarts.size(), 2u);
}

TEST_F(Volumes, RespawnPointRecordAndPlace)
{
    RP* pxPoint = Point(5000, {1, 2, 3}, true, Orvan_Matrix_3x3(0, 0, 1, 0, 1, 0, -1, 0, 0));
    ASSERT_NE(pxPoint, nullptr);
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    ASSERT_TRUE(RP::FindPlace(5000, xPosition, xOrientation));
    ExpectNear(xPosition, {1, 2, 3});
    // The third number given to the constructor comes back as m[2], so the orientation survives
    // the record without being transposed.
    EXPECT_EQ(xOrientation.m[2], 1.0f);
    // 999 is what GUID fields hold when they name nobody, as the linked death volume does by
    // default, so it must not find a place.
    EXPECT_FALSE(RP::FindPlace(999, xPosition, xOrientation));
    // No actor has been made in this test, so nothing stands on the point.
    EXPECT_FALSE(pxPoint->IsRespawnPointBlocked());
    RP* pxCopy = new RP(5100);
    EXPECT_EQ(Restored(*pxPoint, *pxCopy), Saved(*pxPoint));
    Deliver(*pxPoint, 4);
    EXPECT_FALSE(pxPoint->IsEnabled());
}

// The game flags and the rate come through in all three versions. Contact damage is read from
// version 1 on and is 0 before; the linked death volume from version 2 on and is 999, none,
// before.
TEST_F(Volumes, DamageVolumeRecordsOfEveryVersion)
{
    u32 uGUID = 6000;
    for (i32 iVersion : {0, 1, 2})
    {
        SCOPED_TRACE(iVersion);
        ObjectChunkWriter::GameDamageVolume x;
        x.iGameVersion = iVersion;
        x.fRate = 3;
        x.uGameFlags = DmV::GAME_KNOCK_BACK;
        x.fContactDamage = 5;
        x.uLinkedDeathVolume = 6500;
        DmV* pxVolume = Load<DmV>(uGUID++, 22, ObjectChunkWriter::GameDamageVolumeBuffer(x));
        ASSERT_NE(pxVolume, nullptr);
        EXPECT_EQ(pxVolume->GetOwn().uGameFlags, DmV::GAME_KNOCK_BACK);
        EXPECT_EQ(pxVolume->GetOwn().fContactDamage, iVersion >= 1 ? 5.0f : 0.0f);
        EXPECT_EQ(pxVolume->GetOwn().uLinkedDeathVolume, iVersion >= 2 ? 6500u : 999u);
        EXPECT_EQ(pxVolume->m_fDamage, 3.0f);
    }
    // GUIDs run from 6000, so 6002 is the version 2 volume, whose record has all of the fields.
    DmV* pxVolume = dynamic_cast<DmV*>(Orvan_Entity_Server::s_xList.FindLive(6002));
    DmV* pxCopy = new DmV(6100);
    EXPECT_EQ(Restored(*pxVolume, *pxCopy), Saved(*pxVolume));
    // Only an active volume updates; messages switch it.
    auto IsUpdated = [](const Orvan_Entity_Server& e) {
        return Orvan_Entity_Server::s_xUpdateableList.FindByGuid(e.GetGUID()) != nullptr;
    };
    EXPECT_TRUE(IsUpdated(*pxVolume));
    // Type 4 switches off and type 3 on. Deliver's result is checked too: the volume has to report
    // both messages as taken.
    EXPECT_TRUE(Deliver(*pxVolume, 4));
    EXPECT_FALSE(IsUpdated(*pxVolume));
    EXPECT_TRUE(Deliver(*pxVolume, 3));
    EXPECT_TRUE(IsUpdated(*pxVolume));
}

TEST_F(Volumes, DamageVolumeOccupants)
{
    ObjectChunkWriter::GameDamageVolume x;
    x.xBox = {0, 10, 0, 10, 0, 10};
    x.fContactDamage = 5;
    // Bit 4 alone, which makes the type of the damage message 4.
    x.uDamageTypes = 1u << 4;
    DmV* pxVolume = Load<DmV>(6000, 22, ObjectChunkWriter::GameDamageVolumeBuffer(x));
    ASSERT_NE(pxVolume, nullptr);
    // On the top face once lifted by 0.1: inside.
    auto* pxPlayer = Make<NotingPlayer>(2000, {5, 10.1f, 5});
    auto Count = [](u32 uGUID) { return DamageTo(uGUID).size(); };
    // Up is negative y, so lifting the player by 0.1 takes y from 10.1 to 10, right on the face of
    // the box, and faces count as inside.
    pxVolume->Update();
    // Asserted rather than expected, because the next lines index the first message.
    ASSERT_EQ(Count(2000), 1u);
    EXPECT_EQ(DamageTo(2000)[0].fDamage, 5.0f);
    EXPECT_EQ(DamageTo(2000)[0].uType, 4u);
    EXPECT_EQ(DamageTo(2000)[0].uAttacker, 6000u);
    // Staying: rate 0 and not new, nothing.
    pxVolume->Update();
    EXPECT_EQ(Count(2000), 1u);
    // Gone for one frame, then back: the contact again.
    pxPlayer->SetPosition({50, 0, 0});
    // This update with the player outside is needed: it drops the player from the occupants.
    // Without it the volume would not see the return as a new contact.
    pxVolume->Update();
    pxPlayer->SetPosition({5, 5, 5});
    pxVolume->Update();
    EXPECT_EQ(Count(2000), 2u);
    // Five inside: the fifth is never recorded and is new every frame.
    pxPlayer->SetPosition({50, 0, 0});
    // Empties the occupants again, so that all five players are new in the first counted frame.
    pxVolume->Update();
    pxPlayer->SetPosition({1, 1, 1});
    for (u32 i = 0; i < 4; ++i)
        Make<NotingPlayer>(2001 + i, {1, 1, 1});
    // The earlier hits on 2000 would otherwise be part of the total.
    g_axDamaged.clear();
    for (int i = 0; i < 3; ++i)
        pxVolume->Update();
    size_t uTotal = 0;
    for (u32 i = 2000; i <= 2004; ++i)
        uTotal += Count(i);
    EXPECT_EQ(uTotal, 5u + 2u) << "five at first, the unrecorded one on the two later frames too";
    u32 uRecorded = 0;
    // Free slots hold 999, so this counts the ones in use.
    for (u32 i = 0; i < DmV::OCCUPANTS; ++i)
        uRecorded += pxVolume->GetCurrentOccupants()[i] != 999;
    EXPECT_EQ(uRecorded, 4u);
}

// Each set bit of the mask is a damage type. Mask 0x30 has bits 4 and 5; immunity 0x10 removes 4
// and leaves type 5, while immunity 0x30 leaves none and no message goes out. Mask 0xC000 has only
// bits 14 and 15, and the message falls back to type 0. With the top bit of the flags set,
// immunity does not count, the type is 0 and the damage flags gain 16, or 17 along with
// knock-back.
TEST_F(Volumes, DamageVolumeTypesAndUnblockable)
{
    struct Case
    {
        const char* pszName;
        // The volume's flags, game flags and type mask, then the player's immunity; the fields
        // after these are expected results.
        u32 uFlags, uGameFlags, uMask, uImmunity;
        size_t uMessages;
        u32 uType, uDamageFlags;
    };
    const std::vector<Case> axCases = {
        {"lowest type not immune", 0x40000000u, 0, 0x30, 0x10, 1, 5, 0},
        {"only above 13", 0x40000000u, 0, 0xC000, 0, 1, 0, 0},
        {"all immune", 0x40000000u, 0, 0x30, 0x30, 0, 0, 0},
        {"unblockable", 0xC0000000u, 0, 0x30, 0xFFFFFFFFu, 1, 0, 16},
        {"unblockable with knock-back", 0xC0000000u, DmV::GAME_KNOCK_BACK, 0x30, 0, 1, 0, 17},
        {"knock-back", 0x40000000u, DmV::GAME_KNOCK_BACK, 0x2, 0, 1, 1, 1},
    };
    u32 uGUID = 6000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        g_axDamaged.clear();
        ObjectChunkWriter::GameDamageVolume x;
        x.xBox = {0, 10, 0, 10, 0, 10};
        x.uFlags = c.uFlags;
        x.uGameFlags = c.uGameFlags;
        x.fRate = 10;
        x.uDamageTypes = c.uMask;
        DmV* pxVolume = Load<DmV>(uGUID++, 22, ObjectChunkWriter::GameDamageVolumeBuffer(x));
        auto* pxPlayer = Make<NotingPlayer>(2000, {5, 5, 7});
        pxPlayer->SetDamageImmunityMask(c.uImmunity);
        pxVolume->Update();
        const std::vector<Dosk_Msg_Damage> xGot = DamageTo(2000);
        ASSERT_EQ(xGot.size(), c.uMessages);
        if (c.uMessages)
        {
            EXPECT_EQ(xGot[0].uType, c.uType);
            EXPECT_EQ(xGot[0].uFlags, c.uDamageFlags);
            // Rate 10 times the frame of 0.1 s.
            EXPECT_NEAR(xGot[0].fDamage, 1.0f, 1e-6f);
            // The player at (5, 5, 7) less the box centre (5, 5, 5) is (0, 0, 2), which has this
            // unit direction.
            ExpectNear(xGot[0].xDirection, {0, 0, 1});
        }
        // The next row makes its player under the same GUID 2000, so this one has to be gone by
        // then.
        pxPlayer->SetAsDestroyed();
        delete pxPlayer;
        delete pxVolume;
    }
}

// Everyone stands at the same place in the box, so the outcomes differ only by kind and state: an
// ordinary NPC is deactivated, one of character type 2 is damaged, those without health or
// inactive get nothing, and a downed player gets only the notice.
TEST_F(Volumes, DamageVolumeNpcsAndDownedPlayers)
{
    ObjectChunkWriter::GameDamageVolume x;
    x.xBox = {0, 10, 0, 10, 0, 10};
    x.uTarget = DmV::TARGET_PLAYERS | DmV::TARGET_NPCS;
    x.fRate = 10;
    x.uDamageTypes = 1;
    x.uGameFlags = DmV::GAME_DEACTIVATE_NPCS | DmV::GAME_DEATH_NOTICE;
    DmV* pxVolume = Load<DmV>(6000, 22, ObjectChunkWriter::GameDamageVolumeBuffer(x));
    auto* pxGrunt = Make<NotingNPC>(3000, {5, 5, 5});
    pxGrunt->SetHealth(10);
    auto* pxBuddy = Make<NotingNPC>(3001, {5, 5, 5});
    pxBuddy->SetHealth(10);
    pxBuddy->SetCharacterType(2);
    // Gets no health, unlike the others, and that is what makes it dead to the volume.
    auto* pxDead = Make<NotingNPC>(3002, {5, 5, 5});
    auto* pxIdle = Make<NotingNPC>(3003, {5, 5, 5});
    pxIdle->SetHealth(10);
    pxIdle->SetActive(false, false);
    auto* pxDowned = Make<NotingPlayer>(2000, {5, 5, 5});
    pxDowned->SetDowned(true);
    // Gives the player a place to go back to, so that staying put later is not for want of a
    // location.
    pxDowned->StoreRespawn({1, 1, 1});
    pxVolume->Update();
    EXPECT_EQ(pxGrunt->m_auTypes, std::vector<u16>{4}) << "deactivated instead";
    EXPECT_TRUE(DamageTo(3000).empty());
    EXPECT_EQ(DamageTo(3001).size(), 1u) << "a player-character type is damaged";
    EXPECT_TRUE(pxDead->m_auTypes.empty());
    EXPECT_TRUE(DamageTo(3002).empty());
    EXPECT_TRUE(pxIdle->m_auTypes.empty());
    EXPECT_TRUE(DamageTo(3003).empty());
    // A downed player: the notice, never damage; without a client half it stays.
    EXPECT_EQ(pxDowned->m_auTypes, std::vector<u16>{DV::MSG_DEATH_NOTICE});
    EXPECT_TRUE(DamageTo(2000).empty());
    // The qualified name calls the base version directly and bypasses any override.
    ExpectNear(pxDowned->Orvan_ServerEntity_PhysicalObject::GetPosition(), {5, 5, 5});
    // With a linked death volume it is sent there.
    Point(5000, {8, 0, 8});
    // Flags 0 make it inactive: it sends nobody back by itself but still serves as the destination
    // of the link.
    BoxVolume(6500, {5000}, 0);
    ObjectChunkWriter::GameDamageVolume y = x;
    y.uLinkedDeathVolume = 6500;
    // Leaves the NPCs, which are still in the box, out of the second volume's reach.
    y.uTarget = DmV::TARGET_PLAYERS;
    DmV* pxLinked = Load<DmV>(6001, 22, ObjectChunkWriter::GameDamageVolumeBuffer(y));
    pxLinked->Update();
    ASSERT_EQ(pxDowned->m_axStarts.size(), 1u);
    EXPECT_EQ(Orvan_BE_ReadF32(pxDowned->m_axStarts[0].data() + 40), 8.0f);
    // The corner has all three coordinates on a face and is inside; 0.01 further along y is not.
    EXPECT_TRUE(DmV::IsPositionInAnyDamageVolume({10, 10, 10}));
    EXPECT_FALSE(DmV::IsPositionInAnyDamageVolume({10, 10.01f, 10}));
}

TEST_F(Volumes, DamagerRecordsOfEveryVersion)
{
    for (i32 iVersion : {0, 1})
    {
        SCOPED_TRACE(iVersion);
        ObjectChunkWriter::Damager x;
        x.iVersion = iVersion;
        x.xOwn.uDamageType = 7;
        // Slot 2 rather than 0, so that a table read from the wrong offset would show.
        x.xOwn.auRecentGuids[2] = 77;
        x.xOwn.afRecentTimes[2] = 1.5f;
        x.xOwn.uLinkedDeathVolume = 6000;
        DO* pxDamager = Load<DO>(7000 + iVersion, DO::CLASS_ID, ObjectChunkWriter::DamagerBuffer(x));
        ASSERT_NE(pxDamager, nullptr);
        EXPECT_EQ(pxDamager->GetOwn().uDamageType, 7u);
        // Not set above, so this is the default rate, which the damage in DamagerDefaultsAndDowned
        // is worked out from.
        EXPECT_EQ(pxDamager->GetOwn().fDamageRate, 40.0f);
        EXPECT_EQ(pxDamager->GetOwn().auRecentGuids[2], 77u);
        EXPECT_EQ(pxDamager->GetOwn().afRecentTimes[2], 1.5f);
        EXPECT_EQ(pxDamager->GetOwn().uLinkedDeathVolume, iVersion >= 1 ? 6000u : 999u);
    }
    // The version 1 damager, which carries the linked volume. This list is typed, so no cast is
    // needed.
    DO* pxDamager = DO::s_xList.FindLive(7001);
    DO* pxCopy = new DO(7100);
    EXPECT_EQ(Restored(*pxDamager, *pxCopy), Saved(*pxDamager));
}

TEST_F(Volumes, DamagerContactsAndKnockBack)
{
    ObjectChunkWriter::Damager x;
    // With no damage over time, each message seen in the first part is contact damage.
    x.xOwn.fDamageRate = 0;
    x.xOwn.fContactDamage = 5;
    DO* pxDamager = Load<DO>(7000, DO::CLASS_ID, ObjectChunkWriter::DamagerBuffer(x));
    ASSERT_NE(pxDamager, nullptr);
    pxDamager->GetPhysicsObject()->SetCollisionObject(&UNIT_BOX);
    // Puts the collision report on the damager's body by hand. No physics step runs, so the report
    // stays until ClearCollisionReports and each update until then sees the same contact.
    auto Touch = [&](u32 uGUID, const Orvan_Vector_3& xAt) {
        auto* pxVictim = Make<NotingNPC>(uGUID, xAt);
        // Damagers are tried on living victims; 100 is far more than the contact damage of 5 takes
        // away in this test.
        pxVictim->SetHealth(100);
        pxDamager->GetPhysicsObject()->GetBody()->AddObjectCollisionReport(*pxVictim->GetPhysicsObject()->GetBody());
        return pxVictim;
    };
    Touch(3000, {1, 0, 0});
    pxDamager->Update();
    pxDamager->Update();
    EXPECT_EQ(DamageTo(3000).size(), 1u) << "contact damage once while the contact lasts";
    Orvan_Timers::s_fLocalScaledTime += 0.6f;
    pxDamager->Update();
    EXPECT_EQ(DamageTo(3000).size(), 2u) << "again after more than 0.5 s";
    // Four others one after another: the fifth entry replaces the oldest,
    // and the one dropped gets the contact damage again.
    for (u32 i = 1; i <= 4; ++i)
    {
        // Ends the previous contact, so that each pass brings exactly one new victim.
        pxDamager->GetPhysicsObject()->GetBody()->ClearCollisionReports();
        Orvan_Timers::s_fLocalScaledTime += 0.1f;
        Touch(3000 + i, {1, 0, 0});
        pxDamager->Update();
    }
    // By now 3000 has the oldest entry, from 10.6 s, and 3001 to 3003 follow at 10.7, 10.8 and
    // 10.9 s. At 11.0 s the table of four is full, so 3004 takes over slot 0 and the other slots
    // stay in place.
    const DO::Own& o = pxDamager->GetOwn();
    EXPECT_EQ(std::vector<u32>(o.auRecentGuids, o.auRecentGuids + DO::RECENT),
              (std::vector<u32>{3004, 3001, 3002, 3003}));
    pxDamager->GetPhysicsObject()->GetBody()->ClearCollisionReports();
    pxDamager->GetPhysicsObject()->GetBody()->AddObjectCollisionReport(
        *Dosk_ServerEntity_PhysicalObject::FindEntity(3000)->GetPhysicsObject()->GetBody());
    // The clock stands at 11.0 s, only 0.4 s after the last contact with 3000. Had its entry still
    // been there, the 0.5 s rule would have held the damage back.
    pxDamager->Update();
    EXPECT_EQ(DamageTo(3000).size(), 3u);
    // Lethal: flag 0x10 every frame even at rate 0, the table untouched.
    pxDamager->GetPhysicsObject()->GetBody()->ClearCollisionReports();
    g_axDamaged.clear();
    pxDamager->GetOwn().uModeFlags = DO::MODE_LETHAL | DO::MODE_KNOCK_BACK;
    // With rate and contact damage both 0, only the lethal mode can be the cause of the messages.
    pxDamager->GetOwn().fContactDamage = 0;
    Touch(3010, {3, 0, 4});
    pxDamager->Update();
    pxDamager->Update();
    const std::vector<Dosk_Msg_Damage> xLethal = DamageTo(3010);
    ASSERT_EQ(xLethal.size(), 2u);
    EXPECT_EQ(xLethal[0].uFlags, Dosk_Msg_Damage::KILL | Dosk_Msg_Damage::KNOCK_BACK);
    EXPECT_EQ(xLethal[0].fDamage, 0.0f);
    // The offset (3, 0, 4) gets -1 as its y, which is upwards, and is then made a unit vector: 9 +
    // 1 + 16 = 26.
    const float r = std::sqrt(26.0f);
    ExpectNear(xLethal[0].xDirection, {3 / r, -1 / r, 4 / r});
}

TEST_F(Volumes, DamagerDefaultsAndDowned)
{
    DO* pxDamager = Load<DO>(7000, DO::CLASS_ID, ObjectChunkWriter::DamagerBuffer({}));
    ASSERT_NE(pxDamager, nullptr);
    auto* pxVictim = Make<NotingNPC>(3000, {0, -3, 0});
    pxVictim->SetHealth(100);
    pxDamager->GetPhysicsObject()->GetBody()->AddObjectCollisionReport(*pxVictim->GetPhysicsObject()->GetBody());
    // Half the fixture's frame, so the default rate of 40 does 40 * 0.05 = 2 damage.
    Orvan_Timers::s_fGameTime = 0.05f;
    pxDamager->Update();
    ASSERT_EQ(DamageTo(3000).size(), 1u);
    EXPECT_NEAR(DamageTo(3000)[0].fDamage, 2.0f, 1e-6f);
    EXPECT_EQ(DamageTo(3000)[0].uType, 4u);
    EXPECT_EQ(DamageTo(3000)[0].uFlags, 0u);
    // A downed actor is never hurt without the lethal mode.
    pxVictim->SetDowned(true);
    pxDamager->Update();
    EXPECT_EQ(DamageTo(3000).size(), 1u);
    // Knock-back straight below stays straight up.
    pxVictim->SetDowned(false);
    pxDamager->GetOwn().uModeFlags = DO::MODE_KNOCK_BACK;
    pxDamager->Update();
    // The victim has no x or z offset, so the upward part is all that is left, and the result must
    // still have length 1. The last entry is the one from this update.
    ExpectNear(DamageTo(3000).back().xDirection, {0, -1, 0});
    // Lethal: every actor touched goes to the linked death volume.
    Point(5000, {8, 0, 8});
    // Inactive, as it only has to name the respawn point for the link.
    BoxVolume(6000, {5000}, 0);
    pxDamager->GetOwn().uLinkedDeathVolume = 6000;
    pxDamager->GetOwn().uModeFlags = DO::MODE_LETHAL;
    pxDamager->Update();
    // The victim is no longer downed here, and a single update with the link in place sends it off
    // once.
    EXPECT_EQ(pxVictim->m_axStarts.size(), 1u);
}
