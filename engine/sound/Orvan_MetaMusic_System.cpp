/*
 * Plays music built from segments: an intro, three main states, the transitions between them and
 * the endings. Requests mostly just rewrite a small ring queue of track and state pairs; Update,
 * called repeatedly, picks the moment at which PlayNextInQueue hands the next file to
 * Orvan_Music_System. The current segment counts as entry -1 ahead of the queue, so stopping and
 * changing state can walk both in one loop. Tracks come from a chunk and must be loaded before a
 * request can find them. A save holds only the state that the queue leads to.
 */
#include "engine/sound/Orvan_MetaMusic_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/sound/Orvan_Music_System.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_MetaMusic_Handler Orvan_MetaMusic_System::s_xHandler;
Orvan_MetaMusic_QueueEntry Orvan_MetaMusic_System::s_axQueue[QUEUE_SIZE];
// The queue is a ring: entry i sits at (s_iQueuePosition + i) % QUEUE_SIZE, and only the first
// s_iQueueLength entries from there are valid.
i32 Orvan_MetaMusic_System::s_iQueuePosition = 0;
i32 Orvan_MetaMusic_System::s_iQueueLength = 0;
Orvan_MetaMusic_TrackIndex Orvan_MetaMusic_System::s_xCurrentTrack = -1;
Orvan_MetaMusicState Orvan_MetaMusic_System::s_eCurrentState = -1;
Orvan_MetaMusic_TrackIndex Orvan_MetaMusic_System::s_xLastTrackRequested = -1;
// Hash of the file last handed to the music system; Update compares it with what is playing to
// notice music started elsewhere.
u32 Orvan_MetaMusic_System::s_uCurrentFilenameHash = 0;
f32 Orvan_MetaMusic_System::s_fIdleTimer = 0.0f;
// Position in the current segment, in seconds, at which the next entry takes over; negative means
// that it has not been worked out yet.
f32 Orvan_MetaMusic_System::s_fTransitionPosition = -1.0f;
// Playing position at the last check in Update; a smaller position now means that the segment has
// looped.
f32 Orvan_MetaMusic_System::s_fPreviousPosition = 0.0f;
i32 Orvan_MetaMusic_System::s_iPauseCount = 0;
// True while Pause holds the music system. PauseAndReleaseSound leaves it false, which tells
// Unpause to restart playback instead of resuming it.
bool Orvan_MetaMusic_System::s_bPausedMusicSystem = false;

namespace
{
typedef Orvan_MetaMusic_System OMMS;
constexpr ORVAN_RESOURCE_TYPE RESOURCE_META_MUSIC = 9;

const Orvan_MetaMusic* Track(Orvan_MetaMusic_TrackIndex iIndex) { return OMMS::s_xHandler.GetTrack(iIndex); }

Orvan_MetaMusicState DefaultState(Orvan_MetaMusic_TrackIndex iIndex)
{
    const Orvan_MetaMusic* pxTrack = Track(iIndex);
    return pxTrack ? pxTrack->m_iDefaultState : OMMS::STATE_MAIN_A;
}

// The state that sets the timing: the intro stands for its default state.
Orvan_MetaMusicState Resolve(Orvan_MetaMusic_TrackIndex iIndex, Orvan_MetaMusicState eState)
{
    return eState == OMMS::STATE_INTRO ? DefaultState(iIndex) : eState;
}

bool HasFiles(Orvan_MetaMusic_TrackIndex iIndex, Orvan_MetaMusicState eState)
{
    const Orvan_MetaMusic* pxTrack = Track(iIndex);
    return pxTrack && pxTrack->HasFiles(eState);
}

f32 FadeIn(const Orvan_MetaMusic* pxTrack, Orvan_MetaMusicState eState)
{
    return pxTrack && eState >= 0 && eState < Orvan_MetaMusic::NUM_STATES ? pxTrack->m_axSegments[eState].m_fFadeIn : 0.0f;
}

f32 FadeOut(const Orvan_MetaMusic* pxTrack, Orvan_MetaMusicState eState)
{
    return pxTrack && eState >= 0 && eState < Orvan_MetaMusic::NUM_STATES ? pxTrack->m_axSegments[eState].m_fFadeOut
                                                                          : 0.0f;
}

float RemainingTime()
{
    return Orvan_Music_System::GetCurrentTrackLength() - Orvan_Music_System::GetCurrentTrackPosition();
}

// The last queued entry, or the current segment when the queue is empty.
void LastEntry(Orvan_MetaMusic_TrackIndex& riTrack, Orvan_MetaMusicState& reState)
{
    if (OMMS::s_iQueueLength > 0)
    {
        const Orvan_MetaMusic_QueueEntry& rxLast = OMMS::QueueEntry(OMMS::s_iQueueLength - 1);
        riTrack = rxLast.m_iTrack;
        reState = rxLast.m_eState;
    }
    else
    {
        riTrack = OMMS::s_xCurrentTrack;
        reState = OMMS::s_eCurrentState;
    }
}

// Entry i of the walk that starts at the current segment (-1) and goes on
// through the queue.
void WalkEntry(int i, Orvan_MetaMusic_TrackIndex& riTrack, Orvan_MetaMusicState& reState, bool& rbBar)
{
    if (i < 0)
    {
        riTrack = OMMS::s_xCurrentTrack;
        reState = OMMS::s_eCurrentState;
        rbBar = true;
        return;
    }
    const Orvan_MetaMusic_QueueEntry& rxEntry = OMMS::QueueEntry(i);
    riTrack = rxEntry.m_iTrack;
    reState = rxEntry.m_eState;
    rbBar = rxEntry.m_bBarSynchronised;
}

void ForgetCurrent()
{
    OMMS::s_xCurrentTrack = -1;
    OMMS::s_eCurrentState = -1;
    OMMS::s_uCurrentFilenameHash = 0;
}

// The chunk's three words, big-endian.
void WriteWords(Orvan_Chunk_Stream& rxStream, i32 a, i32 b, i32 c) { rxStream << a << b << c; }
} // namespace

