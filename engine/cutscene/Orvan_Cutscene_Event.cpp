/*
 * Creates, loads, fires and saves the timed events of a cutscene. AllocateEvent picks the class
 * for a type, LoadFromChunk fills it from a versioned record, and Initialise arms it. Update then
 * decides on each call whether to run the virtual Trigger or, once the event is spent,
 * UpdateAfterTrigger. m_bTriggered and m_fFireTime carry that state, while m_fTime keeps the
 * authored time so that an event can be armed again. Kinds that change global state save it in
 * Initialise and put it back in Finish, so Initialise has to come first.
 */
#include "engine/cutscene/Orvan_Cutscene_Event.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_ChunkString.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/effects/Orvan_DepthOfField_System.h"
#include "engine/effects/Orvan_FullScreenSFX_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/render/Orvan_Camera.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Null is a constant initialiser, so it is in place before any start-up code can install a hook.
Orvan_Cutscene_Event* (*Orvan_Cutscene_Event::Project_AllocateEvent)(int, Orvan_Cutscene*) = nullptr;

Orvan_Cutscene_Event::Orvan_Cutscene_Event(Orvan_Cutscene* pxCutscene, int iType) : m_pxCutscene(pxCutscene), m_iType(iType)
{
}

// Returns null both for an unknown type and for a failed allocation, so the caller must check the
// result and cannot tell the two apart. The object comes from new and nothing here deletes it.
Orvan_Cutscene_Event* Orvan_Cutscene_Event::AllocateEvent(int iType, Orvan_Cutscene* pxCutscene)
{
    // The hook sees every type first and can therefore replace an engine kind as well as add its
    // own. When it returns null, the switch below still gets its chance.
    if (Project_AllocateEvent)
        if (Orvan_Cutscene_Event* pxEvent = Project_AllocateEvent(iType, pxCutscene))
            return pxEvent;
    switch (iType)
    {
    case TYPE_TIME_SCALE: return new (std::nothrow) Orvan_Cutscene_Event_TimeScale(pxCutscene);
    case TYPE_FIELD_OF_VIEW: return new (std::nothrow) Orvan_Cutscene_Event_FieldOfView(pxCutscene);
    case TYPE_TRIGGER: return new (std::nothrow) Orvan_Cutscene_Event_Trigger(pxCutscene);
    case TYPE_LOOP_BACK: return new (std::nothrow) Orvan_Cutscene_Event_LoopBack(pxCutscene);
    case TYPE_NEXT_SCRIPT_LINE:
    // One class serves both types, so the type has to be passed on for GetType to tell them apart;
    // the attachment types below do the same.
    case TYPE_TEMPLATE_WRAPPER: return new (std::nothrow) Orvan_Cutscene_Event_Marker(pxCutscene, iType);
    case TYPE_SUBTITLE: return new (std::nothrow) Orvan_Cutscene_Event_Subtitle(pxCutscene);
    case TYPE_SOUND: return new (std::nothrow) Orvan_Cutscene_Event_Sound(pxCutscene);
    case TYPE_CHANGE_CAMERA: return new (std::nothrow) Orvan_Cutscene_Event_ChangeCamera(pxCutscene);
    case TYPE_CHANGE_CAMERA_TARGET: return new (std::nothrow) Orvan_Cutscene_Event_ChangeCameraTarget(pxCutscene);
    case TYPE_ANIMATION_CHANGE: return new (std::nothrow) Orvan_Cutscene_Event_AnimationChange(pxCutscene);
    case TYPE_SECONDARY_ANIMATION: return new (std::nothrow) Orvan_Cutscene_Event_SecondaryAnimation(pxCutscene);
    case TYPE_TEXTURE_ANIMATION: return new (std::nothrow) Orvan_Cutscene_Event_TextureAnimation(pxCutscene);
    case TYPE_ATTACHMENT_ON:
    case TYPE_ATTACHMENT_OFF:
    case TYPE_ATTACHMENT_RESTART: return new (std::nothrow) Orvan_Cutscene_Event_Attachment(pxCutscene, iType);
    case TYPE_ATTACHMENT_CONTROL: return new (std::nothrow) Orvan_Cutscene_Event_AttachmentControl(pxCutscene);
    case TYPE_BEAM: return new (std::nothrow) Orvan_Cutscene_Event_Beam(pxCutscene);
    case TYPE_FADE: return new (std::nothrow) Orvan_Cutscene_Event_Fade(pxCutscene);
    case TYPE_DEPTH_OF_FIELD: return new (std::nothrow) Orvan_Cutscene_Event_DepthOfField(pxCutscene);
    default: return nullptr;
    }
}

