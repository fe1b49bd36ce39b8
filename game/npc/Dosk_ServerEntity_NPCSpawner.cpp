/*
 * Holds a list of NPC GUIDs and brings inactive ones back at the spawner's own pose. Update runs a
 * timer against a randomly drawn interval and calls SpawnNPC when it is due; messages can also
 * trigger a spawn, switch the spawner on or off, change the interval limits or be passed on to the
 * listed NPCs. MakeNPCs replaces the list with new copies of a template NPC. The list may hold the
 * value 999 for a copy that could not be made, so the code that looks up NPCs by GUID skips it.
 */
#include "game/npc/Dosk_ServerEntity_NPCSpawner.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/npc/Dosk_ServerActor_Bunny.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_NPCSpawner> Dosk_ServerEntity_NPCSpawner::s_xList(16);

Dosk_ServerEntity_NPCSpawner::Dosk_ServerEntity_NPCSpawner(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetNeverUpdateClient();
    SetClassification(CLASS_ID);
    // Uses the default limits, 3 to 5, so that the interval is valid even if no record is read;
    // DescribeRecord draws again once it has the real limits.
    DrawInterval();
    s_xList.Insert(this);
}

Dosk_ServerEntity_NPCSpawner::~Dosk_ServerEntity_NPCSpawner() { s_xList.Remove(this); }

Dosk_ServerEntity_NPCSpawner* Dosk_ServerEntity_NPCSpawner::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                  Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_NPCSpawner>(uGUID, rxRecord);
}

void Dosk_ServerEntity_NPCSpawner::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    if (iVersion < 0 || iVersion > CHUNK_VERSION)
        rxRecord.Fail("unknown NPC spawner version");
    DescribeServerPart(rxRecord);
    // Reading goes into locals, so a record that fails part way leaves these members as they were.
    // Writing goes through the same locals, which start with the current values.
    Orvan_Matrix_3x3 xOrientation = m_xOrientation;
    Orvan_Vector_3 xPosition = m_xPosition;
    u32 uTemplate = m_uTemplateGUID;
    f32 fMax = m_fIntervalMax, fMin = m_fIntervalMin;
    u32 uFlags = m_uFlags;
    rxRecord.Matrix(xOrientation).Vector(xPosition).U32(uTemplate);
    Orvan_RecordArray<u32> axGUIDs;
    // When writing, the list is lent to the local array and swapped back below; leaving out the
    // second swap would empty the spawner each time it is saved.
    if (!rxRecord.IsReading())
        axGUIDs.Swap(m_axGUIDs);
    rxRecord.Array(axGUIDs, 4, [](Orvan_RecordCodec& c, u32& u) { c.U32(u); });
    rxRecord.F32(fMax).F32(fMin);
    // Version 0 carries no flags, so a spawner read from it keeps its current ones, which are
    // FLAG_ACTIVE on a new object.
    if (iVersion != 0)
        rxRecord.U32(uFlags);
    if (!rxRecord.IsReading())
    {
        axGUIDs.Swap(m_axGUIDs);
        return;
    }
    if (!rxRecord.Ok())
        return;
    m_xOrientation = xOrientation;
    m_xPosition = xPosition;
    m_uTemplateGUID = uTemplate;
    m_axGUIDs.Swap(axGUIDs);
    m_fIntervalMax = fMax;
    m_fIntervalMin = fMin;
    m_uFlags = uFlags;
    // The interval drawn earlier came from the old limits.
    DrawInterval();
}

void Dosk_ServerEntity_NPCSpawner::DrawInterval()
{
    // Linear between the limits: with 3 and 5, a random value of 0.25 gives 3.5.
    m_fInterval = m_fIntervalMin + (m_fIntervalMax - m_fIntervalMin) * Orvan_Random::s_xSharedGenerator.GetFloat01();
}

void Dosk_ServerEntity_NPCSpawner::Update()
{
    Orvan_Entity_Server::Update();
    // FLAG_HELD_OFF wins over FLAG_ACTIVE, and the timer stands still while either stops the
    // spawner.
    if ((m_uFlags & FLAG_HELD_OFF) || !(m_uFlags & FLAG_ACTIVE))
        return;
    m_fTimer += Orvan_Timers::GetGameTimeSlice();
    if (m_fTimer < m_fInterval)
        return;
    // This loop only finds out whether some listed actor is inactive; SpawnNPC then makes its own
    // search for the one to bring back. The break limits it to one respawn per interval.
    for (u32 uGUID : m_axGUIDs)
    {
        const Dosk_ServerEntity_Actor* pxActor = Dosk_ServerEntity_Actor::FindEntity(uGUID);
        if (pxActor && !pxActor->IsActive())
        {
            SpawnNPC();
            break;
        }
    }
    // The timer starts again even when everyone was active. With an interval of 4, an NPC lost 1
    // second after a restart is therefore considered about 3 seconds later, not at once.
    m_fTimer = 0.0f;
    DrawInterval();
}

void Dosk_ServerEntity_NPCSpawner::SpawnNPC()
{
    for (u32 uGUID : m_axGUIDs)
    {
        Dosk_ServerActor_NPC* pxNPC = uGUID == NO_NPC ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(uGUID);
        if (!pxNPC || pxNPC->IsActive())
            continue;
        // Needed for MSG_SPAWN, which comes here without passing through Update: the next timed
        // respawn then waits a full interval.
        m_fTimer = 0.0f;
        pxNPC->Respawn(m_xPosition, m_xOrientation);
        SendMessagesForEvent(EVENT_RESPAWNED);
        return;
    }
}