// ---- tracks --------------------------------------------------------------------

const Orvan_MetaMusic_Segment* Orvan_MetaMusic::GetSegment(Orvan_MetaMusicState eState) const
{
    if (eState < 0 || eState >= NUM_STATES)
        return nullptr;
    // The file range must lie inside the track, and the sum is taken in 64 bits so that large
    // values cannot wrap past the test. With 4 files, a segment of 3 starting at file 2 would end
    // at 5 and is refused.
    const Orvan_MetaMusic_Segment& rxSegment = m_axSegments[eState];
    // A segment whose files lie outside the track's counts as missing.
    if (rxSegment.m_iFileCount <= 0 || rxSegment.m_iFirstFile < 0 ||
        static_cast<i64>(rxSegment.m_iFirstFile) + rxSegment.m_iFileCount > m_iFileCount)
        return nullptr;
    return &rxSegment;
}

void Orvan_MetaMusic::GetTempo(Orvan_MetaMusicState eState, f32& rfTempo, f32& rfBeats) const
{
    // Only the main states have a tempo. The others give 0 and 0, which makes the bar length 0 in
    // Update, so a bar-synchronised change out of them happens at once.
    const int i = eState == 4 ? 0 : eState == 7 ? 1 : eState == 10 ? 2 : -1;
    rfTempo = i >= 0 ? m_afTempo[i] : 0.0f;
    rfBeats = i >= 0 ? m_afBeatsPerBar[i] : 0.0f;
}

Orvan_MetaMusic* Orvan_MetaMusic_Handler::Initialise(int iCount)
{
    // Replaces the whole table, so pointers from GetTrack do not survive this call. A count of 0
    // just empties it and returns null.
    Orvan_ResourceScope xScope(RESOURCE_META_MUSIC);
    delete[] m_pxTracks;
    m_pxTracks = nullptr;
    m_iTrackCount = 0;
    if (iCount > 0)
    {
        m_pxTracks = new Orvan_MetaMusic[static_cast<size_t>(iCount)];
        m_iTrackCount = iCount;
    }
    return m_pxTracks;
}

const Orvan_MetaMusic* Orvan_MetaMusic_Handler::GetTrack(Orvan_MetaMusic_TrackIndex iIndex) const
{
    return iIndex >= 0 && iIndex < m_iTrackCount ? &m_pxTracks[iIndex] : nullptr;
}

Orvan_MetaMusic_TrackIndex Orvan_MetaMusic_Handler::FindTrack(u32 uHash) const
{
    for (i32 i = 0; i < m_iTrackCount; ++i)
    {
        if (m_pxTracks[i].m_uHash == uHash)
            return i;
    }
    return -1;
}

void Orvan_MetaMusic_Handler::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_MetaMusic_TrackIndex iTrack;
    Orvan_MetaMusicState eState;
    // Saves where the music is heading, not what is heard: in state 4 with 5 and 7 queued, state 7
    // is written.
    LastEntry(iTrack, eState);
    WriteWords(rxStream, 0, eState, iTrack);
}

void Orvan_MetaMusic_Handler::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    i32 iUnused = 0;
    i32 iState = -1;
    i32 iTrack = -1;
    rxStream >> iUnused >> iState >> iTrack;
    // Playback is cut first, so the restored entry is alone in the queue and the next unpaused
    // Update starts it. The track index is not checked here; PlayNextInQueue skips an entry whose
    // track does not exist.
    OMMS::StopTrack(true);
    if (iTrack != -1 && iState != -1)
        OMMS::PushBack({iTrack, iState, true});
}

// ---- the state tables --------------------------------------------------------------

bool Orvan_MetaMusic_System::IsMainState(Orvan_MetaMusicState e) { return e == 4 || e == 7 || e == 10; }

bool Orvan_MetaMusic_System::IsTransition(Orvan_MetaMusicState e)
{
    return e == 5 || e == 6 || e == 8 || e == 9 || e == 11 || e == 12;
}

bool Orvan_MetaMusic_System::IsEnding(Orvan_MetaMusicState e) { return e >= 1 && e <= 3; }

int Orvan_MetaMusic_System::GetEndingIndex(Orvan_MetaMusicState e)
{
    // Indexed by state. A transition takes the ending of the main state it leads to: 5 leads to 7,
    // and both give ending 2. An ending gives itself.
    static const int s_aiEnding[13] = {1, 1, 2, 3, 1, 2, 3, 2, 1, 3, 3, 1, 2};
    return e >= 0 && e < 13 ? s_aiEnding[e] : 1;
}

