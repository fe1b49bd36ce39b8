#pragma once
// Numbered controls (the owner's game actions), each a chain of mappings
// over one controller slot's keys. The strongest push each way wins: a
// control's value is its largest non-negative contribution plus its most
// negative one.
#include "engine/input/Orvan_ControlMapping.h"

class Orvan_ControlMap
{
public:
    Orvan_ControlMap();
    ~Orvan_ControlMap();
    Orvan_ControlMap(const Orvan_ControlMap&) = delete;
    Orvan_ControlMap& operator=(const Orvan_ControlMap&) = delete;

    // Once: the controls' chains and values. Nothing when they exist.
    void CreateMappings(unsigned int uCount);
    // Each appends to the control's chain; an id at or beyond the count is
    // refused (and the mapping not made).
    void AddKeyMapping(unsigned int uControl, int iKey, Orvan_ControlMapping::KeyHoldType eHoldType, float fWeight);
    void AddHoldKeyMapping(unsigned int uControl, int iKey, float fRampTime, float fWeight,
                           Orvan_ControlMapping_HoldKey::RampType eRampType, Orvan_ControlMapping::KeyHoldType eHoldType);
    void AddTapKeyMapping(unsigned int uControl, int iKey, float fTapTime, float fWeight);
    void AddAxisMapping(unsigned int uControl, unsigned int uPositiveKey, unsigned int uNegativeKey, float fWeight,
                        float fRiseTime, float fFallTime, ORVAN_CONTROLMAPPING_AXIS_MASK uMask);
    // The map owns the combination from here on (refused: deleted).
    void AddCombinationMapping(unsigned int uControl, Orvan_ControlMapping_Combination* pxCombination);
    void DeleteMapping(unsigned int uControl);
    void DeleteMappings();

    void Activate() { m_bActive = true; }
    void Deactivate() { m_bActive = false; }
    bool IsActive() const { return m_bActive; }
    void Update();
    // 0.0 for an id at or beyond the count.
    float GetValue(unsigned int uControl) const;
    void ResetValues();
    unsigned int GetControlCount() const { return m_uControlCount; }

    // The Orvan_Input slot whose keys the mappings read; owners write it.
    u32 m_uControllerSlot;

private:
    void Append(unsigned int uControl, Orvan_ControlMapping* pxMapping);

    bool m_bActive;
    u32 m_uControlCount;
    Orvan_ControlMapping** m_ppxChains;
    float* m_pfValues;
};
