// Streaming sounds: their own small set of handles over the console's
// streaming slots.
#include "engine/sound/Orvan_Sound_System.h"

#include "engine/core/Orvan_Tracking_Handle_List.h"

// Streaming handles are taken from this list. While it is null, CreateStreamingSound returns -1
// and the calls that check InUse do nothing, or return false or 0.
Orvan_Tracking_Handle_List* Orvan_Sound_System::s_pxStreamingSoundList = nullptr;

namespace
{
// Gives one answer for -1, a null list and a released handle, so a caller can pause or stop a
// stream that could not be made without testing for it first.
bool InUse(int iHandle)
{
    return iHandle != -1 && Orvan_Sound_System::s_pxStreamingSoundList &&
           Orvan_Sound_System::s_pxStreamingSoundList->IsInUse(iHandle);
}

// Scales by 0.75 and then caps at 1: 1.0 gives 0.75, 1.2 gives 0.9, and 2.0 gives 1.5, which
// becomes 1.0.
float StreamVolume(float fVolume)
{
    const float f = fVolume * 0.75f;
    return f < 1.0f ? f : 1.0f;
}
} // namespace

int Orvan_Sound_System::CreateStreamingSound(const char* pszName, SoundGroup eGroup)
{
    if (!s_pxStreamingSoundList)
        return -1;
    const int iHandle = s_pxStreamingSoundList->TakeHandle();
    if (iHandle < 0)
        return -1;
    if (!Platform_CreateStreamingSound(iHandle, pszName, eGroup))
    {
        // The platform needs the handle to create the stream, so it was taken first. It has to go
        // back now, or it would count as in use with no stream behind it.
        s_pxStreamingSoundList->ReleaseHandle(iHandle);
        return -1;
    }
    Platform_SetStreamingSoundVolume(iHandle, StreamVolume(1.0f));
    return iHandle;
}

void Orvan_Sound_System::PlayStreamingSound(int iHandle, bool bLooping, bool bFlag)
{
    if (InUse(iHandle))
        Platform_PlayStreamingSound(iHandle, bLooping, bFlag);
}

void Orvan_Sound_System::PauseStreamingSound(int iHandle)
{
    if (InUse(iHandle))
        Platform_PauseStreamingSound(iHandle);
}

void Orvan_Sound_System::ResumeStreamingSound(int iHandle)
{
    if (InUse(iHandle))
        Platform_ResumeStreamingSound(iHandle);
}

void Orvan_Sound_System::StopStreamingSound(int iHandle)
{
    if (InUse(iHandle))
        Platform_StopStreamingSound(iHandle);
}

void Orvan_Sound_System::ReleaseStreamingSound(int iHandle)
{
    if (!InUse(iHandle))
        return;
    // The platform lets go before the handle returns to the list, so a new stream is not given a
    // handle whose old stream still exists.
    Platform_ReleaseStreamingSound(iHandle);
    s_pxStreamingSoundList->ReleaseHandle(iHandle);
}

// -1 counts as ready, so a caller waiting for a stream that could not be made is not held up.
bool Orvan_Sound_System::StreamingSoundIsReady(int iHandle)
{
    return iHandle == -1 || Platform_StreamingSoundIsReady(iHandle);
}

// A handle that is not in use reports false, so a wait for this to turn true would not end on -1.
bool Orvan_Sound_System::StreamingSoundIsFinished(int iHandle)
{
    return InUse(iHandle) && Platform_StreamingSoundIsFinished(iHandle);
}

float Orvan_Sound_System::GetStreamingSoundLength(int iHandle)
{
    return InUse(iHandle) ? Platform_GetStreamingSoundLength(iHandle) : 0.0f;
}

float Orvan_Sound_System::GetStreamingSoundPosition(int iHandle)
{
    return InUse(iHandle) ? Platform_GetStreamingSoundPosition(iHandle) : 0.0f;
}

void Orvan_Sound_System::StreamingSoundSetVolume(int iHandle, float fVolume)
{
    if (InUse(iHandle))
        Platform_SetStreamingSoundVolume(iHandle, StreamVolume(fVolume));
}

// Stops the streams without releasing their handles here, so owners still have to call
// ReleaseStreamingSound. The platform's own call runs even when there is no list.
void Orvan_Sound_System::EnsureAllStreamingSoundsAreStopped()
{
    if (s_pxStreamingSoundList)
    {
        for (u32 i = s_pxStreamingSoundList->GetCount(); i-- > 0;)
            Platform_StopStreamingSound(s_pxStreamingSoundList->GetHandle(i));
    }
    Platform_EnsureAllStreamingSoundsAreStopped();
}

int Orvan_Sound_System::GetNumStreamingSoundsInUse()
{
    return s_pxStreamingSoundList ? static_cast<int>(s_pxStreamingSoundList->GetCount()) : 0;
}
