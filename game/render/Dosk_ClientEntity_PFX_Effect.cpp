#include "game/render/Dosk_ClientEntity_PFX_Effect.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_PFX_Effect::Dosk_ClientEntity_PFX_Effect(const char*& rpcBuffer)
    : Orvan_ClientEntity_PFX_Effect(rpcBuffer)
{
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_PFX_Effect", m_uGUID);
}
