/*
 * Connects engine messages, teleports and attractor pulses to the game's players and NPCs, and
 * builds client entities from network updates. InstallHooks puts three static methods into engine
 * function pointers; each takes a meta GUID and returns false for a value it does not handle. All
 * three resolve the GUID through ForEachNamed, which calls back for a player and then its buddy,
 * or walks the NPC class's buddy or mob list. HandleClientEntityCreationFromUpdate is not one of
 * the hooks: it picks a Create function by the message's classification. The functions keep no
 * state of their own between calls.
 */
#include "game/core/Dosk_Entity_System.h"

#include "ai/core/gamescene/Orvan_ServerNode_GamesceneAttractor.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_Teleport_System.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ClientEntity_Dorb.h"
#include "game/characters/Dosk_ClientEntity_HandOfOshan.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_ClientEntity_Trune.h"
#include "game/characters/Dosk_ClientEntity_Wibb.h"
#include "game/characters/Dosk_ClientEntity_Yela.h"
#include "game/npc/Dosk_ClientActor_Bevvy.h"
#include "game/npc/Dosk_ClientActor_Bunny.h"
#include "game/npc/Dosk_ClientActor_Gorgan.h"
#include "game/npc/Dosk_ClientActor_Hollack.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/npc/Dosk_ClientActor_Parachute.h"
#include "game/npc/Dosk_ClientActor_Quillon.h"
#include "game/npc/Dosk_ClientActor_StubbornApe.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ClientEntity_DamagerObject.h"
#include "game/objects/Dosk_ClientEntity_DestructibleObject.h"
#include "game/objects/Dosk_ClientEntity_AdvancedLight.h"
#include "game/objects/Dosk_ClientEntity_GorganFlap.h"
#include "game/objects/Dosk_ClientEntity_Interactive.h"
#include "game/objects/Dosk_ClientEntity_Lift.h"
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"
#include "game/objects/Dosk_ClientEntity_PickupObject.h"
#include "game/objects/Dosk_ClientEntity_Projectile.h"
#include "game/objects/Dosk_ClientEntity_SeeSaw.h"
#include "game/objects/Dosk_ClientEntity_Trampoline.h"
#include "game/objects/Dosk_ClientEntity_UsableObject.h"

// Internal linkage gives this source file its own object, so the same name in another source file
// does not clash with it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// These two destinations are not meta GUIDs. Only DeliverMessageToMetaGUID looks at them, and only
// for MSG_FLAP.
constexpr u32 LOCAL_PLAYER_1 = 1000;
constexpr u32 LOCAL_PLAYER_2 = 1001;
constexpr u32 ALL_BUDDIES = 2030;
constexpr u32 THE_MOB = 2040;
// Compared with GetCurrentBehaviourType in TeleportServerEntity, so it must stay equal to the
// number the NPC code uses for following.
constexpr int BEHAVIOUR_TYPE_FOLLOW = 5;

// Both ends count: 2010 to 2013 are four values that name a player together with its buddy, while
// 2014 names nobody.
bool IsPlayerAndBuddy(u32 u) { return u >= 2010 && u <= 2013; }
bool IsPlayerOnly(u32 u) { return u >= 2020 && u <= 2023; }
// Must accept exactly the values for which ForEachNamed returns true. TeleportServerEntity tests
// with this function and then ignores ForEachNamed's own result, so a new meta GUID has to be
// added in both places.
bool IsMetaGUID(u32 u) { return IsPlayerAndBuddy(u) || IsPlayerOnly(u) || u == ALL_BUDDIES || u == THE_MOB; }

// Calls f for every NPC of a list that is alive; the walk only marks NPCs
// removed meanwhile.
template <class F> void ForEachLiveNPC(Orvan_Hashed_List<Dosk_ServerActor_NPC>& rxList, F&& f)
{
    rxList.ForEach([&f](Dosk_ServerActor_NPC* p) {
        // The flag is read just before each call, so an NPC that an earlier call of f marked as
        // destroyed is passed over.
        if (!p->IsDestroyed())
            f(p);
    });
}

