#include "tools/NPCChunkWriter.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

#include <memory>

namespace NPCChunkWriter
{
std::vector<u8> NPCBuffer(const NPC& x, u32 uScratchGUID)
{
    std::unique_ptr<Dosk_ServerActor_NPC> pxNPC(new Dosk_ServerActor_NPC(uScratchGUID));
    pxNPC->m_uFlinchSoundHash = x.uFlinchSound;
    pxNPC->m_uBlueprintHash = x.uBlueprint;
    // Activation also wakes the brain, whose record then says so.
    pxNPC->m_uStateFlags = x.uStateFlags & ~Dosk_ServerEntity_Actor::STATE_ACTIVE;
    if (x.uStateFlags & Dosk_ServerEntity_Actor::STATE_ACTIVE)
        pxNPC->SetActive(true, false);
    pxNPC->m_uBehaviourManagerHash = x.uDefaultBehaviour;
    pxNPC->Orvan_ServerEntity_PhysicalObject::TeleportTo(x.xPosition, x.xOrientation, false);
    std::vector<u8> xBytes = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxNPC->DescribeRecord(c); });
    if (x.iVersion == 0 && xBytes.size() >= 8)
    {
        // The flinch sound is the last word.
        xBytes.resize(xBytes.size() - 4);
        Orvan_BE_WriteU32(xBytes.data(), 0);
    }
    return xBytes;
}
} // namespace NPCChunkWriter