Orvan_MetaMusicState Orvan_MetaMusic_System::GetLeadsTo(Orvan_MetaMusicState e)
{
    // A main state leads to itself and a transition to its target; the intro and the endings give
    // -1, so callers must treat the intro on their own.
    static const Orvan_MetaMusicState s_aeLeadsTo[13] = {-1, -1, -1, -1, 4, 7, 10, 7, 4, 10, 10, 4, 7};
    return e >= 0 && e < 13 ? s_aeLeadsTo[e] : -1;
}

Orvan_MetaMusicState Orvan_MetaMusic_System::GetTransitionState(Orvan_MetaMusicState eFrom, Orvan_MetaMusicState eTo)
{
    // Example: from 4 to 10 is transition 6, and from 10 back to 4 is 11. Pairs without a
    // transition, such as a state to itself, fall back to 5.
    if (eFrom == 4)
        return eTo == 7 ? 5 : eTo == 10 ? 6 : 5;
    if (eFrom == 7)
        return eTo == 4 ? 8 : eTo == 10 ? 9 : 5;
    if (eFrom == 10)
        return eTo == 4 ? 11 : eTo == 7 ? 12 : 5;
    return 5;
}

f32 Orvan_MetaMusic_System::GetFadeTime(Orvan_MetaMusic_TrackIndex iFromTrack, Orvan_MetaMusicState eFromState,
                                        Orvan_MetaMusic_TrackIndex iToTrack, Orvan_MetaMusicState eToState,
                                        bool bBarSynchronised)
{
    const Orvan_MetaMusic* pxFrom = Track(iFromTrack);
    const Orvan_MetaMusic* pxTo = Track(iToTrack);
    if (!pxFrom && !pxTo)
        return 0.0f;
    // Leaving a track altogether uses the fade-out of the ending that belongs to the current
    // state, even when that ending is not what plays next.
    const f32 fEndingFadeOut = FadeOut(pxFrom, GetEndingIndex(Resolve(iFromTrack, eFromState)));
    if (!pxFrom)
        return FadeIn(pxTo, STATE_INTRO);
    if (!pxTo)
        return fEndingFadeOut;
    // Between two tracks, a bar-synchronised change takes the new track's intro fade-in; otherwise
    // the old track's ending sets the time.
    if (iFromTrack != iToTrack)
        return bBarSynchronised ? FadeIn(pxTo, STATE_INTRO) : fEndingFadeOut;
    if (IsMainState(eFromState))
    {
        // A move between two main states is timed by the transition's fade-in. That holds even if
        // the transition has no files and the target main state starts directly.
        if (IsMainState(eToState))
            return FadeIn(pxTo, eToState == eFromState ? eToState : GetTransitionState(eFromState, eToState));
        return FadeIn(pxTo, eToState);
    }
    return bBarSynchronised ? FadeIn(pxTo, eToState) : FadeOut(pxFrom, eFromState);
}

// ---- the queue ------------------------------------------------------------------------

Orvan_MetaMusic_QueueEntry& Orvan_MetaMusic_System::QueueEntry(int i)
{
    return s_axQueue[(s_iQueuePosition + i) % QUEUE_SIZE];
}

bool Orvan_MetaMusic_System::PushBack(const Orvan_MetaMusic_QueueEntry& rxEntry)
{
    if (s_iQueueLength >= QUEUE_SIZE)
        return false;
    s_axQueue[(s_iQueuePosition + s_iQueueLength) % QUEUE_SIZE] = rxEntry;
    ++s_iQueueLength;
    return true;
}

bool Orvan_MetaMusic_System::PushFront(const Orvan_MetaMusic_QueueEntry& rxEntry)
{
    if (s_iQueueLength >= QUEUE_SIZE)
        return false;
    // Steps back one place around the ring; adding QUEUE_SIZE first keeps the operand of % from
    // going negative at position 0.
    s_iQueuePosition = (s_iQueuePosition + QUEUE_SIZE - 1) % QUEUE_SIZE;
    s_axQueue[s_iQueuePosition] = rxEntry;
    ++s_iQueueLength;
    return true;
}

Orvan_MetaMusic_QueueEntry Orvan_MetaMusic_System::PopFront()
{
    // Does not test for an empty queue, so callers must make sure that an entry is there, or the
    // length would drop below 0.
    const Orvan_MetaMusic_QueueEntry xHead = s_axQueue[s_iQueuePosition];
    s_iQueuePosition = (s_iQueuePosition + 1) % QUEUE_SIZE;
    --s_iQueueLength;
    return xHead;
}

void Orvan_MetaMusic_System::Truncate(int iLength)
{
    // Drops entries from the back, so callers pass i + 1 to keep entry i; for the current segment,
    // -1, that gives 0 and empties the queue.
    if (iLength < s_iQueueLength)
        s_iQueueLength = iLength < 0 ? 0 : iLength;
    // An emptied queue voids the planned takeover, so Update works out a new position for whatever
    // is queued next.
    if (s_iQueueLength == 0)
        s_fTransitionPosition = -1.0f;
}

// ---- life cycle ----------------------------------------------------------------------

