/*
 * Decides whether game characters occupy a trigger volume, and stores the mode word that says who
 * may count. IsVolumeOccupied walks the occupant mask and asks one helper per kind. The helpers
 * search the static entity lists and pass their candidates through Counts, which checks state,
 * position and, if the mode asks, ground contact. The target kind stands apart: it looks up one
 * GUID and tests its position alone.
 */
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const Orvan_Vector_3 Dosk_ServerEntity_AdvancedVolumeTrigger::xENTITY_OFFSET(0.0f, -0.1f, 0.0f);

Dosk_ServerEntity_AdvancedVolumeTrigger::Dosk_ServerEntity_AdvancedVolumeTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_AdvancedVolumeTrigger(uGUID)
{
}

Dosk_ServerEntity_AdvancedVolumeTrigger* Dosk_ServerEntity_AdvancedVolumeTrigger::CreateFromChunkBuffer(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_AdvancedVolumeTrigger>(uGUID, rxRecord);
}

// The version goes in as the one to write and comes back as the one the record uses, so the caller
// passes CHUNK_VERSION in both directions.
void Dosk_ServerEntity_AdvancedVolumeTrigger::DescribeGamePart(Orvan_RecordCodec& rxRecord, i32& riVersion, u32& ruMode)
{
    riVersion = rxRecord.Version(riVersion);
    // A version 0 record has no mode word. Reading one sets players and buddies but not the ground
    // bit, so mere presence is enough.
    if (riVersion > 0)
        rxRecord.U32(ruMode);
    else if (rxRecord.IsReading())
        ruMode = MODE_PLAYERS | MODE_BUDDIES;
}

void Dosk_ServerEntity_AdvancedVolumeTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_AdvancedVolumeTrigger::DescribeRecord(rxRecord);
    i32 iVersion = CHUNK_VERSION;
    // The codec works on a copy, so a read that fails leaves the mode the trigger already had.
    u32 uMode = m_uMode;
    DescribeGamePart(rxRecord, iVersion, uMode);
    if (rxRecord.IsReading() && rxRecord.Ok())
        m_uMode = uMode;
}

bool Dosk_ServerEntity_AdvancedVolumeTrigger::IsPlayerOnGround(const unsigned int& ruGUID) const
{
    const Dosk_ClientEntity_Player* pxClient = Dosk_ClientEntity_Player::s_xList.FindLive(ruGUID);
    // Ground contact for a player comes from the client entity with the same GUID. Until that
    // entity and its body exist, a trigger with the ground bit does not count the player.
    const Orvan_Physics_Object* pxBody = pxClient ? pxClient->GetPhysicsObject() : nullptr;
    return pxBody && pxBody->IsInContactWithFloor();
}

bool Dosk_ServerEntity_AdvancedVolumeTrigger::Counts(const Dosk_ServerEntity_Actor& rxActor, bool bPlayer) const
{
    if (rxActor.IsDestroyed() || !rxActor.IsActive() || !IsInside(rxActor.GetVTPosition()))
        return false;
    // Without the ground bit, being live, active and inside is enough, and no physics body is
    // needed.
    if (!(m_uMode & MODE_ON_GROUND))
        return true;
    if (bPlayer)
        return IsPlayerOnGround(rxActor.GetGUID());
    const Orvan_Physics_Object* pxBody = rxActor.GetPhysicsObject();
    return pxBody && pxBody->IsInContactWithFloor();
}

// The first entry of the list that f accepts.
template <class T, class F> static bool AnyOf(const Orvan_Hashed_List<T>& rxList, F&& f)
{
    // The walk cannot be cut short from inside the callback, so the flag only spares the remaining
    // entries the cost of f.
    bool bFound = false;
    rxList.ForEach([&](T* p) {
        if (!bFound && f(*p))
            bFound = true;
    });
    return bFound;
}

bool Dosk_ServerEntity_AdvancedVolumeTrigger::ContainsPlayer() const
{
    return AnyOf(Dosk_ServerEntity_Player::s_xList, [this](const Dosk_ServerEntity_Player& p) { return Counts(p, true); });
}

bool Dosk_ServerEntity_AdvancedVolumeTrigger::ContainsNPC() const
{
    return AnyOf(Dosk_ServerActor_NPC::s_xNotBuddies, [this](const Dosk_ServerActor_NPC& p) { return Counts(p, false); });
}

bool Dosk_ServerEntity_AdvancedVolumeTrigger::ContainsBuddy() const
{
    return AnyOf(Dosk_ServerActor_NPC::s_xBuddies, [this](const Dosk_ServerActor_NPC& p) { return Counts(p, false); });
}

