/*
 * Gathers NPCs into a mob, sends its members at targets, carries the mob over a level transition
 * and passes control to and from Wibb. Messages enter through HandleMessage; recruiting and orders
 * also need the mob power. The mob is a list of GUIDs, newest recruit first, which GetMobMembers
 * clears of dead entries and resolves to pointers whenever the members are needed. A drop-off
 * message has to arrive before the command that brings Wibb out, since that command teleports her
 * to the remembered point.
 */
#include "game/characters/Dosk_ServerEntity_Trune.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/characters/Dosk_Trune_Message.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_Respawn.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Worked out again by the constructor and at the start of IssueMobRecruit, so a value set in
// between does not last.
f32 Dosk_ServerEntity_Trune::s_fMobRecruitRadius = 10.0f;
// The whole width of the cone: 135 degrees reach 67.5 to either side of her facing.
f32 Dosk_ServerEntity_Trune::s_fMobRecruitAngleInDegrees = 135.0f;
// A one-time request: Update acts on it and then clears it.
bool Dosk_ServerEntity_Trune::s_bActivateTransitionalMobMembers = false;
Orvan_Hashed_List<Dosk_ServerEntity_Trune> Dosk_ServerEntity_Trune::s_xList(4);

namespace
{
typedef Dosk_Trune_Messages M;
typedef Dosk_ServerEntity_DestructibleObject Destructible;
constexpr float DEGREES_PER_RADIAN = 57.29578f;

// A downed NPC passes this test. IssueMobRecruit turns those away itself, while ForceMobRecruit
// takes them.
bool IsEligible(const Dosk_ServerActor_NPC& rxNpc)
{
    const u32 s = rxNpc.GetStateFlags();
    return rxNpc.IsActive() && rxNpc.GetHealth() > 0.0f && !rxNpc.IsDestroyed() &&
           (s & Dosk_ServerEntity_Actor::STATE_MOBABLE) && !(s & Dosk_ServerEntity_Actor::STATE_TRANSITIONAL_MOB) &&
           !(s & Dosk_ServerEntity_Actor::STATE_IN_MOB);
}

// Never true together with IsEligible, which wants the transitional state clear. Activity and
// health are not asked for here; both users send MSG_ACTIVATE before they recruit the NPC.
bool IsWaitingTransitional(const Dosk_ServerActor_NPC& rxNpc)
{
    const u32 s = rxNpc.GetStateFlags();
    return !rxNpc.IsDestroyed() && (s & Dosk_ServerEntity_Actor::STATE_TRANSITIONAL_MOB) &&
           !(s & Dosk_ServerEntity_Actor::STATE_IN_MOB);
}

// The NPC list walked in its order (the walk locks it and purges it at the
// end); the walk stops when the step returns true.
template <class F> void WalkNpcs(F&& fnStep)
{
    // The list's walk has no early end of its own, so after a step returns true the remaining NPCs
    // are still visited but passed over.
    bool bDone = false;
    Dosk_ServerActor_NPC::s_xList.ForEach([&](Dosk_ServerActor_NPC* pxNpc) {
        if (!bDone && !pxNpc->IsDestroyed())
            bDone = fnStep(*pxNpc);
    });
}

// Picks the line that suits the task; -1 means that nothing is to be said, so callers test for 0
// or more before playing it.
int TaskLine(u32 uTask, int iDestroy, int iBuild, int iWait)
{
    switch (uTask)
    {
    case Destructible::TASK_DESTROY: return iDestroy;
    case Destructible::TASK_BUILD:
    case Destructible::TASK_BUILD_BY_DAMAGE: return iBuild;
    case Destructible::TASK_WAIT: return iWait;
    default: return -1;
    }
}

// The live destructible that can be worked at: none for an inactive one or
// one without health (bUsable false then).
Destructible* FindTargetObject(unsigned int uGUID, bool& rbUsable)
{
    Destructible* pxObject = uGUID == 999 ? nullptr : Destructible::s_xList.FindLive(uGUID);
    // Finding no destructible counts as usable, because the GUID may belong to an NPC. Only a
    // destructible that is no mob target or has no health left stops the order.
    rbUsable = pxObject == nullptr || ((pxObject->GetSettings() & Destructible::SETTING_MOB_TARGET) &&
                                       pxObject->GetHealth() > 0.0f);
    return pxObject;
}
} // namespace

