/*
 * Takes actors that enter its boxes or capsule and starts a respawn move on them; it also destroys
 * objects inside that are marked to die there. Update hands each live actor to KillActor, which
 * filters by flags, vulnerability, position and current move. ChooseRespawnPoint then picks a
 * place, and RespawnActor stores it on the actor and sends the move message. Damage volumes and
 * damager objects call these last two directly for their linked volume, so neither checks that the
 * volume is active or contains the actor.
 */
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/physics/Orvan_LOS.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_Respawn.h"
#include "game/render/Dosk_Material_System.h"

#include <algorithm>
#include <cstring>
#include <iterator>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_DeathVolume> Dosk_ServerEntity_DeathVolume::s_xList(4);

namespace
{
constexpr u32 FIRST_PLAYER_GUID = 2000;
constexpr u32 LAST_PLAYER_GUID = 2003;
constexpr float COINCIDE_SQUARED = 1e-6f;
// Knockdown Land, Dazed, GetUp and the heavy flinch: the moves in which a
// downed actor still counts.
constexpr u32 DOWNED_MOVES[] = {0xC58789F9u, 0xEAF926AEu, 0xEB252A23u, 0xDF352B2Fu};

bool IsPlayerCharacterGuid(u32 uGUID) { return uGUID >= FIRST_PLAYER_GUID && uGUID <= LAST_PLAYER_GUID; }

// The flag tells an actor without a move apart from one whose move has a hash of 0.
u32 CurrentMoveHash(const Dosk_ServerEntity_Actor& rxActor, bool& rbHasMove)
{
    const Dosk_Movement_System* pxSystem = rxActor.GetMovementSystem();
    const Dosk_Move* pxMove = pxSystem ? pxSystem->GetCurrentMove() : nullptr;
    rbHasMove = pxMove != nullptr;
    return pxMove ? pxMove->GetHash() : 0;
}
} // namespace

Dosk_ServerEntity_DeathVolume::Dosk_ServerEntity_DeathVolume(unsigned int uGUID, bool bDefaultVolume)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    SetNeverUpdateClient();
    // The default is a box of 2 by 2 by 2 around the position. If the allocation fails there is no
    // box, and the box test finds nothing inside.
    if (bDefaultVolume && m_xBody.axVolumes.Allocate(1))
        m_xBody.axVolumes[0].m_xBox = {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};
    s_xList.Insert(this);
}

Dosk_ServerEntity_DeathVolume::~Dosk_ServerEntity_DeathVolume() { s_xList.Remove(this); }

Dosk_ServerEntity_DeathVolume* Dosk_ServerEntity_DeathVolume::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                    Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_DeathVolume>(uGUID, rxRecord);
}

void Dosk_ServerEntity_DeathVolume::DescribeBody(Orvan_RecordCodec& c, i32 iVersion, Body& b)
{
    c.U32(b.uFlags);
    // Reading a record of version 2 or below turns the players flag on, since KillActor would
    // otherwise pass over the player characters.
    if (c.IsReading() && iVersion <= 2)
        b.uFlags |= FLAG_PLAYERS;
    auto Guid = [](Orvan_RecordCodec& rc, u32& ru) { rc.U32(ru); };
    // Versions 0 and 1 hold exactly one respawn GUID, later ones an array. Either way the result
    // is a list that ChooseRespawnPoint can walk.
    if (iVersion >= 2)
        c.Array(b.auRespawnGuids, 4, Guid);
    else
        c.Elements(b.auRespawnGuids, 1, 4, Guid);
    c.Vector(b.xPosition);
    c.Array(b.axVolumes, Orvan_OrientedVolume::CHUNK_BYTES,
            [](Orvan_RecordCodec& rc, Orvan_OrientedVolume& v) { rc.Box(v.m_xBox).Quat(v.m_xRotation); });
    // The type comes with version 1 and the capsule with version 4. Fields an older record lacks
    // are left as they were in the body.
    if (iVersion >= 1)
        c.U32(b.uType);
    if (iVersion >= 4)
        c.F32(b.fRadius).Vector(b.xSegmentStart).Vector(b.xSegmentEnd);
}

void Dosk_ServerEntity_DeathVolume::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    DescribeServerPart(c);
    DescribeBody(c, iVersion, m_xBody);
}

