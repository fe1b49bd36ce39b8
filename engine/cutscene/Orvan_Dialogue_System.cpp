/*
 * Manages dialogue as a whole: a fixed array of playbacks handed out by handle, the single current
 * subtitle, and a ring of message blocks waiting to be sent. Playbacks start from PlayEvent or
 * from incoming messages, Update moves them on, and their controllers call back here to queue
 * messages and to set or remove the current line. The queue is drained after each start and at the
 * end of Update. Initialise must run before anything can play. The last part saves and restores
 * the position of events that cycle through their entries.
 */
#include "engine/cutscene/Orvan_Dialogue_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/render/Orvan_Font_System.h"

#include <algorithm>
#include <cmath>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Dialogue_Handler Orvan_Dialogue_System::s_xStorageHandler;
bool Orvan_Dialogue_System::s_bPaused = false;
Orvan_Dialogue_PlaybackObject* Orvan_Dialogue_System::s_pxPlaybackObjectList = nullptr;
Orvan_Tracking_Handle_List* Orvan_Dialogue_System::s_pxPlaybackObjectHandleList = nullptr;
const Orvan_Dialogue_Line* Orvan_Dialogue_System::s_pxCurrentDialogueLine = nullptr;
float Orvan_Dialogue_System::s_fSubtitleDuration = 0.0f;
float Orvan_Dialogue_System::s_fSubtitleTimer = 0.0f;
u32 Orvan_Dialogue_System::s_iSubtitleLength = 0;
bool Orvan_Dialogue_System::s_bSplitSubtitle = false;
// When set, this hook takes over the drawing from RenderSubtitles; the other hooks are optional
// additions.
void (*Orvan_Dialogue_System::s_pfnProjectRenderSubtitles)(const Orvan_WChar*) = nullptr;
void (*Orvan_Dialogue_System::s_pfnProjectTriggerAnimation)(unsigned int, unsigned int) = nullptr;
void (*Orvan_Dialogue_System::s_pfnProjectPostSetCurrentDialogueLine)(const Orvan_Dialogue_Line*, unsigned int) = nullptr;
void (*Orvan_Dialogue_System::s_pfnProjectPostRemoveCurrentDialogueLine)(const Orvan_Dialogue_Line*,
                                                                        unsigned int) = nullptr;
// A ring: the first entry and the count are stored, and the write position is worked out from
// them.
Orvan_Dialogue_System::QueuedMessage Orvan_Dialogue_System::s_axStaticMessageQueue[QUEUE_SIZE] = {};
u32 Orvan_Dialogue_System::s_uStaticMessageQueue_FirstEntry = 0;
u32 Orvan_Dialogue_System::s_uStaticMessageQueue_NumEntries = 0;

bool Orvan_Dialogue_System::s_bShowLines = false;

