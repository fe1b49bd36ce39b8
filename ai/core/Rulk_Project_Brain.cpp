/*
 * Runs one NPC: it builds behaviours in a pool shared by all brains, sorts incoming messages
 * between itself, its senses, its top behaviour and the base brain, and drives the actor's body
 * frame by frame. Blueprint values and messages set the capability and mode flags, and those flags
 * later decide whether the body is driven, which attack ranges hold and which route links are
 * open. DetermineLargestBehaviourSize has to run before InitialiseMempools, and until that pool
 * exists no behaviour can be made. The actor, the client actor and both helper systems may be
 * null, so they are tested before use.
 */
#include "ai/core/Rulk_Project_Brain.h"

#include "ai/core/Rulk_Behaviour_Manager.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Behaviour.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/Rulk_System.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "ai/core/gamescene/Rulk_Project_Behaviour_Gamescene.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "ai/game/Rulk_Project_Game_Behaviours.h"
#include "engine/core/Orvan_Callback.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mempool.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"

#include <cmath>
#include <map>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Shared by all brains. While it is null, CreateBehaviour returns null and DestroyBehaviour runs
// just the destructor.
Orvan_Mempool* Rulk_Project_Brain::s_pxBehaviourMempool = nullptr;
std::size_t Rulk_Project_Brain::s_uLargestBehaviourSize = 0;
bool Rulk_Project_Brain::s_bRenderAIGuids = false;
bool Rulk_Project_Brain::s_bRenderAIBehaviourStates = false;
bool Rulk_Project_Brain::s_bShowBehaviours = false;
bool Rulk_Project_Brain::s_bRenderAIPathLines = false;

namespace
{
// With AI.ShowBehaviours: where each brain's actor was when its last line
// was printed.
std::map<const Rulk_Project_Brain*, Orvan_Vector_3> s_xShownPlaces;

// Blueprint parameters of the brain.
constexpr u32 HASH_BLOCK_CHANCE = 0xE7FE3C13;
constexpr u32 HASH_ROUTE_FLAG_4 = 0xF4FAC67E;
constexpr u32 HASH_ROUTE_FLAG_1 = 0xF4F8A9CB;
constexpr u32 HASH_ROUTE_FLAG_2 = 0x11B8E342;
constexpr u32 HASH_GAMESCENE_COMBAT = 0x7A26F90C;
constexpr u32 HASH_MAY_STRAFE = 0xB0B2BF5F;

// Behaviour types the brain itself names.
constexpr u32 TYPE_GAMESCENE = 5;
constexpr u32 TYPE_MELEE = 1000;
constexpr u32 TYPE_GRUNT = 1011;
constexpr u32 TYPE_MOB_ACTION = Rulk_Project_Behaviour::TYPE_MOB_ACTION;
constexpr u32 TYPE_MOB_FOLLOW = Rulk_Project_Behaviour::TYPE_MOB_FOLLOW;
constexpr u32 TYPE_DASH = 1023;
constexpr u32 TYPE_BERSERK = 1024;

// Moves of the movement system the brain recognises.
constexpr u32 MOVE_FLINCHES[] = {0xC6B8B83E, 0x4BFD272D, 0xDF352B2F};
constexpr u32 MOVE_LADDERS[] = {0xEA7A582C, 0xC7774864, 0xC6BF102B, 0x415EED4A, 0x41607400, 0xFBDB8C87};

// Has to agree with the size of the allegiance message: one word for the allegiance plus five
// relations is 6 * 4 = 24 bytes.
constexpr u32 PLAYER_ALLEGIANCE_TYPES = 5;
constexpr u32 DORB_CLASS = 0x800A;

// The object is built inside a pool slot, so it must end with an explicit destructor call and a
// Free of the slot, as DestroyBehaviour does, and not with delete.
template <class T> Rulk_Behaviour* Make(void* pSlot, Rulk_Project_Brain* pxBrain) { return new (pSlot) T(pxBrain); }

// The size stands beside the maker so that the pool's slots can be measured, and a class checked
// against them, before anything is constructed.
struct FactoryRow
{
    u32 uType;
    std::size_t uSize;
    Rulk_Behaviour* (*pfnMake)(void*, Rulk_Project_Brain*);
};

// Type ids the game brain makes.
const FactoryRow s_axFactory[] = {
    {Rulk_Behaviour_Manager_Sequential::TYPE, sizeof(Rulk_Behaviour_Manager_Sequential),
     &Make<Rulk_Behaviour_Manager_Sequential>},
    {Rulk_Behaviour_Manager_OneOf::TYPE, sizeof(Rulk_Behaviour_Manager_OneOf), &Make<Rulk_Behaviour_Manager_OneOf>},
    {Rulk_Behaviour_Manager_Random::TYPE, sizeof(Rulk_Behaviour_Manager_Random),
     &Make<Rulk_Behaviour_Manager_Random>},
    {Rulk_Behaviour_Manager_Concurrent::TYPE, sizeof(Rulk_Behaviour_Manager_Concurrent),
     &Make<Rulk_Behaviour_Manager_Concurrent>},
    {Rulk_Behaviour_Gamescene::TYPE, sizeof(Rulk_Project_Behaviour_Gamescene), &Make<Rulk_Project_Behaviour_Gamescene>},
};

bool IsOneOf(u32 uValue, const u32* puList, u32 uCount)
{
    for (u32 i = 0; i < uCount; ++i)
        if (puList[i] == uValue)
            return true;
    return false;
}

// A message made here and handed straight to a handler: 999 when none.
Orvan_Message* MakeMessage(u16 uType, u32 uSize, u32 uOwner)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uSize, 0, nullptr);
    if (pxMessage)
        pxMessage->uDestination = pxMessage->uSender = uOwner;
    return pxMessage;
}

// Words count from 0, so index 1 reads bytes 4 to 7. Nothing is checked here: the caller first
// makes sure with HasData that the payload reaches that far.
u32 PayloadWord(const Orvan_Message* pxMessage, u32 uIndex) { return Orvan_BE_ReadU32(pxMessage->GetData() + 4 * uIndex); }
} // namespace

Rulk_Project_Brain::Rulk_Project_Brain(Rulk_Project_Actor* pxActor)
    : Rulk_Brain(pxActor ? pxActor->GetGUID() : NO_GUID), m_pxActor(pxActor)
{
    // Both allocations may fail and leave null, which is why the methods below test these pointers
    // before using them.
    m_pxKnowledgeSystem = new (std::nothrow) Rulk_Project_Knowledge_System(this);
    m_pxTacticalSystem = new (std::nothrow) Rulk_Project_Tactical_System(this);
    // The senses are made with the brain: an NPC's brain is woken by its
    // activation, never by Initialise, and its blueprint (read before that)
    // sets the senses' ranges.
    if (m_pxKnowledgeSystem)
        m_pxKnowledgeSystem->Initialise();
}

// Calls made from a destructor resolve to this class's versions, so the knowledge callback is
// removed here along with the base's own. Left to the base destructor, it would stay registered
// with a pointer to a dead brain.
Rulk_Project_Brain::~Rulk_Project_Brain()
{
    // The map is keyed by address; a later brain at the same address would otherwise start from
    // this one's last shown place.
    s_xShownPlaces.erase(this);
    // A brain taken away without its Shutdown must not leave callbacks or
    // pooled behaviours behind.
    UnregisterCallbacks();
    // The behaviours go while the knowledge and tactical systems still exist, so none of them
    // outlives the systems of its brain.
    DestroyAllBehaviours();
    if (m_pxKnowledgeSystem)
        m_pxKnowledgeSystem->Shutdown();
    delete m_pxKnowledgeSystem;
    delete m_pxTacticalSystem;
}