// Goes back to the authored time, undoing any later fire time that a loop-back set through Rearm.
void Orvan_Cutscene_Event::Initialise()
{
    m_bTriggered = false;
    m_fFireTime = m_fTime;
}

// Marks the event as spent. With a trigger actor, m_fTime is a delay rather than a point on the
// clock: fired at 12 with m_fTime 0.5, the fire time becomes 12.5. An event driven by the clock
// keeps its fire time, from which the field of view blend is measured.
void Orvan_Cutscene_Event::BaseTrigger(Orvan_Cutscene* pxCutscene)
{
    if (m_pxTriggerActor)
        m_fFireTime = pxCutscene->GetCurrentTime() + m_fTime;
    m_bTriggered = true;
}

void Orvan_Cutscene_Event::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
}

void Orvan_Cutscene_Event::UpdateAfterTrigger(Orvan_Cutscene* pxCutscene)
{
    // Only events bound to an actor re-arm themselves, once the clock is strictly past the fire
    // time; until then further animation flags are ignored.
    if (m_pxTriggerActor && pxCutscene->GetCurrentTime() > m_fFireTime)
        m_bTriggered = false;
}

void Orvan_Cutscene_Event::Update(Orvan_Cutscene* pxCutscene)
{
    if (m_bTriggered)
    {
        // A spent event does nothing else in this call, so one that re-arms here can fire at the
        // next Update at the earliest.
        UpdateAfterTrigger(pxCutscene);
        return;
    }
    if (m_pxTriggerActor)
    {
        // One bit shared by the flags and the mask is enough.
        if (!(m_pxTriggerActor->GetAnimationFlagsForLastFrame() & m_uTriggerFlagMask))
            return;
    }
    else
    {
        if (m_fFireTime > pxCutscene->GetCurrentTime())
            return;
        // Must be set before Trigger runs. A loop-back re-arms itself inside its Trigger, and
        // setting the flag afterwards would undo that.
        m_bTriggered = true;
    }
    const bool bHeldBack = (m_uFlags & FLAG_NOT_WHILE_JUMPING) && pxCutscene->IsJumpingForward();
    // Bit 0 means no condition, and 1 to 32 select a bit of the mask: 3 tests 1 << 2, which is 4.
    // Other values never pass, and the range check also keeps the shift within the width of the
    // word.
    const bool bAllowed =
        m_iConditionBit == 0 ||
        (m_iConditionBit >= 1 && m_iConditionBit <= 32 &&
         (pxCutscene->GetEventConditionMask() & (1u << (m_iConditionBit - 1))) != 0);
    if (!bHeldBack && bAllowed)
    {
        Trigger(pxCutscene);
        return;
    }
    // A refused event is spent, not postponed: setting its condition bit later does not make it
    // fire late. It gets the same delay as in BaseTrigger, so an actor can offer it again, and a
    // Rearm does so too.
    if (m_pxTriggerActor)
        m_fFireTime = pxCutscene->GetCurrentTime() + m_fTime;
    m_bTriggered = true;
}

// --- The common record ------------------------------------------------------------

bool Orvan_Cutscene_Event::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    // Fields were added by version, and an older record leaves the later ones at their defaults:
    // version 7 keeps a trigger mask of 1 and no flags. The event's time is not part of this
    // record; it is set through SetTime.
    const u32 v = rxHeader.m_uVersion;
    rxBody.ReadString(&m_xActorName);
    if (v >= 4)
        rxBody >> m_iReserved;
    if (v >= 8)
    {
        rxBody.ReadString(&m_xTriggerActorName);
        rxBody >> m_uTriggerFlagMask;
    }
    if (v >= 10)
        rxBody >> m_uFlags;
    if (v >= 11)
        rxBody >> m_iConditionBit;
    // A count of further bytes that stand between the common fields and the kind's own.
    u32 uExtra = 0;
    if (v >= 9)
        rxBody >> uExtra;
    // Names are resolved once, here, so the actors must already be in the cutscene. A null trigger
    // actor is what makes Update go by the clock.
    m_pxActor = m_pxCutscene->FindActorByName(m_xActorName);
    m_pxTriggerActor = m_pxCutscene->FindActorByName(m_xTriggerActorName);
    // Leaves the stream at the first field of the kind. A short skip means the record ended early,
    // and the derived loaders stop on false.
    if (uExtra != 0 && rxBody.Skip(uExtra) != uExtra)
        return false;
    return true;
}