// The entities a meta GUID names, player first: f(entity, is a buddy).
// False when the value is not a meta GUID. The mob is left out when asked.
template <class F> bool ForEachNamed(u32 uMetaGUID, bool bWithMob, F&& f)
{
    // Both ranges name a player; only the first adds the buddy. For 2011, f is called for the
    // player and then for the buddy, for 2021 for the player alone.
    if (IsPlayerAndBuddy(uMetaGUID) || IsPlayerOnly(uMetaGUID))
    {
        // The player is passed with a null second argument, which is how f tells it from a buddy.
        // A player that is not found is skipped, and the buddy is still looked up.
        if (Dosk_ServerEntity_Player* pxPlayer = Dosk_ServerEntity_Player::FindPlayerForMetaGUID(uMetaGUID))
            f(static_cast<Dosk_ServerEntity_Actor*>(pxPlayer), static_cast<Dosk_ServerActor_NPC*>(nullptr));
        if (IsPlayerAndBuddy(uMetaGUID))
            if (Dosk_ServerActor_NPC* pxBuddy = Dosk_ServerActor_NPC::FindBuddyForMetaGUID(uMetaGUID))
                f(static_cast<Dosk_ServerEntity_Actor*>(pxBuddy), pxBuddy);
        // True says that the value is a meta GUID, not that anyone was found. A caller that needs
        // to know that must count the calls of f, as DeliverMessageToMetaGUID does.
        return true;
    }
    if (uMetaGUID == ALL_BUDDIES)
    {
        ForEachLiveNPC(Dosk_ServerActor_NPC::s_xBuddies,
                       [&f](Dosk_ServerActor_NPC* p) { f(static_cast<Dosk_ServerEntity_Actor*>(p), p); });
        return true;
    }
    if (uMetaGUID == THE_MOB)
    {
        // Without the mob the value is still recognised and the result is still true; f is just
        // never called.
        if (bWithMob)
            ForEachLiveNPC(Dosk_ServerActor_NPC::s_xMob, [&f](Dosk_ServerActor_NPC* p) {
                // Mob members are NPCs too, but they go out with a null second argument, so f does
                // not treat them as buddies.
                f(static_cast<Dosk_ServerEntity_Actor*>(p), static_cast<Dosk_ServerActor_NPC*>(nullptr));
            });
        return true;
    }
    return false;
}

// The standard conversion for a unit quaternion; there is no normalising here, so any other length
// gives a matrix that also scales or skews. With x = y = 0 and z = w = 0.7071 the rows come out as
// about (0, -1, 0), (1, 0, 0) and (0, 0, 1), a quarter turn about z.
Orvan_Matrix_3x3 MatrixFromQuat(const Orvan_Quat& q)
{
    const f32 x = q.x, y = q.y, z = q.z, w = q.w;
    return Orvan_Matrix_3x3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y),
                            2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x),
                            2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
}

// A message of the given type without payload; dropped when the pool is empty.
void SendEmpty(u16 uType, u16 uClassification, u32 uDestination, u32 uSender)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, uClassification, nullptr);
    if (!pxMessage)
        return;
    // CreateMessage is not given the addresses, so both have to be filled in before the message is
    // sent.
    pxMessage->uDestination = uDestination;
    pxMessage->uSender = uSender;
    Orvan_Network::Send(pxMessage, true, true);
}
} // namespace

// Each hook is a single pointer, so this call replaces whatever was set before, and anything
// assigned later replaces these functions in turn.
void Dosk_Entity_System::InstallHooks()
{
    Orvan_Entity_System::s_pfnProjectDeliverMessageToServerEntity = &DeliverMessageToMetaGUID;
    Orvan_Teleport_System::s_pfnProjectTeleportServerEntity = &TeleportServerEntity;
    Orvan_ServerNode_GamesceneAttractor::s_pfnProjectAttractServerEntity = &SendAttractionPulseToMetaGUID;
}

