/*
 * Plays a cutscene from one clock, m_fCurrentTime, which Update moves on before it runs the events
 * and then the actors. LoadFromChunk reads the cutscene's own record and makes empty actor and
 * event slots, which SetActor and SetEvent fill before Initialise can start play. Finish undoes
 * what Initialise set up, and looping or jumping back is a Finish followed by a new Initialise. A
 * sound track holds the clock until its stream is ready. Saving uses one writer for both the size
 * and the bytes.
 */
#include "engine/cutscene/Orvan_Cutscene.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_ChunkString.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/cutscene/Orvan_Cutscene_Event.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "engine/sound/Orvan_Music_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Calls f on every filled slot.
template <class T, class F> static void Each(const std::vector<T*>& rxSlots, F f)
{
    for (T* p : rxSlots)
        if (p)
            f(p);
}

Orvan_Cutscene* (*Orvan_Cutscene::Project_AllocateCutscene)(int, const Orvan_String&) = nullptr;

// The highest index that has text, or -1 for a table without any. WriteTable stores it in place of
// the capacity, so empty entries at the end are not made again on loading.
i32 Orvan_Cutscene_StringTable::TopIndex() const
{
    for (i32 i = Capacity() - 1; i >= 0; --i)
        if (axEntries[i].GetText())
            return i;
    return -1;
}

Orvan_Cutscene::Orvan_Cutscene(const Orvan_String& xName)
    : m_xName(xName), m_uNameHash(Orvan_GetHashID(xName.GetText() ? xName.GetText() : ""))
{
}

Orvan_Cutscene::~Orvan_Cutscene()
{
    // Has to come before the deletes, since Finish still calls into the actors and events.
    if (m_bPlaying)
        Finish();
    delete m_pxProfile;
    Orvan_ResourceScope xScope(ORVAN_RESOURCE_TYPE(4));
    for (Orvan_Cutscene_Actor* pxActor : m_apxActors)
        delete pxActor;
    for (Orvan_Cutscene_Event* pxEvent : m_apxEvents)
        delete pxEvent;
}

Orvan_Cutscene* Orvan_Cutscene::AllocateCutscene(int iType, const Orvan_String& xName)
{
    // The project's hook is asked first. When it is unset or returns null, type 0 still gives the
    // base class, while other types give null, as does a failed allocation.
    if (Project_AllocateCutscene)
        if (Orvan_Cutscene* pxCutscene = Project_AllocateCutscene(iType, xName))
            return pxCutscene;
    return iType == 0 ? new (std::nothrow) Orvan_Cutscene(xName) : nullptr;
}

bool Orvan_Cutscene::SetActor(u32 uIndex, Orvan_Cutscene_Actor* pxActor)
{
    // A slot is filled once. On false the actor has not been stored, so it stays with the caller;
    // a stored actor is deleted by the destructor.
    if (uIndex >= m_apxActors.size() || m_apxActors[uIndex])
        return false;
    m_apxActors[uIndex] = pxActor;
    // Drops the cached count, so that ControlsCamera counts again with the new actor.
    m_iCameraActorCount = -1;
    return true;
}

bool Orvan_Cutscene::SetEvent(u32 uIndex, Orvan_Cutscene_Event* pxEvent)
{
    if (uIndex >= m_apxEvents.size() || m_apxEvents[uIndex])
        return false;
    m_apxEvents[uIndex] = pxEvent;
    return true;
}

Orvan_Cutscene_Actor* Orvan_Cutscene::FindActorByName(const Orvan_String& xName) const
{
    if (!xName.GetText() || !xName.GetText()[0])
        return nullptr;
    for (Orvan_Cutscene_Actor* pxActor : m_apxActors)
        if (pxActor && pxActor->GetName().Compare(xName, true) == 0)
            return pxActor;
    return nullptr;
}

bool Orvan_Cutscene::IsComplete() const
{
    // Events that could not be read are passed over; an actor is needed whole.
    for (const Orvan_Cutscene_Actor* pxActor : m_apxActors)
        if (!pxActor || !pxActor->HasAllTracks())
            return false;
    return true;
}

// --- Playing ------------------------------------------------------------------------

