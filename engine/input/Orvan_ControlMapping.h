#pragma once
// One link of a control's chain: reads keys of its map's controller slot (or
// two other mappings) and gives a value each frame.
#include "engine/core/Orvan_Types.h"

class Orvan_ControlMap;

typedef u32 ORVAN_CONTROLMAPPING_AXIS_MASK;

class Orvan_ControlMapping
{
public:
    enum KeyHoldType : u32
    {
        KEYHOLD_RAW = 0,
        KEYHOLD_INVERTED = 1,
        KEYHOLD_PRESS = 2,
        KEYHOLD_RELEASE = 3,
    };

    explicit Orvan_ControlMapping(float fWeight) : m_bActive(false), m_fWeight(fWeight), m_pxNext(nullptr), m_pxOwner(nullptr) {}
    // Deletes the rest of the chain.
    virtual ~Orvan_ControlMapping();
    Orvan_ControlMapping(const Orvan_ControlMapping&) = delete;
    Orvan_ControlMapping& operator=(const Orvan_ControlMapping&) = delete;

    virtual void ResetValue() = 0;
    // Advances one frame; sets the active flag and the value.
    virtual void UpdateValues(bool bMapActive) = 0;
    virtual void SetOwner(Orvan_ControlMap* pxOwner) { m_pxOwner = pxOwner; }

    virtual float GetValue() const = 0;
    bool IsActive() const { return m_bActive; }
    float GetWeight() const { return m_fWeight; }
    Orvan_ControlMapping* GetNext() const { return m_pxNext; }
    void SetNext(Orvan_ControlMapping* pxNext) { m_pxNext = pxNext; }

protected:
    // The key's value on the owner's controller slot (0.0 without owner).
    float ReadKey(int iKey) const;
    float ReadAxis(unsigned int uPositive, unsigned int uNegative) const;

    bool m_bActive;
    float m_fWeight;
    Orvan_ControlMapping* m_pxNext;
    Orvan_ControlMap* m_pxOwner;
};

class Orvan_ControlMapping_Key : public Orvan_ControlMapping
{
public:
    Orvan_ControlMapping_Key(int iKey, KeyHoldType eHoldType, float fWeight);
    void ResetValue() override;
    void UpdateValues(bool bMapActive) override;
    float GetValue() const override { return m_fValue; }

private:
    int m_iKey;
    KeyHoldType m_eHoldType;
    float m_fPreviousKeyValue;
    float m_fCurrentKeyValue;
    float m_fValue;
};

class Orvan_ControlMapping_HoldKey : public Orvan_ControlMapping
{
public:
    enum RampType : u32
    {
        RAMP_STEP = 0,
        RAMP_LINEAR = 1,
        RAMP_SCALED = 2,
    };

    Orvan_ControlMapping_HoldKey(int iKey, float fRampTime, float fWeight, RampType eRampType, KeyHoldType eHoldType);
    void ResetValue() override;
    void UpdateValues(bool bMapActive) override;
    float GetValue() const override { return m_fValue; }

private:
    int m_iKey;
    float m_fRampTime;
    float m_fLevel;
    KeyHoldType m_eHoldType;
    RampType m_eRampType;
    float m_fHeldTime;
    float m_fValue;
};

class Orvan_ControlMapping_TapKey : public Orvan_ControlMapping
{
public:
    Orvan_ControlMapping_TapKey(int iKey, float fTapTime, float fWeight);
    void ResetValue() override;
    void UpdateValues(bool bMapActive) override;
    float GetValue() const override { return m_fValue; }

private:
    enum : u32
    {
        TAP_IDLE = 0,
        TAP_PRESSED = 1,
        TAP_RELEASED = 2,
    };
    int m_iKey;
    float m_fTapTime;
    u32 m_uState;
    float m_fTimer;
    float m_fValue;
};

class Orvan_ControlMapping_Axis : public Orvan_ControlMapping
{
public:
    // A negative fall time takes the rise time.
    Orvan_ControlMapping_Axis(unsigned int uPositiveKey, unsigned int uNegativeKey, float fWeight, float fRiseTime,
                              float fFallTime, ORVAN_CONTROLMAPPING_AXIS_MASK uMask);
    void ResetValue() override;
    void UpdateValues(bool bMapActive) override;
    float GetValue() const override { return m_fCurrent; }
    // Kept with the mapping; it takes no part in the value.
    ORVAN_CONTROLMAPPING_AXIS_MASK GetMask() const { return m_uMask; }

private:
    unsigned int m_uPositiveKey;
    unsigned int m_uNegativeKey;
    float m_fCurrent;
    float m_fRiseTime;
    float m_fFallTime;
    ORVAN_CONTROLMAPPING_AXIS_MASK m_uMask;
};

// The product of two mappings (which it owns); their weights play no part.
class Orvan_ControlMapping_Combination : public Orvan_ControlMapping
{
public:
    Orvan_ControlMapping_Combination(Orvan_ControlMapping* pxFirst, Orvan_ControlMapping* pxSecond, float fWeight);
    ~Orvan_ControlMapping_Combination() override;
    void ResetValue() override;
    void UpdateValues(bool bMapActive) override;
    void SetOwner(Orvan_ControlMap* pxOwner) override;
    float GetValue() const override { return m_fProduct; }

private:
    Orvan_ControlMapping* m_pxFirst;
    Orvan_ControlMapping* m_pxSecond;
    float m_fProduct;
};