void Orvan_MetaMusic_System::Initialise()
{
    // Leaves the current track and file hash alone; Reset clears those through ForgetCurrent.
    s_iQueuePosition = 0;
    s_iQueueLength = 0;
    s_fIdleTimer = 0.0f;
    s_fTransitionPosition = -1.0f;
    s_eCurrentState = -1;
    s_xLastTrackRequested = -1;
    s_iPauseCount = 0;
    s_bPausedMusicSystem = false;
}

void Orvan_MetaMusic_System::Reset()
{
    if (s_bPausedMusicSystem)
    {
        Orvan_Music_System::Unpause(false);
        s_bPausedMusicSystem = false;
    }
    // Must come before the tracks are released: StopTrack only stops the music system while the
    // current index still finds a track.
    StopTrack(true);
    s_xHandler.Initialise(0);
    ForgetCurrent();
    Initialise();
}

void Orvan_MetaMusic_System::Shutdown()
{
    StopTrack(true);
    s_xHandler.Initialise(0);
    s_iPauseCount = 0;
    ForgetCurrent();
}

// ---- requests ----------------------------------------------------------------------------

void Orvan_MetaMusic_System::PlayTrack(unsigned int uHash, bool bImmediate)
{
    // A hash that matches no track is ignored and the music goes on unchanged.
    const Orvan_MetaMusic_TrackIndex iIndex = s_xHandler.FindTrack(uHash);
    if (iIndex >= 0)
        PlayTrackByIndex(iIndex, bImmediate);
}

void Orvan_MetaMusic_System::PlayTrackByIndex(const Orvan_MetaMusic_TrackIndex& riIndex, bool bImmediate)
{
    // Copied because the reference may name one of this class's own statics, as MSG_RESUME_REQUEST
    // does, and StopTrack can change s_xCurrentTrack before the index is last used.
    const Orvan_MetaMusic_TrackIndex iIndex = riIndex;
    s_xLastTrackRequested = iIndex;
    // The track is already playing and not in its ending, so it goes on: anything queued from the
    // first ending or other track onwards is dropped, which also cancels a pending stop.
    if (iIndex == s_xCurrentTrack && !IsEnding(s_eCurrentState))
    {
        for (int i = 0; i < s_iQueueLength; ++i)
        {
            const Orvan_MetaMusic_QueueEntry& rxEntry = QueueEntry(i);
            if (IsEnding(rxEntry.m_eState) || rxEntry.m_iTrack != iIndex)
            {
                Truncate(i);
                break;
            }
        }
        // If the kept part does not end in a main state, the one it leads to is queued. After
        // transition 5 that is 7; after the intro it is the track's default state.
        const Orvan_MetaMusicState eLast = s_iQueueLength > 0 ? QueueEntry(s_iQueueLength - 1).m_eState : s_eCurrentState;
        if (!IsMainState(eLast))
        {
            Orvan_MetaMusicState eTarget = DefaultState(iIndex);
            if (eLast == 8 || eLast == 11)
                eTarget = 4;
            else if (eLast == 5 || eLast == 12)
                eTarget = 7;
            else if (eLast == 6 || eLast == 9)
                eTarget = 10;
            PushBack({iIndex, eTarget, false});
        }
        s_fIdleTimer = 0.0f;
        return;
    }
    // A track already waiting in the queue keeps its place, and the request changes nothing more.
    for (int i = 0; i < s_iQueueLength; ++i)
    {
        if (QueueEntry(i).m_iTrack == iIndex)
            return;
    }
    // A stop that is not immediate may leave an ending in the queue, so the new intro and default
    // state are added behind it.
    StopTrack(bImmediate);
    PushBack({iIndex, STATE_INTRO, false});
    PushBack({iIndex, DefaultState(iIndex), false});
}

void Orvan_MetaMusic_System::StopTrack(bool bImmediate)
{
    // Without a valid current track there is nothing to fade; only the waiting entries are
    // dropped.
    if (!Track(s_xCurrentTrack))
    {
        Truncate(0);
        return;
    }
    if (bImmediate)
    {
        Truncate(0);
        Orvan_Music_System::Stop(0.0f);
        ForgetCurrent();
        return;
    }
    for (int i = -1; i < s_iQueueLength; ++i)
    {
        Orvan_MetaMusic_TrackIndex t;
        Orvan_MetaMusicState s;
        bool bUnused;
        WalkEntry(i, t, s, bUnused);
        // The first main state found is where the track can end: everything behind it is dropped
        // and its ending follows at a bar line. From state 7 that is ending 2.
        if (IsMainState(s))
        {
            Truncate(i + 1);
            PushBack({t, GetEndingIndex(s), true});
            return;
        }
        // An ending is already playing or queued; it is kept and whatever follows it is dropped.
        if (!IsTransition(s) && s != STATE_INTRO)
        {
            Truncate(i + 1);
            return;
        }
        bool b = false;
        if (s == STATE_INTRO)
            b = !HasFiles(t, DefaultState(t));
        const int e = GetEndingIndex(Resolve(t, s));
        // The current segment may be too near its end to fade into the ending. With 0.3 seconds
        // left and a fade of 0.5, the walk goes on and looks for a later entry to end after.
        if (i < 0 && Orvan_Music_System::GetCurrentTrackHash() != 0 && !Orvan_Music_System::IsCurrentTrackLooping() &&
            GetFadeTime(s_xCurrentTrack, s_eCurrentState, HasFiles(t, e) ? t : -1, e, b) > RemainingTime())
            continue;
        Truncate(i + 1);
        PushBack({t, e, b});
        return;
    }
    // No entry could take an ending, so the emptied queue makes PlayNextInQueue fade the music out
    // and forget the track.
    Truncate(0);
    PlayNextInQueue();
}