void Rulk_Project_Brain::Initialise()
{
    Rulk_Brain::Initialise();
    // The constructor has already initialised the senses, so for a brain that comes through here
    // this is a repeated call, and the knowledge system's Initialise has to bear that.
    if (m_pxKnowledgeSystem)
        m_pxKnowledgeSystem->Initialise();
}

void Rulk_Project_Brain::Shutdown()
{
    Rulk_Brain::Shutdown();
    if (m_pxKnowledgeSystem)
        m_pxKnowledgeSystem->Shutdown();
}

// A parameter that the blueprint lacks leaves the bit as it was, so a default survives; one that
// is present either sets or clears it.
void Rulk_Project_Brain::ReadFlagParameter(const Orvan_Blueprint& rxBlueprint, u32 uHash, u32& ruFlags, u32 uBit)
{
    Orvan_Value xValue;
    if (!rxBlueprint.GetParameterValue(uHash, xValue))
        return;
    // A value of another type than bool counts by its lowest bit: 3 switches the flag on, 2
    // switches it off.
    const bool bOn = xValue.m_uType == Orvan_Value::TYPE_BOOL ? xValue.GetBool() : (xValue.m_uData & 1) != 0;
    ruFlags = bOn ? (ruFlags | uBit) : (ruFlags & ~uBit);
}

void Rulk_Project_Brain::InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint)
{
    Orvan_Value xValue;
    // The chance is a percentage, since CheckForMeleeBlocking compares it with a roll from 0 to
    // 100. An integer parameter is converted, and a missing one keeps the current chance.
    if (rxBlueprint.GetParameterValue(HASH_BLOCK_CHANCE, xValue))
        m_fBlockChance =
            xValue.m_uType == Orvan_Value::TYPE_INTEGER ? static_cast<f32>(xValue.GetInt()) : xValue.GetFloat();
    ReadFlagParameter(rxBlueprint, HASH_ROUTE_FLAG_4, m_uCapabilityFlags, CAP_ROUTE_FLAG_4);
    ReadFlagParameter(rxBlueprint, HASH_ROUTE_FLAG_1, m_uCapabilityFlags, CAP_ROUTE_FLAG_1);
    ReadFlagParameter(rxBlueprint, HASH_ROUTE_FLAG_2, m_uCapabilityFlags, CAP_ROUTE_FLAG_2);
    ReadFlagParameter(rxBlueprint, HASH_GAMESCENE_COMBAT, m_uCapabilityFlags, CAP_GAMESCENE_COMBAT);
    ReadFlagParameter(rxBlueprint, HASH_MAY_STRAFE, m_uCapabilityFlags, CAP_MAY_STRAFE);
    if (m_pxKnowledgeSystem)
        m_pxKnowledgeSystem->InitialiseFromBlueprint(rxBlueprint);
}

void Rulk_Project_Brain::PostLoadInitialise()
{
    // A brain that is still asleep skips all of this; MSG_ACTIVATE calls the method again once the
    // brain is awake, if it has no behaviour by then.
    if (!IsActive() || IsPaused())
        return;
    // A default type of 0 means that the actor has none, and the stack then stays empty.
    if (!m_pxTop && m_pxActor && m_pxActor->GetDefaultBehaviourType() != 0)
        PushNewBehaviour(m_pxActor->GetDefaultBehaviourType(), nullptr);
    // Looked up only after the push above, because the default behaviour may itself have become
    // the top.
    const Rulk_Behaviour_Gamescene* pxGamescene = dynamic_cast<const Rulk_Behaviour_Gamescene*>(m_pxTop);
    // A remembered node brings the actor back to it. A gamescene on top that is in any state other
    // than at its node is already under way and is not disturbed.
    if (m_uGamesceneNodeGUID != NO_GUID && (!pxGamescene || pxGamescene->GetState() == Rulk_Behaviour_Gamescene::STATE_AT_NODE))
    {
        if (Orvan_Message* pxMessage = MakeMessage(MSG_GAMESCENE_TELEPORT, 8, GetOwnerGUID()))
        {
            // The guid goes into the second word, where the teleport case of HandleMessage reads
            // it.
            Orvan_BE_WriteU32(pxMessage->GetData() + 4, m_uGamesceneNodeGUID);
            // Handled on the spot and not sent, so the message still belongs to this method and is
            // destroyed right after.
            DoHandleMessage(pxMessage);
            Orvan_Network::DestroyMessage(pxMessage);
        }
    }
    if (m_pxTacticalSystem)
        m_pxTacticalSystem->SetAvoidance(true);
}

void Rulk_Project_Brain::RegisterCallbacks()
{
    Rulk_Brain::RegisterCallbacks();
    // -1 stands for not registered; the test keeps a repeated call from registering a second
    // callback and losing the handle of the first.
    if (m_iKnowledgeCallback == -1)
    {
        const Orvan_Callback_Float<Rulk_Project_Brain> xCallback(this, &Rulk_Project_Brain::DoKnowledgeUpdate);
        m_iKnowledgeCallback =
            Rulk_System::s_xKnowledgeUpdateScheduler.RegisterCallback(KNOWLEDGE_UPDATE_INTERVAL, &xCallback);
    }
}

void Rulk_Project_Brain::UnregisterCallbacks()
{
    Rulk_Brain::UnregisterCallbacks();
    if (m_iKnowledgeCallback != -1)
    {
        Rulk_System::s_xKnowledgeUpdateScheduler.UnregisterCallback(m_iKnowledgeCallback);
        // Back to -1, so that another call, such as the destructor's after an earlier
        // unregistering, does nothing here and a later registering works again.
        m_iKnowledgeCallback = -1;
    }
}

void Rulk_Project_Brain::DoKnowledgeUpdate(float fElapsed) { UpdateKnowledge(fElapsed); }

void Rulk_Project_Brain::UpdateKnowledge(float fElapsed)
{
    // The scheduler may call at any time while registered, so an inactive or paused brain simply
    // lets the tick pass and learns nothing from it.
    if (IsActive() && !IsPaused() && m_pxKnowledgeSystem && m_pxActor)
        m_pxKnowledgeSystem->Update(fElapsed);
}

// The factory and its pool.

void Rulk_Project_Brain::DetermineLargestBehaviourSize()
{
    // The core behaviours, the table above and the game's own list all share one pool, so the
    // largest class among the three sets the slot size.
    std::size_t uLargest = Rulk_Brain::GetLargestCoreBehaviourSize();
    for (const FactoryRow& rxRow : s_axFactory)
        if (rxRow.uSize > uLargest)
            uLargest = rxRow.uSize;
    u32 uGameCount = 0;
    const Rulk_Project_BehaviourClass* axGame = Rulk_Project_GameBehaviourClasses(uGameCount);
    for (u32 i = 0; i < uGameCount; ++i)
        if (axGame[i].uSize > uLargest)
            uLargest = axGame[i].uSize;
    // Slots keep every class aligned.
    constexpr std::size_t ALIGN = alignof(std::max_align_t);
    // Rounds up to a multiple of the alignment. With an alignment of 16, a size of 100 becomes
    // (100 + 15) / 16 * 16 = 112, while 112 stays 112.
    s_uLargestBehaviourSize = (uLargest + ALIGN - 1) / ALIGN * ALIGN;
}