void Orvan_Dialogue_System::Initialise()
{
    Orvan_CommandConsole::AddVar(u"Dialogue.ShowLines", &s_bShowLines, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    // The null checks let a second call keep the playbacks and handles that already exist.
    if (!s_pxPlaybackObjectList)
        s_pxPlaybackObjectList = new Orvan_Dialogue_PlaybackObject[MAX_PLAYBACKS];
    if (!s_pxPlaybackObjectHandleList)
        s_pxPlaybackObjectHandleList = new Orvan_Tracking_Handle_List(MAX_PLAYBACKS);
}

// With true, held playbacks are stopped but keep their handles; with false, every handle is
// released.
void Orvan_Dialogue_System::StopAndRelease(bool bOnlyAutoRelease)
{
    if (!s_pxPlaybackObjectList || !s_pxPlaybackObjectHandleList)
        return;
    // Walked from the end because releasing a handle shortens the list, while the indices still to
    // be visited stay valid.
    for (u32 i = s_pxPlaybackObjectHandleList->GetCount(); i-- > 0;)
    {
        const int iHandle = s_pxPlaybackObjectHandleList->GetHandle(i);
        Orvan_Dialogue_PlaybackObject& rxPlayback = s_pxPlaybackObjectList[iHandle];
        const bool bRelease = rxPlayback.m_bAutoRelease || !bOnlyAutoRelease;
        // A held playback is stopped too, since the lines it plays may go
        // with the level; its handle stays with its holder.
        rxPlayback.Stop();
        if (bRelease)
        {
            rxPlayback.m_bAutoRelease = false;
            s_pxPlaybackObjectHandleList->ReleaseHandle(iHandle);
        }
    }
}

void Orvan_Dialogue_System::Reset()
{
    // Playbacks point at stored events and lines, so they must stop before the store deletes any.
    StopAndRelease(true);
    s_xStorageHandler.Reset();
    // Queued entries hold event pointers that may just have been deleted, so they are dropped
    // unsent.
    s_uStaticMessageQueue_FirstEntry = 0;
    s_uStaticMessageQueue_NumEntries = 0;
}

void Orvan_Dialogue_System::Shutdown()
{
    // Needs both the playback array and the handle list, so it runs before either is deleted.
    StopAndRelease(false);
    delete[] s_pxPlaybackObjectList;
    s_pxPlaybackObjectList = nullptr;
    delete s_pxPlaybackObjectHandleList;
    s_pxPlaybackObjectHandleList = nullptr;
    s_xStorageHandler.Shutdown();
    s_pxCurrentDialogueLine = nullptr;
    s_uStaticMessageQueue_FirstEntry = 0;
    s_uStaticMessageQueue_NumEntries = 0;
}

u32 Orvan_Dialogue_System::GetPlaybacksInUse()
{
    return s_pxPlaybackObjectHandleList ? s_pxPlaybackObjectHandleList->GetCount() : 0;
}

// The handle is -1 exactly when null is returned. Whoever takes a playback must set m_bAutoRelease
// or release the handle later.
Orvan_Dialogue_PlaybackObject* Orvan_Dialogue_System::TakePlayback(int& riHandle)
{
    riHandle = s_pxPlaybackObjectList && s_pxPlaybackObjectHandleList ? s_pxPlaybackObjectHandleList->TakeHandle() : -1;
    if (riHandle < 0 || static_cast<u32>(riHandle) >= MAX_PLAYBACKS)
    {
        riHandle = -1;
        return nullptr;
    }
    return &s_pxPlaybackObjectList[riHandle];
}

void Orvan_Dialogue_System::Update()
{
    // While paused, delays don't count down and queued messages wait as well.
    if (s_bPaused || !s_pxPlaybackObjectHandleList)
        return;
    for (u32 i = s_pxPlaybackObjectHandleList->GetCount(); i-- > 0;)
    {
        const int iHandle = s_pxPlaybackObjectHandleList->GetHandle(i);
        Orvan_Dialogue_PlaybackObject& rxPlayback = s_pxPlaybackObjectList[iHandle];
        rxPlayback.Update();
        // A finished playback that someone holds stays in use until its holder calls Stop with the
        // handle.
        if (!rxPlayback.m_bPlaying && rxPlayback.m_bAutoRelease)
        {
            rxPlayback.Stop();
            rxPlayback.m_bAutoRelease = false;
            s_pxPlaybackObjectHandleList->ReleaseHandle(iHandle);
        }
    }
    // Sent after the walk, so whatever these messages set off can't change the handle list in the
    // middle of it.
    DrainQueue();
}

void Orvan_Dialogue_System::PlayEvent(const Orvan_Dialogue_Event* pxEvent, unsigned int uSpeaker, int* piHandle)
{
    int iHandle = -1;
    Orvan_Dialogue_PlaybackObject* pxPlayback = nullptr;
    // The chance is rolled first, so a failed roll takes up no playback and the caller gets -1.
    if (pxEvent && pxEvent->PassesChance())
        pxPlayback = TakePlayback(iHandle);
    if (piHandle)
        *piHandle = iHandle;
    if (!pxPlayback)
        return;
    pxPlayback->Play(pxEvent, nullptr, uSpeaker, Orvan_Dialogue_PlaybackObject::NO_BLOCK,
                     Orvan_Dialogue_PlaybackObject::NO_GUID);
    // A caller that asks for the handle owns the playback and must Stop it; otherwise it is
    // released when it ends.
    pxPlayback->m_bAutoRelease = piHandle == nullptr;
    // Sends the start messages now instead of at the next Update.
    DrainQueue();
}

void Orvan_Dialogue_System::Stop(int& riHandle)
{
    if (riHandle == -1)
        return;
    if (s_pxPlaybackObjectHandleList && s_pxPlaybackObjectHandleList->IsInUse(riHandle))
    {
        s_pxPlaybackObjectList[riHandle].Stop();
        s_pxPlaybackObjectList[riHandle].m_bAutoRelease = false;
        s_pxPlaybackObjectHandleList->ReleaseHandle(riHandle);
    }
    // A handle is just a slot number, so it is cleared to keep the caller from reaching the slot's
    // next user.
    riHandle = -1;
}

bool Orvan_Dialogue_System::IsPlaying(int iHandle)
{
    return s_pxPlaybackObjectHandleList && s_pxPlaybackObjectHandleList->IsInUse(iHandle) &&
           s_pxPlaybackObjectList[iHandle].m_bPlaying;
}

// Handles are not released here; the next Update frees those marked for automatic release.
void Orvan_Dialogue_System::StopAll()
{
    if (!s_pxPlaybackObjectHandleList)
        return;
    for (u32 i = s_pxPlaybackObjectHandleList->GetCount(); i-- > 0;)
        s_pxPlaybackObjectList[s_pxPlaybackObjectHandleList->GetHandle(i)].Stop();
}

void Orvan_Dialogue_System::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return;
    switch (pxMessage->uType)
    {
    // The payload is the line's name hash, big-endian. Type 75 makes the sender the speaker, while
    // type 74 plays the line without one.
    case 74:
    case 75:
    {
        if (!pxMessage->HasData(4))
            return;
        const Orvan_Dialogue_Line* pxLine = s_xStorageHandler.FindLine(Orvan_BE_ReadU32(pxMessage->GetData()));
        int iHandle;
        Orvan_Dialogue_PlaybackObject* pxPlayback = pxLine ? TakePlayback(iHandle) : nullptr;
        if (!pxPlayback)
            return;
        pxPlayback->Play(pxLine, pxMessage->uType == 75 ? pxMessage->uSender : Orvan_Dialogue_PlaybackObject::NO_GUID);
        pxPlayback->m_bAutoRelease = true;
        DrainQueue();
        return;
    }
    // Hides the subtitle while its sound plays on. The remove hook is not called, neither here nor
    // when the line ends, because the line is then no longer the current one.
    case 80:
        s_pxCurrentDialogueLine = nullptr;
        return;
    case 129:
    {
        // The payload holds the event hash at 0, the pair count at 4, the message block at 8 and
        // the pairs of character and entity from 12, 8 bytes each.
        if (!pxMessage->HasData(12))
            return;
        const u8* pucData = pxMessage->GetData();
        const u32 uCount = Orvan_BE_ReadU32(pucData + 4);
        // The pairs must lie inside the payload.
        if (pxMessage->uDataSize < 12 + 8 * static_cast<u64>(uCount))
            return;
        const Orvan_Dialogue_Event* pxEvent = s_xStorageHandler.FindEvent(Orvan_BE_ReadU32(pucData));
        if (!pxEvent)
            return;
        std::vector<Orvan_Dialogue_CharacterMapping> axMappings(uCount);
        for (u32 i = 0; i < uCount; ++i)
            axMappings[i] = {Orvan_BE_ReadU32(pucData + 12 + 8 * i), Orvan_BE_ReadU32(pucData + 16 + 8 * i)};
        if (!pxEvent->PassesChance())
            return;
        int iHandle;
        Orvan_Dialogue_PlaybackObject* pxPlayback = TakePlayback(iHandle);
        if (!pxPlayback)
            return;
        const Orvan_Dialogue_CharacterMappingList xList{uCount, axMappings.data()};
        // The sender is passed as the entity to notify when the dialogue ends. Play copies the
        // mappings, so the local vector may go.
        pxPlayback->Play(pxEvent, &xList, Orvan_Dialogue_PlaybackObject::NO_GUID, Orvan_BE_ReadU16(pucData + 8),
                         pxMessage->uSender);
        pxPlayback->m_bAutoRelease = true;
        DrainQueue();
        return;
    }
    default:
        return;
    }
}

