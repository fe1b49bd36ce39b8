/*
 * Computes, once a frame, the value and active flag of each kind of mapping.
 * Orvan_ControlMap::Update calls UpdateValues, which reads keys through the owner's controller
 * slot, then uses the value only if the mapping is active. The flag is separate from the value so
 * that most single-key mappings can sit out a key that was already held when the map became
 * active. Ramps, taps and axis smoothing advance by Orvan_Timers::s_fFrameTime, so a second update
 * in the same frame counts that time twice.
 */
#include "engine/input/Orvan_ControlMapping.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/input/Orvan_ControlMap.h"
#include "engine/input/Orvan_Input.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ControlMapping::~Orvan_ControlMapping()
{
    // Iteratively, so that a long chain cannot exhaust the stack.
    Orvan_ControlMapping* pxNext = m_pxNext;
    m_pxNext = nullptr;
    while (pxNext != nullptr)
    {
        Orvan_ControlMapping* pxAfter = pxNext->m_pxNext;
        // Cut the link before deleting, so that this destructor finds no chain of its own to walk
        // and the loop stays the only one freeing links.
        pxNext->m_pxNext = nullptr;
        delete pxNext;
        pxNext = pxAfter;
    }
}

float Orvan_ControlMapping::ReadKey(int iKey) const
{
    // A negative key must stop here, since the cast below would turn it into a huge key id.
    if (m_pxOwner == nullptr || iKey < 0)
        return 0.0f;
    return Orvan_Input::GetKeyValue(m_pxOwner->m_uControllerSlot, unsigned(iKey));
}

float Orvan_ControlMapping::ReadAxis(unsigned int uPositive, unsigned int uNegative) const
{
    return m_pxOwner != nullptr ? Orvan_Input::GetAxisValue(m_pxOwner->m_uControllerSlot, uPositive, uNegative) : 0.0f;
}

// ---- Key

Orvan_ControlMapping_Key::Orvan_ControlMapping_Key(int iKey, KeyHoldType eHoldType, float fWeight)
    : Orvan_ControlMapping(fWeight), m_iKey(iKey), m_eHoldType(eHoldType), m_fPreviousKeyValue(0.0f),
      m_fCurrentKeyValue(0.0f), m_fValue(0.0f)
{
}

// After a reset with a KEYHOLD_PRESS key held at 1.0, the first update sees a fresh press, and
// that non-zero value keeps the mapping inactive. The second update gives 0.0 and lets it become
// active, so the false press never reaches the control.
void Orvan_ControlMapping_Key::ResetValue()
{
    m_bActive = false;
    m_fPreviousKeyValue = 0.0f;
    m_fCurrentKeyValue = 0.0f;
    m_fValue = 0.0f;
}

void Orvan_ControlMapping_Key::UpdateValues(bool bMapActive)
{
    m_fPreviousKeyValue = m_fCurrentKeyValue;
    m_fCurrentKeyValue = ReadKey(m_iKey);
    const float fCurrent = m_fCurrentKeyValue;
    const float fPrevious = m_fPreviousKeyValue;
    switch (m_eHoldType)
    {
    case KEYHOLD_RAW:
        m_fValue = fCurrent;
        break;
    case KEYHOLD_INVERTED:
        m_fValue = 1.0f - fCurrent;
        break;
    case KEYHOLD_PRESS:
        // Fires for the one frame that crosses 0.5: from 0.2 to 0.8 gives 0.8, and staying at 0.8
        // then gives 0.0.
        m_fValue = (fPrevious < 0.5f && fCurrent >= 0.5f) ? fCurrent : 0.0f;
        break;
    case KEYHOLD_RELEASE:
        m_fValue = (fPrevious >= 0.5f && fCurrent < 0.5f) ? 1.0f - fCurrent : 0.0f;
        break;
    default:
        m_fValue = 0.0f;
        break;
    }
    // An inverted key rests at 1.0, so it follows the map at once. The other types must first show
    // 0.0 after the map becomes active; from then on the flag stays set until the map goes
    // inactive or the mapping is reset.
    if (m_eHoldType == KEYHOLD_INVERTED)
        m_bActive = bMapActive;
    else if (!bMapActive)
        m_bActive = false;
    else if (!m_bActive && m_fValue == 0.0f)
        m_bActive = true;
}

// ---- HoldKey

Orvan_ControlMapping_HoldKey::Orvan_ControlMapping_HoldKey(int iKey, float fRampTime, float fWeight, RampType eRampType,
                                                           KeyHoldType eHoldType)
    : Orvan_ControlMapping(fWeight), m_iKey(iKey), m_fRampTime(fRampTime), m_fLevel(0.0f), m_eHoldType(eHoldType),
      m_eRampType(eRampType), m_fHeldTime(0.0f), m_fValue(0.0f)
{
}

