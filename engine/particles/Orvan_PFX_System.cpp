#include "engine/particles/Orvan_PFX_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/particles/Orvan_PFX_Effect.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_PFX_Handler Orvan_PFX_System::s_xHandler;

Orvan_PFX_Effect* Orvan_PFX_Handler::GetEffect(unsigned int uID) const
{
    if (uID == 0)
        return nullptr;
    Orvan_PFX_Effect** ppxEffect = m_xEffects.GetDataByHash(uID, false);
    return ppxEffect ? *ppxEffect : nullptr;
}

Orvan_PFX_Entity_Effect* Orvan_PFX_Handler::GetEntityEffect(unsigned int uID) const
{
    Orvan_PFX_Effect* pxEffect = GetEffect(uID);
    return pxEffect != nullptr && pxEffect->IsEntityEffect() ? static_cast<Orvan_PFX_Entity_Effect*>(pxEffect) : nullptr;
}

unsigned int Orvan_PFX_Handler::RegisterEffect(Orvan_PFX_Effect* pxEffect)
{
    if (pxEffect == nullptr)
        return 0;
    const u32 uID = m_uNextID;
    Orvan_PFX_Effect** ppxSlot = m_xEffects.Insert(uID);
    if (ppxSlot == nullptr)
        return 0;
    *ppxSlot = pxEffect;
    m_uNextID = m_uNextID == 0xFFFFFFFFu ? 1 : m_uNextID + 1;
    return uID;
}

void Orvan_PFX_Handler::UnregisterEffect(unsigned int uID)
{
    m_xEffects.Remove(uID);
}