// The order must match the version 11 path of LoadFromChunk, as no field is tagged. The closing 0
// is the count of extra bytes. Derived writers call this first and then add their own fields in
// the order their loaders read them.
void Orvan_Cutscene_Event::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << m_xActorName << m_iReserved << m_xTriggerActorName << m_uTriggerFlagMask << m_uFlags << m_iConditionBit
             << 0;
}

// Measures with the same virtual writer that SaveToChunk uses, so a field added to a kind's
// WriteToChunkStream is counted and saved without a second list to maintain.
u32 Orvan_Cutscene_Event::GetChunkSize() const
{
    return CHUNK_HEADER_BYTES +
           Orvan_FlatRecordSize([this](Orvan_Chunk_Stream& rxStream) { WriteToChunkStream(rxStream); });
}

void Orvan_Cutscene_Event::SaveToChunk(char*& rpcBuffer) const
{
    Orvan_SaveFlatRecord([this](Orvan_Chunk_Stream& rxStream) { WriteToChunkStream(rxStream); }, rpcBuffer);
}

// --- Kinds --------------------------------------------------------------------------

void Orvan_Cutscene_Event_ChangeCamera::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    // Without a camera actor the active camera stays as it is, yet the event still counts as
    // fired.
    if (m_pxActor && m_pxActor->IsCamera())
        pxCutscene->SetActiveCamera(m_pxActor);
}

void Orvan_Cutscene_Event_TimeScale::Initialise()
{
    Orvan_Cutscene_Event::Initialise();
    m_fSavedTimeScale = Orvan_Timers::s_bSystemPause ? 0.0f : Orvan_Timers::s_fGameTimeScale;
}

void Orvan_Cutscene_Event_TimeScale::Finish()
{
    // Put back whether or not the event fired, so a change made to the scale by other code during
    // the cutscene is overwritten too.
    Orvan_Timers::s_fGameTimeScale = m_fSavedTimeScale;
}

void Orvan_Cutscene_Event_TimeScale::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    Orvan_Timers::s_fGameTimeScale = m_fTimeScale;
}

bool Orvan_Cutscene_Event_TimeScale::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    // Zero passes the check below, so an event may freeze game time.
    rxBody >> m_fTimeScale;
    // A scale that is not a number, or negative, would stop or reverse time for
    // the whole game.
    if (!std::isfinite(m_fTimeScale) || m_fTimeScale < 0.0f)
    {
        Orvan_CommandConsole::Printf("CTEV: time scale %f is refused", static_cast<double>(m_fTimeScale));
        return false;
    }
    return true;
}

void Orvan_Cutscene_Event_TimeScale::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_fTimeScale;
}

void Orvan_Cutscene_Event_FieldOfView::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    // No actor name means all cameras, and the blend starts from the camera in use. That one
    // stores half the angle in radians: 0.65 gives 2 * 0.65 * 57.29578, about 74.5 degrees. A
    // named camera actor gives its full angle. If the name does not lead to a camera, start equals
    // target and nothing blends.
    if (!m_xActorName.GetText() || !m_xActorName.GetText()[0])
        m_fStartDegrees = 2.0f * Orvan_Camera::s_pxCurrentCamera->m_fHalfHorizontalFOV * 57.29578f;
    else if (m_pxActor && m_pxActor->IsCamera())
        m_fStartDegrees = static_cast<Orvan_Cutscene_Actor_Camera*>(m_pxActor)->GetFieldOfView() * 57.29578f;
    else
        m_fStartDegrees = m_fTargetDegrees;
    // Has to be cleared before the call below, which returns at once while it is set.
    m_bDone = false;
    // Applies the first step now, since Update would not get to it until its next call.
    UpdateAfterTrigger(pxCutscene);
}