bool Dosk_ServerEntity_DeathVolume::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && (pxMessage->uType == 3 || pxMessage->uType == 4))
    {
        // Only the active bit changes, so the capsule, player and notice flags survive being
        // switched off and on. The base class does not see these two messages.
        m_xBody.uFlags = pxMessage->uType == 3 ? (m_xBody.uFlags | FLAG_ACTIVE) : (m_xBody.uFlags & ~FLAG_ACTIVE);
        return true;
    }
    return Orvan_Entity_Server::HandleMessage(pxMessage);
}

bool Dosk_ServerEntity_DeathVolume::Contains(const Orvan_Vector_3& xPoint) const
{
    const Body& b = m_xBody;
    // The capsule replaces the boxes; a volume with this flag does not look at them.
    if (b.uFlags & FLAG_CAPSULE)
    {
        // Position minus point: the capsule's axis is taken mirrored through the position.
        const Orvan_Vector_3 d = b.xPosition - xPoint;
        Orvan_Vector_3 a = b.xSegmentEnd - b.xSegmentStart;
        const float fLength = a.Length();
        // A segment of no length leaves the axis at zero. Then t is 0 and passes the range check,
        // and the test becomes a sphere around the start point.
        if (fLength != 0.0f)
            a = a * (1.0f / fLength);
        // Here t is the distance along the axis, and points beyond either end are out, so the ends
        // are flat. With a segment from (0, 0, 0) to (0, 4, 0) and radius 1, d = (0.5, 3, 0) gives
        // t = 3 and a squared distance of 0.25, which is inside; d = (0, 4.5, 0) gives t = 4.5 and
        // is out.
        const float t = (d - b.xSegmentStart).Dot(a);
        if (!(t >= 0.0f && t <= fLength))
            return false;
        return (d - (b.xSegmentStart + a * t)).LengthSquared() <= b.fRadius * b.fRadius;
    }
    // The boxes are stored relative to the volume's position, so the point is moved into that
    // space once for all of them.
    const Orvan_Vector_3 xLocal = xPoint - b.xPosition;
    for (u32 i = 0; i < b.axVolumes.Size(); ++i)
        if (b.axVolumes[i].Contains(xLocal))
            return true;
    return false;
}

// The active flag is not looked at, so a volume that is switched off still answers for its space.
bool Dosk_ServerEntity_DeathVolume::IsPositionInAnyDeathVolume(const Orvan_Vector_3& xPoint)
{
    bool bInside = false;
    s_xList.ForEach([&](const Dosk_ServerEntity_DeathVolume* pxVolume) {
        if (!bInside && pxVolume->Contains(xPoint))
            bInside = true;
    });
    return bInside;
}

void Dosk_ServerEntity_DeathVolume::Update()
{
    Orvan_Entity_Server::Update();
    if (!IsActive())
        return;
    Dosk_ServerEntity_Actor::s_xList.ForEach([this](Dosk_ServerEntity_Actor* pxActor) {
        // The active flag is tested again for each actor, so a volume switched off during the walk
        // takes no more of them.
        if (!pxActor->IsDestroyed() && IsActive())
            KillActor(*pxActor);
    });
    Dosk_ServerEntity_DestructibleObject::s_xList.ForEach([this](Dosk_ServerEntity_DestructibleObject* pxObject) {
        // Objects skip the type, player and move checks that actors go through; being inside and
        // having the settings bit is enough.
        if (!pxObject->IsDestroyed() && Contains(pxObject->GetVTPosition()) &&
            (pxObject->GetSettings() & DESTRUCTIBLE_DIES_IN_VOLUMES))
            pxObject->MakeDeadByMessage(nullptr);
    });
}

