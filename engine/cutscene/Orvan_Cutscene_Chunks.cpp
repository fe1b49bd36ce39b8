// The readers of the cutscene chunks. A CUTS chunk makes its cutscene
// current; the CTAC, CTTR and CTEV chunks after it fill its actors, their
// tracks and its events, slot by slot, never beyond the counts the cutscene
// announced. A chunk that does not fit is refused (0) and skipped whole.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/cutscene/Orvan_Cutscene_Attachment.h"
#include "engine/cutscene/Orvan_Cutscene_Event.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/cutscene/Orvan_Cutscene_Track.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"

#include <memory>
#include <new>

// Where reading has got to, kept between chunks. The pointers own nothing: the cutscene is held by
// the system and the actor by its cutscene. Since the state is shared by all readers, the chunks
// of two cutscenes must not be mixed.
Orvan_Cutscene* Orvan_Chunk_Cutscene::CurrentCutscene = nullptr;
u32 Orvan_Chunk_Cutscene::NextActorIndex = 0;
u32 Orvan_Chunk_Cutscene::NextEventIndex = 0;
Orvan_Cutscene_Actor* Orvan_Chunk_Actor::CurrentActor = nullptr;
u32 Orvan_Chunk_Actor::NextTrackIndex = 0;

// The actor state is cleared too, or a track or attachment chunk could still reach an actor of the
// previous cutscene.
void Orvan_Chunk_Cutscene::ClearReadingState()
{
    CurrentCutscene = nullptr;
    NextActorIndex = 0;
    NextEventIndex = 0;
    Orvan_Chunk_Actor::CurrentActor = nullptr;
    Orvan_Chunk_Actor::NextTrackIndex = 0;
}

// Gives "" for null text, since neither %s nor the hash should be handed a null pointer.
static const char* NameOf(const Orvan_String& x)
{
    return x.GetText() ? x.GetText() : "";
}

// --- CUTS ------------------------------------------------------------------------------