void Orvan_Dialogue_System::QueueStaticMessage(const Orvan_Dialogue_Event* pxEvent, unsigned int uID,
                                               unsigned int uSpeaker, const Orvan_Dialogue_PlaybackObject* pxPlayback)
{
    // When the ring is full the new message is dropped and those already waiting are kept.
    if (uID == 0 || !pxEvent || s_uStaticMessageQueue_NumEntries >= QUEUE_SIZE)
        return;
    // With a size of 16, a first entry of 14 and 3 waiting, the new one goes to slot 1. The block
    // number is copied now because stopping the playback resets it; the event is kept by pointer
    // and must outlive its place in the queue.
    s_axStaticMessageQueue[(s_uStaticMessageQueue_FirstEntry + s_uStaticMessageQueue_NumEntries) % QUEUE_SIZE] = {
        pxEvent, uID, uSpeaker, pxPlayback ? pxPlayback->m_uBlock : Orvan_Dialogue_PlaybackObject::NO_BLOCK};
    ++s_uStaticMessageQueue_NumEntries;
}

void Orvan_Dialogue_System::DrainQueue()
{
    while (s_uStaticMessageQueue_NumEntries != 0)
    {
        // Copied out and removed before sending, so the ring is consistent if sending queues more.
        // The loop reads the count again each time and sends those too.
        const QueuedMessage xEntry = s_axStaticMessageQueue[s_uStaticMessageQueue_FirstEntry];
        s_uStaticMessageQueue_FirstEntry = (s_uStaticMessageQueue_FirstEntry + 1) % QUEUE_SIZE;
        --s_uStaticMessageQueue_NumEntries;
        xEntry.pxEvent->TriggerMessages(xEntry.uID, xEntry.uSpeaker, xEntry.uBlock);
    }
}