void Orvan_Cutscene::Initialise()
{
    if (!IsComplete())
    {
        Orvan_CommandConsole::Printf("Cutscene '%s' lacks actors or tracks and is not played",
                                     m_xName.GetText() ? m_xName.GetText() : "");
        return;
    }
    // Restarting ends the old run first, which gives back its sound track and camera control
    // before the state below is reset.
    if (m_bPlaying)
        Finish();
    m_fCurrentTime = 0.0f;
    m_bPlaying = true;
    m_bUpdatedOnce = false;
    m_uSubtitle = 0;
    m_fSubtitleEnd = 0.0f;
    m_pxActiveCamera = nullptr;
    Each(m_apxActors, [](Orvan_Cutscene_Actor* p) { p->Initialise(); });
    // A second pass, so that every actor has been initialised before the first attachment is set
    // up.
    Each(m_apxActors, [](Orvan_Cutscene_Actor* p) { p->InitialiseAttachments(); });
    if (ControlsCamera())
        Orvan_Render::s_bCutsceneHasCameraControl = true;
    // The end becomes the latest last point of the actors: 4 and 7.5 give 7.5. This comes before
    // StartSoundTrack, which can replace the value with one worked out from the sound's length.
    if (m_uFlags & FLAG_END_AT_LAST_TRACK)
    {
        float fEnd = 0.0f;
        for (const Orvan_Cutscene_Actor* pxActor : m_apxActors)
            if (pxActor && pxActor->GetLastPointTime() > fEnd)
                fEnd = pxActor->GetLastPointTime();
        m_fEndTime = fEnd;
    }
    Each(m_apxEvents, [](Orvan_Cutscene_Event* p) { p->Initialise(); });
    if (ShouldUseSoundTrack())
        StartSoundTrack();
    // The clock is at 0 here and LoadFromChunk refuses a negative start, so this moves forward and
    // does not come back into Initialise.
    if (m_fStartTime != 0.0f && m_bPlaying)
        AdvanceToTime(m_fStartTime);
    Orvan_Cutscene_System::s_xHandler.CutsceneStarted(this);
}

float Orvan_Cutscene::SoundTrackVolume() const
{
    const Orvan_Sound_Mixer_Channel* pxChannel = Orvan_Sound_Mixer_System::FindChannelInternal(CUTSCENES_CHANNEL);
    // A missing mixer channel counts as full volume. The three factors multiply: 0.8, 0.5 and 0.5
    // give 0.2.
    const float fMixer = pxChannel ? Orvan_Sound_Mixer_System::GetMixerVolume(pxChannel) : 1.0f;
    return m_fVolume * GetVolume() * fMixer;
}

void Orvan_Cutscene::StartSoundTrack()
{
    if (!(m_uFlags & FLAG_KEEP_MUSIC))
    {
        Orvan_MetaMusic_System::Pause(false);
        if (CutsceneSoundTrackIsExclusive())
            Orvan_StreamingBackgroundSound_System::StopAll();
        // The sound track needs a free stream. When all are taken, the secondary music is stopped
        // first; if that does nothing, the meta music gives up its sound; if the streams are still
        // full, all of them are stopped.
        if (Orvan_Sound_System::GetNumStreamingSoundsInUse() == Orvan_Sound_System::Platform_GetMaxStreamingSounds())
        {
            if (!Orvan_Music_System::StopSecondary())
            {
                Orvan_MetaMusic_System::PauseAndReleaseSound(true);
                Orvan_MetaMusic_System::Unpause();
            }
            if (Orvan_Sound_System::GetNumStreamingSoundsInUse() >=
                Orvan_Sound_System::Platform_GetMaxStreamingSounds())
                Orvan_Sound_System::EnsureAllStreamingSoundsAreStopped();
        }
    }
    // Set even if the sound cannot be created below; Finish clears it under the same
    // ShouldUseSoundTrack test, whether or not there is a sound to release.
    Orvan_Cutscene_System::s_bPlayingSoundTrack = true;
    char acName[256];
    LocaliseSoundName(m_xSoundTrack.GetText() ? m_xSoundTrack.GetText() : "", acName, sizeof acName);
    m_iSoundTrack = Orvan_Sound_System::CreateStreamingSound(acName, static_cast<Orvan_Sound_System::SoundGroup>(0));
    if (m_iSoundTrack == -1)
        return;
    // The sound is started and paused at once. Update resumes it when the stream is ready, so that
    // picture and sound set off together.
    Orvan_Sound_System::PlayStreamingSound(m_iSoundTrack, false, true);
    m_fSoundTrackVolume = SoundTrackVolume();
    Orvan_Sound_System::StreamingSoundSetVolume(m_iSoundTrack, m_fSoundTrackVolume);
    m_bSoundTrackWaiting = true;
    Orvan_Sound_System::PauseStreamingSound(m_iSoundTrack);
    if (m_uFlags & FLAG_END_FROM_SOUNDTRACK)
    {
        const float fLength = Orvan_Sound_System::GetStreamingSoundLength(m_iSoundTrack);
        if (fLength > 0.0f)
            SetCutsceneEndTimeFromRealTimeDuration(fLength);
    }
}