void Orvan_Cutscene_Event_FieldOfView::UpdateAfterTrigger(Orvan_Cutscene* pxCutscene)
{
    // Once the target has been written the event lets go, so later changes to the field of view
    // are not overwritten.
    if (m_bDone)
        return;
    const float fNow = pxCutscene->GetCurrentTime();
    float fValue;
    // For an event fired by the clock this also catches a blend duration of 0, which would
    // otherwise divide by zero below.
    if (fNow >= m_fFireTime + m_fBlendDuration)
    {
        fValue = m_fTargetDegrees;
        m_bDone = true;
    }
    else
    {
        // From 75 to 45 degrees over 2 seconds, half a second in: 75 + (-30) * 0.5 / 2 = 67.5.
        fValue = m_fStartDegrees + (m_fTargetDegrees - m_fStartDegrees) * (fNow - m_fFireTime) / m_fBlendDuration;
    }
    const float fRadians = fValue * 0.017453292f;
    // Every camera actor gets the value, so a change of active camera during the blend does not
    // show a jump in the angle.
    if (!m_xActorName.GetText() || !m_xActorName.GetText()[0])
    {
        for (int i = 0; i < pxCutscene->GetActorCount(); ++i)
            if (Orvan_Cutscene_Actor* pxActor = pxCutscene->GetActor(i); pxActor && pxActor->IsCamera())
                static_cast<Orvan_Cutscene_Actor_Camera*>(pxActor)->SetFieldOfView(fRadians);
    }
    else if (m_pxActor && m_pxActor->IsCamera())
    {
        static_cast<Orvan_Cutscene_Actor_Camera*>(m_pxActor)->SetFieldOfView(fRadians);
    }
}

bool Orvan_Cutscene_Event_FieldOfView::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    rxBody >> m_fBlendDuration >> m_fTargetDegrees;
    return true;
}

void Orvan_Cutscene_Event_FieldOfView::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_fBlendDuration << m_fTargetDegrees;
}

namespace
{
// A value that is not a number or infinite would never end a fade or blend.
bool AllFinite(std::initializer_list<float> xValues)
{
    return std::all_of(xValues.begin(), xValues.end(), [](float f) { return std::isfinite(f); });
}

// Rounded half away from zero; a channel outside 0 to 1 stays in its byte.
u32 Channel(float f)
{
    // Clamping first keeps the value from going negative, so adding a half and truncating rounds
    // correctly: 0.5 gives 127.5 and then 128, and 1.5 gives 255.
    const float fScaled = 255.0f * std::clamp(f, 0.0f, 1.0f);
    return static_cast<u32>(fScaled + 0.5f);
}
} // namespace

// Alpha is in the top byte, then red, green and blue. Red 1, green 0.5 and blue 0 give 0xFFFF8000.
u32 Orvan_Cutscene_Event_Fade::GetColourWord() const
{
    return 0xFF000000u | (Channel(m_fRed) << 16) | (Channel(m_fGreen) << 8) | Channel(m_fBlue);
}

void Orvan_Cutscene_Event_Fade::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    const auto eKind = (m_uFadeFlags & FLAG_TO_COLOUR) ? Orvan_FullScreenSFX_System::FADE_TO_COLOUR
                                                        : Orvan_FullScreenSFX_System::FADE_FROM_COLOUR;
    // For a fade of 4 seconds at time 10, a jump to 11 leaves 3 seconds and a jump to 20 leaves 0
    // rather than a negative time.
    float fRemaining = m_fDuration;
    // A jump lands part way through the fade.
    if (pxCutscene->IsJumpingForward())
        fRemaining = std::max(0.0f, m_fDuration - (pxCutscene->GetCurrentTime() - m_fTime));
    Orvan_FullScreenSFX_System::CancelFade();
    Orvan_FullScreenSFX_System::BeginFade(eKind, fRemaining, GetColourWord());
}

void Orvan_Cutscene_Event_Fade::Finish()
{
    // Does not ask whether this event fired: with the flag set, whichever fade is current is
    // cancelled. Without it a fade to a colour is left standing after the cutscene.
    if (m_uFadeFlags & FLAG_CANCEL_AT_FINISH)
        Orvan_FullScreenSFX_System::CancelFade();
}

bool Orvan_Cutscene_Event_Fade::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    rxBody >> m_fRed >> m_fGreen >> m_fBlue >> m_fDuration >> m_uFadeFlags;
    // Only finiteness is checked; colour channels out of range are left for Channel to clamp.
    if (!AllFinite({m_fRed, m_fGreen, m_fBlue, m_fDuration}))
    {
        Orvan_CommandConsole::Printf("CTEV: a fade that is not a number is refused");
        return false;
    }
    return true;
}

void Orvan_Cutscene_Event_Fade::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_fRed << m_fGreen << m_fBlue << m_fDuration << m_uFadeFlags;
}

