/*
 * Runs dialogue over time: picks which entry of an event to play, then drives its sound, subtitle,
 * animation and message blocks until it ends. A playback object holds one controller from a shared
 * pool, and a controller that meets a nested event takes another as its child, so each nesting
 * level uses up a pool slot. Playing an entry sets it up, and repeated updates carry it through
 * delay, playing and end; events in mode 0 then go on to the next entry. Controllers queue message
 * blocks in the dialogue system, which later hands them back to the event to send.
 */
#include "engine/cutscene/Orvan_Dialogue_Playback.h"

#include "engine/core/Orvan_Mempool.h"
#include "engine/core/Orvan_PrimeSearch.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Dialogue.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <algorithm>
#include <new>

namespace
{
Orvan_Mempool& ControllerPool()
{
    // Never destroyed: playbacks may still return controllers while statics go.
    static Orvan_Mempool* s_pxPool =
        new Orvan_Mempool(sizeof(Orvan_Dialogue_Controller), Orvan_Dialogue_Controller::POOL_SIZE);
    return *s_pxPool;
}

// (v >> 1) mod n of the shared generator.
u32 Draw(u32 uRange)
{
    // The range must not be 0, since this is a modulo; callers rule that out first.
    return Orvan_Random::s_xSharedGenerator.GetRandom31() % uRange;
}
} // namespace

// --- Orvan_Dialogue_Event -------------------------------------------------------

bool Orvan_Dialogue_Event::PassesChance() const
{
    if (m_ucChance == 100)
        return true;
    // The draw gives 1 to 100, so a chance of 25 passes on 1 to 25 and a chance of 0 fails every
    // time.
    return m_ucChance >= Draw(100) + 1;
}

// Const, yet it moves the selection on by writing the mutable last index, so call it once per play
// and not to peek.
int Orvan_Dialogue_Event::GetPlayableIndex() const
{
    const u32 uCount = static_cast<u32>(m_axEntries.size());
    if (uCount == 0)
        return -1;
    // Index 0 stands for mode 0, for unknown modes and for a shuffle that has nothing to choose
    // between.
    u32 uIndex = 0;
    switch (m_uMode)
    {
    // A fresh -1 wraps to 0 when 1 is added, so the cycle starts at the first entry; with 3
    // entries, 2 is followed by 0.
    case MODE_CYCLE:
        // The last index may come from a checkpoint: any value lands in range.
        uIndex = (static_cast<u32>(m_iLastIndex) + 1u) % uCount;
        break;
    case MODE_WEIGHTED:
    {
        u32 uSum = 0;
        for (const Entry& e : m_axEntries)
            uSum += e.ucWeight;
        // With all weights zero every entry is equally likely, which also keeps a range of 0 out
        // of Draw.
        if (uSum == 0)
        {
            uIndex = Draw(uCount);
            break;
        }
        // Weights 1, 3, 2 sum to 6; a draw of 3 leaves 2 after the first entry and -1 after the
        // second, so index 1 is taken. The value is signed because going below zero is the stop
        // condition, and an entry of weight 0 can't cause it.
        i64 iLeft = Draw(uSum);
        for (u32 i = 0; i < uCount; ++i)
        {
            iLeft -= m_axEntries[i].ucWeight;
            if (iLeft < 0)
            {
                uIndex = i;
                break;
            }
        }
        break;
    }
    case MODE_SHUFFLE:
    {
        if (uCount == 1 || !m_pxShuffle)
            break;
        // A negative number means the shuffle has run out, so it is regenerated and asked once
        // more.
        auto Next = [this]() {
            int i = m_pxShuffle->GetNext();
            if (i < 0)
            {
                m_pxShuffle->Regenerate();
                i = m_pxShuffle->GetNext();
            }
            return i;
        };
        // A second draw avoids repeating the last entry, mainly where one shuffle ends and the
        // next begins.
        int iNext = Next();
        if (iNext == m_iLastIndex)
            iNext = Next();
        uIndex = static_cast<u32>(std::max(iNext, 0)) % uCount;
        break;
    }
    default:
        break;
    }
    m_iLastIndex = static_cast<i32>(uIndex);
    return static_cast<int>(uIndex);
}

void Orvan_Dialogue_Event::TriggerMessages(unsigned int uID, unsigned int uSpeaker, unsigned short uBlock,
                                           unsigned int) const
{
    if (uID == 0 || !Orvan_Network::IsServer())
        return;
    if (const Orvan_StaticMessageBlock* pxBlock = FindBlock(uID))
        pxBlock->SendMessagesForDialogueSystem(uSpeaker, uBlock, &Orvan_StaticMessage_System::s_xHandler);
}

// --- Orvan_Dialogue_Controller --------------------------------------------------