void Orvan_Cutscene::LocaliseSoundName(const char* pszName, char* pszOut, unsigned int uSize) const
{
    if (!pszOut || uSize == 0)
        return;
    std::strncpy(pszOut, pszName ? pszName : "", uSize - 1);
    // strncpy writes no terminator when the name fills the space, so the last byte is set here. A
    // 256-byte buffer keeps at most 255 characters.
    pszOut[uSize - 1] = 0;
}

void Orvan_Cutscene::Update(float fDeltaTime)
{
    // Only a cutscene that plays has a clock to advance.
    if (!m_bPlaying)
        return;
    // Holds the clock at a zero step while the sound is not yet running, including the call that
    // resumes it. Resuming also needs one completed Update, so it happens in the second call at
    // the earliest. A jump is exempt, because its step would otherwise be lost.
    if (m_iSoundTrack != -1 && m_bSoundTrackWaiting && !m_bJumpingForward)
    {
        if (Orvan_Sound_System::StreamingSoundIsReady(m_iSoundTrack) && m_bUpdatedOnce)
        {
            Orvan_Sound_System::ResumeStreamingSound(m_iSoundTrack);
            m_bSoundTrackWaiting = false;
        }
        fDeltaTime = 0.0f;
    }
    if (m_iSoundTrack != -1)
    {
        const float fVolume = SoundTrackVolume();
        if (fVolume != m_fSoundTrackVolume)
        {
            m_fSoundTrackVolume = fVolume;
            Orvan_Sound_System::StreamingSoundSetVolume(m_iSoundTrack, fVolume);
        }
    }
    // The exact comparison works because the clamp further down sets the clock to m_fEndTime
    // itself. The closing is thus put off to the next call, which leaves the final moment in place
    // for one frame.
    if (m_fEndTime != 0.0f && m_fCurrentTime == m_fEndTime)
    {
        Finish();
        PerformEndOfCutsceneTasks();
        return;
    }
    // A negative step asks for the game's frame time. The test comes after the sound track hold,
    // whose zero step must stay zero.
    if (fDeltaTime < 0.0f)
        fDeltaTime = Orvan_Timers::s_fGameTime;
    m_fCurrentTime += fDeltaTime;
    if (m_fEndTime != 0.0f && m_fCurrentTime >= m_fEndTime)
    {
        if (m_uFlags & FLAG_LOOP)
        {
            // One division wraps any clock, where repeated subtraction would
            // crawl through a huge one.
            const float fWrapped = std::fmod(m_fCurrentTime, m_fEndTime);
            // The start time is set to 0 during the restart, or Initialise would jump to it and
            // run the events and actors up to there. With an end of 10, a clock of 23 restarts at
            // 3, and the actors, fresh from their own start, get a step of 3 as well.
            const float fStart = m_fStartTime;
            m_fStartTime = 0.0f;
            Finish();
            Initialise();
            m_fStartTime = fStart;
            m_fCurrentTime = fWrapped;
            fDeltaTime = fWrapped;
        }
        else
        {
            // Cuts the step to what was left before the end: from 9.9 with a step of 0.3 and an
            // end of 10, the clock passes by 0.2, so the actors advance by 0.1.
            fDeltaTime = std::max(0.0f, fDeltaTime - (m_fCurrentTime - m_fEndTime));
            m_fCurrentTime = m_fEndTime;
        }
    }
    // Events run before actors, so what an event changes is in place when the actors advance in
    // the same call.
    for (size_t i = 0; i < m_apxEvents.size(); ++i)
        if (m_apxEvents[i])
            m_apxEvents[i]->Update(this);
    for (Orvan_Cutscene_Actor* pxActor : m_apxActors)
        if (pxActor)
            pxActor->Update(fDeltaTime);
    // Gathered once per completed Update, zero steps included; Finish divides the sums by this
    // frame count.
    if (m_pxProfile && m_pxProfile->bEnabled)
    {
        u32 uTriangles = 0;
        for (int i : Orvan_Render::s_aiNumberOfTrianglesRendered)
            uTriangles += static_cast<u32>(i);
        m_pxProfile->uTrianglesTotal += uTriangles;
        m_pxProfile->uTrianglesMax = std::max(m_pxProfile->uTrianglesMax, uTriangles);
        m_pxProfile->fLowestFrameRate = std::min(m_pxProfile->fLowestFrameRate, Orvan_Timers::s_fFrameRate);
        m_pxProfile->fFrameRateSum += Orvan_Timers::s_fFrameRate;
        ++m_pxProfile->uFrameCount;
    }
    // Tells Render and RenderShadows that no first step is needed, and lets a waiting sound track
    // resume on a later call.
    m_bUpdatedOnce = true;
}