// Hands the same message to each entity that the destination names, synchronously and in
// ForEachNamed's order. The result tells the caller whether the message counts as dealt with,
// which is not quite the same as someone having received it.
bool Dosk_Entity_System::DeliverMessageToMetaGUID(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    const u32 uDestination = pxMessage->uDestination;
    // Only MSG_FLAP is redirected from a local player's id to the entity which that player
    // controls. Other message types sent to 1000 or 1001 drop through to ForEachNamed, which does
    // not know these values, so the result is false.
    if ((uDestination == LOCAL_PLAYER_1 || uDestination == LOCAL_PLAYER_2) && pxMessage->uType == MSG_FLAP)
    {
        Dosk_ServerEntity_Player* pxPlayer = Dosk_ServerEntity_Player::FindPlayerControlledBy(uDestination);
        // When the addressed player controls nothing, the flap goes to the entity of the other
        // one: a flap for 1001 is tried with 1001 and then with 1000.
        if (!pxPlayer)
        {
            const u32 uOther = uDestination == LOCAL_PLAYER_1 ? LOCAL_PLAYER_2 : LOCAL_PLAYER_1;
            pxPlayer = Dosk_ServerEntity_Player::FindPlayerControlledBy(uOther);
        }
        if (pxPlayer)
            pxPlayer->HandleMessage(pxMessage);
        // The flap counts as answered even when neither id controls a player entity; it is then
        // dropped.
        return true;
    }
    bool bFound = false;
    if (!ForEachNamed(uDestination, true, [&](Dosk_ServerEntity_Actor* p, Dosk_ServerActor_NPC*) {
            bFound = true;
            p->HandleMessage(pxMessage);
        }))
        return false;
    // A player or buddy value with nobody behind it gives false, so 2012 is refused when neither
    // its player nor its buddy exists. The two group values give true even when their list has no
    // live member.
    return bFound || uDestination == ALL_BUDDIES || uDestination == THE_MOB;
}

// Moves everyone named to the same position and orientation, so a player and its buddy, or all
// buddies, land on one spot. The mob is left where it is, yet its GUID still returns true, as does
// a GUID whose entities do not exist.
bool Dosk_Entity_System::TeleportServerEntity(unsigned int uMetaGUID, const Orvan_Vector_3& xPosition,
                                              const Orvan_Quat& xRotation)
{
    // Tested first so that other GUIDs are turned away before the rotation is converted.
    if (!IsMetaGUID(uMetaGUID))
        return false;
    const Orvan_Matrix_3x3 xOrientation = MatrixFromQuat(xRotation);
    ForEachNamed(uMetaGUID, false, [&](Dosk_ServerEntity_Actor* p, Dosk_ServerActor_NPC* pxBuddy) {
        p->TeleportTo(xPosition, xOrientation, true);
        // A following buddy is told, so that it picks its route up again.
        if (pxBuddy && pxBuddy->GetCurrentBehaviourType() == BEHAVIOUR_TYPE_FOLLOW)
            SendEmpty(MSG_BUDDY_TELEPORTED, 0, pxBuddy->GetGUID(), 0);
    });
    return true;
}

// Returns ForEachNamed's result as it is, so unlike message delivery a valid player GUID gives
// true even if no entity was there to receive the pulse.
bool Dosk_Entity_System::SendAttractionPulseToMetaGUID(unsigned int uMetaGUID,
                                                       const Orvan_ServerNode_GamesceneAttractor* pxAttractor)
{
    return ForEachNamed(uMetaGUID, true, [pxAttractor](Dosk_ServerEntity_Actor* p, Dosk_ServerActor_NPC*) {
        AttractServerEntity(p, pxAttractor);
    });
}

void Dosk_Entity_System::AttractServerEntity(const Orvan_ServerEntity_PhysicalObject* pxObject,
                                             const Orvan_ServerNode_GamesceneAttractor* pxAttractor)
{
    // A null attractor sends nothing. SendAttractionPulseToMetaGUID does not check for it and
    // relies on this test.
    if (pxAttractor)
        pxAttractor->SendAttractionPulseToEntity(pxObject);
}