void Orvan_Cutscene_Event_DepthOfField::Initialise()
{
    Orvan_Cutscene_Event::Initialise();
    // Saved here rather than in Trigger, because by then another event of the cutscene may have
    // changed these settings.
    m_fSavedNear = Orvan_DepthOfField_System::s_fCurrentNearZ;
    m_fSavedFar = Orvan_DepthOfField_System::s_fCurrentFarZ;
    m_fSavedInFront = Orvan_DepthOfField_System::s_fFollowEntityDistInFront;
    m_fSavedBehind = Orvan_DepthOfField_System::s_fFollowEntityDistBehind;
    m_uSavedFollowEntity = Orvan_DepthOfField_System::s_uFollowEntity;
}

void Orvan_Cutscene_Event_DepthOfField::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    // Both at exactly zero is the authored way to switch back to the default, and it wins even
    // when the event has an actor.
    if (m_fNear == 0.0f && m_fFar == 0.0f)
    {
        Orvan_DepthOfField_System::Reset();
    }
    else if (m_pxActor)
    {
        // With an actor the two values are no longer planes but the distances in front of and
        // behind it, in the order in which Finish passes the saved pair.
        Orvan_DepthOfField_System::SetFollowEntity(m_pxActor->GetActorGUID(), m_fNear, m_fFar);
    }
    else
    {
        Orvan_DepthOfField_System::Reset();
        Orvan_DepthOfField_System::SetNearAndFarZ(m_fNear, m_fFar);
    }
}

void Orvan_Cutscene_Event_DepthOfField::Finish()
{
    if (!m_bTriggered)
        return;
    Orvan_DepthOfField_System::SetNearAndFarZ(m_fSavedNear, m_fSavedFar);
    Orvan_DepthOfField_System::SetFollowEntity(m_uSavedFollowEntity, m_fSavedInFront, m_fSavedBehind);
}

bool Orvan_Cutscene_Event_DepthOfField::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    rxBody >> m_fNear >> m_fFar;
    return true;
}

void Orvan_Cutscene_Event_DepthOfField::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_fNear << m_fFar;
}

// The event gives up its message block here. Setting the handle to 0xFFFF, which stands for none,
// keeps a later Trigger from sending a deleted block.
void Orvan_Cutscene_Event_Trigger::PreDestructionCleanup(Orvan_Cutscene*)
{
    Orvan_StaticMessage_System::s_xHandler.DeleteMessageBlock(m_uMessageBlock);
    m_uMessageBlock = 0xFFFF;
}

void Orvan_Cutscene_Event_Trigger::Trigger(Orvan_Cutscene* pxCutscene)
{
    // Only the server sends the messages; elsewhere the event is merely marked as fired.
    if (m_uMessageBlock != 0xFFFF && Orvan_Network::IsServer())
        Orvan_StaticMessage_System::s_xHandler.SendMessages(m_uMessageBlock, 999, 0.0f);
    BaseTrigger(pxCutscene);
}

bool Orvan_Cutscene_Event_Trigger::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    // The handle is the upper half of the word: 0x00120000 gives 0x0012. The starting value
    // decodes to 0xFFFF, no block, should the read leave it untouched.
    u32 uWord = 0xFFFF0000u;
    rxBody >> uWord;
    m_uMessageBlock = static_cast<u16>(uWord >> 16);
    return true;
}

void Orvan_Cutscene_Event_Trigger::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    // Two 16-bit halves form the single word the loader reads. The handle goes first, so the round
    // trip relies on big-endian stream order, where the first half is the high one.
    rxStream << m_uMessageBlock << static_cast<unsigned short>(0);
}

