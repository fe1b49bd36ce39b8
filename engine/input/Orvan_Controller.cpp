/*
 * Keeps two frames of key values so that a new press can be told from a held key.
 */
#include "engine/input/Orvan_Controller.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/input/Orvan_Input.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// If either array is null the key count becomes 0, which keeps the loops and getters here off both
// arrays.
Orvan_Controller::Orvan_Controller(u32 uSlot, u32 uKeyCount, f32* pfCurrent, f32* pfPrevious)
    : m_uSlot(uSlot), m_uKeyCount(pfCurrent != nullptr && pfPrevious != nullptr ? uKeyCount : 0),
      m_pfCurrent(pfCurrent), m_pfPrevious(pfPrevious)
{
}

Orvan_Controller::~Orvan_Controller()
{
    delete[] m_pfCurrent;
    delete[] m_pfPrevious;
    // Empties the slot by number, whichever controller is in it, so destroy an old controller
    // before registering its replacement.
    Orvan_Input::UnregisterController(m_uSlot);
}

f32* Orvan_Controller::AllocateKeyValues(u32 uKeyCount)
{
    return new (std::nothrow) f32[uKeyCount]();
}

bool Orvan_Controller::HasAnyKeyBeenPressed() const
{
    for (u32 i = 0; i < m_uKeyCount; ++i)
        if (m_pfCurrent[i] > 0.0f)
            return true;
    return false;
}

bool Orvan_Controller::DebouncedHasAnyKeyBeenPressed() const
{
    for (u32 i = 0; i < m_uKeyCount; ++i)
        if (m_pfCurrent[i] > 0.0f && !(m_pfPrevious[i] > 0.0f))
            return true;
    return false;
}

void Orvan_Controller::Update()
{
    // Copy before reading the device, or both arrays would hold the same frame and no press would
    // look new.
    for (u32 i = 0; i < m_uKeyCount; ++i)
        m_pfPrevious[i] = m_pfCurrent[i];
    Platform_Update();
}
