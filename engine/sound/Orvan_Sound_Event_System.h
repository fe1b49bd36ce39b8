#pragma once
// Sound events by name hash. Until sound exists no event is found, so
// nothing plays and no handle is ever tracked.
class Orvan_Vector_3;

class Orvan_Sound_Event
{
public:
    bool IsLooping() const { return m_bLooping; }
    bool m_bLooping = false;
};

class Orvan_Sound_Event_Lookup
{
public:
    static const Orvan_Sound_Event* FindEvent_CalledByMacro(unsigned int, bool) { return nullptr; }
};

// The store of the loaded events.
class Orvan_Sound_Event_Handler
{
public:
    const Orvan_Sound_Event* FindEvent(unsigned int uHash) const { return nullptr; }
};

class Orvan_Sound_Event_System
{
public:
    // A looping event given a handle keeps it (-1 while nothing plays).
    static void PlayEvent(const Orvan_Sound_Event* pxEvent, const Orvan_Vector_3* pxPosition, int* piHandle, float)
    {
        if (piHandle)
            *piHandle = -1;
    }
    static void Stop(int iHandle) {}
    static void UpdatePosition(int iHandle, const Orvan_Vector_3& xPosition) {}

    static Orvan_Sound_Event_Handler s_xEventStorage;
};
