/*
 * Runs a small fixed set of reels that callers address by slot number. Initialise makes the array,
 * Create turns a name into a disc path and opens it on a slot, and the playback calls then act on
 * that slot until it is released. Every access goes through Slot, so a bad slot number or a
 * missing array makes a call do nothing, or return false or zero. Update must keep being called,
 * since it passes time on to the reels.
 */
#include "engine/platform/Orvan_Vela_StreamSound.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "engine/platform/Orvan_Vela_Reel.h"

#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Null before Initialise, after Shutdown, and when the allocation failed, which Slot treats alike.
Orvan_Vela_Reel* Orvan_Vela_StreamSound::s_axStreamingSounds = nullptr;

namespace
{
const char STREAM_EXTENSION[] = "bik";

Orvan_Vela_Reel* Slot(int iSlot)
{
    if (!Orvan_Vela_StreamSound::s_axStreamingSounds || iSlot < 0 || iSlot >= Orvan_Vela_StreamSound::MAX_STREAMS)
        return nullptr;
    return &Orvan_Vela_StreamSound::s_axStreamingSounds[iSlot];
}
} // namespace

void Orvan_Vela_StreamSound::Initialise()
{
    if (!s_axStreamingSounds)
        s_axStreamingSounds = new (std::nothrow) Orvan_Vela_Reel[MAX_STREAMS];
}

void Orvan_Vela_StreamSound::Shutdown()
{
    delete[] s_axStreamingSounds;
    s_axStreamingSounds = nullptr;
}

void Orvan_Vela_StreamSound::Update()
{
    Orvan_PlatformFileAccessUtils::CheckDiscStatus(nullptr);
    for (int i = 0; i < MAX_STREAMS; ++i)
    {
        if (Orvan_Vela_Reel* pxSlot = Slot(i))
            pxSlot->Update();
    }
}

void Orvan_Vela_StreamSound::UpdateVolume()
{
    for (int i = 0; i < MAX_STREAMS; ++i)
    {
        if (Orvan_Vela_Reel* pxSlot = Slot(i))
            pxSlot->UpdateVolume();
    }
}

// Writes to pszPath only once the whole result is known to fit, so a false return leaves the
// buffer as it was.
bool Orvan_Vela_StreamSound::MakePath(const char* pszName, char* pszPath, u32 uSize)
{
    if (!pszName || uSize == 0)
        return false;
    const size_t uLength = std::strlen(pszName);
    // Only a '.' in the file's own name starts its extension, not one in a
    // folder's name.
    size_t uStem = uLength;
    // Searches backwards and stops at the first separator, so "a.b/c" has no extension and becomes
    // "a.b/c.bik".
    for (size_t i = uLength; i-- > 0;)
    {
        if (pszName[i] == '\\' || pszName[i] == '/')
            break;
        if (pszName[i] == '.')
        {
            uStem = i;
            break;
        }
    }
    // The size of STREAM_EXTENSION includes its terminator. For "music/theme.wav" the stem is 11
    // long and 11 + 1 + 4 = 16 bytes are needed.
    if (uStem + 1 + sizeof(STREAM_EXTENSION) > uSize)
        return false;
    for (size_t i = 0; i < uStem; ++i)
        pszPath[i] = pszName[i] == '\\' ? '/' : pszName[i];
    pszPath[uStem] = '.';
    // Copies the terminator too, which ends the path.
    std::memcpy(pszPath + uStem + 1, STREAM_EXTENSION, sizeof(STREAM_EXTENSION));
    return true;
}

bool Orvan_Vela_StreamSound::Create(int iSlot, const char* pszName, int iSoundGroup)
{
    Orvan_Vela_Reel* pxSlot = Slot(iSlot);
    char acPath[PATH_SIZE];
    if (!pxSlot || !MakePath(pszName, acPath, PATH_SIZE))
        return false;
    // Set before the stream is opened, and kept even if opening fails.
    pxSlot->m_iSoundGroup = iSoundGroup;
    return pxSlot->Create(acPath);
}

void Orvan_Vela_StreamSound::Play(int iSlot, bool bLooping)
{
    if (Orvan_Vela_Reel* pxSlot = Slot(iSlot))
        pxSlot->Play(bLooping);
}

void Orvan_Vela_StreamSound::Stop(int iSlot)
{
    if (Orvan_Vela_Reel* pxSlot = Slot(iSlot))
        pxSlot->Stop();
}

void Orvan_Vela_StreamSound::Release(int iSlot)
{
    if (Orvan_Vela_Reel* pxSlot = Slot(iSlot))
        pxSlot->Release();
}

void Orvan_Vela_StreamSound::Pause(int iSlot)
{
    if (Orvan_Vela_Reel* pxSlot = Slot(iSlot))
        pxSlot->Pause();
}

void Orvan_Vela_StreamSound::Resume(int iSlot)
{
    if (Orvan_Vela_Reel* pxSlot = Slot(iSlot))
        pxSlot->Resume();
}

void Orvan_Vela_StreamSound::SetVolume(int iSlot, float fVolume)
{
    if (Orvan_Vela_Reel* pxSlot = Slot(iSlot))
        pxSlot->SetVolume(fVolume);
}

// Zero also stands for a slot that does not exist.
float Orvan_Vela_StreamSound::GetLength(int iSlot)
{
    const Orvan_Vela_Reel* pxSlot = Slot(iSlot);
    return pxSlot ? pxSlot->GetLength() : 0.0f;
}

float Orvan_Vela_StreamSound::GetPosition(int iSlot)
{
    const Orvan_Vela_Reel* pxSlot = Slot(iSlot);
    return pxSlot ? pxSlot->GetPosition() : 0.0f;
}

// A slot that does not exist reports false, so waiting for true on one would not end.
bool Orvan_Vela_StreamSound::IsFinished(int iSlot)
{
    const Orvan_Vela_Reel* pxSlot = Slot(iSlot);
    return pxSlot && pxSlot->IsFinished();
}