void Orvan_MetaMusic_System::ChangeState(Orvan_MetaMusicState eNew)
{
    if (!IsMainState(eNew))
        return;
    // The idle time starts again even if the request is dropped further down.
    s_fIdleTimer = 0.0f;
    Orvan_MetaMusic_TrackIndex t;
    Orvan_MetaMusicState s;
    LastEntry(t, s);
    // Music that already ends in an ending, or no music at all, is not brought back by a state
    // request.
    if (IsEnding(s) || s == -1 || !Track(t))
        return;
    Orvan_MetaMusicState eTarget = eNew;
    if (!HasFiles(t, eNew))
    {
        // State 7 stands in for 4 or 10 when their files are missing; a request for 7 itself has
        // no substitute.
        if ((eNew == 4 || eNew == 10) && HasFiles(t, 7))
            eTarget = 7;
        else
            return;
    }
    for (int i = -1; i < s_iQueueLength; ++i)
    {
        Orvan_MetaMusic_TrackIndex iTrack;
        Orvan_MetaMusicState eState;
        bool bUnused;
        WalkEntry(i, iTrack, eState, bUnused);
        if (iTrack != t || IsEnding(eState))
            continue;
        // The main state reached if this entry plays to its end; the new route starts from there.
        const Orvan_MetaMusicState eLeadsTo = eState == STATE_INTRO ? DefaultState(iTrack) : GetLeadsTo(eState);
        if (eState == eTarget)
        {
            Truncate(i + 1);
            return;
        }
        // A main state is left at a bar line, while an intro or transition plays out first. From 4
        // to 10 the queue becomes 6 with the bar flag and then 10 without it. From transition 5,
        // which leads to 7, a request for 4 gives 8 and then 4.
        bool bFlag = IsMainState(eState);
        Truncate(i + 1);
        if (eLeadsTo != eTarget)
        {
            PushBack({t, GetTransitionState(eLeadsTo, eTarget), bFlag});
            bFlag = false;
        }
        PushBack({t, eTarget, bFlag});
        return;
    }
}

// ---- playing ------------------------------------------------------------------------------

void Orvan_MetaMusic_System::PlayNextInQueue()
{
    // Taken from the head before anything is popped, so the flag still applies when that entry has
    // no files and is skipped.
    const bool bBar = s_iQueueLength > 0 ? QueueEntry(0).m_bBarSynchronised : true;
    Orvan_MetaMusic_QueueEntry xEntry;
    const Orvan_MetaMusic_File* pxFile = nullptr;
    const Orvan_MetaMusic* pxTrack = nullptr;
    while (s_iQueueLength > 0 && !pxFile)
    {
        xEntry = PopFront();
        pxTrack = Track(xEntry.m_iTrack);
        const Orvan_MetaMusic_Segment* pxSegment = pxTrack ? pxTrack->GetSegment(xEntry.m_eState) : nullptr;
        // Entries without a usable segment are consumed here, so a missing transition simply leads
        // on to the next state.
        if (!pxSegment)
            continue;
        // The remainder picks one file of the segment: with first file 3, a count of 4 and r = 10,
        // the index is 3 + 2 = 5. GetSegment has ruled out a count of 0.
        const u32 r = Orvan_Random::s_xSharedGenerator.GetRandom31();
        const Orvan_MetaMusic_File& rxFile =
            pxTrack->m_pxFiles[pxSegment->m_iFirstFile + static_cast<i32>(r % static_cast<u32>(pxSegment->m_iFileCount))];
        if (rxFile.m_xName.GetText() && rxFile.m_xName.GetText()[0])
            pxFile = &rxFile;
    }
    // Nothing playable was left in the queue: the music fades out, and the state is cleared so
    // that the next request starts afresh.
    if (!pxFile)
    {
        Orvan_Music_System::Stop(GetFadeTime(s_xCurrentTrack, s_eCurrentState, -1, -1, bBar));
        ForgetCurrent();
        s_fIdleTimer = 0.0f;
        s_fTransitionPosition = -1.0f;
        return;
    }
    f32 fFade = GetFadeTime(s_xCurrentTrack, s_eCurrentState, xEntry.m_iTrack, xEntry.m_eState, bBar);
    // A segment that does not loop cannot fade for longer than it still has to play, so the fade
    // is held between 0 and the remaining time.
    if (Orvan_Music_System::GetCurrentTrackHash() != 0 && !Orvan_Music_System::IsCurrentTrackLooping())
    {
        const float fRemaining = RemainingTime();
        fFade = fFade < fRemaining ? fFade : fRemaining;
        fFade = fFade > 0.0f ? fFade : 0.0f;
    }
    s_xCurrentTrack = xEntry.m_iTrack;
    s_eCurrentState = xEntry.m_eState;
    s_fTransitionPosition = -1.0f;
    s_uCurrentFilenameHash = Orvan_GetHashID(pxFile->m_xName.GetText());
    const Orvan_MetaMusic_Segment* pxSegment = pxTrack->GetSegment(s_eCurrentState);
    // A main state loops its file unless the track cycles files and the segment has more than one;
    // then each file plays once.
    const bool bLoop = IsMainState(s_eCurrentState) &&
                       !((pxTrack->m_uFlags & Orvan_MetaMusic::FLAG_CYCLE_FILES) && pxSegment->m_iFileCount > 1);
    Orvan_Music_System::Play(pxFile->m_xName.GetText(), pxTrack->m_fLevel * pxFile->m_fLevel, bLoop, fFade);
    // Queues the same state again so that another random pick follows when this file ends. An
    // entry already waiting takes precedence.
    if (IsMainState(s_eCurrentState) && !bLoop && s_iQueueLength == 0)
        PushBack({s_xCurrentTrack, s_eCurrentState, false});
}