void Orvan_Dialogue_System::TriggerAnimation(unsigned int uSpeaker, unsigned int uAnimation)
{
    if (s_pfnProjectTriggerAnimation)
        s_pfnProjectTriggerAnimation(uSpeaker, uAnimation);
}

void Orvan_Dialogue_System::SetCurrentDialogueLine(const Orvan_Dialogue_Line* pxLine, unsigned int uSpeaker,
                                                   float fDuration)
{
    // The latest line wins: it replaces the current one without a call to the remove hook for the
    // old line.
    s_pxCurrentDialogueLine = pxLine;
    s_fSubtitleDuration = fDuration;
    s_fSubtitleTimer = 0.0f;
    s_iSubtitleLength = 0;
    s_bSplitSubtitle = false;
    if (pxLine && pxLine->GetSubtitle())
    {
        s_iSubtitleLength = pxLine->GetSubtitleLength();
        const Orvan_WChar* pxText = pxLine->GetSubtitle();
        // A line feed in the text means it is shown piece by piece; see GetSubtitleText.
        s_bSplitSubtitle = std::find(pxText, pxText + s_iSubtitleLength, Orvan_WChar(10)) != pxText + s_iSubtitleLength;
    }
    if (s_pfnProjectPostSetCurrentDialogueLine)
        s_pfnProjectPostSetCurrentDialogueLine(pxLine, uSpeaker);
}