void Orvan_Cutscene::AdvanceToTime(float fTime)
{
    if (!m_bPlaying)
        return;
    // Update only runs forward, so an earlier time is reached by starting again and advancing from
    // there.
    if (fTime < m_fCurrentTime)
    {
        Finish();
        Initialise();
    }
    // Raised just around this one Update, so that a waiting sound track does not turn the jump
    // into a zero step.
    m_bJumpingForward = true;
    Update(fTime - m_fCurrentTime);
    m_bJumpingForward = false;
}

void Orvan_Cutscene::SkipToEndOfCutscene()
{
    if (!m_bPlaying)
        return;
    if (m_fEndTime != 0.0f && !(m_uFlags & FLAG_LOOP))
    {
        // Aims past the end so that Update clamps the clock to it exactly: for an end of 10 the
        // target is 11 and the clock stops at 10. The second Update then finds the clock at the
        // end, finishes and performs the end tasks. The flag is tested again because a clock
        // already at the end finishes within the first call.
        AdvanceToTime(m_fEndTime + 1.0f);
        if (m_bPlaying)
            Update(-1.0f);
    }
    else
    {
        // Without an end to reach, or when looping, play just stops and the end tasks are not
        // performed.
        Finish();
    }
}

void Orvan_Cutscene::Finish()
{
    if (!m_bPlaying)
        return;
    // Cleared before anything else, so that a further Finish from an event or actor called below
    // returns at once.
    m_bPlaying = false;
    Each(m_apxEvents, [](Orvan_Cutscene_Event* p) { p->Finish(); });
    Each(m_apxActors, [](Orvan_Cutscene_Actor* p) { p->Finish(); });
    // Must give the same answer as in Initialise, since this half undoes StartSoundTrack. The
    // music is unpaused under the same flag test that paused it.
    if (ShouldUseSoundTrack())
    {
        Orvan_Cutscene_System::s_bPlayingSoundTrack = false;
        if (m_iSoundTrack != -1)
        {
            Orvan_Sound_System::StopStreamingSound(m_iSoundTrack);
            Orvan_Sound_System::ReleaseStreamingSound(m_iSoundTrack);
            m_iSoundTrack = -1;
        }
        m_bSoundTrackWaiting = false;
        if (!(m_uFlags & FLAG_KEEP_MUSIC))
            Orvan_MetaMusic_System::Unpause();
    }
    if (ControlsCamera())
        Orvan_Render::s_bCutsceneHasCameraControl = false;
    Orvan_Cutscene_System::s_xHandler.CutsceneFinished(this);
    // Reports once for each time profiling is enabled. As a loop also passes through Finish, a
    // looping cutscene reports up to its first wrap and then stops measuring.
    if (m_pxProfile && m_pxProfile->bEnabled)
    {
        const Profile& p = *m_pxProfile;
        Orvan_CommandConsole::Printf("Cutscene '%s' finished. Average FPS: %.1f. Min FPS: %.1f. Max tris: %u. Avg tris: %u.",
                                     m_xName.GetText() ? m_xName.GetText() : "",
                                     p.uFrameCount ? p.fFrameRateSum / p.uFrameCount : 0.0, p.fLowestFrameRate,
                                     p.uTrianglesMax, p.uTrianglesTotal / (p.uFrameCount ? p.uFrameCount : 1));
        m_pxProfile->bEnabled = false;
    }
}

