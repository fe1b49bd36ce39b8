/*
 * Gives a placed particle effect the game's kind of effect, which can carry an outline id. The
 * engine's half describes the record, and CreateEffect passes the placement on with the class's
 * own EFFECT_FLAGS.
 */
#include "game/render/Dosk_ClientEntity_PFX_Effect.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/render/Dosk_PFX_Effect.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_PFX_Effect::Dosk_ClientEntity_PFX_Effect() {}

void Dosk_ClientEntity_PFX_Effect::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ClientEntity_PFX_Effect::DescribeRecord(rxRecord);
    // The same function also writes records, and the check keeps a save from being logged as a
    // creation.
    if (rxRecord.IsReading())
        Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_PFX_Effect", m_uGUID);
}

unsigned int Dosk_ClientEntity_PFX_Effect::CreateEffect(const Orvan_Vector_3& xPosition,
                                                        const Orvan_Matrix_3x3& xOrientation,
                                                        unsigned int uTemplateHash, const Orvan_PFX_Volume* pxVolume)
{
    return Dosk_PFX_Effect::Create(xPosition, xOrientation, uTemplateHash, pxVolume, EFFECT_FLAGS);
}