Orvan_Dialogue_Controller* Orvan_Dialogue_Controller::Take()
{
    void* p = ControllerPool().Allocate();
    // The pool hands out raw storage, so the controller is constructed in place and starts from
    // its default field values.
    return p ? new (p) Orvan_Dialogue_Controller() : nullptr;
}

void Orvan_Dialogue_Controller::Return(Orvan_Dialogue_Controller* pxController)
{
    if (!pxController)
        return;
    // The destructor does not return a child controller, so StopPlaying or EndLine must have run
    // before this.
    pxController->~Orvan_Dialogue_Controller();
    ControllerPool().Free(pxController);
}

u32 Orvan_Dialogue_Controller::GetInUse()
{
    return ControllerPool().GetInUse();
}

// An index of -1, as an event without entries gives, leaves the controller inactive, and the next
// Update reports the end.
void Orvan_Dialogue_Controller::Play(int iEntry, const Orvan_Dialogue_Event* pxEvent,
                                     Orvan_Dialogue_PlaybackObject* pxOwner)
{
    if (iEntry < 0 || !pxEvent || static_cast<u32>(iEntry) >= pxEvent->m_axEntries.size())
        return;
    const Orvan_Dialogue_Event::Entry& rxEntry = pxEvent->m_axEntries[static_cast<u32>(iEntry)];
    m_uEndMessage = rxEntry.uEndMessage;
    m_pxEvent = pxEvent;
    m_pxOwner = pxOwner;
    // The entry being played: its delay is the one waited (mode 0 walks on
    // from here).
    m_uSequenceIndex = static_cast<u32>(iEntry);
    if (rxEntry.pxPlayable && !rxEntry.pxPlayable->IsLine())
    {
        const auto* pxNested = static_cast<const Orvan_Dialogue_Event*>(rxEntry.pxPlayable);
        if (pxNested->PassesChance())
        {
            // Messages are queued from the outside in: this entry's start, the nested event's
            // start, then the nested entry's own start from the child's Play. The child gets the
            // same owner, so character mappings hold at every depth.
            if ((m_pxChild = Take()) != nullptr)
            {
                Orvan_Dialogue_System::QueueStaticMessage(pxEvent, rxEntry.uStartMessage, m_uSpeaker, pxOwner);
                Orvan_Dialogue_System::QueueStaticMessage(pxNested, pxNested->m_uStartMessage, NO_GUID, pxOwner);
                m_pxChild->Play(pxNested->GetPlayableIndex(), pxNested, pxOwner);
            }
        }
        else
            m_uEndMessage = 0;
    }
    else if (rxEntry.pxPlayable)
    {
        const auto* pxLine = static_cast<const Orvan_Dialogue_Line*>(rxEntry.pxPlayable);
        // Without a speaker the line still plays, but no animation is triggered and its sound is
        // not positioned.
        m_uSpeaker = pxOwner ? pxOwner->GetSpeakerFor(pxLine->m_uCharacterID) : NO_GUID;
        Orvan_Dialogue_System::QueueStaticMessage(pxEvent, rxEntry.uStartMessage, m_uSpeaker, pxOwner);
        if (m_uSpeaker != NO_GUID && pxLine->m_uAnimationID != 0)
            Orvan_Dialogue_System::TriggerAnimation(m_uSpeaker, pxLine->m_uAnimationID);
        // Must be set before CreateSound, which reads it through GetVolume, PositionSound and
        // StartPlaying.
        m_pxLine = pxLine;
        CreateSound(*pxLine);
    }
    // Set even when nothing was started, such as for a null playable or a nested event that failed
    // its chance; the next Update then finds nothing busy and moves on.
    m_bActive = true;
}

// Also switches off time scaling of the sound's pitch where the mixer channel asks for it, so
// m_iSound must exist before the call.
float Orvan_Dialogue_Controller::GetVolume() const
{
    Orvan_Dialogue_Line_Template* pxTemplate = m_pxLine ? m_pxLine->m_pxTemplate : nullptr;
    if (!pxTemplate)
        return 1.0f;
    Orvan_Sound_Mixer_Channel* pxChannel = pxTemplate->GetMixerChannel();
    if (Orvan_Sound_Mixer_System::IsIgnoreGameSpeedPitch(pxChannel))
        Orvan_Sound_System::SetSoundPitchUsesTimeScale(m_iSound, false, 1.0f);
    return pxTemplate->m_fVolume * Orvan_Sound_Mixer_System::GetMixerVolume(pxChannel);
}

