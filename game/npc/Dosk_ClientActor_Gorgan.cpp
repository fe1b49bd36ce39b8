/*
 * Builds the actor through the NPC's shared CreateFromUpdate and gives its own answers for line of
 * sight and head angles.
 */
#include "game/npc/Dosk_ClientActor_Gorgan.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientActor_Gorgan* Dosk_ClientActor_Gorgan::Create(const Orvan_Message* pxMessage)
{
    return CreateFromUpdate<Dosk_ClientActor_Gorgan>(pxMessage);
}

bool Dosk_ClientActor_Gorgan::LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput)
{
    return Dosk_ClientEntity_PhysicalObject::LOSTest(pxInput, pxOutput);
}

bool Dosk_ClientActor_Gorgan::GetHeadEuler(Orvan_Euler_3& rxHead) const
{
    // Without the flag rxHead is left untouched, so a caller must test the result.
    if (!(m_uNPCFlags & NPC_HEAD_AIM))
        return false;
    rxHead = m_xAimAngles;
    return true;
}