void Rulk_Project_Brain::InitialiseMempools()
{
    // The old pool is dropped first, so no behaviour may be alive in it when this is called.
    ShutdownMempools();
    // The slot size is still 0 if DetermineLargestBehaviourSize has not run, and CreateBehaviour
    // would then refuse every class as too large.
    s_pxBehaviourMempool = new (std::nothrow) Orvan_Mempool(static_cast<u32>(s_uLargestBehaviourSize), POOL_SLOTS);
}

void Rulk_Project_Brain::ShutdownMempools()
{
    delete s_pxBehaviourMempool;
    s_pxBehaviourMempool = nullptr;
}

// Finds the maker for the type, builds the object in a pool slot and feeds it its config. The
// result is neither activated nor linked; the caller does that or gives it back through
// DestroyBehaviour. Null means no pool, an unknown type, a class too large for a slot or a full
// pool.
Rulk_Behaviour* Rulk_Project_Brain::CreateBehaviour(u32 uType, const Orvan_Message* pxConfig)
{
    if (!s_pxBehaviourMempool)
        return nullptr;
    std::size_t uSize = 0;
    Rulk_Behaviour* (*pfnMake)(void*, Rulk_Project_Brain*) = nullptr;
    for (const FactoryRow& rxRow : s_axFactory)
        if (rxRow.uType == uType)
            uSize = rxRow.uSize, pfnMake = rxRow.pfnMake;
    u32 uGameCount = 0;
    const Rulk_Project_BehaviourClass* axGame = Rulk_Project_GameBehaviourClasses(uGameCount);
    // The game's list is searched only when the table above had no match, so a game class cannot
    // replace a type that the table already makes.
    for (u32 i = 0; i < uGameCount && !pfnMake; ++i)
        if (axGame[i].uType == uType)
            uSize = axGame[i].uSize, pfnMake = axGame[i].pfnMake;
    // Checked before construction, since a class larger than its slot would write over the
    // neighbouring one.
    if (!pfnMake || uSize > s_pxBehaviourMempool->GetElementSize())
        return nullptr;
    void* pSlot = s_pxBehaviourMempool->Allocate();
    if (!pSlot)
        return nullptr;
    Rulk_Behaviour* pxBehaviour = pfnMake(pSlot, this);
    // The config arrives before activation, so DoActivate can already rely on it. Whether the
    // behaviour accepted the message is not passed on.
    if (pxConfig)
        pxBehaviour->DoHandleMessage(pxConfig, true);
    return pxBehaviour;
}

// Takes the pointer by reference and clears it, so the caller is not left holding the address of a
// freed slot. Null is accepted.
void Rulk_Project_Brain::DestroyBehaviour(Rulk_Behaviour*& rpxBehaviour)
{
    if (!rpxBehaviour)
        return;
    // The destructor must run before Free, because afterwards the slot may be handed out again.
    rpxBehaviour->~Rulk_Behaviour();
    if (s_pxBehaviourMempool)
        s_pxBehaviourMempool->Free(rpxBehaviour);
    rpxBehaviour = nullptr;
}

void Rulk_Project_Brain::AddConsoleCommands()
{
    using OCC = Orvan_CommandConsole;
    using RT = Rulk_Project_Tactical_System;
    using RM = Rulk_Project_Route_Manager;
    constexpr OCC::REMOVE KEEP = OCC::REMOVE_AT_SHUTDOWN;
    OCC::AddVar(u"AI.Render Actor Guids", &s_bRenderAIGuids, KEEP, 0);
    OCC::AddVar(u"AI.Render AI Behaviour States", &s_bRenderAIBehaviourStates, KEEP, 0);
    OCC::AddVar(u"AI.Render AI Path Lines", &s_bRenderAIPathLines, KEEP, 0);
    OCC::AddVar(u"AI.Ladder Node Radius", &RT::s_fLadderPositionThreshold, 0.1f, 1.0f, KEEP, 0);
    OCC::AddVar(u"AI.Jump Node Radius", &RT::s_fJumpPositionThreshold, 0.1f, 1.0f, KEEP, 0);
    OCC::AddVar(u"AI.Switch Target Check Frequencey", &RT::s_fSwitchTargetTime, 0.5f, 10.0f, KEEP, 0);
    OCC::AddVar(u"AI.Set Knockdown dazed timer", &RT::s_fKnockdownDazedTimerNormal, 0.2f, 5.0f, KEEP, 0);
    OCC::AddVar(u"AI.Range(squared!) to inform Allies on alerted", &RT::s_fRangeSqToInformAllies, 1.0f, 100.0f, KEEP,
                0);
    // A second name for the flag registered above as "AI.Render AI Behaviour States"; either one
    // changes the same variable.
    OCC::AddVar(u"AI.RenderAIBehaviourStates", &s_bRenderAIBehaviourStates, KEEP, 0);
    OCC::AddVar(u"AI.Check Nearby Threats", &RT::s_bGruntCheckNearbyThreats, KEEP, 0);
    OCC::AddVar(u"AI.Max Attackers", &RT::s_iGruntMaxAttackers, 1, 10, KEEP, 0);
    OCC::AddVar(u"AI.Waypoint Weight Route Addition", &RM::s_uRouteWaypointWeightAddition, 0u, 40u, KEEP, 0);
    OCC::AddVar(u"AI.Waypoint Weight Enable", &RM::s_bEnableWaypointWeights, KEEP, 0);
    OCC::AddVar(u"AI.ShowBehaviours", &s_bShowBehaviours, KEEP, 0);
}

// Mob membership.

void Rulk_Project_Brain::InitialiseMobMember(u32 uPlayerGUID)
{
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    const Rulk_Project_Actor* pxPlayer =
        uPlayerGUID == NO_GUID ? rxWorld.FindPlayerForMetaGUID(2023) : rxWorld.FindPlayer(uPlayerGUID);
    // Tested before anything is torn down, so an unknown player leaves the NPC with its old
    // behaviours, allegiance and guard zone.
    if (!pxPlayer)
        return;
    DestroyAllBehaviours();
    if (Orvan_Message* pxMessage = MakeMessage(MSG_PUSH_BEHAVIOUR, 16, GetOwnerGUID()))
    {
        // The second word is the type that the push case reads; the player's guid in the third
        // travels on with the same message as the new behaviour's config.
        Orvan_BE_WriteU32(pxMessage->GetData() + 4, TYPE_MOB_FOLLOW);
        Orvan_BE_WriteU32(pxMessage->GetData() + 8, pxPlayer->GetGUID());
        DoHandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
    }
    if (Orvan_Message* pxMessage = MakeMessage(MSG_ALLEGIANCE, 24, GetOwnerGUID()))
    {
        // Copies the player's allegiance and its relations to the five types, so that the NPC
        // takes the same sides. The relations follow the allegiance word: relation 0 at byte 4,
        // relation 4 at byte 20.
        Orvan_BE_WriteU32(pxMessage->GetData(), pxPlayer->GetAllegiance());
        for (u32 i = 0; i < PLAYER_ALLEGIANCE_TYPES; ++i)
            Orvan_BE_WriteU32(pxMessage->GetData() + 4 + 4 * i, pxPlayer->GetRelation(i));
        Orvan_Network::Send(pxMessage, true, true);
    }
    // Without a zone IsTooFarOutsideGuardZone answers false, so the old post no longer limits how
    // far the member may go.
    m_uGuardZoneGUID = NO_GUID;
}