void Orvan_MetaMusic_System::Update()
{
    // While any pause is held, neither the queue nor the idle timer moves.
    if (s_iPauseCount != 0)
        return;
    u32 h = Orvan_Music_System::GetCurrentTrackHash();
    // Another file than ours is playing, so other code has taken over the music; the queue is
    // given up instead of interrupting it.
    if (h != 0 && s_uCurrentFilenameHash != 0 && h != s_uCurrentFilenameHash)
    {
        ForgetCurrent();
        Truncate(0);
        return;
    }
    const Orvan_MetaMusic* pxCurrent = Track(s_xCurrentTrack);
    if (s_iQueueLength > 0)
    {
        // There is no segment to leave, so the next entry starts without waiting for a position.
        if (!pxCurrent || h == 0)
        {
            PlayNextInQueue();
        }
        else if (!Orvan_Music_System::IsCurrentTrackFading())
        {
            const float p = Orvan_Music_System::GetCurrentTrackPosition();
            if (s_fTransitionPosition < 0.0f)
            {
                // Finds the first entry that can be played, since PlayNextInQueue will skip those
                // before it and the fade has to suit the one that is heard.
                int n = -1;
                for (int i = 0; i < s_iQueueLength && n < 0; ++i)
                {
                    if (HasFiles(QueueEntry(i).m_iTrack, QueueEntry(i).m_eState))
                        n = i;
                }
                const bool b = QueueEntry(0).m_bBarSynchronised;
                const f32 fFade = GetFadeTime(s_xCurrentTrack, s_eCurrentState, n >= 0 ? QueueEntry(n).m_iTrack : -1,
                                              n >= 0 ? QueueEntry(n).m_eState : -1, b);
                const float L = Orvan_Music_System::GetCurrentTrackLength();
                if (!b)
                {
                    // Without the bar flag the change begins one fade before the end: a segment of
                    // 30 seconds with a fade of 2 gives 28.
                    if (L > 0.0f)
                        s_fTransitionPosition = L - fFade;
                }
                else
                {
                    f32 fTempo = 0.0f;
                    f32 fBeats = 0.0f;
                    if (IsMainState(s_eCurrentState))
                        pxCurrent->GetTempo(s_eCurrentState, fTempo, fBeats);
                    // Length of a bar in seconds: 120 beats a minute with 4 beats to the bar give
                    // 60 / 120 * 4 = 2.
                    const float fBar = fTempo > 0.0f ? 60.0f / fTempo * fBeats : 0.0f;
                    if (!(fBar > 0.0f))
                    {
                        s_fTransitionPosition = p;
                    }
                    else
                    {
                        // Rounds down to the last bar line. With bars of 2 seconds and p = 5.3
                        // this gives 4, and the next step moves it to 6 unless p is within
                        // BAR_TOLERANCE of the line just passed.
                        float t = fBar * std::trunc(p / fBar);
                        if (t + BAR_TOLERANCE < p)
                            t += fBar;
                        // A segment that plays once may end before that bar line, so the change
                        // comes early enough for the fade to fit.
                        if (!Orvan_Music_System::IsCurrentTrackLooping() && L > 0.0f && L - fFade < t)
                            t = L - fFade;
                        s_fTransitionPosition = t;
                    }
                }
                // Starts the loop test afresh, so a wrap from before the position was chosen does
                // not trigger the change.
                s_fPreviousPosition = p;
            }
            // A position that has gone backwards means the segment looped. That catches a takeover
            // point near or beyond the end of a loop, which p might otherwise never reach.
            if (s_fTransitionPosition >= 0.0f && (p >= s_fTransitionPosition || p < s_fPreviousPosition))
                PlayNextInQueue();
            s_fPreviousPosition = p;
        }
    }
    else if (pxCurrent && !Orvan_Music_System::IsCurrentTrackFading() && !Orvan_Music_System::IsCurrentTrackLooping())
    {
        if (h != 0)
        {
            const float fRemaining = RemainingTime();
            // With nothing queued, a segment that plays once fades out over its last stretch: for
            // a fade-out of 2 seconds and 1.9 left, Stop gets 1.9. The track is then forgotten.
            if (fRemaining <= FadeOut(pxCurrent, GetEndingIndex(Resolve(s_xCurrentTrack, s_eCurrentState))))
            {
                Orvan_Music_System::Stop(fRemaining > 0.0f ? fRemaining : 0.0f);
                h = 0;
            }
        }
        if (h == 0)
            ForgetCurrent();
    }
    // Read again because the steps above may have started another segment or forgotten the track.
    pxCurrent = Track(s_xCurrentTrack);
    if (pxCurrent && IsMainState(s_eCurrentState))
    {
        s_fIdleTimer += Orvan_Timers::s_fGameTime;
        // A timeout of 0 means the track never times out. Otherwise too long in main states
        // without a request queues the ending.
        if (pxCurrent->m_fIdleTimeout != 0.0f && s_fIdleTimer > pxCurrent->m_fIdleTimeout)
        {
            StopTrack(false);
            s_fIdleTimer = 0.0f;
        }
    }
    else
    {
        s_fIdleTimer = 0.0f;
    }
}