void Orvan_Dialogue_System::RemoveCurrentDialogueLine(const Orvan_Dialogue_Line* pxLine)
{
    // A playback may end after another has put up its own line; that newer subtitle must stay.
    if (!pxLine || pxLine != s_pxCurrentDialogueLine)
        return;
    s_pxCurrentDialogueLine = nullptr;
    if (s_pfnProjectPostRemoveCurrentDialogueLine)
        s_pfnProjectPostRemoveCurrentDialogueLine(pxLine, 0);
}

// Returns the stored text itself when it has no line feeds, otherwise the current piece copied
// into the caller's buffer.
const Orvan_WChar* Orvan_Dialogue_System::GetSubtitleText(Orvan_WChar* pxBuffer, u32 uBufferUnits)
{
    const Orvan_WChar* pxText = s_pxCurrentDialogueLine ? s_pxCurrentDialogueLine->GetSubtitle() : nullptr;
    // A duration that is not a number, or none left, shows nothing.
    if (!pxText || s_iSubtitleLength == 0 || !(s_fSubtitleTimer < s_fSubtitleDuration))
        return nullptr;
    if (!s_bSplitSubtitle)
        return pxText;
    if (!pxBuffer || uBufferUnits == 0)
        return nullptr;
    // Each piece shows for a share of the duration that follows its length.
    const double dPosition = std::round(static_cast<double>(s_fSubtitleTimer) * s_iSubtitleLength / s_fSubtitleDuration);
    // Rounding can reach the length just before the end, and nothing is shown then. Written with a
    // negation so that a value that is not a number is refused before the cast.
    if (!(dPosition >= 0.0) || dPosition >= s_iSubtitleLength)
        return nullptr;
    const u32 uPosition = static_cast<u32>(dPosition);
    u32 uStart = 0;
    // Looks back for the line feed before the position: in "AB", line feed, "CDE", position 4
    // finds the one at 2 and the piece starts at 3. Index 0 is left to the loop below, which skips
    // leading and repeated line feeds.
    for (u32 i = uPosition; i >= 1; --i)
        if (pxText[i] == 10)
        {
            uStart = i + 1;
            break;
        }
    while (uStart < s_iSubtitleLength && pxText[uStart] == 10)
        ++uStart;
    u32 n = 0;
    // One unit is kept for the terminator, and a piece too long for the buffer is cut off.
    while (n + 1 < uBufferUnits && uStart + n < s_iSubtitleLength && pxText[uStart + n] != 10)
    {
        pxBuffer[n] = pxText[uStart + n];
        ++n;
    }
    pxBuffer[n] = 0;
    return pxBuffer;
}

void Orvan_Dialogue_System::RenderSubtitles()
{
    if (!s_pxCurrentDialogueLine || s_iSubtitleLength == 0 || !s_pxCurrentDialogueLine->GetSubtitle())
        return;
    // Advances the subtitle's clock, so a second call in the same frame would make it run too
    // fast.
    s_fSubtitleTimer += Orvan_Timers::GetGameTimeSlice();
    Orvan_WChar axPiece[SUBTITLE_PIECE_UNITS];
    const Orvan_WChar* pxText = GetSubtitleText(axPiece, SUBTITLE_PIECE_UNITS);
    // Once its duration is over the line is no longer drawn, but it stays current until its
    // controller removes it.
    if (!pxText)
        return;
    if (s_pfnProjectRenderSubtitles)
    {
        s_pfnProjectRenderSubtitles(pxText);
        return;
    }
    Orvan_Font_System::SetFont(0);
    // The text is level data: drawn as it stands, never used as a format.
    Orvan_Font_System::Print(Orvan_Bounding_Rectangle{0.06f, 0.0f, 0.94f, 0.125f}, 0.0f, 0.0f, 0.75f, 0.9f, 0xFFFFFFFFu,
                             0xC5u & ~static_cast<unsigned int>(Orvan_Font_System::PRINT_FORMAT), pxText);
}

