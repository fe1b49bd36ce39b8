#pragma once
// One controller slot's keys: a float per key id for this frame and for the
// previous one. The console half reads the device into the current values.
#include "engine/core/Orvan_Types.h"

class Orvan_Controller
{
public:
    // Takes ownership of both arrays (uKeyCount floats each, from the heap);
    // they start cleared.
    Orvan_Controller(u32 uSlot, u32 uKeyCount, f32* pfCurrent, f32* pfPrevious);
    // Frees both arrays and empties the slot.
    virtual ~Orvan_Controller();

    Orvan_Controller(const Orvan_Controller&) = delete;
    Orvan_Controller& operator=(const Orvan_Controller&) = delete;

    virtual bool HasAnyKeyBeenPressed() const;
    virtual bool DebouncedHasAnyKeyBeenPressed() const;
    // Reads the device into the current values.
    virtual void Platform_Update() {}

    // This frame's values become last frame's, then the device is read.
    void Update();

    u32 GetSlot() const { return m_uSlot; }
    u32 GetKeyCount() const { return m_uKeyCount; }
    // 0.0 for a key id beyond the count.
    f32 GetCurrent(u32 uKey) const { return uKey < m_uKeyCount ? m_pfCurrent[uKey] : 0.0f; }
    f32 GetPrevious(u32 uKey) const { return uKey < m_uKeyCount ? m_pfPrevious[uKey] : 0.0f; }

    // Allocates a controller's key arrays from the heap, cleared; null on failure.
    static f32* AllocateKeyValues(u32 uKeyCount);

protected:
    u32 m_uSlot;
    u32 m_uKeyCount;
    f32* m_pfCurrent;
    f32* m_pfPrevious;
};