// ---- pauses --------------------------------------------------------------------------------

void Orvan_MetaMusic_System::Pause(bool bImmediate)
{
    // Pauses nest, and only the first one touches the music system; each needs its own Unpause.
    if (s_iPauseCount == 0)
    {
        Orvan_Music_System::Pause(bImmediate);
        s_bPausedMusicSystem = true;
    }
    ++s_iPauseCount;
}

void Orvan_MetaMusic_System::PauseAndReleaseSound(bool bImmediate)
{
    // Unlike Pause, this stops the file but keeps the current track, state and queue, from which
    // the last Unpause works out where to start again. The stop is abrupt if the music was already
    // paused, otherwise it fades over half a second.
    const bool bWasPaused = s_bPausedMusicSystem;
    if (bWasPaused)
        Orvan_Music_System::Unpause(false);
    Orvan_Music_System::Stop(bImmediate || bWasPaused ? 0.0f : 0.5f);
    s_bPausedMusicSystem = false;
    ++s_iPauseCount;
}

void Orvan_MetaMusic_System::Unpause()
{
    --s_iPauseCount;
    // Still held by another caller, or called without a pause; in that case the count goes from -1
    // back to 0 and nothing is started.
    if (s_iPauseCount != 0)
    {
        if (s_iPauseCount < 0)
            s_iPauseCount = 0;
        return;
    }
    if (s_bPausedMusicSystem)
    {
        Orvan_Music_System::Unpause(false);
    }
    else
    {
        // The file was stopped, so a segment must start anew. The first intro or main state with
        // files is chosen, counting the current one as -1; interrupted transitions and endings are
        // not replayed.
        int iFound = -2;
        for (int i = -1; i < s_iQueueLength && iFound == -2; ++i)
        {
            Orvan_MetaMusic_TrackIndex t;
            Orvan_MetaMusicState s;
            bool bUnused;
            WalkEntry(i, t, s, bUnused);
            if ((IsMainState(s) || s == STATE_INTRO) && HasFiles(t, s))
                iFound = i;
        }
        if (iFound == -1)
        {
            // The current segment is put back at the head so that it plays again from its start.
            PushFront({s_xCurrentTrack, s_eCurrentState, true});
        }
        else if (iFound >= 0)
        {
            // Drops what lies before the chosen entry. If transition 5 was cut off with 7 waiting,
            // the entry found is 0, nothing is popped and 7 starts.
            for (int i = 0; i < iFound; ++i)
                PopFront();
        }
        else
        {
            Truncate(0);
        }
        // With no current track, GetFadeTime uses the new track's intro fade-in and not a fade
        // from the file that was stopped.
        s_xCurrentTrack = -1;
        s_eCurrentState = -1;
        PlayNextInQueue();
    }
    s_bPausedMusicSystem = false;
    if (s_iPauseCount < 0)
        s_iPauseCount = 0;
}

// ---- messages ----------------------------------------------------------------------------

void Orvan_MetaMusic_System::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return;
    const u8* pucData = pxMessage->GetData();
    switch (pxMessage->uType)
    {
    case MSG_TRACK_REQUEST:
    {
        // Four bytes of big-endian track hash and one byte for immediate; hash 0 asks for silence.
        if (!pxMessage->HasData(5))
            return;
        const u32 uHash = Orvan_BE_ReadU32(pucData);
        const bool bImmediate = pucData[4] != 0;
        if (uHash == 0)
            StopTrack(bImmediate);
        else
            PlayTrack(uHash, bImmediate);
        return;
    }
    case MSG_STATE_REQUEST:
        if (pxMessage->HasData(1))
            ChangeState(pucData[0]);
        return;
    case MSG_RESUME_REQUEST:
        // Resumes only when no track is current and one has been requested since the system was
        // last initialised.
        if (s_xCurrentTrack == -1 && s_xLastTrackRequested != -1)
            PlayTrackByIndex(s_xLastTrackRequested, false);
        return;
    default:
        return;
    }
}

// ---- chunks --------------------------------------------------------------------------------