bool Rulk_Project_Brain::HandleMobOrder(u32 uTargetGUID)
{
    // An order against the present target is refused, so repeating it does not restart the action
    // that is already running.
    if (!m_pxTop || uTargetGUID == m_uTargetGUID)
        return false;
    Orvan_Message* pxMessage = MakeMessage(MSG_PUSH_BEHAVIOUR, 16, GetOwnerGUID());
    if (!pxMessage)
        return false;
    // The type word is not filled in: it would be read only by the push case of HandleMessage, and
    // this message goes straight to a behaviour.
    Orvan_BE_WriteU32(pxMessage->GetData() + 8, uTargetGUID);
    bool bResult;
    // A mob member that is just following gets a new action on top of the follow behaviour. Any
    // other top behaviour is reset and given the new target, so that actions do not pile up on the
    // stack with each order.
    if (m_pxTop->GetType() != TYPE_MOB_FOLLOW)
    {
        if (Rulk_Project_Behaviour* pxTop = dynamic_cast<Rulk_Project_Behaviour*>(m_pxTop))
            pxTop->ResetState();
        m_pxTop->DoHandleMessage(pxMessage, false);
        // Counts as carried out whatever the behaviour answered; only a failed push gives false.
        bResult = true;
    }
    else
        bResult = PushNewBehaviour(TYPE_MOB_ACTION, pxMessage);
    Orvan_Network::DestroyMessage(pxMessage);
    return bResult;
}

// Messages.

bool Rulk_Project_Brain::HandleMessage(const Orvan_Message* pxMessage)
{
    // True means that the message is dealt with. Several cases return it even for a payload that
    // is too short, so such a message is dropped without reaching the base brain.
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
        // A second activation is swallowed, so a running behaviour is not activated twice.
        if (!IsActive())
        {
            // The base has to wake the brain and the pause has to be lifted first, because
            // PostLoadInitialise returns at once for an inactive or paused brain.
            Rulk_Brain::HandleMessage(pxMessage);
            SetPausedFlag(false);
            // An empty stack gets its default behaviour; one that already holds a behaviour, for
            // example after loading, just has its top activated.
            if (!m_pxTop)
                PostLoadInitialise();
            else
                m_pxTop->DoActivate();
        }
        return true;
    case MSG_PAUSE:
        if (pxMessage->HasData(5))
        {
            const bool bPause = pxMessage->GetData()[4] != 0;
            // While a cutscene holds the brain, a pause or its release is only noted in a flag.
            // The end of the cutscene reads the flag and applies it.
            if (m_uCapabilityFlags & CAP_CUTSCENE_CONTROL)
            {
                m_uCapabilityFlags =
                    bPause ? (m_uCapabilityFlags | CAP_CUTSCENE_PAUSE_REQUEST) : (m_uCapabilityFlags & ~CAP_CUTSCENE_PAUSE_REQUEST);
                return true;
            }
            // The body is stopped before the pause takes hold. DoPerFrameUpdate does no steering
            // for a paused brain, so the last velocity would otherwise stay on the body.
            if (bPause)
                StandStill();
        }
        return Rulk_Brain::HandleMessage(pxMessage);
    case MSG_GAMESCENE_TELEPORT:
        if (pxMessage->HasData(8) && m_pxActor)
        {
            const u32 uNode = PayloadWord(pxMessage, 1);
            // An unknown node makes no teleport, yet the base brain still gets the message below.
            const Orvan_ServerNode_GamesceneNode* pxNode =
                uNode == NO_GUID ? nullptr : Orvan_ServerNode_GamesceneNode::s_xGamesceneNodeList.FindLive(uNode);
            // 28 bytes are seven floats: three for the position and four for the rotation.
            Orvan_Message* pxTeleport = pxNode ? MakeMessage(MSG_TELEPORT, 28, GetOwnerGUID()) : nullptr;
            if (pxTeleport)
            {
                // Turns the node's Euler angles into a quaternion, stored as x, y, z, w after the
                // position. A turn of 90 degrees about y alone gives sy = cy = 0.707 with sx = sz
                // = 0, so the four words are 0, 0.707, 0, 0.707.
                const Orvan_Euler_3& a = pxNode->GetOrientation();
                const float sx = std::sin(0.5f * a.x), cx = std::cos(0.5f * a.x);
                const float sy = std::sin(0.5f * a.y), cy = std::cos(0.5f * a.y);
                const float sz = std::sin(0.5f * a.z), cz = std::cos(0.5f * a.z);
                const float afWords[7] = {pxNode->GetPosition().x,
                                          pxNode->GetPosition().y,
                                          pxNode->GetPosition().z,
                                          sx * cy * cz + cx * sy * sz,
                                          cx * sy * cz - sx * cy * sz,
                                          cx * cy * sz - sx * sy * cz,
                                          cx * cy * cz + sx * sy * sz};
                for (u32 i = 0; i < 7; ++i)
                    Orvan_BE_WriteF32(pxTeleport->GetData() + 4 * i, afWords[i]);
                Orvan_Network::Send(pxTeleport, true, true);
            }
        }
        return Rulk_Brain::HandleMessage(pxMessage);
    case MSG_GAMESCENE_ATTRACT:
        if (m_uCapabilityFlags & CAP_SWALLOW_ATTRACTION)
            return true;
        return Rulk_Brain::HandleMessage(pxMessage);
    case MSG_GAMESCENE_END:
    case MSG_GAMESCENE_EXIT_AT:
    case MSG_GAMESCENE_CANCEL:
    case MSG_GAMESCENE_EXIT:
    case MSG_GAMESCENE_EXIT_LINK:
    case MSG_GAMESCENE_HOLD:
    case MSG_LOOK_AT:
        // These messages mean something only to a running gamescene. The top gets them first and
        // the base if it declines; with any other behaviour on top they are swallowed.
        if (m_pxTop && m_pxTop->GetType() == TYPE_GAMESCENE)
            return OfferToTop(pxMessage) || Rulk_Brain::HandleMessage(pxMessage);
        return true;
    case MSG_GUARD_ZONE:
        // Stored before the top behaviour hears of it, so that a query made from its handler
        // already uses the new zone.
        if (pxMessage->HasData(4))
            m_uGuardZoneGUID = PayloadWord(pxMessage, 0);
        OfferToTop(pxMessage);
        return true;
    case MSG_MODE: {
        Rulk_Project_Move xMove;
        const Rulk_Project_ClientActor* pxClient = GetClientActor();
        // On a ladder the new mode is dropped, not kept for later, so the right to move cannot be
        // withdrawn halfway up.
        const bool bOnLadder = pxClient && pxClient->GetCurrentMove(xMove) &&
                               IsOneOf(xMove.uHash, MOVE_LADDERS, std::size(MOVE_LADDERS));
        if (!bOnLadder && pxMessage->HasData(4))
        {
            // Only these two bits are taken from the message; the follow option and the rest of
            // the mode flags keep their values.
            const u32 uBits = PayloadWord(pxMessage, 0) & (MODE_MAY_MOVE | MODE_MAY_FIRE);
            m_uModeFlags = (m_uModeFlags & ~(MODE_MAY_MOVE | MODE_MAY_FIRE)) | uBits;
        }
        return true;
    }
    case MSG_PUSH_BEHAVIOUR:
        // The same message is passed on as the config, so the words after the type reach the new
        // behaviour.
        if (pxMessage->HasData(8))
            PushNewBehaviour(PayloadWord(pxMessage, 1), pxMessage);
        return true;
    case MSG_SEE_PLAYERS:
    case MSG_INFORM_ALLIES:
        // The senses have the first say, and the base brain sees the message only if they decline
        // it or do not exist.
        if (m_pxKnowledgeSystem && m_pxKnowledgeSystem->HandleMessage(pxMessage))
            return true;
        return Rulk_Brain::HandleMessage(pxMessage);
    case MSG_SWALLOW_ATTRACTION:
        // The switch is carried by the top bit of the word: 0x80000000 turns it on and 0 turns it
        // off.
        if (pxMessage->HasData(4))
            m_uCapabilityFlags = (PayloadWord(pxMessage, 0) & 0x80000000u) ? (m_uCapabilityFlags | CAP_SWALLOW_ATTRACTION)
                                                                          : (m_uCapabilityFlags & ~CAP_SWALLOW_ATTRACTION);
        return true;
    case MSG_FOLLOW_OPTION:
        if (pxMessage->HasData(4))
            m_uModeFlags = (PayloadWord(pxMessage, 0) & 0x80000000u) ? (m_uModeFlags | MODE_FOLLOW_OPTION)
                                                                    : (m_uModeFlags & ~MODE_FOLLOW_OPTION);
        return true;
    case MSG_FOLLOW:
        if (pxMessage->HasData(12))
        {
            // Searches down the stack, because HandleMobOrder pushes an action above the follow
            // behaviour. The first follow behaviour found gets the guid and the search ends.
            for (Rulk_Behaviour* pxRoot = m_pxTop; pxRoot; pxRoot = pxRoot->GetNextOnStack())
            {
                if (pxRoot->GetType() != TYPE_MOB_FOLLOW)
                    continue;
                if (Rulk_Project_Behaviour* pxFollow = dynamic_cast<Rulk_Project_Behaviour*>(pxRoot))
                    pxFollow->SetFollowedGUID(PayloadWord(pxMessage, 2));
                break;
            }
        }
        return true;
    case MSG_CUTSCENE_CONTROL:
        if (pxMessage->HasData(4))
        {
            // The top bit tells the start of the control from its end. 0x40000000 asks for the
            // actor to be hidden or shown again, and 0x20000000, read at the start only, asks for
            // a pause.
            const u32 uWord = PayloadWord(pxMessage, 0);
            Rulk_Project_ClientActor* pxClient = GetClientActor();
            if (uWord & 0x80000000u)
            {
                // The present pause is saved before the next statement overwrites it. A brain that
                // was paused beforehand is thus paused again afterwards, unless a pause message
                // has changed the flag in between.
                m_uCapabilityFlags = IsPaused() ? (m_uCapabilityFlags | CAP_CUTSCENE_PAUSE_REQUEST)
                                                : (m_uCapabilityFlags & ~CAP_CUTSCENE_PAUSE_REQUEST);
                SetPausedFlag((uWord & 0x20000000u) != 0);
                if (IsPaused())
                    StandStill();
                if ((uWord & 0x40000000u) && pxClient)
                    pxClient->SetInvisibleByCutscene(true);
                m_uCapabilityFlags |= CAP_CUTSCENE_CONTROL;
            }
            else
            {
                // Restores the pause as saved at the start or as last requested during the
                // cutscene, not the one that the cutscene itself had set.
                SetPausedFlag((m_uCapabilityFlags & CAP_CUTSCENE_PAUSE_REQUEST) != 0);
                if (IsPaused())
                    StandStill();
                if ((uWord & 0x40000000u) && pxClient)
                    pxClient->SetInvisibleByCutscene(false);
                m_uCapabilityFlags &= ~CAP_CUTSCENE_CONTROL;
            }
        }
        return true;
    case MSG_LANDED:
        // The answer of the top behaviour is ignored; a landing counts as handled even when the
        // stack is empty.
        OfferToTop(pxMessage);
        return true;
    default:
        return Rulk_Brain::HandleMessage(pxMessage);
    }
}