void Orvan_ControlMapping_HoldKey::ResetValue()
{
    m_bActive = false;
    m_fLevel = 0.0f;
    m_fHeldTime = 0.0f;
    m_fValue = 0.0f;
}

void Orvan_ControlMapping_HoldKey::UpdateValues(bool bMapActive)
{
    const float fPreviousLevel = m_fLevel;
    const float fKey = ReadKey(m_iKey);
    const bool bHeld = fKey > 0.0f;
    if (bHeld)
    {
        m_fHeldTime += Orvan_Timers::s_fFrameTime;
        if (m_fHeldTime >= m_fRampTime)
        {
            // With a ramp time of 0.5 and the key at 0.8, a hold of 0.25 gives 0.5 linear, 0.4
            // scaled and 0.0 step; from 0.5 on they give 1.0, 0.8 and 0.8.
            m_fLevel = m_eRampType == RAMP_LINEAR ? 1.0f : ((m_eRampType == RAMP_STEP || m_eRampType == RAMP_SCALED) ? fKey : 0.0f);
        }
        else
        {
            // Only reached with a positive ramp time.
            const float fRatio = m_fHeldTime / m_fRampTime;
            m_fLevel = m_eRampType == RAMP_LINEAR ? fRatio : (m_eRampType == RAMP_SCALED ? fKey * fRatio : 0.0f);
        }
    }
    else
    {
        m_fHeldTime = 0.0f;
        // The release type still needs the level reached while held; the switch below hands it out
        // once and then clears it.
        if (m_eHoldType != KEYHOLD_RELEASE)
            m_fLevel = 0.0f;
    }

    // Tests the key, not the value, because an inverted mapping has the value 1.0 while its key is
    // up.
    if (!bMapActive)
        m_bActive = false;
    else if (!m_bActive && fKey == 0.0f)
        m_bActive = true;

    switch (m_eHoldType)
    {
    case KEYHOLD_RAW:
        m_fValue = m_fLevel;
        break;
    case KEYHOLD_PRESS:
        // Passes on only the first non-zero level of a hold. For a step ramp that is the frame the
        // ramp time is reached; for a linear one it is the first, still small, ratio.
        m_fValue = (bHeld && fPreviousLevel > 0.0f) ? 0.0f : m_fLevel;
        break;
    case KEYHOLD_INVERTED:
        if (bHeld)
        {
            m_fValue = 0.0f;
        }
        else
        {
            m_fLevel = 1.0f;
            m_fValue = 1.0f;
        }
        break;
    case KEYHOLD_RELEASE:
        if (bHeld)
        {
            m_fValue = 0.0f;
        }
        else
        {
            m_fValue = m_fLevel;
            m_fLevel = 0.0f;
        }
        break;
    default:
        m_fValue = 0.0f;
        break;
    }
}

// ---- TapKey

Orvan_ControlMapping_TapKey::Orvan_ControlMapping_TapKey(int iKey, float fTapTime, float fWeight)
    : Orvan_ControlMapping(fWeight), m_iKey(iKey), m_fTapTime(fTapTime), m_uState(TAP_IDLE), m_fTimer(0.0f), m_fValue(0.0f)
{
}

void Orvan_ControlMapping_TapKey::ResetValue()
{
    m_bActive = false;
    m_uState = TAP_IDLE;
    m_fTimer = 0.0f;
    m_fValue = 0.0f;
}

void Orvan_ControlMapping_TapKey::UpdateValues(bool bMapActive)
{
    // Must come before the switch changes the state. A press under way when the map becomes active
    // keeps the mapping inactive through its release frame, so that tap is not counted.
    if (!bMapActive)
        m_bActive = false;
    else if (!m_bActive && (m_uState == TAP_IDLE || m_uState == TAP_RELEASED))
        m_bActive = true;

    const float fDelta = Orvan_Timers::s_fFrameTime;
    const bool bHeld = ReadKey(m_iKey) > 0.0f;
    m_fValue = 0.0f;
    switch (m_uState)
    {
    case TAP_IDLE:
        if (bHeld)
        {
            m_uState = TAP_PRESSED;
            m_fTimer = fDelta;
        }
        break;
    case TAP_PRESSED:
        if (bHeld)
        {
            m_fTimer += fDelta;
        }
        else if (m_fTimer <= m_fTapTime)
        {
            // A tap is reported on release, for one frame. With a tap time of 0.2 and frames of
            // 0.05, three held frames (0.15) count and six (0.3) do not.
            m_uState = TAP_RELEASED;
            m_fTimer = fDelta;
            m_fValue = 1.0f;
        }
        else
        {
            m_uState = TAP_IDLE;
        }
        break;
    case TAP_RELEASED:
    default:
        if (bHeld)
        {
            m_uState = TAP_PRESSED;
            m_fTimer = fDelta;
        }
        else
        {
            m_fTimer += fDelta;
        }
        break;
    }
}