int Orvan_Chunk_MetaMusic::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_MetaMusic::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_SoundDataLock xLock;
    Orvan_MetaMusic_Handler& rxHandler = OMMS::s_xHandler;
    // Tracks are loaded once: a further chunk is refused until Reset or Shutdown has emptied the
    // table.
    if (rxHandler.GetTrackCount() != 0)
        return 0;
    const u32 uVersion = m_uVersion > 5 ? 5 : m_uVersion;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    // The smallest track: an empty name, the fixed words, the segments and a
    // file count; the smallest file an empty name and its level.
    const u32 uSegments = uVersion >= 2 ? 13 : 11;
    // Adds up to 200 bytes for version 0 and 260 for version 5.
    const u32 uMinTrack = 4 + 4 + 4 + 8 + (uVersion >= 4 ? 16 : 0) + (uVersion >= 1 ? 4 : 0) +
                          (uVersion >= 3 ? 4 : 0) + (uVersion >= 5 ? 4 : 0) + uSegments * 16 + 4;
    const u32 uMinFile = 4 + (uVersion >= 1 ? 4 : 0);
    const u32 uCount = GetTrackCount();
    // Checked before allocating, so a wrong count cannot ask for more tracks than the chunk could
    // hold; the upper limit keeps the cast to int positive.
    if (!xBody.Fits(uCount, uMinTrack) || uCount > 0x7FFFFFFFu)
    {
        Orvan_CommandConsole::Printf("MMUS: %u tracks do not fit the chunk", uCount);
        return 0;
    }
    Orvan_ResourceScope xScope(RESOURCE_META_MUSIC);
    Orvan_MetaMusic* pxTracks = rxHandler.Initialise(static_cast<int>(uCount));
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_MetaMusic& rxTrack = pxTracks[i];
        xBody.ReadString(&rxTrack.m_xName);
        xBody >> rxTrack.m_uHash >> rxTrack.m_fIdleTimeout >> rxTrack.m_afTempo[0] >> rxTrack.m_afBeatsPerBar[0];
        if (uVersion >= 4)
        {
            xBody >> rxTrack.m_afTempo[1] >> rxTrack.m_afBeatsPerBar[1] >> rxTrack.m_afTempo[2] >>
                rxTrack.m_afBeatsPerBar[2];
        }
        else
        {
            // Before version 4 a track has a single tempo, which then serves all three main
            // states.
            rxTrack.m_afTempo[1] = rxTrack.m_afTempo[2] = rxTrack.m_afTempo[0];
            rxTrack.m_afBeatsPerBar[1] = rxTrack.m_afBeatsPerBar[2] = rxTrack.m_afBeatsPerBar[0];
        }
        if (uVersion >= 1)
            xBody >> rxTrack.m_fLevel;
        if (uVersion >= 3)
            xBody >> rxTrack.m_uFlags;
        if (uVersion >= 5)
            xBody >> rxTrack.m_iDefaultState;
        // Versions 0 and 1 store no segments for states 2 and 3, so the third stored segment
        // belongs to state 4.
        static const int s_aiOldSegments[11] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        for (u32 s = 0; s < uSegments; ++s)
        {
            Orvan_MetaMusic_Segment& rxSegment = rxTrack.m_axSegments[uSegments == 13 ? s : s_aiOldSegments[s]];
            xBody >> rxSegment.m_iFirstFile >> rxSegment.m_iFileCount >> rxSegment.m_fFadeIn >> rxSegment.m_fFadeOut;
        }
        // Old tracks have one ending, and all three ending states share it.
        if (uSegments != 13)
            rxTrack.m_axSegments[2] = rxTrack.m_axSegments[3] = rxTrack.m_axSegments[1];
        i32 iFiles = 0;
        xBody >> iFiles;
        // The failure test comes first, since a count from a broken read means nothing. One bad
        // track discards the tracks before it too.
        if (xBody.HasFailed() || iFiles < 0 || !xBody.Fits(static_cast<u32>(iFiles), uMinFile))
        {
            Orvan_CommandConsole::Printf("MMUS: track %u breaks off; no track is kept", i);
            rxHandler.Initialise(0);
            return 0;
        }
        if (iFiles > 0)
            rxTrack.m_pxFiles = new Orvan_MetaMusic_File[static_cast<size_t>(iFiles)];
        // Set only once the array exists; GetSegment relies on this count to keep file indices
        // inside it.
        rxTrack.m_iFileCount = iFiles;
        for (i32 f = 0; f < iFiles; ++f)
        {
            xBody.ReadString(&rxTrack.m_pxFiles[f].m_xName);
            if (uVersion >= 1)
                xBody >> rxTrack.m_pxFiles[f].m_fLevel;
        }
    }
    if (xBody.HasFailed())
    {
        Orvan_CommandConsole::Printf("MMUS: the chunk breaks off; no track is kept");
        rxHandler.Initialise(0);
        return 0;
    }
    // The tracks stay loaded either way; bit 0 of the flags changes only the result.
    return (m_uFlags & 1) ? 0 : 1;
}

int Orvan_Chunk_MetaMusic_Ingame_State::Create(Orvan_ProtoSaveBlock& rxBlock)
{
    Orvan_Chunk_SaveBlock_Stream xStream(&rxBlock);
    xStream.WriteChunk_Start(static_cast<int>(ID), 0, 0);
    OMMS::s_xHandler.WriteToChunkStream(xStream);
    xStream.WriteChunk_End();
    return 1;
}

int Orvan_Chunk_MetaMusic_Ingame_State::Process(const char* pcBody) const
{
    // A body longer than BODY_BYTES is accepted, but only that many bytes are read. A refused
    // chunk leaves the music as it is.
    if (!pcBody || m_uVersion != 0 || GetBodyLength(BASE_LENGTH) < BODY_BYTES)
        return 0;
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(pcBody), BODY_BYTES);
    OMMS::s_xHandler.ReadFromChunkStream(xBody);
    return 1;
}