// The save record.

void Rulk_Project_Brain::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(RECORD_VERSION);
    // The base part comes before the version test, so it is described even when the version is
    // outside the range known here.
    Rulk_Brain::DescribeRecord(c);
    if (iVersion < 0 || iVersion > 5)
        return;
    // The codec works on copies. When writing they supply the values; when reading they keep a
    // record that breaks off from leaving half-read values in these members.
    u32 uNode = m_uGamesceneNodeGUID, uZone = m_uGuardZoneGUID, uMode = m_uModeFlags;
    // The order of these calls is the layout of the record, and each test names the version that
    // brought the field in. A new field therefore needs a higher version, and moving one would
    // misread existing records.
    if (iVersion >= 2)
        c.U32(uNode);
    if (iVersion >= 3)
        c.U32(uZone);
    if (iVersion >= 1 && m_pxKnowledgeSystem)
        m_pxKnowledgeSystem->DescribeRecord(c);
    if (m_pxTacticalSystem)
        m_pxTacticalSystem->DescribeRecord(c);
    if (iVersion >= 4)
        c.U32(uMode);
    // Writing ends here; a failed read ends here too, with the three members below unchanged.
    if (!c.IsReading() || !c.Ok())
        return;
    if (iVersion >= 2)
        m_uGamesceneNodeGUID = uNode;
    if (iVersion >= 3)
        m_uGuardZoneGUID = uZone;
    // A version 4 record is loaded with the follow option switched on whatever its word says,
    // while version 5 is taken as it stands. Versions below 4 hold no mode word and leave the
    // present flags.
    if (iVersion >= 4)
        m_uModeFlags = iVersion == 4 ? (uMode | MODE_FOLLOW_OPTION) : uMode;
}

// Movement and physics of the actor.

Rulk_Project_ClientActor* Rulk_Project_Brain::GetClientActor() const
{
    // Looked up anew on each call and not kept, so the answer can turn null from one call to the
    // next and callers have to test it.
    return GetOwnerGUID() == NO_GUID ? nullptr : Rulk_Project_World::Get().FindClientActor(GetOwnerGUID());
}

void Rulk_Project_Brain::StandStill()
{
    m_uCodeAnimFlags = (m_pxActor && m_pxActor->IsInMob()) ? CODE_STAND_IN_MOB : CODE_STAND;
    // The velocity is cleared only when the brain is the one that drives the body; otherwise just
    // the animation flags change.
    if (m_uCapabilityFlags & CAP_DRIVES_PHYSICS)
        SetLinVelocity({0.0f, 0.0f, 0.0f});
}

void Rulk_Project_Brain::SetPosition(const Orvan_Vector_3& xPosition)
{
    if (m_pxActor)
        m_pxActor->GetBody().SetPosition(xPosition);
}

void Rulk_Project_Brain::SetLinVelocity(const Orvan_Vector_3& xVelocity)
{
    if (m_pxActor)
        m_pxActor->GetBody().SetLinVelocity(xVelocity);
}