void Orvan_Dialogue_Controller::PositionSound() const
{
    const Orvan_Dialogue_Line_Template* pxTemplate = m_pxLine ? m_pxLine->m_pxTemplate : nullptr;
    if (!pxTemplate || pxTemplate->m_b2D || m_uSpeaker == NO_GUID)
        return;
    // When the speaker is no longer found, the sound keeps the position it was last given.
    if (const Orvan_Entity_Renderable* pxSpeaker = Orvan_Entity_Renderable::s_xList.FindLive(m_uSpeaker))
    {
        Orvan_Sound_System::SetSoundPosition(m_iSound, pxSpeaker->GetCurrentPosition(),
                                             Orvan_Sound_System::s_b3dSoundEQDefault);
        Orvan_Sound_System::SetSoundRadius(m_iSound, pxTemplate->m_fInnerRadius, pxTemplate->m_fOuterRadius);
    }
}

void Orvan_Dialogue_Controller::CreateSound(const Orvan_Dialogue_Line& rxLine)
{
    // A line played on its own has no event and so no delay. Negative delays count as 0.
    if (m_pxEvent && m_uSequenceIndex < m_pxEvent->m_axEntries.size())
        m_fPreDelay = std::max(m_pxEvent->m_axEntries[m_uSequenceIndex].fDelay, 0.0f);
    m_iSound = Orvan_Sound_System::CreateSound(rxLine.GetSoundID());
    // A line without a sound still runs, timed by its subtitle.
    if (m_iSound == -1)
    {
        if (m_fPreDelay == 0.0f)
            StartPlaying();
        return;
    }
    // Volume and position are set before the sound starts, so it is not heard with the wrong ones
    // first.
    Orvan_Sound_System::SetSoundVolume(m_iSound, GetVolume());
    PositionSound();
    if (m_fPreDelay == 0.0f)
        StartPlaying();
}

void Orvan_Dialogue_Controller::StartPlaying()
{
    // If the sound won't start, no subtitle is shown, and the next Update ends the line.
    if (m_iSound != -1 && !Orvan_Sound_System::PlaySound(m_iSound, false))
        return;
    if (m_pxLine)
        Orvan_Dialogue_System::ShowLine(*m_pxLine, m_uSpeaker);
    if (!m_pxLine || (m_pxLine->m_pxTemplate && m_pxLine->m_pxTemplate->m_bNoSubtitle))
        return;
    const u32 uUnits = m_pxLine->GetSubtitleLength();
    if (uUnits == 0)
        return;
    // A duration of 0 is worked out from the text at 12 units a second, with one second at least:
    // 60 units give 5 seconds, 6 units give 1.
    float fDuration = m_pxLine->m_fDuration;
    if (fDuration == 0.0f)
        fDuration = std::max(static_cast<float>(uUnits) / 12.0f, 1.0f);
    Orvan_Dialogue_System::SetCurrentDialogueLine(m_pxLine, m_uSpeaker, fDuration);
    // With a sound, the sound's own end decides when the line is over; m_fRemaining stands in for
    // it when there is none.
    if (m_iSound == -1)
        m_fRemaining = fDuration;
}

// Queues no end messages; Update does that after a natural end, so a dialogue that is stopped
// early sends none.
void Orvan_Dialogue_Controller::EndLine()
{
    if (m_pxChild)
    {
        // Stopping the child first makes it return its own children before its memory goes back to
        // the pool.
        m_pxChild->StopPlaying();
        Return(m_pxChild);
        m_pxChild = nullptr;
    }
    Orvan_Sound_System::DestroySound(m_iSound);
    m_iSound = -1;
    if (m_pxLine)
    {
        if (m_uSpeaker != NO_GUID && m_pxLine->m_uAnimationID != 0)
            Orvan_Dialogue_System::TriggerAnimation(m_uSpeaker, 0);
        Orvan_Dialogue_System::RemoveCurrentDialogueLine(m_pxLine);
    }
    m_fRemaining = 0.0f;
    m_bActive = false;
}

