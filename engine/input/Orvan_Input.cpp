/*
 * Routes key queries to the controller registered in a slot. The table holds plain pointers and
 * owns nothing: a controller is entered by RegisterController and taken out by its own destructor.
 * Empty or out-of-range slots read as 0.0 or not pressed, so callers need no check. Update should
 * run before the control maps are updated, or they work from the previous frame's keys.
 */
#include "engine/input/Orvan_Input.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/input/Orvan_Controller.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Controller* Orvan_Input::m_apxControllers[MAX_CONTROLLERS] = {};

void Orvan_Input::Initialise() { Platform_Initialise(); }

void Orvan_Input::Shutdown() { Platform_Shutdown(); }

void Orvan_Input::Update()
{
    for (Orvan_Controller* pxController : m_apxControllers)
        if (pxController != nullptr)
            pxController->Update();
    Platform_Update();
}

void Orvan_Input::RegisterController(unsigned int uSlot, Orvan_Controller* pxController)
{
    // Replaces an earlier entry without deleting it.
    if (uSlot < MAX_CONTROLLERS)
        m_apxControllers[uSlot] = pxController;
}

void Orvan_Input::UnregisterController(unsigned int uSlot)
{
    if (uSlot < MAX_CONTROLLERS)
        m_apxControllers[uSlot] = nullptr;
}

Orvan_Controller* Orvan_Input::GetController(unsigned int uSlot)
{
    return uSlot < MAX_CONTROLLERS ? m_apxControllers[uSlot] : nullptr;
}

// Anything above 0.0 counts, so a slightly pulled analogue key is pressed here though
// KEYHOLD_PRESS waits for 0.5.
bool Orvan_Input::IsKeyPressed(unsigned int uSlot, unsigned int uKey) { return GetKeyValue(uSlot, uKey) > 0.0f; }

bool Orvan_Input::IsDebouncedKeyPressed(unsigned int uSlot, unsigned int uKey)
{
    const Orvan_Controller* pxController = GetController(uSlot);
    return pxController != nullptr && pxController->GetCurrent(uKey) > 0.0f && !(pxController->GetPrevious(uKey) > 0.0f);
}

float Orvan_Input::GetKeyValue(unsigned int uSlot, unsigned int uKey)
{
    const Orvan_Controller* pxController = GetController(uSlot);
    return pxController != nullptr ? pxController->GetCurrent(uKey) : 0.0f;
}

float Orvan_Input::GetAxisValue(unsigned int uSlot, unsigned int uPositiveKey, unsigned int uNegativeKey)
{
    // Opposite keys cancel: 1.0 and 0.25 give 0.75, and two equal values give 0.0.
    return GetKeyValue(uSlot, uPositiveKey) - GetKeyValue(uSlot, uNegativeKey);
}

bool Orvan_Input::DebouncedHasAnyKeyBeenPressed()
{
    for (const Orvan_Controller* pxController : m_apxControllers)
        if (pxController != nullptr && pxController->DebouncedHasAnyKeyBeenPressed())
            return true;
    return false;
}

unsigned int Orvan_Input::GetNumConnectedControllers() { return Platform_GetNumConnectedControllers(); }