void Orvan_Cutscene::PerformEndOfCutsceneTasks()
{
    // The block is sent from the server alone, and not at all once PreDestructionCleanup has reset
    // the number.
    if (m_uMessageBlock != NO_MESSAGE_BLOCK && Orvan_Network::IsServer())
        Orvan_StaticMessage_System::s_xHandler.SendMessages(m_uMessageBlock, 999, 0.0f);
}

void Orvan_Cutscene::SendAllMessages()
{
    // Fires the triggers without regard to their times or to whether the cutscene plays, then does
    // the end tasks, so the messages go out without any playback. Triggers flagged
    // FLAG_NOT_WHILE_JUMPING are left out.
    for (Orvan_Cutscene_Event* pxEvent : m_apxEvents)
        if (pxEvent && pxEvent->GetType() == Orvan_Cutscene_Event::TYPE_TRIGGER &&
            !(pxEvent->m_uFlags & Orvan_Cutscene_Event::FLAG_NOT_WHILE_JUMPING))
            pxEvent->Trigger(this);
    PerformEndOfCutsceneTasks();
}

void Orvan_Cutscene::Render()
{
    if (!m_bPlaying)
        return;
    // Drawing may come before the first Update. A step of 0 puts events and actors in place
    // without moving the clock, as only a negative step stands for the frame time.
    if (!m_bUpdatedOnce)
        Update(0.0f);
    Each(m_apxActors, [](Orvan_Cutscene_Actor* p) { p->Render(); });
}

void Orvan_Cutscene::RenderShadows()
{
    if (!m_bPlaying)
        return;
    if (!m_bUpdatedOnce)
        Update(0.0f);
    Each(m_apxActors, [](Orvan_Cutscene_Actor* p) { p->RenderShadow(); });
}

void Orvan_Cutscene::SetProfiling(bool bOn)
{
    if (!bOn)
    {
        if (m_pxProfile)
            m_pxProfile->bEnabled = false;
        return;
    }
    if (!Orvan_Network::HasClientHandler())
        return;
    if (!m_pxProfile)
        m_pxProfile = new (std::nothrow) Profile;
    // Starts from a fresh Profile each time, so that figures from an earlier run do not mix in. If
    // the allocation fails, the cutscene plays unmeasured.
    if (m_pxProfile)
    {
        *m_pxProfile = Profile();
        m_pxProfile->bEnabled = true;
    }
}

void Orvan_Cutscene::PreDestructionCleanup()
{
    Orvan_StaticMessage_System::s_xHandler.DeleteMessageBlock(m_uMessageBlock);
    // The block is gone, so the number is reset to keep the end tasks from sending it.
    m_uMessageBlock = NO_MESSAGE_BLOCK;
    Each(m_apxActors, [](Orvan_Cutscene_Actor* p) { p->PreDestructionCleanup(); });
    Each(m_apxEvents, [this](Orvan_Cutscene_Event* p) { p->PreDestructionCleanup(this); });
}

// --- Subtitles, camera, lookups ---------------------------------------------------

void Orvan_Cutscene::SetSubtitle(unsigned int uTextID, float fEnd)
{
    m_uSubtitle = uTextID;
    m_fSubtitleStart = m_fCurrentTime;
    m_fSubtitleEnd = fEnd;
}

float Orvan_Cutscene::GetSubtitleAlpha() const
{
    // The distance to the nearer end of the subtitle's time gives a fade of a quarter second on
    // each side. For a subtitle from 2 to 5, a clock of 2.1 gives 0.1 / 0.25 = 0.4, and 3 gives
    // full alpha. Past the end the result is negative, but RenderSubtitles has stopped drawing by
    // then.
    const float fEdge = std::min(m_fCurrentTime - m_fSubtitleStart, m_fSubtitleEnd - m_fCurrentTime);
    return std::min(1.0f, fEdge / 0.25f);
}