bool Orvan_Dialogue_Controller::Update()
{
    // The child goes first, so when it ends here its parent can end in the same call.
    if (m_pxChild)
        m_pxChild->Update();
    if (!m_bActive)
        return false;
    // While the delay runs the sound exists but does not play, so this is false and the delay
    // branch below is reached.
    const bool bBusy = m_pxChild ? m_pxChild->m_bActive
                                 : (m_fRemaining > 0.0f || (m_iSound != -1 && Orvan_Sound_System::SoundIsPlaying(m_iSound)));
    if (bBusy)
    {
        if (m_iSound != -1)
        {
            Orvan_Sound_System::SetSoundVolume(m_iSound, GetVolume());
            PositionSound();
        }
        m_fRemaining -= Orvan_Timers::GetGameTimeSlice();
        return true;
    }
    // The delay runs on frame time, unlike m_fRemaining, which uses the game time slice. A delay
    // of 0.5 at 0.2 a frame starts the line on the third update.
    if (m_fPreDelay != 0.0f)
    {
        m_fPreDelay -= Orvan_Timers::s_fFrameTime;
        if (m_fPreDelay <= 0.0f)
        {
            m_fPreDelay = 0.0f;
            StartPlaying();
        }
        return true;
    }
    EndLine();
    if (m_pxEvent)
    {
        // Queued before Play, which overwrites m_uEndMessage and queues the next entry's start.
        Orvan_Dialogue_System::QueueStaticMessage(m_pxEvent, m_uEndMessage, m_uSpeaker, m_pxOwner);
        if (m_pxEvent->m_uMode == Orvan_Dialogue_Event::MODE_ALL_IN_ORDER &&
            m_uSequenceIndex + 1 < m_pxEvent->m_axEntries.size())
            Play(static_cast<int>(m_uSequenceIndex + 1), m_pxEvent, m_pxOwner);
        // Still inactive means no further entry was started, so the event itself is over.
        if (!m_bActive)
            Orvan_Dialogue_System::QueueStaticMessage(m_pxEvent, m_pxEvent->m_uEndMessage, NO_GUID, m_pxOwner);
    }
    return m_bActive;
}

void Orvan_Dialogue_Controller::StopPlaying()
{
    EndLine();
}

// --- Orvan_Dialogue_PlaybackObject ----------------------------------------------

u32 Orvan_Dialogue_PlaybackObject::GetSpeakerFor(u32 uCharacterID) const
{
    if (!m_bHasMappingList)
        return m_uSpeaker;
    // If a character is listed twice, the first mapping counts.
    for (const Orvan_Dialogue_CharacterMapping& m : m_axMappings)
        if (m.uCharacterID == uCharacterID)
            return m.uGUID;
    return NO_GUID;
}

void Orvan_Dialogue_PlaybackObject::Play(const Orvan_Dialogue_Event* pxEvent,
                                         const Orvan_Dialogue_CharacterMappingList* pxList, unsigned int uSpeaker,
                                         unsigned short uBlock, unsigned int uNotify, unsigned int)
{
    // Stop clears the speaker, block and mappings, so it has to come before they are set.
    Stop();
    m_uSpeaker = uSpeaker;
    m_uBlock = uBlock;
    m_uNotify = uNotify;
    m_axMappings.clear();
    // An empty list is not the same as none: with an empty list every character gets 999, without
    // one the playback's speaker.
    m_bHasMappingList = pxList != nullptr;
    if (pxList && pxList->pxEntries)
        m_axMappings.assign(pxList->pxEntries, pxList->pxEntries + pxList->uCount);
    // Stays true even if no controller can be had; the next Update then clears it and still tells
    // the waiting entity.
    m_bPlaying = true;
    if (!pxEvent || (m_pxController = Orvan_Dialogue_Controller::Take()) == nullptr)
        return;
    Orvan_Dialogue_System::QueueStaticMessage(pxEvent, pxEvent->m_uStartMessage, NO_GUID, this);
    m_pxController->Play(pxEvent->GetPlayableIndex(), pxEvent, this);
}

void Orvan_Dialogue_PlaybackObject::Play(const Orvan_Dialogue_Line* pxLine, unsigned int uSpeaker)
{
    Stop();
    m_bPlaying = true;
    if ((m_pxController = Orvan_Dialogue_Controller::Take()) == nullptr || !pxLine)
        return;
    // Filled in directly because there is no event: no entry, delay or message blocks are
    // involved.
    m_pxController->m_pxOwner = this;
    m_pxController->m_uSpeaker = uSpeaker;
    m_pxController->m_pxLine = pxLine;
    m_pxController->CreateSound(*pxLine);
    m_pxController->m_bActive = true;
}

void Orvan_Dialogue_PlaybackObject::Update()
{
    m_bPlaying = m_pxController && m_pxController->Update();
    if (m_bPlaying)
        return;
    // Stop below resets m_uNotify, so it must follow this block, and the entity is told once per
    // playback.
    if (m_uNotify != NO_GUID && Orvan_Network::IsServer())
    {
        if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(125, 0, 0, nullptr))
        {
            pxMessage->uDestination = m_uNotify;
            pxMessage->uSender = NO_GUID;
            Orvan_Network::Send(pxMessage, true, true);
        }
    }
    Stop();
}

void Orvan_Dialogue_PlaybackObject::Stop()
{
    m_bPlaying = false;
    m_uSpeaker = NO_GUID;
    m_uBlock = NO_BLOCK;
    m_uNotify = NO_GUID;
    if (m_pxController)
    {
        m_pxController->StopPlaying();
        Orvan_Dialogue_Controller::Return(m_pxController);
        m_pxController = nullptr;
    }
    m_axMappings.clear();
    m_bHasMappingList = false;
}