void Dosk_ServerEntity_Trune::AddConsoleCommands()
{
    Orvan_CommandConsole::AddVar(u"Trune.ActivateTransitionalMobMembers", &s_bActivateTransitionalMobMembers,
                                 Orvan_CommandConsole::REMOVE_AT_RESET, 0);
}

float Dosk_ServerEntity_Trune::RecruitRadiusForMobLevel()
{
    return Dosk_PlayerUpgrades::GetTruneMobLevel() == 1 ? RECRUIT_RADIUS_LEVEL_1 : RECRUIT_RADIUS;
}

bool Dosk_ServerEntity_Trune::IsMobPowerEnabled()
{
    return (Dosk_PlayerUpgrades::GetAllFlags() & UPGRADE_MOB_POWER) != 0;
}

Dosk_ServerEntity_Trune::Dosk_ServerEntity_Trune(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Player(uGUID, CLASS_TRUNE)
{
    s_xList.Insert(this);
    s_fMobRecruitRadius = RecruitRadiusForMobLevel();
}

// The members are not told: they keep their own mob state.
Dosk_ServerEntity_Trune::~Dosk_ServerEntity_Trune() { s_xList.Remove(this); }

void Dosk_ServerEntity_Trune::PurgeMembers() const
{
    // This changes m_auMembers from inside const methods, so a loop over m_auMembers itself must
    // not call PurgeMembers or GetMobMembers.
    m_auMembers.erase(std::remove_if(m_auMembers.begin(), m_auMembers.end(),
                                     [](u32 uGUID) { return Dosk_ServerActor_NPC::s_xList.FindLive(uGUID) == nullptr; }),
                      m_auMembers.end());
}

// The result is a separate list in mob order, so callers can recruit or give orders while they
// walk it. The pointers are meant for use at once; only the GUIDs are kept.
std::vector<Dosk_ServerActor_NPC*> Dosk_ServerEntity_Trune::GetMobMembers() const
{
    PurgeMembers();
    std::vector<Dosk_ServerActor_NPC*> apxMembers;
    apxMembers.reserve(m_auMembers.size());
    for (u32 uGUID : m_auMembers)
        if (Dosk_ServerActor_NPC* pxNpc = Dosk_ServerActor_NPC::s_xList.FindLive(uGUID))
            apxMembers.push_back(pxNpc);
    return apxMembers;
}

// Joins at the tail and tells the NPC nothing, unlike Recruit, which sends the message and puts
// the NPC at the head.
void Dosk_ServerEntity_Trune::AppendMobMember(unsigned int uNpcGUID)
{
    if (std::find(m_auMembers.begin(), m_auMembers.end(), uNpcGUID) == m_auMembers.end())
        m_auMembers.push_back(uNpcGUID);
}

bool Dosk_ServerEntity_Trune::SendEmpty(u16 uType, unsigned int uDestination) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return false;
    Send(pxMessage, uDestination);
    return true;
}

bool Dosk_ServerEntity_Trune::Recruit(Dosk_ServerActor_NPC& rxNpc)
{
    const u32 uGUID = rxNpc.GetGUID();
    // The list is touched only after the message could be made, so an NPC that was never asked
    // does not become a member.
    if (!SendEmpty(M::MOB_RECRUIT, uGUID))
        return false;
    // An NPC that left the mob and joins again moves to the head once.
    m_auMembers.erase(std::remove(m_auMembers.begin(), m_auMembers.end(), uGUID), m_auMembers.end());
    // With 7, 4, 9 in the list and 9 joining again, the result is 9, 7, 4.
    m_auMembers.insert(m_auMembers.begin(), uGUID);
    return true;
}