void Dosk_ServerEntity_DeathVolume::KillActor(Dosk_ServerEntity_Actor& rxActor) const
{
    if (!rxActor.IsActive())
        return;
    const bool bPlayer = IsPlayerCharacterGuid(rxActor.GetGUID());
    // Player characters are recognised by GUID, 2000 to 2003, and are taken only by volumes with
    // the players flag. Other actors do not need a flag.
    if (bPlayer && !(m_xBody.uFlags & FLAG_PLAYERS))
        return;
    if (!rxActor.IsVulnerableTo(m_xBody.uType) || !Contains(rxActor.GetVTPosition()))
        return;
    if (rxActor.IsDowned())
    {
        bool bHasMove = false;
        const u32 uMove = CurrentMoveHash(rxActor, bHasMove);
        // A downed actor is taken only if it has no move or is in one of the listed ones, so a
        // different move is not interrupted.
        if (bHasMove && std::find(std::begin(DOWNED_MOVES), std::end(DOWNED_MOVES), uMove) == std::end(DOWNED_MOVES))
            return;
    }
    // The notice is optional: if no message can be made, the death is still counted and the
    // respawn still happens.
    if (bPlayer && (m_xBody.uFlags & FLAG_DEATH_NOTICE))
        if (Orvan_Message* pxNotice = Orvan_Network::CreateMessage(MSG_DEATH_NOTICE, 0, GetClassification(), nullptr))
        {
            pxNotice->UseGuaranteedDelivery();
            Send(pxNotice, rxActor.GetGUID());
        }
    if (bPlayer)
        Dosk_Game_Core::IncrementDeaths();
    RespawnActor(&rxActor, ChooseRespawnPoint(&rxActor));
    if (m_xBody.uType == 0)
        Splash(rxActor);
}

u32 Dosk_ServerEntity_DeathVolume::SplashEffectFor(u32 uMaterialType)
{
    // Four material types have a splash of their own. The rest get the default, including the 0
    // that Splash passes when its ray hits nothing.
    switch (uMaterialType)
    {
    case 14:
        return 0x28FD1201u;
    case 15:
        return 0xC34827FCu;
    case 16:
        return 0x4542C7A5u;
    case 17:
        return 0x0AD10115u;
    default:
        return SPLASH_DEFAULT;
    }
}

void Dosk_ServerEntity_DeathVolume::Splash(const Dosk_ServerEntity_Actor& rxActor) const
{
    const Orvan_Vector_3& p = rxActor.Orvan_ServerEntity_PhysicalObject::GetPosition();
    // With y pointing down, subtracting lifts the start above the actor, so the downward ray can
    // also find a surface the actor has already sunk into.
    const Orvan_Vector_3 xStart(p.x, p.y - SPLASH_LIFT, p.z);
    const Orvan_Vector_3 xDown(0.0f, 1.0f, 0.0f);
    const Orvan_LOS_InputData xInput(xStart, xDown, m_uGUID, SPLASH_RAY_LENGTH);
    const Orvan_LOS_OutputData* pxOutput = Orvan_LOS::TestAgainstEnvironment(&xInput);
    // If the ray hits nothing, the full ray length is used and the effect still appears, below the
    // actor.
    const float fDistance = pxOutput ? pxOutput->m_fFraction : SPLASH_RAY_LENGTH;
    const u32 uType =
        pxOutput ? Dosk_Material_System::GetMaterialTypeFromMaterialID(static_cast<short>(pxOutput->m_uMaterial)) : 0;
    // The effect is placed SPLASH_GAP short of the end of the ray, so just above the surface, and
    // points up.
    Orvan_PFX_Entity_Effect::Create(xStart + xDown * (fDistance - SPLASH_GAP), Orvan_Vector_3(0.0f, -1.0f, 0.0f),
                                    SplashEffectFor(uType), nullptr, 15);
}