// Loops without moving the clock: events from the loop's start S onwards are armed again at later
// times. With its own time 10 and a target at 6, L is 4. Fired at 10.1, T stays 10 and D is 4, so
// an event at 7 fires next at 11 and this one at 14. Fired at 14.02, T becomes 14 and D is 8,
// giving 15 and 18. Offsets start from authored times each pass, so lateness does not build up.
void Orvan_Cutscene_Event_LoopBack::Trigger(Orvan_Cutscene* pxCutscene)
{
    float S;
    // A target outside the event array counts as none.
    if (m_iLoopTarget >= 0 && m_iLoopTarget < pxCutscene->GetEventCount() && pxCutscene->GetEvent(m_iLoopTarget))
    {
        const Orvan_Cutscene_Event* pxTarget = pxCutscene->GetEvent(m_iLoopTarget);
        // A valid target overrides the stored length, which otherwise sets the start: time 10 with
        // length 4 starts at 6.
        m_fLoopLength = std::max(0.0f, m_fTime - pxTarget->GetTime());
        S = pxTarget->GetTime();
    }
    else
    {
        S = m_fTime - m_fLoopLength;
    }
    float T = m_fTime;
    const float L = T - S;
    // Guards the division for an empty loop.
    if (L != 0.0f)
    {
        const float x = (pxCutscene->GetCurrentTime() - T) / L;
        // Rounds to the nearest whole number of loops, halves away from zero. With time 10 and
        // length 4, a clock of 17 gives x = 1.75 and k = 2, so T is 18 and the events wait for
        // that pass.
        const float k = x > 0.0f ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
        T += k * L;
        if (T + L <= pxCutscene->GetCurrentTime())
            T += L;
    }
    const float D = T - S;
    for (int i = 0; i < pxCutscene->GetEventCount(); ++i)
    {
        Orvan_Cutscene_Event* pxEvent = pxCutscene->GetEvent(i);
        // Without an actor the whole cutscene loops, otherwise only that actor's events. There is
        // no upper bound, so events after the loop's end move as well, and this event passes its
        // own test, which keeps the loop going.
        if (pxEvent && (!m_pxActor || pxEvent->GetActor() == m_pxActor) && pxEvent->GetTime() >= S)
            pxEvent->Rearm(pxEvent->GetTime() + D);
    }
}

bool Orvan_Cutscene_Event_LoopBack::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    rxBody >> m_fLoopLength;
    if (rxHeader.m_uVersion >= 6)
        rxBody >> m_iLoopTarget;
    // The target index is not checked here; Trigger tests it against the event array when it
    // fires.
    if (!std::isfinite(m_fLoopLength))
        return false;
    return true;
}

void Orvan_Cutscene_Event_LoopBack::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_fLoopLength << m_iLoopTarget;
}

void Orvan_Cutscene_Event_Subtitle::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    float fEnd = pxCutscene->GetEndTime();
    for (int i = 0; i < pxCutscene->GetEventCount(); ++i)
    {
        const Orvan_Cutscene_Event* pxEvent = pxCutscene->GetEvent(i);
        // The search stops at the first later subtitle in the array, which is the nearest one only
        // while events are kept in time order. Without one, the text stays until the cutscene's
        // end.
        if (pxEvent && pxEvent->GetType() == TYPE_SUBTITLE && pxEvent->GetTime() > m_fTime)
        {
            fEnd = pxEvent->GetTime();
            break;
        }
    }
    // A duration can only shorten the display. At time 5 with the next subtitle at 9, a duration
    // of 2 ends at 7, 6 still ends at 9, and 0 means no limit of its own.
    if (m_fDuration != 0.0f)
        fEnd = std::min(fEnd, m_fTime + m_fDuration);
    pxCutscene->SetSubtitle(m_uTextID, fEnd);
}

bool Orvan_Cutscene_Event_Subtitle::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    rxBody >> m_uTextID >> m_fDuration;
    return true;
}

void Orvan_Cutscene_Event_Subtitle::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_uTextID << m_fDuration;
}

bool Orvan_Cutscene_Event_Sound::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    // The class has no Trigger of its own, so firing only marks the event; the name is carried as
    // data.
    rxBody.ReadString(&m_xSoundName);
    return true;
}

void Orvan_Cutscene_Event_Sound::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_xSoundName;
}

void Orvan_Cutscene_Event_ChangeCameraTarget::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    if (m_pxActor && m_pxActor->IsCamera())
    {
        // An empty name and a missing one both reach the camera as null, so it has a single case
        // for no target.
        const char* pszName = m_xTargetName.GetText() && m_xTargetName.GetText()[0] ? m_xTargetName.GetText() : nullptr;
        static_cast<Orvan_Cutscene_Actor_Camera*>(m_pxActor)->SetCameraTarget(pszName);
    }
}

bool Orvan_Cutscene_Event_ChangeCameraTarget::LoadFromChunk(const Orvan_Chunk_Header& rxHeader,
                                                            Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    rxBody.ReadString(&m_xTargetName);
    return true;
}

void Orvan_Cutscene_Event_ChangeCameraTarget::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_xTargetName;
}