// True means that the class is known here, not that an entity now exists: the Create calls are not
// checked, and some classes create nothing. False is returned for a null message and for a class
// without a case.
bool Dosk_Entity_System::HandleClientEntityCreationFromUpdate(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    const u16 uClass = pxMessage->uClassification;
    switch (uClass)
    {
    case 7:
        Dosk_ClientEntity_PhysicsObject::Create(pxMessage);
        return true;
    // A lamp's update is the light's, not the physics object's.
    case 9:
        Dosk_ClientEntity_DestructibleLight::Create(pxMessage);
        return true;
    // Nothing is created yet for these two. A request carrying the same class goes back to the
    // sender of the update, with this client's id as the sender so that the answer can find its
    // way.
    case 17:
    case 19:
        // The server half sends what the client half is made from.
        SendEmpty(MSG_REQUEST_CREATION, uClass, pxMessage->uSender, Orvan_Network::GetClientID());
        return true;
    case 21:
        Dosk_ClientEntity_Lift::Create(pxMessage);
        return true;
    case Dosk_ClientEntity_Actor::CLASSIFICATION:
        Dosk_ClientEntity_Actor::Create(pxMessage);
        return true;
    case 0x8003:
        Dosk_ClientActor_NPC::Create(pxMessage);
        return true;
    case 0x8004:
        Dosk_ClientEntity_UsableObject::Create(pxMessage);
        return true;
    case 0x8005:
        Dosk_ClientEntity_PickupObject::Create(pxMessage);
        return true;
    case 0x8006:
        Dosk_ClientEntity_DestructibleObject::Create(pxMessage);
        return true;
    case 0x8009:
        Dosk_ClientEntity_Pimm::Create(pxMessage);
        return true;
    case 0x800A:
        Dosk_ClientEntity_Dorb::Create(pxMessage);
        return true;
    case 0x800B:
        Dosk_ClientEntity_Yela::Create(pxMessage);
        return true;
    case 0x800C:
        Dosk_ClientEntity_Wibb::Create(pxMessage);
        return true;
    case 0x800D:
        Dosk_ClientEntity_Trune::Create(pxMessage);
        return true;
    // Recognised but deliberately given no entity here; without these cases the three classes
    // would reach the default and be reported as unknown.
    case 0x800E:
    case 0x8010:
    case 0x801A:
        return true;
    case 0x800F:
        Dosk_ClientEntity_Projectile::Create(pxMessage);
        return true;
    case 0x8011:
        Dosk_ClientActor_Bunny::Create(pxMessage);
        return true;
    case 0x8012:
        Dosk_ClientEntity_Trampoline::Create(pxMessage);
        return true;
    // Two classes share one client type. Create receives the whole message, so the classification
    // is still there to tell them apart.
    case 0x8013:
    case 0x8018:
        Dosk_ClientEntity_Interactive::Create(pxMessage);
        return true;
    case 0x8014:
        Dosk_ClientEntity_HandOfOshan::Create(pxMessage);
        return true;
    case 0x801B:
        Dosk_ClientEntity_SeeSaw::Create(pxMessage);
        return true;
    case 0x801F:
        Dosk_ClientEntity_DamagerObject::Create(pxMessage);
        return true;
    case 0x8020:
        Dosk_ClientActor_StubbornApe::Create(pxMessage);
        return true;
    case 0x8021:
        Dosk_ClientActor_Gorgan::Create(pxMessage);
        return true;
    case 0x8023:
        Dosk_ClientActor_Bevvy::Create(pxMessage);
        return true;
    case 0x8025:
        Dosk_ClientActor_Hollack::Create(pxMessage);
        return true;
    case 0x8026:
        Dosk_ClientActor_Quillon::Create(pxMessage);
        return true;
    case 0x8028:
        Dosk_ClientEntity_GorganFlap::Create(pxMessage);
        return true;
    case 0x802A:
        Dosk_ClientActor_Parachute::Create(pxMessage);
        return true;
    default:
        return false;
    }
}
