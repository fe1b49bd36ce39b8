#pragma once
// The input front: four controller slots, polled once a frame, and the
// queries of key values by slot and key id.
#include "engine/core/Orvan_Types.h"

class Orvan_Controller;

class Orvan_Input
{
public:
    static constexpr u32 MAX_CONTROLLERS = 4;

    static void Initialise();
    static void Shutdown();
    // Every controller moves its values on and reads its device, then the
    // console half does its per-frame work.
    static void Update();

    static void RegisterController(unsigned int uSlot, Orvan_Controller* pxController);
    static void UnregisterController(unsigned int uSlot);
    // Null for an empty slot or one of 4 and above.
    static Orvan_Controller* GetController(unsigned int uSlot);

    // An empty slot, a bad slot or a key beyond the controller's count reads
    // as 0.0 (false).
    static bool IsKeyPressed(unsigned int uSlot, unsigned int uKey);
    // Pressed this frame and not the frame before.
    static bool IsDebouncedKeyPressed(unsigned int uSlot, unsigned int uKey);
    static float GetKeyValue(unsigned int uSlot, unsigned int uKey);
    // Positive key's value minus the negative key's.
    static float GetAxisValue(unsigned int uSlot, unsigned int uPositiveKey, unsigned int uNegativeKey);
    static bool DebouncedHasAnyKeyBeenPressed();
    static unsigned int GetNumConnectedControllers();

    // Console half.
    static void Platform_Initialise();
    static void Platform_Shutdown();
    static void Platform_Update();
    static unsigned int Platform_GetNumConnectedControllers();

    static Orvan_Controller* m_apxControllers[MAX_CONTROLLERS];
};