// Recruits every eligible NPC that stands within the radius and inside the cone in front of her.
// The walk only collects them, and the joining follows.
void Dosk_ServerEntity_Trune::IssueMobRecruit()
{
    s_fMobRecruitRadius = RecruitRadiusForMobLevel();
    const float fRadiusSq = s_fMobRecruitRadius * s_fMobRecruitRadius;
    const float fHalfAngle = s_fMobRecruitAngleInDegrees * 0.5f;
    const Orvan_Vector_3 xOwn = GetPosition();
    // The physics object's orientation is preferred when there is one; the entity's own serves
    // otherwise.
    const Orvan_Matrix_3x3& O = m_pxPhysicsObject != nullptr ? m_pxPhysicsObject->GetOrientation() : GetOrientation();
    // Her facing: the orientation applied to (0, 0, 1).
    const Orvan_Vector_3 f(O[2], O[5], O[8]);
    std::vector<Dosk_ServerActor_NPC*> apxJoining;
    WalkNpcs([&](Dosk_ServerActor_NPC& rxNpc) {
        if (!IsEligible(rxNpc) || rxNpc.IsDowned())
            return false;
        const Orvan_Vector_3 d = rxNpc.GetPosition() - xOwn;
        const float fLengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
        // Squares are compared to spare a root for NPCs out of reach. One exactly at the radius is
        // left out.
        if (!(fLengthSq < fRadiusSq))
            return false;
        Orvan_Vector_3 n = d;
        // An NPC at exactly her place has no direction, and dividing by its zero length must be
        // avoided. Its vector stays zero, which gives a dot product of 0, an angle of 90 degrees,
        // and so no place in the default cone.
        if (fLengthSq > 0.0f)
            n = d * (1.0f / std::sqrt(fLengthSq));
        float fDot = f.x * n.x + f.y * n.y + f.z * n.z;
        // Rounding can bring the product of two unit vectors slightly above 1, where acos gives no
        // number and an NPC straight ahead would fail the test below.
        fDot = fDot > 1.0f ? 1.0f : (fDot < -1.0f ? -1.0f : fDot);
        // A dot product of 0.5 is 60 degrees and passes the default limit of 67.5; a dot product
        // of 0 is 90 degrees and does not.
        if (!(std::fabs(std::acos(fDot) * DEGREES_PER_RADIAN) <= fHalfAngle))
            return false;
        apxJoining.push_back(&rxNpc);
        return false;
    });
    // Joining changes the NPC lists, so it waits until the walk is over.
    for (Dosk_ServerActor_NPC* pxNpc : apxJoining)
        if (Recruit(*pxNpc))
            PlayDialogueEvent(LINE_GATHER);
}

// Takes one named NPC without looking at distance or facing, and without the gather line.
void Dosk_ServerEntity_Trune::ForceMobRecruit(unsigned int uNpcGUID)
{
    Dosk_ServerActor_NPC* pxNpc = uNpcGUID == 999 ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(uNpcGUID);
    if (pxNpc != nullptr && IsEligible(*pxNpc))
        Recruit(*pxNpc);
}

unsigned int Dosk_ServerEntity_Trune::FindNearestAvailableMobMemberToTarget(unsigned int uTargetGuid) const
{
    float fBest = 1.0e30f;
    unsigned int uResult = 999;
    const Destructible* pxObject = uTargetGuid == 999 ? nullptr : Destructible::s_xList.FindLive(uTargetGuid);
    // Looked up only when the GUID is not a destructible's, so at most one of the two targets is
    // set.
    const Dosk_ServerActor_NPC* pxNpc =
        uTargetGuid == 999 || pxObject != nullptr ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(uTargetGuid);
    for (const Dosk_ServerActor_NPC* pxMember : GetMobMembers())
    {
        // Members already at work or downed are never chosen, so the result is 999 when the whole
        // mob is busy.
        if (pxMember->IsCarringOutMobOrder() || pxMember->IsDowned())
            continue;
        Orvan_Vector_3 d = pxMember->GetPosition();
        if (pxObject != nullptr)
            d = d - pxObject->GetPosition();
        else if (pxNpc != nullptr)
            d = d - pxNpc->GetPosition();
        const float fSq = d.x * d.x + d.y * d.y + d.z * d.z;
        // On equal distances the member met first stays, which is the one nearer the head of the
        // list.
        if (fSq < fBest)
        {
            fBest = fSq;
            uResult = pxMember->GetGUID();
        }
    }
    return uResult;
}