void Orvan_Cutscene::RenderSubtitles()
{
    if (m_uSubtitle == 0 || m_fCurrentTime > m_fSubtitleEnd)
        return;
    if (const Orvan_WChar* pszText = Orvan_HashedLocalisedText::GetString(CUTSCENE_TEXT_PAGE, m_uSubtitle))
        RenderSubtitle(pszText, GetSubtitleAlpha());
}

void Orvan_Cutscene::RenderSubtitle(const Orvan_WChar* pszText, float fAlpha) const
{
    Orvan_Font_System::SetFont(static_cast<int>(Orvan_Cutscene_System::s_uSubtitleFontIndex));
    // The text starts at the upper edge of the lower bar, but no higher than 0.875: a bar of 0.1
    // gives 0.9, one of 0.2 still gives 0.875.
    const float fTop = std::max(0.875f, 1.0f - Orvan_Cutscene_System::GetWidescreenBarHeight());
    const float fByte = 255.0f * fAlpha;
    // Rounds to the nearest step before clamping to a byte: an alpha of 0.5 is 127.5 and becomes
    // 128, for a colour of 0x80FFFFFF.
    const int iAlpha = std::clamp(static_cast<int>(fByte > 0.0f ? fByte + 0.5f : fByte - 0.5f), 0, 255);
    const unsigned int uColour = (static_cast<unsigned int>(iAlpha) << 24) | 0x00FFFFFFu;
    // Wrapped and centred in the strip above the lower edge. The text is
    // level data: drawn as it stands, never used as a format.
    const Orvan_Bounding_Rectangle xStrip{0.06f, fTop, 0.94f, 1.0f};
    Orvan_Font_System::Print(xStrip, 0.0f, 0.0f, 0.75f, 0.9f, uColour,
                             0xC5u & ~static_cast<unsigned int>(Orvan_Font_System::PRINT_FORMAT), pszText);
}

bool Orvan_Cutscene::ControlsCamera() const
{
    // Counted on first use and kept. Below zero means unknown, which is what SetActor and
    // LoadFromChunk set when the actors change.
    if (m_iCameraActorCount < 0)
    {
        m_iCameraActorCount = 0;
        for (const Orvan_Cutscene_Actor* pxActor : m_apxActors)
            if (pxActor && pxActor->IsCamera())
                ++m_iCameraActorCount;
    }
    return m_iCameraActorCount > 0;
}

bool Orvan_Cutscene::ShouldRenderWidescreenBars() const
{
    return ControlsCamera() && (m_uFlags & FLAG_WIDESCREEN);
}

bool Orvan_Cutscene::WouldCutsceneBePlayingAtThisTime(float fTime) const
{
    // Looks at the times alone, not at whether the cutscene plays. Without an end, or when
    // looping, any time counts; otherwise the end itself is already outside.
    return m_fEndTime == 0.0f || (m_uFlags & FLAG_LOOP) || fTime < m_fEndTime;
}

Orvan_Cutscene_Actor* Orvan_Cutscene::FindCutsceneActor(unsigned int uGUID) const
{
    for (Orvan_Cutscene_Actor* pxActor : m_apxActors)
        if (pxActor && pxActor->GetActorGUID() == uGUID)
            return pxActor;
    return nullptr;
}

Orvan_Cutscene_Actor* Orvan_Cutscene::GetActorByName(const char* pszName) const
{
    if (!pszName)
        return nullptr;
    for (Orvan_Cutscene_Actor* pxActor : m_apxActors)
        if (pxActor && pxActor->GetName().GetText() && std::strcmp(pxActor->GetName().GetText(), pszName) == 0)
            return pxActor;
    return nullptr;
}

bool Orvan_Cutscene::SetActiveCamera(Orvan_Cutscene_Actor* pxCamera)
{
    // The IsCamera test is what makes the cast below valid. A camera set before play would be
    // lost, since Initialise clears the active camera.
    if (!pxCamera || !pxCamera->IsCamera() || !m_bPlaying)
        return false;
    m_pxActiveCamera = static_cast<Orvan_Cutscene_Actor_Camera*>(pxCamera);
    return true;
}

bool Orvan_Cutscene::SetActiveCameraByHash(unsigned int uHash)
{
    for (Orvan_Cutscene_Actor* pxActor : m_apxActors)
        if (pxActor && pxActor->IsCamera() &&
            Orvan_GetHashID(pxActor->GetName().GetText() ? pxActor->GetName().GetText() : "") == uHash)
            return SetActiveCamera(pxActor);
    return false;
}