int Orvan_Chunk_Dialogue_InGame::Create(Orvan_ProtoSaveBlock* pxBlock)
{
    if (!pxBlock)
        return 0;
    Orvan_Dialogue_Handler& h = Orvan_Dialogue_System::s_xStorageHandler;
    u32 uCount = 0;
    // The count stands in front of the pairs, so the events are walked twice. Both walks must use
    // the same mode test, or the count would not match what follows.
    h.m_xEvents.Traverse(
        [](unsigned int, Orvan_Dialogue_Event** pp, void* pUser) {
            if ((*pp)->m_uMode == Orvan_Dialogue_Event::MODE_CYCLE)
                ++*static_cast<u32*>(pUser);
            return true;
        },
        &uCount);
    // Without cycling events no chunk is written at all.
    if (uCount == 0)
        return 0;
    Orvan_Chunk_SaveBlock_Stream xStream(pxBlock);
    xStream.WriteChunk_Start(static_cast<int>(ID), 0, 0);
    xStream << uCount;
    h.m_xEvents.Traverse(
        [](unsigned int uHash, Orvan_Dialogue_Event** pp, void* pUser) {
            // The user pointer was converted to the base stream before it became void*, so this
            // cast must name that same type. A last index of -1 is stored as 0xFFFFFFFF and comes
            // back as -1 in Process.
            if ((*pp)->m_uMode == Orvan_Dialogue_Event::MODE_CYCLE)
                *static_cast<Orvan_Chunk_Stream*>(pUser) << uHash << static_cast<u32>((*pp)->m_iLastIndex);
            return true;
        },
        static_cast<Orvan_Chunk_Stream*>(&xStream));
    xStream.WriteChunk_End();
    return 1;
}

int Orvan_Chunk_Dialogue_InGame::Process(const char* pcBody) const
{
    if (!pcBody || m_uVersion > 0)
        return 0;
    const u32 uBody = GetBodyLength(BASE_LENGTH);
    if (uBody < 4)
        return 0;
    const u32 uCount = Orvan_BE_ReadU32(pcBody);
    // The pairs must lie inside the chunk.
    if (uCount > (uBody - 4) / 8)
        return 0;
    for (u32 i = 0; i < uCount; ++i)
    {
        const char* p = pcBody + 4 + 8 * i;
        // Hashes that are not in the store are skipped, and the chunk still counts as processed.
        if (Orvan_Dialogue_Event* pxEvent = Orvan_Dialogue_System::s_xStorageHandler.FindEvent(Orvan_BE_ReadU32(p)))
            pxEvent->m_iLastIndex = Orvan_BE_ReadI32(p + 4);
    }
    return 1;
}

void Orvan_Dialogue_System::ShowLine(const Orvan_Dialogue_Line& rxLine, unsigned int uSpeaker)
{
    if (!s_bShowLines)
        return;
    // The subtitle as stored may lack its terminator: at most what a console
    // line shows is copied.
    Orvan_WChar axText[128] = {};
    // At most 127 units are copied into the zeroed array, so the last one stays as terminator.
    const u32 uUnits = std::min<u32>(rxLine.GetSubtitleLength(), static_cast<u32>(std::size(axText) - 1));
    // A line without a subtitle is still reported, with empty quotes.
    if (const Orvan_WChar* pszSubtitle = rxLine.GetSubtitle())
        std::copy(pszSubtitle, pszSubtitle + uUnits, axText);
    Orvan_CommandConsole::Printf(u"Dialogue: line 0x%08X, speaker %u: \"%s\"", rxLine.GetNameHash(), uSpeaker, axText);
}