void Dosk_ServerEntity_NPCSpawner::ForwardToNPCs(const Orvan_Message* pxMessage, bool bLivingOnly) const
{
    // With bLivingOnly set, an NPC must be active and have health above zero to get the message;
    // otherwise being found in the list of live NPCs is enough.
    for (u32 uGUID : m_axGUIDs)
    {
        const Dosk_ServerActor_NPC* pxNPC = uGUID == NO_NPC ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(uGUID);
        if (!pxNPC || (bLivingOnly && (!pxNPC->IsActive() || pxNPC->GetHealth() <= 0.0f)))
            continue;
        Orvan_Network::Forward(pxMessage, uGUID, NO_NPC, false);
    }
}

u32 Dosk_ServerEntity_NPCSpawner::MakeCopyOfTemplate()
{
    const u32 uGUID = Orvan_Entity_System::GetCreatedByGameGuid();
    // The copy must be of the template's own class where that is a bunny; any other template gives
    // a plain NPC.
    const bool bBunny = m_uTemplateGUID != NO_NPC && Dosk_ServerActor_Bunny::s_xList.FindLive(m_uTemplateGUID);
    Dosk_ServerActor_NPC* pxNPC = bBunny ? new (std::nothrow) Dosk_ServerActor_Bunny(uGUID)
                                         : new (std::nothrow) Dosk_ServerActor_NPC(uGUID);
    if (!pxNPC)
        return NO_NPC;
    const Dosk_ServerActor_NPC* pxTemplate =
        m_uTemplateGUID == NO_NPC ? nullptr : Dosk_ServerActor_NPC::s_xList.FindLive(m_uTemplateGUID);
    // The new NPC already exists by now, so a missing template means marking it destroyed before
    // reporting failure.
    if (!pxTemplate)
    {
        pxNPC->SetAsDestroyed();
        return NO_NPC;
    }
    pxNPC->SetBlueprintHash(pxTemplate->GetBlueprintHash());
    Orvan_Blueprint* pxBlueprint = nullptr;
    if (Orvan_Blueprint_System::GetBlueprint(Dosk_ServerEntity_Actor::BLUEPRINT_GROUP, pxTemplate->GetBlueprintHash(),
                                             pxBlueprint) &&
        pxBlueprint)
        pxNPC->InitialiseFromBlueprint(*pxBlueprint);
    // A copy of an inactive template starts inactive too, which makes it a candidate for the next
    // respawn. No position is set here; Respawn supplies the spawner's pose.
    pxNPC->SetActive(pxTemplate->IsActive(), true);
    pxNPC->SetIsMobable((pxTemplate->GetStateFlags() & Dosk_ServerEntity_Actor::STATE_MOBABLE) != 0);
    pxNPC->SetCollisionShape(pxTemplate->GetSkinHash());
    // Either NPC may lack a brain, so both are tested before the node and guard zone are copied.
    if (pxTemplate->GetBrain() && pxNPC->GetBrain())
    {
        pxNPC->GetBrain()->SetGamesceneNodeGUID(pxTemplate->GetBrain()->GetGamesceneNodeGUID());
        pxNPC->GetBrain()->SetGuardZoneGUID(pxTemplate->GetBrain()->GetGuardZoneGUID());
    }
    return pxNPC->GetGUID();
}

void Dosk_ServerEntity_NPCSpawner::MakeNPCs(u32 uCount)
{
    // The count is the wanted size of the list, not a number to add: asking for 4 when 4 are
    // listed does nothing, while asking for 6 builds six new copies in a new list. Zero empties
    // the list.
    if (uCount == m_axGUIDs.Size())
        return;
    if (uCount > MAX_MADE)
    {
        Orvan_CommandConsole::Printf("NPC spawner %u: %u NPCs asked for, more than %u; none made", GetGUID(), uCount,
                              MAX_MADE);
        return;
    }
    Orvan_RecordArray<u32> axGUIDs;
    if (uCount != 0 && !axGUIDs.Allocate(uCount))
        return;
    // A failed copy leaves NO_NPC in its slot, and the list still has uCount entries.
    for (u32& ruGUID : axGUIDs)
        ruGUID = MakeCopyOfTemplate();
    m_axGUIDs.Swap(axGUIDs);
}

bool Dosk_ServerEntity_NPCSpawner::HandleMessage(const Orvan_Message* pxMessage)
{
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
        m_uFlags |= FLAG_ACTIVE;
        // Larger than any sensible interval, so the next Update that is not held off finds the
        // timer due and looks for an NPC to respawn straight away.
        m_fTimer = 1.0e30f;
        return true;
    case MSG_DEACTIVATE:
        m_uFlags &= ~FLAG_ACTIVE;
        return true;
    case MSG_SPAWN:
        if (m_uFlags & FLAG_ACTIVE)
            SpawnNPC();
        return true;
    case MSG_MAKE_NPCS:
        if (pxMessage->HasData(4))
            MakeNPCs(Orvan_BE_ReadU32(pxMessage->GetData()));
        return true;
    case MSG_SET_INTERVAL:
        // The maximum comes first, then the minimum. The interval already drawn stays in force,
        // and the new limits count from the next draw; a short message still restarts the timer.
        if (pxMessage->HasData(8))
        {
            m_fIntervalMax = Orvan_BE_ReadF32(pxMessage->GetData());
            m_fIntervalMin = Orvan_BE_ReadF32(pxMessage->GetData() + 4);
        }
        m_fTimer = 0.0f;
        return true;
    case MSG_GUARD_ZONE:
        ForwardToNPCs(pxMessage, false);
        return true;
    case MSG_DAMAGE:
    case MSG_AWARE:
        ForwardToNPCs(pxMessage, true);
        return true;
    default:
        return Orvan_Entity_Server::HandleMessage(pxMessage);
    }
}