void Orvan_Cutscene::SetCutsceneEndTimeFromRealTimeDuration(float fDuration)
{
    // Walks the time scale events in slot order, adding up the real time each stretch takes, and
    // turns what remains into cutscene time at the last scale. From 0, with a scale of 0.5 set at
    // time 2 and a duration of 10, the first stretch takes 2 seconds and the end is 2 + 0.5 * 8 =
    // 6.
    float fReal = 0.0f;
    float fLast = m_fStartTime;
    float fScale = 1.0f;
    for (const Orvan_Cutscene_Event* pxEvent : m_apxEvents)
    {
        if (!pxEvent || pxEvent->GetType() != Orvan_Cutscene_Event::TYPE_TIME_SCALE)
            continue;
        if (pxEvent->GetTime() > fLast)
        {
            // A stretch at scale 0 takes no real time; it cannot be measured.
            if (fScale <= 0.0f)
                break;
            fReal += (pxEvent->GetTime() - fLast) / fScale;
            fLast = pxEvent->GetTime();
        }
        // Stops before taking the new scale, because the end lies within the stretch just added
        // and is found by stepping back at its scale. With an event at 8 and a duration of 5, the
        // end is 8 + 1 * (5 - 8) = 5.
        if (fReal >= fDuration)
            break;
        fScale = static_cast<const Orvan_Cutscene_Event_TimeScale*>(pxEvent)->m_fTimeScale;
    }
    m_fEndTime = fLast + fScale * (fDuration - fReal);
}

// --- The record -------------------------------------------------------------------

namespace
{
// The table rule: grows to the top index, then fills the pairs.
bool ReadTable(Orvan_Chunk_Bounded_Stream& rxBody, Orvan_Cutscene_StringTable& rxTable, bool bTidy)
{
    u32 uInUse = 0;
    i32 iTop = -1;
    rxBody >> uInUse >> iTop;
    // Each pair takes at least 8 bytes, a word for the index and one or more for the string, so a
    // count too large for the record is refused before the loop. The limit on the top index bounds
    // the allocation below; -1 is an empty table.
    if (rxBody.HasFailed() || iTop < -1 || iTop > Orvan_Cutscene_StringTable::MAX_TOP_INDEX ||
        !rxBody.Fits(uInUse, 8))
    {
        Orvan_CommandConsole::Printf("CUTS: a name table of %u names up to index %d does not fit the record", uInUse,
                                     iTop);
        return false;
    }
    rxTable.iInUse = static_cast<i32>(uInUse);
    if (iTop >= rxTable.Capacity())
        rxTable.axEntries.assign(static_cast<size_t>(iTop) + 1, Orvan_String());
    for (u32 i = 0; i < uInUse; ++i)
    {
        u32 uIndex = 0;
        rxBody >> uIndex;
        Orvan_String xText;
        rxBody.ReadString(&xText);
        if (rxBody.HasFailed())
            return false;
        // Checked against the capacity, which may exceed this record's top index if the table was
        // already larger.
        if (uIndex >= static_cast<u32>(rxTable.Capacity()))
        {
            Orvan_CommandConsole::Printf("CUTS: name index %u is beyond the table's top %d", uIndex, iTop);
            return false;
        }
        if (bTidy)
            xText.TidyFilename();
        rxTable.axEntries[uIndex] = xText;
    }
    return true;
}

void WriteTable(Orvan_Chunk_Stream& rxStream, const Orvan_Cutscene_StringTable& t)
{
    // ReadTable reads as many pairs as iInUse says, so it must equal the number of entries with
    // text written below.
    rxStream << static_cast<u32>(t.iInUse) << t.TopIndex();
    for (i32 i = 0; i < t.Capacity(); ++i)
        if (t.axEntries[i].GetText())
            rxStream << static_cast<u32>(i) << t.axEntries[i];
}

} // namespace

