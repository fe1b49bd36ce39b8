/*
 * Drives one stream through opening, open and playing by flags, with the decoding left to the
 * stream object that s_pfnOpenStream returns. Create and CreateFromResource only start an open;
 * the stream becomes usable once a later Update finds its length at 0.0 or above. Commands given
 * before then stay in the flags and the stored volume until that Update carries them out.
 */
#include "engine/platform/Orvan_Vela_Reel.h"

#include "console/dvd/Console_DVD.h"
#include "console/movie/Console_Movie.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/sound/Orvan_Sound_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Vela_Reel::OpenStream Orvan_Vela_Reel::s_pfnOpenStream = nullptr;

bool Orvan_Vela_Reel::Create(const char* pszPath)
{
    if (!pszPath)
        return false;
    const int iEntry = Console::DVD::ConvertPathToEntrynum(pszPath);
    if (iEntry < 0)
    {
        // A path that is not found still drops the stream held before, whereas a null path leaves
        // it alone.
        Release();
        Console::Movie::ReportUnopened(pszPath, Console::DVD::GetOpenProblem());
        return false;
    }
    return CreateFromResource(iEntry, 0);
}

bool Orvan_Vela_Reel::CreateFromResource(int iEntry, int iOffset)
{
    Release();
    if (iEntry < 0 || iOffset < 0)
        return false;
    m_pxStream = s_pfnOpenStream ? s_pfnOpenStream(iEntry, static_cast<u32>(iOffset)) : nullptr;
    // A file that cannot be opened, or an open queue that is full.
    if (s_pfnOpenStream && !m_pxStream)
        return false;
    m_bOpening = true;
    m_bOpen = false;
    m_bPlaying = false;
    m_bFinished = false;
    m_bPlayPending = false;
    return true;
}

void Orvan_Vela_Reel::Update()
{
    // Asking for the length is also what lets a movie kit stream take over its finished open, so
    // this poll must come before any other call on it.
    if (m_bOpening && m_pxStream && m_pxStream->GetLength() >= 0.0f)
    {
        m_bOpening = false;
        m_bOpen = true;
        m_pxStream->SetPaused(true);
        // Needs m_bOpen set first, as ApplyVolume does nothing without it; a volume set during the
        // open reaches the stream here.
        ApplyVolume();
        if (m_bPlayPending)
        {
            m_bPlayPending = false;
            m_bPlaying = true;
            m_pxStream->SetPaused(false);
        }
    }
    if (!m_bOpen || !m_bPlaying)
        return;
    if (m_pxStream->Decode(m_bLooping) && !m_bLooping)
    {
        m_bPlaying = false;
        m_pxStream->SetPaused(true);
        m_pxStream->Rewind();
        m_bFinished = true;
    }
}

void Orvan_Vela_Reel::Play(bool bLooping)
{
    m_bLooping = bLooping;
    m_bFinished = false;
    if (m_bOpening)
    {
        m_bPlayPending = true;
        return;
    }
    if (!m_bOpen)
        return;
    m_bPlaying = true;
    m_pxStream->SetPaused(false);
}

void Orvan_Vela_Reel::Stop()
{
    m_bPlayPending = false;
    m_bPlaying = false;
    if (!m_bOpen)
        return;
    m_pxStream->SetPaused(true);
    m_pxStream->Rewind();
}

void Orvan_Vela_Reel::Pause()
{
    if (m_bOpening)
    {
        m_bPlayPending = false;
        return;
    }
    m_bPlaying = false;
    if (m_bOpen)
        m_pxStream->SetPaused(true);
}

void Orvan_Vela_Reel::Resume()
{
    if (m_bOpening)
    {
        m_bPlayPending = true;
        return;
    }
    // A finished stream already stands rewound, and only Play, which clears the mark, starts it
    // again.
    if (!m_bOpen || m_bFinished)
        return;
    m_bPlaying = true;
    m_pxStream->SetPaused(false);
}

void Orvan_Vela_Reel::Release()
{
    // Deleting a stream that is still opening is allowed: its destructor cancels the open. The
    // volume and the looping flag outlive the stream and apply to the next one.
    delete m_pxStream;
    m_pxStream = nullptr;
    m_bOpening = false;
    m_bOpen = false;
    m_bPlaying = false;
    m_bPlayPending = false;
    m_bFinished = false;
}

void Orvan_Vela_Reel::SetVolume(float fVolume)
{
    m_fVolume = fVolume;
    ApplyVolume();
}

void Orvan_Vela_Reel::UpdateVolume() { ApplyVolume(); }

void Orvan_Vela_Reel::ApplyVolume()
{
    if (!m_bOpen)
        return;
    // Any group other than 1 counts as group 0. A volume of 0.5 in a group at 0.5 gives the stream
    // 0.25.
    const int iGroup = m_iSoundGroup == 1 ? 1 : 0;
    m_pxStream->SetVolume(m_fVolume *
                          Orvan_Sound_System::GetSoundGroupVolume(static_cast<Orvan_Sound_System::SoundGroup>(iGroup)));
}

float Orvan_Vela_Reel::GetLength() const
{
    if (m_bOpening)
        return -1.0f;
    return m_bOpen ? m_pxStream->GetLength() : 0.0f;
}

float Orvan_Vela_Reel::GetPosition() const { return m_bOpen ? m_pxStream->GetPosition() : 0.0f; }