// Tries the nearest free member first and, if it does not take the order, offers it to the members
// in turn. The leader's line is played before anyone is chosen, so it is heard even when no member
// accepts.
void Dosk_ServerEntity_Trune::IssueMobOrder(unsigned int uTargetGuid)
{
    bool bUsable = true;
    Destructible* pxObject = FindTargetObject(uTargetGuid, bUsable);
    if (!bUsable)
        return;
    // Without a destructible the order counts as an attack on an enemy, and the task stays unused.
    const u32 uTask = pxObject != nullptr ? pxObject->GetMobTask() : 0;
    const int iLine = pxObject != nullptr ? TaskLine(uTask, LINE_DESTROY_OBJECT, LINE_BUILD_OBJECT, LINE_WAIT_THERE)
                                          : LINE_ATTACK_ENEMY;
    if (iLine >= 0)
        PlayDialogueEvent(iLine);
    const unsigned int uChosen = FindNearestAvailableMobMemberToTarget(uTargetGuid);
    Dosk_ServerActor_NPC* pxMember = uChosen == 999 ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(uChosen);
    if (pxMember != nullptr && !pxMember->IsCarringOutMobOrder())
    {
        const Dosk_ServerActor_NPC* pxTargetNpc =
            uTargetGuid == 999 ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(uTargetGuid);
        bool bRanged = false;
        if (pxTargetNpc != nullptr && Dosk_PlayerUpgrades::GetTruneMobLevel() == 2)
        {
            const Orvan_Vector_3 d = pxMember->GetPosition() - pxTargetNpc->GetPosition();
            const float fRange = pxMember->GetWeapon(Rulk_Project_NPCState::WEAPON_RANGED).fMaxRange;
            // Beyond the weapon's reach the member is told to use the ranged attack: with a reach
            // of 5 and a target 6 away, 36 > 25 sets it. Other mob levels and targets that are not
            // NPCs leave it false.
            bRanged = d.x * d.x + d.y * d.y + d.z * d.z > fRange * fRange;
        }
        // Written for true and false alike, so a choice from an earlier order does not linger, and
        // before HandleMobOrder so that it is in place when the order starts.
        pxMember->SetNPCFlag(Dosk_ServerActor_NPC::NPC_RANGED_ATTACK, bRanged);
        if (pxMember->HandleMobOrder(uTargetGuid))
        {
            if (pxObject != nullptr)
            {
                const int iMemberLine =
                    TaskLine(uTask, LINE_MEMBER_DESTROY_OBJECT, LINE_MEMBER_BUILD_OBJECT, LINE_MEMBER_WAIT);
                if (iMemberLine >= 0)
                    pxMember->PlayDialogueEvent(iMemberLine);
                // Cleared only once a member has accepted; a refused order leaves the setting as
                // it was.
                pxObject->SetSettings(pxObject->GetSettings() & ~Destructible::SETTING_RECALLED);
            }
            else
                pxMember->PlayDialogueEvent(LINE_MEMBER_ATTACK_ENEMY);
            return;
        }
    }
    // The whole mob is asked here, including members that the search passed over as busy or
    // downed; HandleMobOrder decides, and the first to accept ends the search.
    for (Dosk_ServerActor_NPC* pxOther : GetMobMembers())
        if (pxOther->HandleMobOrder(uTargetGuid))
            return;
}

// Saves each member as its skin hash, head first, until the buffer is full. Slots after the last
// member are not written, and the number used is not reported; HandleTransitionLoad skips zeros,
// so a buffer passed on whole should be cleared beforehand.
bool Dosk_ServerEntity_Trune::HandleTransitionSave(unsigned int* puBuffer, unsigned int uCapacity) const
{
    if (puBuffer == nullptr)
        return true;
    unsigned int i = 0;
    for (const Dosk_ServerActor_NPC* pxMember : GetMobMembers())
    {
        if (i >= uCapacity)
            break;
        puBuffer[i++] = pxMember->GetSkinHash();
    }
    return true;
}