// ---- Axis

Orvan_ControlMapping_Axis::Orvan_ControlMapping_Axis(unsigned int uPositiveKey, unsigned int uNegativeKey, float fWeight,
                                                     float fRiseTime, float fFallTime, ORVAN_CONTROLMAPPING_AXIS_MASK uMask)
    : Orvan_ControlMapping(fWeight), m_uPositiveKey(uPositiveKey), m_uNegativeKey(uNegativeKey), m_fCurrent(0.0f),
      m_fRiseTime(fRiseTime), m_fFallTime(fFallTime < 0.0f ? fRiseTime : fFallTime), m_uMask(uMask)
{
}

void Orvan_ControlMapping_Axis::ResetValue()
{
    m_bActive = false;
    m_fCurrent = 0.0f;
}

void Orvan_ControlMapping_Axis::UpdateValues(bool bMapActive)
{
    m_bActive = bMapActive;
    const float fRaw = ReadAxis(m_uPositiveKey, m_uNegativeKey);
    if (m_fRiseTime == 0.0f && m_fFallTime == 0.0f)
    {
        m_fCurrent = fRaw;
        return;
    }
    const float fChange = fRaw - m_fCurrent;
    // True when the raw value pushes further out on its own side of zero, including a swing from
    // 0.5 to -1.0. Returning towards zero uses the fall time.
    const bool bAway = (fRaw > 0.0f && fChange > 0.0f) || (fRaw < 0.0f && fChange < 0.0f);
    const float fTime = bAway ? m_fRiseTime : m_fFallTime;
    float fRate = 1.0f;
    if (fTime > 0.0f)
    {
        // Covers a fraction of the remaining gap: a frame of 0.1 and a time of 0.5 go from 0.0
        // towards 1.0 as 0.2, then 0.36. The cap at 1.0 prevents overshoot on long frames, and a
        // time of zero jumps straight to the raw value.
        fRate = Orvan_Timers::s_fFrameTime / fTime;
        if (fRate > 1.0f)
            fRate = 1.0f;
    }
    m_fCurrent += fRate * fChange;
}

// ---- Combination

Orvan_ControlMapping_Combination::Orvan_ControlMapping_Combination(Orvan_ControlMapping* pxFirst,
                                                                   Orvan_ControlMapping* pxSecond, float fWeight)
    : Orvan_ControlMapping(fWeight), m_pxFirst(pxFirst), m_pxSecond(pxSecond), m_fProduct(0.0f)
{
}

Orvan_ControlMapping_Combination::~Orvan_ControlMapping_Combination()
{
    // The two parts must be different objects, since each is deleted here.
    delete m_pxFirst;
    delete m_pxSecond;
}

void Orvan_ControlMapping_Combination::ResetValue()
{
    m_bActive = false;
    m_fProduct = 0.0f;
    if (m_pxFirst != nullptr)
        m_pxFirst->ResetValue();
    if (m_pxSecond != nullptr)
        m_pxSecond->ResetValue();
}

void Orvan_ControlMapping_Combination::UpdateValues(bool bMapActive)
{
    m_bActive = bMapActive;
    if (m_pxFirst == nullptr || m_pxSecond == nullptr)
    {
        m_fProduct = 0.0f;
        return;
    }
    m_pxFirst->UpdateValues(bMapActive);
    m_pxSecond->UpdateValues(bMapActive);
    // The parts' own active flags are not consulted; only this mapping's flag gates the product.
    // Values of 0.5 and -0.8 give -0.4, before this mapping's weight.
    m_fProduct = m_pxFirst->GetValue() * m_pxSecond->GetValue();
}

void Orvan_ControlMapping_Combination::SetOwner(Orvan_ControlMap* pxOwner)
{
    // The parts are in no map's chain, so this is how they get the owner they need to read keys.
    Orvan_ControlMapping::SetOwner(pxOwner);
    if (m_pxFirst != nullptr)
        m_pxFirst->SetOwner(pxOwner);
    if (m_pxSecond != nullptr)
        m_pxSecond->SetOwner(pxOwner);
}
