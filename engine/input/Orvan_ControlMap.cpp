/*
 * Turns chains of key mappings into one stored float per control. CreateMappings must run first:
 * until then the count is 0 and every Add call is refused. It makes two parallel arrays indexed by
 * control id, chain heads and values. The Add calls hang mappings on a chain, Update polls them
 * and stores the result, and GetValue only reads what was last stored. The map owns its mappings,
 * and deleting the head of a chain frees the rest of it.
 */
#include "engine/input/Orvan_ControlMap.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ControlMap::Orvan_ControlMap()
    : m_uControllerSlot(0), m_bActive(true), m_uControlCount(0), m_ppxChains(nullptr), m_pfValues(nullptr)
{
}

Orvan_ControlMap::~Orvan_ControlMap() { DeleteMappings(); }

void Orvan_ControlMap::CreateMappings(unsigned int uCount)
{
    if (m_ppxChains != nullptr)
        return;
    // Both allocations must succeed before any member changes, so a failure leaves the map as it
    // was and a later call can try again.
    Orvan_ControlMapping** ppxChains = new (std::nothrow) Orvan_ControlMapping*[uCount]();
    float* pfValues = new (std::nothrow) float[uCount]();
    if (ppxChains == nullptr || pfValues == nullptr)
    {
        delete[] ppxChains;
        delete[] pfValues;
        return;
    }
    m_ppxChains = ppxChains;
    m_pfValues = pfValues;
    m_uControlCount = uCount;
}

void Orvan_ControlMap::Append(unsigned int uControl, Orvan_ControlMapping* pxMapping)
{
    // Null comes from a failed nothrow allocation in an Add method, or from a caller with no
    // combination to give.
    if (pxMapping == nullptr)
        return;
    if (uControl >= m_uControlCount)
    {
        delete pxMapping;
        return;
    }
    // Without an owner a mapping has no controller slot and reads 0.0 for its keys.
    pxMapping->SetOwner(this);
    if (m_ppxChains[uControl] == nullptr)
    {
        m_ppxChains[uControl] = pxMapping;
        return;
    }
    Orvan_ControlMapping* pxTail = m_ppxChains[uControl];
    while (pxTail->GetNext() != nullptr)
        pxTail = pxTail->GetNext();
    pxTail->SetNext(pxMapping);
}

void Orvan_ControlMap::AddKeyMapping(unsigned int uControl, int iKey, Orvan_ControlMapping::KeyHoldType eHoldType, float fWeight)
{
    if (uControl < m_uControlCount)
        Append(uControl, new (std::nothrow) Orvan_ControlMapping_Key(iKey, eHoldType, fWeight));
}

void Orvan_ControlMap::AddHoldKeyMapping(unsigned int uControl, int iKey, float fRampTime, float fWeight,
                                         Orvan_ControlMapping_HoldKey::RampType eRampType,
                                         Orvan_ControlMapping::KeyHoldType eHoldType)
{
    if (uControl < m_uControlCount)
        Append(uControl, new (std::nothrow) Orvan_ControlMapping_HoldKey(iKey, fRampTime, fWeight, eRampType, eHoldType));
}

void Orvan_ControlMap::AddTapKeyMapping(unsigned int uControl, int iKey, float fTapTime, float fWeight)
{
    if (uControl < m_uControlCount)
        Append(uControl, new (std::nothrow) Orvan_ControlMapping_TapKey(iKey, fTapTime, fWeight));
}

void Orvan_ControlMap::AddAxisMapping(unsigned int uControl, unsigned int uPositiveKey, unsigned int uNegativeKey,
                                      float fWeight, float fRiseTime, float fFallTime, ORVAN_CONTROLMAPPING_AXIS_MASK uMask)
{
    if (uControl < m_uControlCount)
        Append(uControl, new (std::nothrow)
                             Orvan_ControlMapping_Axis(uPositiveKey, uNegativeKey, fWeight, fRiseTime, fFallTime, uMask));
}

void Orvan_ControlMap::AddCombinationMapping(unsigned int uControl, Orvan_ControlMapping_Combination* pxCombination)
{
    // No range check here, unlike the other Add methods: the combination already exists, so a
    // refused one must reach Append to be deleted.
    Append(uControl, pxCombination);
}

void Orvan_ControlMap::DeleteMapping(unsigned int uControl)
{
    if (uControl >= m_uControlCount)
        return;
    // Frees the whole chain. The stored value stays readable until the next Update, which writes
    // 0.0 for an empty chain.
    delete m_ppxChains[uControl];
    m_ppxChains[uControl] = nullptr;
}

void Orvan_ControlMap::DeleteMappings()
{
    for (u32 i = 0; i < m_uControlCount; ++i)
        delete m_ppxChains[i];
    delete[] m_ppxChains;
    delete[] m_pfValues;
    m_ppxChains = nullptr;
    m_pfValues = nullptr;
    m_uControlCount = 0;
}

void Orvan_ControlMap::Update()
{
    if (m_ppxChains == nullptr)
        return;
    for (u32 i = 0; i < m_uControlCount; ++i)
    {
        float fPositive = 0.0f;
        float fNegative = 0.0f;
        for (Orvan_ControlMapping* pxMapping = m_ppxChains[i]; pxMapping != nullptr; pxMapping = pxMapping->GetNext())
        {
            // Runs even while the map is inactive, so the mappings keep following their keys and a
            // key already down when the map wakes is not taken for a new press.
            pxMapping->UpdateValues(m_bActive);
            if (!pxMapping->IsActive())
                continue;
            const float fContribution = pxMapping->GetValue() * pxMapping->GetWeight();
            if (fContribution >= 0.0f)
            {
                if (fContribution > fPositive)
                    fPositive = fContribution;
            }
            else if (fContribution < fNegative)
            {
                fNegative = fContribution;
            }
        }
        // Contributions of 1.0, 0.5 and -0.25 give 0.75: the 0.5 loses to the 1.0 instead of
        // adding to it.
        m_pfValues[i] = fPositive + fNegative;
    }
}

float Orvan_ControlMap::GetValue(unsigned int uControl) const
{
    return uControl < m_uControlCount ? m_pfValues[uControl] : 0.0f;
}

void Orvan_ControlMap::ResetValues()
{
    for (u32 i = 0; i < m_uControlCount; ++i)
    {
        for (Orvan_ControlMapping* pxMapping = m_ppxChains[i]; pxMapping != nullptr; pxMapping = pxMapping->GetNext())
            pxMapping->ResetValue();
        m_pfValues[i] = 0.0f;
    }
}