unsigned int Dosk_ServerEntity_DeathVolume::ChooseRespawnPoint(const Dosk_ServerEntity_Actor* pxActor) const
{
    if (!pxActor)
        return OWN_RESPAWN;
    const Dosk_ServerEntity_Actor* pxPartner = nullptr;
    const bool bPlayer = Dosk_ServerEntity_Player::s_xList.FindLive(pxActor->GetGUID()) != nullptr;
    if (bPlayer)
    {
        // The partner is the other player when two play locally, or the first active buddy when
        // one does. An actor that is not a player has no partner, so the check for a shared place
        // below does not apply to it.
        if (Dosk_Settings::s_uNumberOfLocalPlayers == 2)
            pxPartner = Dosk_ServerEntity_Player::s_xList.FindLive(pxActor->GetGUID() == 2000 ? 2001 : 2000);
        else if (Dosk_Settings::s_uNumberOfLocalPlayers == 1)
            Dosk_ServerActor_NPC::s_xBuddies.ForEach([&pxPartner](Dosk_ServerActor_NPC* pxBuddy) {
                if (!pxPartner && pxBuddy->IsActive())
                    pxPartner = pxBuddy;
            });
    }
    u32 uChosen = 999;
    u32 uFallback = 999;
    // The list is in order of preference: the first entry to set uChosen ends the loop, with 999
    // standing for nothing chosen yet.
    for (u32 i = 0; i < m_xBody.auRespawnGuids.Size() && uChosen == 999; ++i)
    {
        const u32 uGuid = m_xBody.auRespawnGuids[i];
        if (uGuid == OWN_RESPAWN)
        {
            // The actor's own location counts as an entry only if one has been stored; otherwise
            // the search moves on.
            if (pxActor->IsRespawnLocationStored())
                uChosen = uGuid;
            continue;
        }
        const Dosk_ServerEntity_Respawn* pxPoint = uGuid == 999 ? nullptr : Dosk_ServerEntity_Respawn::s_xList.FindLive(uGuid);
        if (!pxPoint || !pxPoint->IsEnabled() || pxPoint->IsRespawnPointBlocked())
            continue;
        // A point within 0.001 of the partner's respawn position is held back so that the two do
        // not appear in one place. If the list is A, B and the partner has A, B is chosen; if B is
        // blocked, A is used after all.
        if (pxPartner && (pxPartner->GetRespawnPosition() - pxPoint->GetPosition()).LengthSquared() < COINCIDE_SQUARED)
            uFallback = uGuid;
        else
            uChosen = uGuid;
    }
    if (uChosen == 999)
        uChosen = uFallback;
    // The result is never 999. When no entry can be used, the answer is the actor's own location,
    // without asking whether one is stored.
    return uChosen == 999 ? OWN_RESPAWN : uChosen;
}

void Dosk_ServerEntity_DeathVolume::RespawnActor(Dosk_ServerEntity_Actor* pxActor, unsigned int uRespawnGuid) const
{
    if (!pxActor)
        return;
    bool bHasMove = false;
    // An actor already in this move is left alone, so callers may ask again every frame without
    // restarting it. The call has to stand first, because it fills bHasMove.
    if (CurrentMoveHash(*pxActor, bHasMove) == MOVE_DEATH_VOLUME && bHasMove)
        return;
    // The actor's stored place is overwritten only by a point that is still live. With
    // OWN_RESPAWN, or a GUID that finds nothing, it goes back to the place it already had.
    if (uRespawnGuid != OWN_RESPAWN)
        if (const Dosk_ServerEntity_Respawn* pxPoint =
                uRespawnGuid == 999 ? nullptr : Dosk_ServerEntity_Respawn::s_xList.FindLive(uRespawnGuid))
        {
            // Position and heading are stored before the message is built, because the message
            // takes both from the actor below.
            pxActor->SetRespawnPosition(pxPoint->GetPosition());
            pxActor->SetRespawnOri(Dosk_ServerEntity_Respawn::HeadingOf(pxPoint->GetOrientation()));
        }
    Orvan_Message* pxStart =
        Orvan_Network::CreateMessage(Dosk_Msg_Move_Start::TYPE_START, MOVE_START_BYTES, GetClassification(), nullptr);
    if (!pxStart)
        return;
    // Without room for the whole payload the message is destroyed unsent, and the actor stays
    // where it is until a later call.
    if (!pxStart->HasData(MOVE_START_BYTES))
    {
        Orvan_Network::DestroyMessage(pxStart);
        return;
    }
    u8* p = pxStart->GetData();
    // Clearing the payload first means that bytes none of the writes below fill go out as zero.
    std::memset(p, 0, MOVE_START_BYTES);
    Dosk_Msg_Move_Start::Write(p, MOVE_DEATH_VOLUME, false, true, nullptr);
    // The volume's own data follows the general move data: the type at byte 36, the position at 40
    // to 51 and the heading at 52 to 55, all big-endian. The receiver has to read the same
    // offsets, and MOVE_START_BYTES has to cover at least 56 bytes.
    Orvan_BE_WriteU32(p + 36, m_xBody.uType);
    const Orvan_Vector_3& r = pxActor->GetRespawnPosition();
    Orvan_BE_WriteF32(p + 40, r.x);
    Orvan_BE_WriteF32(p + 44, r.y);
    Orvan_BE_WriteF32(p + 48, r.z);
    Orvan_BE_WriteF32(p + 52, pxActor->GetRespawnOri());
    pxStart->UseGuaranteedDelivery();
    Send(pxStart, pxActor->GetGUID());
}