bool Dosk_ServerEntity_AdvancedVolumeTrigger::ContainsSpecificBuddy(int iCharacterType) const
{
    return AnyOf(Dosk_ServerActor_NPC::s_xBuddies, [this, iCharacterType](const Dosk_ServerActor_NPC& p) {
        // The type is compared first, so the volume and ground tests run only for the buddy asked
        // for.
        return p.GetCharacterType() == static_cast<u32>(iCharacterType) && Counts(p, false);
    });
}

// One character is named twice, by class for when a player controls it and by character type for
// when it is a buddy. Each half is searched only if its mode bit is set.
bool Dosk_ServerEntity_AdvancedVolumeTrigger::ContainsCharacter(u16 uPlayerClass, int iCharacterType) const
{
    if ((m_uMode & MODE_PLAYERS) &&
        AnyOf(Dosk_ServerEntity_Player::s_xList, [this, uPlayerClass](const Dosk_ServerEntity_Player& p) {
            return p.GetClassification() == uPlayerClass && Counts(p, true);
        }))
        return true;
    return (m_uMode & MODE_BUDDIES) && ContainsSpecificBuddy(iCharacterType);
}

int Dosk_ServerEntity_AdvancedVolumeTrigger::TargetInside() const
{
    const u32 uTarget = m_xVolume.m_uTargetGUID;
    // The game's list is tried before the engine's, because game objects are tested at their VT
    // position and other engine objects at their plain one. Neither path looks at the active state
    // or the ground bit.
    if (const Dosk_ServerEntity_PhysicalObject* pxGame = Dosk_ServerEntity_PhysicalObject::s_xList.FindLive(uTarget))
        return IsInside(pxGame->GetVTPosition()) ? 1 : 0;
    if (const Orvan_ServerEntity_PhysicalObject* pxObject = Orvan_ServerEntity_PhysicalObject::s_xList.FindLive(uTarget))
        return IsInside(pxObject->GetPosition()) ? 1 : 0;
    return -1;
}

int Dosk_ServerEntity_AdvancedVolumeTrigger::CountBoth() const
{
    int iCount = 0;
    if (m_uMode & MODE_PLAYERS)
        Dosk_ServerEntity_Player::s_xList.ForEach([&](const Dosk_ServerEntity_Player* p) {
            if (Counts(*p, true))
                ++iCount;
        });
    // Players add one each, but buddies add one at most however many are inside. One player with a
    // buddy gives 2, and so do two players without one.
    if ((m_uMode & MODE_BUDDIES) && ContainsBuddy())
        ++iCount;
    return iCount;
}

bool Dosk_ServerEntity_AdvancedVolumeTrigger::IsVolumeOccupied()
{
    const u32 uKinds = m_xVolume.m_uOccupantMask;
    for (u32 uKind = KIND_CHARACTERS; uKind <= KIND_YELA; ++uKind)
    {
        if (!(uKinds & (1u << uKind)))
            continue;
        bool bOccupied = false;
        switch (uKind)
        {
        case KIND_CHARACTERS:
            bOccupied = ((m_uMode & MODE_PLAYERS) && ContainsPlayer()) || ((m_uMode & MODE_BUDDIES) && ContainsBuddy());
            break;
        case KIND_NPCS:
            bOccupied = ContainsNPC();
            break;
        case KIND_TARGET:
        {
            // With mask 0x0C (bits 2 and 3), a live target outside the volume returns false and
            // CountBoth is not asked. If the GUID finds nothing, the result is -1 and bit 3
            // decides.
            const int iInside = TargetInside();
            if (iInside >= 0)
                return iInside == 1;
            break;
        }
        case KIND_BOTH:
            bOccupied = CountBoth() == 2;
            break;
        case KIND_DORB:
            bOccupied = ContainsCharacter(Dosk_ServerEntity_Player::CLASS_DORB, 1);
            break;
        case KIND_PIMM:
            bOccupied = ContainsCharacter(Dosk_ServerEntity_Player::CLASS_PIMM, 2);
            break;
        case KIND_TRUNE:
            bOccupied = ContainsCharacter(Dosk_ServerEntity_Player::CLASS_TRUNE, 4);
            break;
        // Only KIND_YELA arrives here, since the loop ends at it and the lower kinds have their
        // own cases. A new kind needs both a case and a higher loop limit.
        default:
            bOccupied = ContainsCharacter(Dosk_ServerEntity_Player::CLASS_YELA, 3);
            break;
        }
        if (bOccupied)
            return true;
    }
    return false;
}