int Orvan_Chunk_Cutscene::Process(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

// Reads the name first, so a duplicate is turned away before anything is allocated. The cutscene
// becomes current only as the last step, so after a refusal the chunks that follow find none and
// are refused as well.
int Orvan_Chunk_Cutscene::Process(Orvan_Chunk_Stream& rxStream)
{
    // Whatever follows belongs to this chunk's cutscene or to none.
    ClearReadingState();
    // Confines the reads to this chunk's body, so a wrong length inside it cannot run on into the
    // next chunk.
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    Orvan_String xName;
    xBody.ReadString(&xName);
    if (xBody.HasFailed())
        return 0;
    const u32 uHash = Orvan_GetHashID(NameOf(xName));
    // Cutscenes are told apart by the hash of their name alone, so two names with the same hash
    // count as the same cutscene.
    if (Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(uHash))
    {
        Orvan_CommandConsole::Printf("CUTS: cutscene '%s' is loaded already; this one is skipped", NameOf(xName));
        return 0;
    }
    u32 uType = 0;
    // Older chunks carry no type and get type 0. Version 5 adds the type, and from version 6 four
    // more bytes follow it, which must be stepped over for the later fields to line up.
    if (m_uVersion >= 5)
        xBody >> uType;
    if (m_uVersion >= 6)
        xBody.Skip(4);
    // The pointer owns the cutscene until the system has accepted it, so each early return below
    // frees it.
    std::unique_ptr<Orvan_Cutscene> pxCutscene(Orvan_Cutscene::AllocateCutscene(static_cast<int>(uType), xName));
    if (!pxCutscene)
    {
        Orvan_CommandConsole::Printf("CUTS: no cutscene of type %u can be made for '%s'", uType, NameOf(xName));
        return 0;
    }
    // Every actor and event chunk that must follow takes its 24-byte header
    // at least.
    const u64 uFollowing = u64(GetWord(4)) + GetWord(5);
    // With 3 actors and 2 events, 5 * 24 = 120 bytes must be left. The sum is done in 64 bits so
    // that huge counts cannot wrap round to a small number. This runs before LoadFromChunk, so
    // impossible counts are refused early.
    if (uFollowing * 24 > rxStream.GetBytesLeft())
    {
        Orvan_CommandConsole::Printf("CUTS: %u actors and %u events cannot follow in the file", GetWord(4), GetWord(5));
        return 0;
    }
    // The stream is tested before loading for the fields read above, and again after it because a
    // load can return true on a body that was cut short.
    if (xBody.HasFailed() || !pxCutscene->LoadFromChunk(*this, xBody) || xBody.HasFailed())
    {
        Orvan_CommandConsole::Printf("CUTS: cutscene '%s' is refused", NameOf(xName));
        return 0;
    }
    if (!Orvan_Cutscene_System::s_xHandler.AddCutscene(pxCutscene.get()))
        return 0;
    // Ownership is let go only now that the system holds the cutscene; on a refusal above, the
    // unique_ptr still deletes it.
    CurrentCutscene = pxCutscene.release();
    return 1;
}

// --- CTAC ------------------------------------------------------------------------------

int Orvan_Chunk_Actor::Process(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Actor::Process(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Cutscene* pxCutscene = Orvan_Chunk_Cutscene::CurrentCutscene;
    // Until this chunk is taken, no track may reach an earlier actor.
    CurrentActor = nullptr;
    NextTrackIndex = 0;
    if (!pxCutscene)
        return 0;
    const u32 uIndex = Orvan_Chunk_Cutscene::NextActorIndex;
    // Slots run from 0 to the count less one: with 2 actors announced, a third arrives with index
    // 2 and is refused.
    if (uIndex >= static_cast<u32>(pxCutscene->GetActorCount()))
    {
        Orvan_CommandConsole::Printf("CTAC: cutscene '%s' announced %d actors; a further one is skipped",
                                     NameOf(pxCutscene->GetName()), pxCutscene->GetActorCount());
        return 0;
    }
    Orvan_ResourceScope xScope(4);
    const u32 uType = GetWord(4);
    const u32 uTracks = GetWord(5);
    // The range is tested on the unsigned value, so a huge number from the file cannot turn into a
    // negative type in the cast.
    std::unique_ptr<Orvan_Cutscene_Actor> pxActor(
        uType <= 3 ? Orvan_Cutscene_Actor::AllocateActor(static_cast<int>(uType), false, pxCutscene) : nullptr);
    if (!pxActor)
    {
        Orvan_CommandConsole::Printf("CTAC: actor type %u of cutscene '%s' is refused", uType,
                                     NameOf(pxCutscene->GetName()));
        return 0;
    }
    // The body has its own bounds, but the tracks come after it, so their room is measured against
    // what is left of the whole stream. An actor with 3 tracks asks for 3 * 56 = 168 bytes.
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    // Each track chunk takes at least its header and one point.
    if (!pxActor->LoadFromChunk(*this, xBody) || xBody.HasFailed() ||
        !Orvan_Chunk_Bounded_Stream(rxStream, rxStream.GetBytesLeft()).Fits(uTracks, 56))
    {
        Orvan_CommandConsole::Printf("CTAC: actor '%s' of cutscene '%s' is refused", NameOf(pxActor->GetName()),
                                     NameOf(pxCutscene->GetName()));
        return 0;
    }
    pxActor->SetTrackCount(uTracks);
    // The index moves on only for an actor that was taken, so after a refused one the next actor
    // chunk fills the same slot. Events differ in this.
    Orvan_Chunk_Cutscene::NextActorIndex = uIndex + 1;
    // Must be read before release() below, which empties the pointer.
    CurrentActor = pxActor.get();
    pxCutscene->SetActor(uIndex, pxActor.release());
    return 1;
}

// --- CTTR ------------------------------------------------------------------------------

int Orvan_Chunk_CutsceneTrack::Process(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_CutsceneTrack::Process(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Cutscene_Actor* pxActor = Orvan_Chunk_Actor::CurrentActor;
    // No current actor means that none has come yet or that the last one was refused; its tracks
    // are then refused with it.
    if (!Orvan_Chunk_Cutscene::CurrentCutscene || !pxActor)
        return 0;
    if (Orvan_Chunk_Actor::NextTrackIndex >= static_cast<u32>(pxActor->GetTrackCount()))
    {
        Orvan_CommandConsole::Printf("CTTR: actor '%s' announced %d tracks; a further one is skipped",
                                     NameOf(pxActor->GetName()), pxActor->GetTrackCount());
        return 0;
    }
    Orvan_ResourceScope xScope(4);
    std::unique_ptr<Orvan_Cutscene_Track> pxTrack(new (std::nothrow) Orvan_Cutscene_Track);
    if (!pxTrack)
        return 0;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    if (!pxTrack->LoadFromChunkBuffer(xBody, GetWord(4), m_uVersion, m_uFlags))
        return 0;
    if (m_uVersion < 6)
    {
        // Tracks older than version 6 also take on their actor's default flags, added to their
        // own: 2 with a default of 1 gives 3. Their lengths are worked out here, while newer
        // tracks stay as they were loaded.
        pxTrack->SetFlags(pxTrack->GetFlags() | pxActor->GetDefaultTrackFlags());
        pxTrack->CalculateLengths();
    }
    // Counted only once the track has loaded, so a refused one does not use up the actor's
    // announced number.
    ++Orvan_Chunk_Actor::NextTrackIndex;
    pxActor->AddTrack(pxTrack.release());
    return 1;
}

// --- CTAT ------------------------------------------------------------------------------

int Orvan_Chunk_CutsceneAttachment::Process(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_CutsceneAttachment::Process(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Cutscene_Actor* pxActor = Orvan_Chunk_Actor::CurrentActor;
    if (!Orvan_Chunk_Cutscene::CurrentCutscene || !pxActor)
        return 0;
    // This must come before the static_cast below, which does no check of its own at run time.
    if (!pxActor->IsHierarchyActor())
    {
        Orvan_CommandConsole::Printf("CTAT: actor '%s' carries no attachments; the chunk is skipped",
                                     NameOf(pxActor->GetName()));
        return 0;
    }
    auto* pxOwner = static_cast<Orvan_Cutscene_Actor_Hierarchy*>(pxActor);
    const u32 uKind = GetWord(4);
    // No upper limit is set on the kind here, because the project's hook may know kinds beyond the
    // built-in ones. A kind that nobody knows comes back as null.
    std::unique_ptr<Orvan_Cutscene_Attachment> pxAttachment(
        Orvan_Cutscene_Attachment::AllocateAttachment(pxOwner, static_cast<int>(uKind)));
    if (!pxAttachment)
    {
        Orvan_CommandConsole::Printf("CTAT: attachment kind %u is refused", uKind);
        return 0;
    }
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    // HasFailed() is asked as well as the result, because the base loader reports success even
    // when the stream ran short.
    if (!pxAttachment->LoadFromChunk(*this, xBody) || xBody.HasFailed())
        return 0;
    if (!pxOwner->AddAttachment(pxAttachment.get()))
    {
        Orvan_CommandConsole::Printf("CTAT: actor '%s' announced %d attachments; a further one is skipped",
                                     NameOf(pxActor->GetName()), pxOwner->m_iAttachmentCount);
        return 0;
    }
    // The actor has taken the attachment by now, so it must not be deleted here. After a refusal
    // above, it still is.
    pxAttachment.release();
    return 1;
}

// --- CTEV ------------------------------------------------------------------------------

int Orvan_Chunk_CutsceneEvent::Process(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_CutsceneEvent::Process(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Cutscene* pxCutscene = Orvan_Chunk_Cutscene::CurrentCutscene;
    if (!pxCutscene)
        return 0;
    const u32 uIndex = Orvan_Chunk_Cutscene::NextEventIndex;
    if (uIndex >= static_cast<u32>(pxCutscene->GetEventCount()))
    {
        Orvan_CommandConsole::Printf("CTEV: cutscene '%s' announced %d events; a further one is skipped",
                                     NameOf(pxCutscene->GetName()), pxCutscene->GetEventCount());
        return 0;
    }
    // The slot is used up whether or not the event can be read.
    Orvan_Chunk_Cutscene::NextEventIndex = uIndex + 1;
    const u32 uType = GetWord(4);
    // As with actors, the type is range-checked while unsigned, before the cast.
    std::unique_ptr<Orvan_Cutscene_Event> pxEvent(
        uType <= 19 ? Orvan_Cutscene_Event::AllocateEvent(static_cast<int>(uType), pxCutscene) : nullptr);
    if (!pxEvent)
    {
        Orvan_CommandConsole::Printf("CTEV: event type %u of cutscene '%s' is not played", uType,
                                     NameOf(pxCutscene->GetName()));
        return 0;
    }
    const float fTime = GetWordAsFloat(5);
    // Written as a negated comparison so that NaN is refused too, since NaN >= 0 is false. The
    // upper limit also catches infinity; 0 itself is allowed.
    if (!(fTime >= 0.0f) || fTime > 1.0e9f)
    {
        Orvan_CommandConsole::Printf("CTEV: an event time of cutscene '%s' is refused", NameOf(pxCutscene->GetName()));
        return 0;
    }
    pxEvent->SetTime(fTime);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    if (!pxEvent->LoadFromChunk(*this, xBody) || xBody.HasFailed())
    {
        Orvan_CommandConsole::Printf("CTEV: an event of cutscene '%s' is cut short", NameOf(pxCutscene->GetName()));
        return 0;
    }
    // The event goes into the slot of its place in the file. If the second of three events is
    // refused, the third still lands in slot 2 and slot 1 is not filled.
    pxCutscene->SetEvent(uIndex, pxEvent.release());
    return 1;
}