// Finds a waiting transitional NPC for each saved skin, then activates and recruits it. As Recruit
// puts each one at the head, a mob saved as A, B, C comes back as C, B, A. A skin with no waiting
// NPC is skipped.
bool Dosk_ServerEntity_Trune::HandleTransitionLoad(const unsigned int* puBuffer, unsigned int uCount)
{
    if (puBuffer == nullptr)
        return true;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        const u32 uSkin = puBuffer[i];
        if (uSkin == 0)
            continue;
        Dosk_ServerActor_NPC* pxFound = nullptr;
        WalkNpcs([&](Dosk_ServerActor_NPC& rxNpc) {
            if (rxNpc.GetSkinHash() != uSkin || !IsWaitingTransitional(rxNpc))
                return false;
            pxFound = &rxNpc;
            // Ends the search, so the first match in list order is the one taken.
            return true;
        });
        if (pxFound == nullptr)
            continue;
        SendEmpty(Dosk_ServerEntity_Actor::MSG_ACTIVATE, pxFound->GetGUID());
        Recruit(*pxFound);
    }
    return true;
}

// Recruits every waiting transitional NPC whatever its skin, collecting them first because joining
// must not happen during the walk.
bool Dosk_ServerEntity_Trune::ActivateTransitionalMobMembers()
{
    std::vector<Dosk_ServerActor_NPC*> apxWaiting;
    WalkNpcs([&](Dosk_ServerActor_NPC& rxNpc) {
        if (IsWaitingTransitional(rxNpc))
            apxWaiting.push_back(&rxNpc);
        return false;
    });
    for (Dosk_ServerActor_NPC* pxNpc : apxWaiting)
    {
        SendEmpty(Dosk_ServerEntity_Actor::MSG_ACTIVATE, pxNpc->GetGUID());
        Recruit(*pxNpc);
        if (Orvan_CommandConsole::IsVerbose())
            Orvan_CommandConsole::Printf("Transitional mob member %i recruited", static_cast<int>(pxNpc->GetGUID()));
    }
    return true;
}

void Dosk_ServerEntity_Trune::KeepWibbAlive()
{
    const Dosk_ServerEntity_Player* pxLive = Dosk_ServerEntity_Player::s_xList.FindLive(WIBB_GUID);
    // Nothing is to be done when Wibb already lives, and nothing can be done without a character
    // maker. If some other character holds her GUID, the next step yields null and none is made.
    if ((pxLive != nullptr && pxLive->GetClassification() == CLASS_WIBB) || s_pfnMakeCharacter == nullptr)
        return;
    // Wibb is made by the character maker of her class.
    Dosk_ServerEntity_Player* pxWibb = pxLive == nullptr ? s_pfnMakeCharacter(WIBB_GUID, CLASS_WIBB) : nullptr;
    if (pxWibb == nullptr)
        return;
    pxWibb->SetBlueprintHash(WIBB_BLUEPRINT);
    Orvan_Blueprint* pxBlueprint = nullptr;
    // Both the result and the pointer are checked before use. Without a blueprint the new Wibb is
    // kept, though not initialised from one, and is still deactivated below.
    if (Orvan_Blueprint_System::GetBlueprint(WIBB_BLUEPRINT_TYPE, WIBB_BLUEPRINT, pxBlueprint) && pxBlueprint)
    {
        pxWibb->InitialiseFromBlueprint(*pxBlueprint);
        pxWibb->SetIsTargetable(false);
    }
    SendEmpty(MSG_DEACTIVATE, WIBB_GUID);
}

void Dosk_ServerEntity_Trune::Update()
{
    Dosk_ServerEntity_Player::Update();
    UpdateLowHealthLine(LINE_LOW_HEALTH);
    KeepWibbAlive();
    if (s_bActivateTransitionalMobMembers)
    {
        ActivateTransitionalMobMembers();
        // Cleared after the pass, so one request from the console recruits once and not on every
        // update.
        s_bActivateTransitionalMobMembers = false;
    }
}