bool Orvan_Cutscene::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxStream)
{
    Orvan_ResourceScope xScope(ORVAN_RESOURCE_TYPE(4));
    Orvan_Chunk_Bounded_Stream xBody(rxStream, rxStream.GetBytesLeft());
    const u32 v = rxHeader.m_uVersion;
    // Reading starts at the folder, so the stream must already be past the name, the type and the
    // word after them that WriteToChunkStream puts first.
    xBody.ReadString(&m_xFolder);
    xBody.ReadString(&m_xSoundTrack);
    m_bHasSoundTrack = m_xSoundTrack.GetText() && m_xSoundTrack.GetText()[0];
    xBody >> m_fEndTime;
    for (int i = 0; i < TABLE_COUNT; ++i)
        if (!ReadTable(xBody, m_axTables[i], i == MODEL_FILES || i == ANIMATION_FILES))
            return false;
    u32 uBlock = NO_MESSAGE_BLOCK;
    xBody >> m_uFlags >> uBlock;
    m_uMessageBlock = static_cast<u16>(uBlock);
    if (v >= 10 && v <= 15)
        xBody.Skip(4);
    u32 uObsolete = 0;
    xBody >> uObsolete;
    // Checking the count first also keeps the multiplication in the skip from overflowing.
    if (!xBody.Fits(uObsolete, 4))
    {
        Orvan_CommandConsole::Printf("CUTS: an obsolete list of %u words does not fit the record", uObsolete);
        return false;
    }
    xBody.Skip(4 * uObsolete);
    xBody >> m_fVolume;
    // Records before version 15 have no start time and leave the member as it was.
    if (v >= 15)
        xBody >> m_fStartTime;
    if (xBody.HasFailed())
    {
        Orvan_CommandConsole::Printf("CUTS: cutscene '%s' is cut short", m_xName.GetText() ? m_xName.GetText() : "");
        return false;
    }
    // A negative start would restart the cutscene without end; an end
    // before the start, or times that are not numbers, cannot be played.
    if (!std::isfinite(m_fStartTime) || !std::isfinite(m_fEndTime) || m_fStartTime < 0.0f || m_fEndTime < 0.0f)
    {
        Orvan_CommandConsole::Printf("CUTS: cutscene '%s' has unusable start or end times",
                                     m_xName.GetText() ? m_xName.GetText() : "");
        return false;
    }
    const u32 uActors = rxHeader.GetWord(4);
    const u32 uEvents = rxHeader.GetWord(5);
    if (uActors > MAX_COUNT || uEvents > MAX_COUNT)
    {
        Orvan_CommandConsole::Printf("CUTS: %u actors and %u events are refused", uActors, uEvents);
        return false;
    }
    // Empty slots for SetActor and SetEvent. An actor slot left empty keeps the cutscene from
    // playing; an empty event slot is passed over.
    m_apxActors.assign(uActors, nullptr);
    m_apxEvents.assign(uEvents, nullptr);
    m_iCameraActorCount = -1;
    for (int i = 0; i < 3; ++i)
        m_afValues[i] = rxHeader.GetWordAsFloat(6 + i);
    return true;
}

u32 Orvan_Cutscene::GetChunkSize()
{
    // Changes the name before it is counted, so this must run before SaveToChunk if the size is to
    // match the bytes written.
    if (!m_bHasSoundTrack || !m_xSoundTrack.GetText())
        m_xSoundTrack.Set("");
    // The header is counted here but not written by SaveToChunk, which moves its pointer by the
    // body alone.
    return CHUNK_HEADER_BYTES +
           Orvan_FlatRecordSize([this](Orvan_Chunk_Stream& rxStream) { WriteToChunkStream(rxStream); });
}

void Orvan_Cutscene::SaveToChunk(char*& rpcBuffer)
{
    Orvan_SaveFlatRecord([this](Orvan_Chunk_Stream& rxStream) { WriteToChunkStream(rxStream); }, rpcBuffer);
}

void Orvan_Cutscene::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << m_xName << static_cast<u32>(GetCutsceneType()) << 0u << m_xFolder << m_xSoundTrack << m_fEndTime;
    for (const Orvan_Cutscene_StringTable& t : m_axTables)
        WriteTable(rxStream, t);
    // The zero is the count of the obsolete list. With a start time but no word to skip, this
    // layout reads back correctly only under version 16 or above.
    rxStream << m_uFlags << static_cast<u32>(m_uMessageBlock) << 0u << m_fVolume << m_fStartTime;
}
