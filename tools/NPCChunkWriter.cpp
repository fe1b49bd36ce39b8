/*
 * Writes entity records for NPCs, parachute NPCs and spawners. An NPC's record comes from a real
 * one: NPCBuffer creates a scratch NPC, sets its state and lets it describe itself to the codec.
 * ParachuteBuffer puts a word before that record, while SpawnerBuffer writes its fields by hand
 * and needs no live entity.
 */
#include "tools/NPCChunkWriter.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

#include <memory>
#include <mutex>

namespace NPCChunkWriter
{
namespace
{
// An NPC whose event table the writer fills in.
struct WrittenNPC : Dosk_ServerActor_NPC
{
    // The entity and physical object are virtual bases, so the most derived class has to construct
    // them itself.
    explicit WrittenNPC(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
    {
    }
    void SetEvents(const std::vector<Event>& xEvents)
    {
        m_axEvents.Allocate(static_cast<u32>(xEvents.size()));
        for (u32 i = 0; i < m_axEvents.Size(); ++i)
            m_axEvents[i] = xEvents[i];
    }
};
// The scratch NPC joins the engine's lists of live entities while it
// exists; discs may be written on several threads at once.
std::mutex s_xScratch;
} // namespace

std::vector<u8> NPCBuffer(const NPC& x, u32 uScratchGUID)
{
    // Held until the function returns. The NPC is declared after the lock and so destroyed before
    // it is released, which keeps two scratch NPCs from existing at once.
    const std::lock_guard<std::mutex> xLock(s_xScratch);
    std::unique_ptr<WrittenNPC> pxNPC(new WrittenNPC(uScratchGUID));
    pxNPC->SetEvents(x.xEvents);
    if (Rulk_Project_Brain* pxBrain = pxNPC->GetBrain())
    {
        pxBrain->SetModeFlags(x.uModeFlags);
        pxBrain->SetGuardZoneGUID(x.uGuardZone);
    }
    pxNPC->m_uFlinchSoundHash = x.uFlinchSound;
    pxNPC->m_uBlueprintHash = x.uBlueprint;
    // Activation also wakes the brain, whose record then says so.
    pxNPC->m_uStateFlags = x.uStateFlags & ~Dosk_ServerEntity_Actor::STATE_ACTIVE;
    if (x.uStateFlags & Dosk_ServerEntity_Actor::STATE_ACTIVE)
        pxNPC->SetActive(true, false);
    pxNPC->m_uBehaviourManagerHash = x.uDefaultBehaviour;
    pxNPC->SetTakesDamage(x.bTakesDamage);
    // The qualified name calls the physical object's own version, past any override further down.
    pxNPC->Orvan_ServerEntity_PhysicalObject::TeleportTo(x.xPosition, x.xOrientation, false);
    std::vector<u8> xBytes = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxNPC->DescribeRecord(c); });
    // Version 0 is made from the finished record: the last word is cut off and the first, the
    // version, set to 0. A 100-byte record becomes 96 bytes. Other versions leave the record as
    // the NPC described it.
    if (x.iVersion == 0 && xBytes.size() >= 8)
    {
        // The flinch sound is the last word.
        xBytes.resize(xBytes.size() - 4);
        Orvan_BE_WriteU32(xBytes.data(), 0);
    }
    return xBytes;
}

std::vector<u8> ParachuteBuffer(const NPC& x, u32 uScratchGUID)
{
    // The leading version word is 0.
    std::vector<u8> xBytes(4, 0);
    const std::vector<u8> xNPC = NPCBuffer(x, uScratchGUID);
    xBytes.insert(xBytes.end(), xNPC.begin(), xNPC.end());
    return xBytes;
}

// The order of the calls is the layout of the record: the GUID count must precede the GUIDs, and
// the longer interval comes before the shorter.
std::vector<u8> SpawnerBuffer(const Spawner& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        i32 iVersion = x.iVersion;
        u32 uZero = 0, uTemplate = x.uTemplate, uCount = static_cast<u32>(x.auGUIDs.size()), uFlags = x.uFlags;
        Orvan_Matrix_3x3 xOrientation = x.xOrientation;
        Orvan_Vector_3 xPosition = x.xPosition;
        f32 fMax = x.fIntervalMax, fMin = x.fIntervalMin;
        c.I32(iVersion).U32(uZero).U32(uZero).Matrix(xOrientation).Vector(xPosition).U32(uTemplate).U32(uCount);
        for (u32 uGUID : x.auGUIDs)
            c.U32(uGUID);
        c.F32(fMax).F32(fMin);
        if (iVersion != 0)
            c.U32(uFlags);
    });
}
} // namespace NPCChunkWriter