void Dosk_ServerEntity_Trune::SendWibbControl(unsigned int uController) const
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_CONTROL_CHANGE, CONTROL_CHANGE_BYTES, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    if (pxMessage->GetData() == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    // Two words are written, so CONTROL_CHANGE_BYTES must be at least 8.
    Orvan_BE_WriteU32(pxMessage->GetData(), uController);
    Orvan_BE_WriteU32(pxMessage->GetData() + 4, 0);
    Send(pxMessage, WIBB_GUID);
}

// Runs the player's part of the command first, then acts on the Wibb word, but only when it
// differs from the stored state, so that a repeated command does not teleport her or send the
// control message again.
void Dosk_ServerEntity_Trune::HandleCommand(const Orvan_Message* pxMessage)
{
    HandlePlayerCommandMessage(pxMessage->GetData(), pxMessage->uDataSize);
    // A command without the Wibb word changes no Wibb state.
    if (!pxMessage->HasData(Dosk_ClientEntity_Trune_CommandMessage::SIZE))
        return;
    const u32 uState =
        Orvan_BE_ReadU32(pxMessage->GetData() + Dosk_ClientEntity_Trune_CommandMessage::OFFSET_WIBB_STATE);
    if (uState == m_uWibbState)
        return;
    if (uState == DOSK_WIBB_OUT)
    {
        SetAllegiance(ALLEGIANCE_WIBB_OUT);
        Dosk_ServerEntity_Player* pxWibb = Dosk_ServerEntity_Player::s_xList.FindLive(WIBB_GUID);
        const Dosk_ServerEntity_Respawn* pxPoint =
            m_uWibbDropOffGuid == 999 ? nullptr : Dosk_ServerEntity_Respawn::s_xList.FindLive(m_uWibbDropOffGuid);
        // If the drop-off point or Wibb is not found she is not moved, yet control still passes to
        // the player below.
        if (pxWibb != nullptr && pxWibb->GetClassification() == CLASS_WIBB && pxPoint != nullptr)
            pxWibb->TeleportTo(pxPoint->GetPosition(), pxPoint->GetOrientation(), true);
        SendWibbControl(GetControllingPlayer());
        EndImmunity();
    }
    else if (m_uWibbState == DOSK_WIBB_OUT)
    {
        // Leaving the out state undoes the change of allegiance and gives Wibb back to the AI. A
        // change between two other states is only stored.
        SetAllegiance(0);
        SendWibbControl(AI_CONTROL);
    }
    // Stored last, because the branches above compare the new state with the old one.
    m_uWibbState = uState;
}

bool Dosk_ServerEntity_Trune::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    switch (pxMessage->uType)
    {
    case M::MOB_RECRUIT:
        // Without the mob power nothing is passed back, so no horn blows.
        if (IsMobPowerEnabled())
        {
            IssueMobRecruit();
            Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        }
        return true;
    case M::MOB_ORDER:
        if (IsMobPowerEnabled() && pxMessage->HasData(M::MOB_ORDER_SIZE))
        {
            const u32 uTarget = Orvan_BE_ReadU32(pxMessage->GetData());
            // A target of 999 gives no order, but the message still goes back to the client.
            if (uTarget != 999)
                IssueMobOrder(uTarget);
            Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        }
        return true;
    case MSG_COMMAND:
        HandleCommand(pxMessage);
        return true;
    case M::WIBB_DROP_OFF:
        // A message too short to hold the GUID keeps the former drop-off point and plays no line;
        // it is forwarded all the same.
        if (pxMessage->HasData(M::WIBB_DROP_OFF_SIZE))
        {
            m_uWibbDropOffGuid = Orvan_BE_ReadU32(pxMessage->GetData());
            PlayDialogueEvent(LINE_WIBB_ACTIVATED);
        }
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        return true;
    case M::WIBB_FETCH:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        return true;
    default:
        return Dosk_ServerEntity_Player::HandleMessage(pxMessage);
    }
}