void Rulk_Project_Brain::SetOrientation(const Orvan_Matrix_3x3& xOrientation)
{
    if (m_pxActor)
        m_pxActor->GetBody().SetOrientation(xOrientation);
}

void Rulk_Project_Brain::SetOrientation(const Orvan_Euler_3& xAngles)
{
    Orvan_Matrix_3x3 xMatrix;
    xAngles.ToMatrix(xMatrix);
    SetOrientation(xMatrix);
}

void Rulk_Project_Brain::DisableNPCCollisions(bool bDisable)
{
    Orvan_Physics_Object* pxBody = m_pxActor ? m_pxActor->GetBody().GetPhysicsObject() : nullptr;
    if (!pxBody)
        return;
    // The two settings are changed together, so the body ignores or meets dynamic and externally
    // controlled objects alike.
    pxBody->SetIgnoreDynamicObjects(bDisable);
    pxBody->SetIgnoreExternalControlObjects(bDisable);
}

const Orvan_Collision_Object* Rulk_Project_Brain::GetCollisionObject() const
{
    return m_pxActor && m_pxActor->GetBody().GetPhysicsObject() ? m_pxActor->GetBody().GetCollisionObject() : nullptr;
}

void Rulk_Project_Brain::GetActorVelocity(Orvan_Vector_3& rxVelocity) const
{
    const Orvan_Physics_Object* pxBody = m_pxActor ? m_pxActor->GetBody().GetPhysicsObject() : nullptr;
    // Without a body the caller's vector is left untouched, so it should hold a sensible value
    // before the call.
    if (!pxBody)
        return;
    Orvan_Vector_3 xAngular;
    pxBody->GetVelocities(rxVelocity, xAngular);
}

void Rulk_Project_Brain::SetStrafeControl(bool bOn, const Orvan_Vector_3& xDirection)
{
    Rulk_Project_NPCState* pxNPC = m_pxActor ? m_pxActor->GetNPCState() : nullptr;
    if (!pxNPC)
        return;
    if (bOn)
    {
        pxNPC->uFlags |= Rulk_Project_NPCState::FLAG_STRAFE_CONTROL;
        // The heading is measured from +z towards +x: (0, 0, 1) gives 0 and (1, 0, 0) gives a
        // quarter turn. SteerBody turns a heading back with sin for x and cos for z, so the two
        // must stay in step.
        pxNPC->fStrafeHeading = std::atan2(xDirection.x, xDirection.z);
    }
    else
        pxNPC->uFlags &= ~Rulk_Project_NPCState::FLAG_STRAFE_CONTROL;
}

// Only adds bits to the caller's flags and never clears one, so the caller chooses the starting
// set. Ladders depend on the character being a playable one, not on a capability flag.
void Rulk_Project_Brain::SetPathFindingFlags(u32& ruFlags) const
{
    if (m_uCapabilityFlags & CAP_ROUTE_FLAG_1)
        ruFlags |= PATH_LINKS_2;
    if (m_uCapabilityFlags & CAP_ROUTE_FLAG_2)
        ruFlags |= PATH_LINKS_4;
    if (m_uCapabilityFlags & CAP_ROUTE_FLAG_4)
        ruFlags |= PATH_JUMPS;
    if (m_pxActor && Rulk_Project_World::IsPlayerCharacter(m_pxActor->GetCharacterType()))
        ruFlags |= PATH_LADDERS;
}

void Rulk_Project_Brain::DoPerFrameUpdate(float fDt)
{
    Rulk_Brain::DoPerFrameUpdate(fDt);
    // Comes after the base update, which is called for sleeping and paused brains as well;
    // steering and tactics are for running ones.
    if (IsPaused() || !IsActive())
        return;
    SteerBody(fDt);
    if (m_pxTacticalSystem)
        m_pxTacticalSystem->PerFrameUpdate(fDt);
    if (s_bShowBehaviours)
        ShowBehaviour();
}

void Rulk_Project_Brain::ShowBehaviour()
{
    // Prints a full line when the type, state or health has changed since the last one, and
    // otherwise a short line once the actor has moved far enough. A behaviour outside the game's
    // own class logs state -1.
    const Rulk_Project_Behaviour* pxTop = dynamic_cast<const Rulk_Project_Behaviour*>(m_pxTop);
    const u32 uType = m_pxTop ? m_pxTop->GetType() : 0;
    const i32 iState = pxTop ? pxTop->GetLoggedState() : -1;
    if (!m_pxActor)
        return;
    const Orvan_Vector_3 p = m_pxActor->GetPosition();
    const Rulk_Project_Actor* pxTarget =
        m_uTargetGUID != NO_GUID ? Rulk_Project_World::Get().FindActor(m_uTargetGUID) : nullptr;
    // -1 marks the lack of a target in the printed line, where a real distance cannot be negative.
    const float fDistance = pxTarget ? (pxTarget->GetPosition() - p).Length() : -1.0f;
    // Inserts the present place on a brain's first visit and otherwise keeps the stored one, so
    // the first distance measured is 0.
    Orvan_Vector_3& rxShown = s_xShownPlaces.try_emplace(this, p).first->second;
    // The squared distance of 0.25 below means 0.5 units from the place last printed, so a
    // standing actor does not fill the log.
    if (uType == m_uShownType && iState == m_iShownState && m_pxActor->GetHealth() == m_fShownHealth)
    {
        // Where it has got to, for those who follow the fight as it goes.
        if ((p - rxShown).LengthSquared() >= 0.25f)
        {
            rxShown = p;
            Orvan_CommandConsole::Printf("AI %u at (%.2f, %.2f, %.2f) target %u at %.2f", GetOwnerGUID(), p.x, p.y,
                                         p.z, pxTarget ? m_uTargetGUID : 0u, fDistance);
        }
        return;
    }
    rxShown = p;
    m_uShownType = uType;
    m_iShownState = iState;
    m_fShownHealth = m_pxActor->GetHealth();
    Orvan_CommandConsole::Printf("AI %u behaviour %u state %d health %.1f at (%.2f, %.2f, %.2f) target %u at %.2f",
                                 GetOwnerGUID(), uType, iState, m_fShownHealth, p.x, p.y, p.z,
                                 pxTarget ? m_uTargetGUID : 0u, fDistance);
}

