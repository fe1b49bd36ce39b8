#pragma once
// How the program plays sound events: 128 instances handed out as integer
// handles (-1 for none), plays refused when they would exceed the event's
// limits, one update per frame, and the instances nobody holds freed once
// they have finished. It also starts the mixer and resets the event storage.
//
//     int iHandle = -1;                       // held: move it, then let go
//     Orvan_Sound_Event_System::PlayEvent(pxEvent, &iHandle, &xPosition, 1.0f);
//     Orvan_Sound_Event_System::UpdatePosition(iHandle, xNewPosition);
//     Orvan_Sound_Event_System::FinishedWithHandle(iHandle);
//     Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f);  // fire and forget
#include "engine/core/Orvan_Types.h"

class Orvan_Phonon;
class Orvan_Sound_Event;
class Orvan_Sound_Event_Instance;
class Orvan_Tracking_Handle_List;
class Orvan_Vector_3;

class Orvan_Sound_Event_Lookup
{
public:
    // The event of a name hash (mapped names too), or null; the flag is not used.
    static const Orvan_Sound_Event* FindEvent_CalledByMacro(unsigned int uHash, bool bUnused);
};

class Orvan_Sound_Event_System
{
public:
    static constexpr int MAX_INSTANCES = 128;
    static constexpr u32 COUNT_BUCKETS = 32;
    // Enough entries for every instance to count under its own key.
    static constexpr u32 COUNT_ENTRIES = MAX_INSTANCES;

    static void Initialise();
    // What a level reset goes back to: the default limit as the core data left it.
    static void SetResetPoint();
    static void Reset();
    static void Shutdown();
    static void Update();

    // Writes the handle (-1 when refused) through piHandle when it is given;
    // without it the instance frees itself when it ends, and a looping event
    // is refused.
    static void PlayEvent(const Orvan_Sound_Event* pxEvent, int* piHandle, const Orvan_Vector_3* pxPosition,
                          float fVolumeScale);
    static void Stop(int& riHandle);
    // A looping instance stops at once; any other plays to its end.
    static void FinishedWithHandle(int& riHandle);
    static bool IsPlaying(int iHandle);
    static bool IsLooping(int iHandle);
    static void UpdatePosition(int iHandle, const Orvan_Vector_3& xPosition);
    static void SetVolumeScale(int iHandle, float fScale);
    static void AddToActiveInstanceCount(unsigned int uKey);
    static void RemoveFromActiveInstanceCount(unsigned int uKey);
    // The count of a key, 0 for none.
    static u32 GetActiveInstanceCount(unsigned int uKey);
    // Placed emitters: a held instance that plays nothing yet, -1 when none.
    static int CreatePhononInstance(const Orvan_Phonon* pxPhonon);
    static void UpdatePhononInstanceParameters(int, const Orvan_Phonon*) {}
    static void TriggerPhononInstanceEventPlay(int iHandle, const Orvan_Phonon* pxPhonon);
    // The instance of a handle in use, null otherwise.
    static Orvan_Sound_Event_Instance* GetInstance(int iHandle);
    static int GetNumInstancesInUse();

    static Orvan_Sound_Event_Instance* s_pxActiveEventList;
    static Orvan_Tracking_Handle_List* s_pxActiveEventHandleList;
    static u32 s_uDefaultMaxInstances;
    static bool s_bPaused;
    static bool s_bMixerChanged;
};