// Takes the motion from the first source that offers one: a move in progress, then the animation's
// root motion, and otherwise a standstill. Only root motion is bent by avoidance; a move is
// followed as it is.
void Rulk_Project_Brain::SteerBody(float fDt)
{
    Rulk_Project_ClientActor* pxClient = GetClientActor();
    bool bDrive = (m_uCapabilityFlags & CAP_DRIVES_PHYSICS) && (m_uModeFlags & MODE_MAY_MOVE) && pxClient;
    // A gamescene on top decides alone who drives the body and overrides the flags tested above,
    // so an NPC that may not move can still be moved by its scene.
    if (m_pxTop && m_pxTop->GetType() == TYPE_GAMESCENE)
    {
        const Rulk_Behaviour_Gamescene* pxGamescene = dynamic_cast<const Rulk_Behaviour_Gamescene*>(m_pxTop);
        bDrive = pxGamescene && pxGamescene->IsDrivenByBrain();
    }
    // The client actor is tested again because the gamescene branch replaces the result that
    // included that test.
    if (!bDrive || !m_pxActor || !pxClient)
        return;
    Rulk_Project_Move xMove;
    if (pxClient->GetCurrentMove(xMove))
    {
        if (m_pxTacticalSystem)
            m_pxTacticalSystem->RotateToOrientation(xMove.xOrientation, fDt, -1.0f);
        // A move gives either a velocity or a place. For a place the velocity is cleared, so that
        // physics does not carry the body on from the position just set.
        if (xMove.uFlags & Rulk_Project_ClientActor::MOVE_FLAG_VELOCITY)
            SetLinVelocity(xMove.xVelocity);
        else
        {
            SetLinVelocity({0.0f, 0.0f, 0.0f});
            SetPosition(xMove.xPosition);
        }
        return;
    }
    Orvan_Vector_3 v;
    // No root motion means that the animation stands still; without the zero the body would keep
    // last frame's velocity.
    if (!pxClient->GetRootMotionVelocity(v))
    {
        SetLinVelocity({0.0f, 0.0f, 0.0f});
        return;
    }
    if (pxClient->IsStrafing())
    {
        // Keeps the speed of the root motion but takes the direction from the strafe heading. A
        // speed of 3 at a quarter turn gives (3, 0, 0). Without strafing the motion is relative to
        // the body and is turned by its orientation instead.
        const float s = v.Length();
        const float h = pxClient->GetStrafeHeading();
        v = {s * std::sin(h), 0.0f, s * std::cos(h)};
    }
    else
        v = m_pxActor->GetOrientation() * v;
    const Rulk_Project_NPCState* pxNPC = m_pxActor->GetNPCState();
    // Mob members avoid as a crowd unless their NPC state carries the flag against it; an actor
    // without that state counts as not having the flag.
    const bool bCrowd =
        m_pxActor->IsInMob() && !(pxNPC && (pxNPC->uFlags & Rulk_Project_NPCState::FLAG_MOB_NO_CROWD));
    // Avoidance changes v in place, and the body turns to the new direction only when it reports
    // that it did something. The velocity is set afterwards so that it includes the change.
    if (m_pxTacticalSystem && m_pxTacticalSystem->AddAvoidanceSteering(v, bCrowd))
        m_pxTacticalSystem->RotateToDirection(v, fDt, 1.0f);
    SetLinVelocity(v);
}

// Queries.

bool Rulk_Project_Brain::IsMoveInProgress() const
{
    Rulk_Project_Move xMove;
    const Rulk_Project_ClientActor* pxClient = GetClientActor();
    return pxClient && pxClient->GetCurrentMove(xMove);
}

bool Rulk_Project_Brain::IsFlinching() const
{
    Rulk_Project_Move xMove;
    const Rulk_Project_ClientActor* pxClient = GetClientActor();
    return pxClient && pxClient->GetCurrentMove(xMove) && IsOneOf(xMove.uHash, MOVE_FLINCHES, std::size(MOVE_FLINCHES));
}

bool Rulk_Project_Brain::IsPerformingDashAttack() const
{
    // The capability, a grunt on top and a dash below it are all required, so a dash under another
    // behaviour does not count. The berserk query works the same way.
    return (m_uCapabilityFlags & CAP_DASH) && m_pxTop && m_pxTop->GetType() == TYPE_GRUNT &&
           m_pxTop->GetChildWithType(m_pxTop, TYPE_DASH, true);
}

bool Rulk_Project_Brain::IsPerformingBerserkAttack() const
{
    return (m_uCapabilityFlags & CAP_BERSERK) && m_pxTop && m_pxTop->GetType() == TYPE_GRUNT &&
           m_pxTop->GetChildWithType(m_pxTop, TYPE_BERSERK, true);
}

bool Rulk_Project_Brain::CanStrafe() const
{
    // A buddy does not strafe, even if its blueprint allows it.
    if (Rulk_Project_World::Get().IsBuddy(GetOwnerGUID()))
        return false;
    return (m_uCapabilityFlags & CAP_MAY_STRAFE) != 0;
}

bool Rulk_Project_Brain::IsTooFarOutsideGuardZone() const
{
    if (m_uGuardZoneGUID == NO_GUID || !m_pxActor)
        return false;
    const Orvan_ServerNode_GuardZone* pxZone = Orvan_ServerNode_GuardZone::FindZone(m_uGuardZoneGUID);
    // A zone guid that no longer finds a zone counts as no limit.
    return pxZone && pxZone->IsPointTooFarOutsideGuardZone(m_pxActor->GetPosition(), m_pxActor->GetGuardZoneMargin());
}

void Rulk_Project_Brain::GetAttackRange(int iKind, float& rfMinRange, float& rfMaxRange) const
{
    // Zeroed first, so an unknown kind or an actor without NPC state yields an empty range and not
    // the caller's old numbers.
    rfMinRange = rfMaxRange = 0.0f;
    const Rulk_Project_NPCState* pxNPC = m_pxActor ? m_pxActor->GetNPCState() : nullptr;
    if (iKind < 0 || iKind >= Rulk_Project_NPCState::WEAPON_KINDS || !pxNPC)
        return;
    const Rulk_Project_NPCState::WeaponRow* axRows = pxNPC->axWeapons;
    rfMinRange = axRows[iKind].fMinRange;
    rfMaxRange = axRows[iKind].fMaxRange;
    const bool bMayMove = (m_uModeFlags & MODE_MAY_MOVE) != 0;
    // An NPC that may fire but not move still counts its ranged attack; the other attacks below
    // need the right to move.
    const bool bMayAct = bMayMove || (m_uModeFlags & MODE_MAY_FIRE);
    // Lifts both ends of the range to at least the far end of another available attack, so that
    // this kind begins where that one stops. For a row of 2 to 6 and a melee reach of 3 the result
    // is 3 to 6; a row of 1 to 2 would become 3 to 3.
    const auto Raise = [&](float fAtLeast) {
        rfMinRange = Orvan_Maths::Max(rfMinRange, fAtLeast);
        rfMaxRange = Orvan_Maths::Max(rfMaxRange, fAtLeast);
    };
    // The tests step down through the kinds, so a higher kind is held beyond more attacks, and
    // kind 0 keeps its row as it is.
    if (iKind > 3 && bMayAct && (m_uCapabilityFlags & CAP_RANGED))
        Raise(axRows[Rulk_Project_NPCState::WEAPON_RANGED].fMaxRange);
    if (iKind > 2 && bMayMove && (m_uCapabilityFlags & CAP_BERSERK))
        Raise(axRows[Rulk_Project_NPCState::WEAPON_BERSERK].fMaxRange);
    if (iKind > 1 && bMayMove && (m_uCapabilityFlags & CAP_DASH))
        Raise(axRows[Rulk_Project_NPCState::WEAPON_DASH].fMaxRange);
    if (iKind >= 1 && bMayMove && (m_uCapabilityFlags & CAP_MELEE))
        Raise(axRows[Rulk_Project_NPCState::WEAPON_MELEE].fMaxRange);
}

// Does more than answer: a true result has already set the actor to blocking, although the method
// is const. Call it once for a blow, because each call that reaches the last test rolls anew.
bool Rulk_Project_Brain::CheckForMeleeBlocking(const Orvan_Vector_3& xAttackerPosition,
                                               const Orvan_Matrix_3x3& xAttackerOrientation) const
{
    if (!m_pxActor)
        return false;
    const Rulk_Behaviour* pxMelee = m_pxTop ? m_pxTop->GetChildWithType(m_pxTop, TYPE_MELEE, true) : nullptr;
    if (m_pxActor->GetStunTime() > 0.0f)
        return false;
    // The cast gives null when there is no melee behaviour, so an NPC outside melee skips this
    // test and may still block.
    if (const Rulk_Project_Behaviour* pxGameMelee = dynamic_cast<const Rulk_Project_Behaviour*>(pxMelee))
        if (pxGameMelee->IsInStrikeRecovery())
            return false;
    const Orvan_Matrix_3x3 xOwn = m_pxActor->GetOrientation();
    // Elements 2 and 8 are the x and z of the orientation's forward axis. Height is left out, so a
    // slope does not affect the comparison.
    const Orvan_Vector_3 a(xAttackerOrientation[2], 0.0f, xAttackerOrientation[8]);
    const Orvan_Vector_3 b(xOwn[2], 0.0f, xOwn[8]);
    // The two must face each other. For upright bodies -0.5 is an angle of 120 degrees between the
    // forward axes, so a block works up to 60 degrees from head-on.
    if (a.Dot(b) > -0.5f)
        return false;
    const Rulk_Project_NPCState* pxNPC = m_pxActor->GetNPCState();
    // One unit is added to the NPC's own melee reach: a reach of 2 allows attackers up to 3 away,
    // compared as 9 squared. Without NPC state the limit is 1.
    const float fReach = 1.0f + (pxNPC ? pxNPC->axWeapons[Rulk_Project_NPCState::WEAPON_MELEE].fMaxRange : 0.0f);
    if ((xAttackerPosition - m_pxActor->GetPosition()).LengthSquared() > fReach * fReach)
        return false;
    // The roll comes last, so the shared seeded generator is drawn from only when a block is
    // otherwise possible. With a chance of 30 a roll of 0.25 blocks and one of 0.31 does not.
    if (100.0f * Orvan_Random::s_xSeededGenerator.GetFloat01() > m_fBlockChance)
        return false;
    m_pxActor->SetIsBlocking(true);
    return true;
}

// Writes the direction only when it returns true, so a caller must not read it after false.
bool Rulk_Project_Brain::NeedToDodge(Orvan_Vector_3& rxDirection, bool bOnlyDangerous) const
{
    if (!(m_uModeFlags & MODE_MAY_MOVE) || !m_pxActor)
        return false;
    const Orvan_Vector_3 o = m_pxActor->GetPosition();
    // Ranges are compared squared: 25 is 5 units, and the 100 used for the ball below is 10.
    float fRangeSq = 25.0f;
    bool bDangerous = false;
    bool bFound = false;
    Rulk_Project_World::Get().WalkPlayers([&](Rulk_Project_Actor* pxPlayer) {
        // Passes over players without a controller and those inactive or dead. Here true means go
        // on with the next player.
        if (pxPlayer->GetControllingGUID() == NO_GUID || !pxPlayer->IsActive() || !(pxPlayer->GetHealth() > 0.0f))
            return true;
        const Orvan_Vector_3 v = pxPlayer->GetVelocity();
        const float fSpeedSq = v.LengthSquared();
        // A player at rest has no path to step out of, and a zero velocity could not be normalised
        // below.
        if (fSpeedSq < 0.000001f)
            return true;
        if (pxPlayer->GetClassification() == DORB_CLASS &&
            (pxPlayer->GetBallState() == 1 || pxPlayer->GetBallState() == 4))
        {
            fRangeSq = 100.0f;
            bDangerous = true;
            // At 14 units a second or more (196 squared) the player is passed over without a
            // dodge.
            if (fSpeedSq >= 196.0f)
                return true;
        }
        if (bOnlyDangerous && !bDangerous)
            return true;
        const Orvan_Vector_3 p = pxPlayer->GetPosition();
        if ((o - p).LengthSquared() > fRangeSq)
            return true;
        Orvan_Vector_3 u = v;
        u.Normalise();
        Orvan_Vector_3 w = o - p;
        w.Normalise();
        // A negative product means that the player is moving away from the NPC.
        if (u.Dot(w) < 0.0f)
            return true;
        // The point of the player's straight path that comes nearest to the NPC. From the origin
        // along +z, with the NPC at (1, 0, 4), it is (0, 0, 4); that is 1 unit off, so the dodge
        // goes along (1, 0, 0).
        const Orvan_Vector_3 c = p + u * (o - p).Dot(u);
        // A path that passes more than 1.5 units away (2.25 squared) is no threat.
        if ((c - o).LengthSquared() > 2.25f)
            return true;
        // Points from the path to the NPC, so following it widens the gap; the height is dropped
        // to keep the dodge level.
        rxDirection = o - c;
        rxDirection.y = 0.0f;
        rxDirection.Normalise();
        bFound = true;
        // Ends the walk: the first player that calls for a dodge settles the direction, even if
        // another is nearer.
        return false;
    });
    return bFound;
}

// Actions on behaviours and knowledge.

void Rulk_Project_Brain::DoMeleeCombo()
{
    Rulk_Behaviour* pxMelee = m_pxTop ? m_pxTop->GetChildWithType(m_pxTop, TYPE_MELEE, false) : nullptr;
    if (!pxMelee)
        return;
    const Rulk_Project_NPCState* pxNPC = m_pxActor ? m_pxActor->GetNPCState() : nullptr;
    // The interval restarts the attack timer, and without NPC state it is 0. The combo flag on the
    // client actor is set even if the melee behaviour is not one of the game's own class.
    if (Rulk_Project_Behaviour* pxGameMelee = dynamic_cast<Rulk_Project_Behaviour*>(pxMelee))
        pxGameMelee->StartMeleeCombo(pxNPC ? pxNPC->axWeapons[Rulk_Project_NPCState::WEAPON_MELEE].fInterval : 0.0f);
    if (Rulk_Project_ClientActor* pxClient = GetClientActor())
        pxClient->SetActorFlags(Rulk_Project_ClientActor::ACTOR_FLAG_COMBO);
}

void Rulk_Project_Brain::ResetBehaviourState() const
{
    // A gamescene is left alone, so that a reset meant for fighting or following does not break
    // off a scene.
    if (!m_pxTop || m_pxTop->GetType() == TYPE_GAMESCENE)
        return;
    if (Rulk_Project_Behaviour* pxTop = dynamic_cast<Rulk_Project_Behaviour*>(m_pxTop))
        pxTop->ResetState();
}

void Rulk_Project_Brain::CreateTouchKnowledge(u32 uGUID, u32 uClassification, float fAmount,
                                              const Orvan_Vector_3& xPosition, const Orvan_Vector_3& xDirection,
                                              u32 uType, bool bStruckBy)
{
    if (m_pxKnowledgeSystem)
        m_pxKnowledgeSystem->CreateTouchKnowledge(uGUID, uClassification, fAmount, xPosition, xDirection, uType,
                                                  bStruckBy);
}

void Rulk_Project_Brain::Respawn()
{
    // Knowledge and target are forgotten together, so that the old target is not carried into the
    // new life. The behaviours on the stack are not touched here.
    if (m_pxKnowledgeSystem)
        m_pxKnowledgeSystem->DestroyAllKnowledge();
    m_uTargetGUID = NO_GUID;
}
