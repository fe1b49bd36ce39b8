/*
 * Runs a named cutscene from the server: it holds the flags, mask and time, and tells clients what
 * to play by message. Requests come in through HandleMessage or from flags that Update checks, and
 * ordinary starts go through Activate, which sends the payload or fires the cutscene's messages
 * directly. DescribeRecord saves and loads the same state; after a load it only marks a playing
 * cutscene for resuming, and a later Update sends the start.
 */
#include "engine/cutscene/Orvan_ServerEntity_CutsceneController.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_ChunkString.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;


Orvan_ServerEntity_CutsceneController::Orvan_ServerEntity_CutsceneController(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
}

// Looked up by name on each call and no pointer is kept, so callers must test for null each time.
Orvan_Cutscene* Orvan_ServerEntity_CutsceneController::GetCutscene() const
{
    return Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(
        Orvan_GetHashID(m_xCutsceneName.GetText() ? m_xCutsceneName.GetText() : ""));
}

void Orvan_ServerEntity_CutsceneController::DescribeRecord(Orvan_RecordCodec& c)
{
    // Brings the flag and time up to date first, so a cutscene that has already ended is not saved
    // as playing.
    if (c.IsWriting() || c.IsSizing())
        UpdatePlayingFlag();
    const i32 iVersion = c.Version(CHUNK_VERSION);
    if (iVersion >= 7)
        DescribeServerPart(c);
    Orvan_DescribeChunkString(c, m_xCutsceneName);
    if (iVersion >= 1)
        c.U32(m_uFlags);
    else if (c.IsReading())
        m_uFlags = FLAG_START_CHECK;
    // Version 1 records keep just the start check out of their saved flags.
    if (c.IsReading() && iVersion == 1)
        m_uFlags &= FLAG_START_CHECK;
    if (c.IsReading() && iVersion == 2)
        m_uFlags &= ~FLAG_OLD_LEVEL;
    if (iVersion >= 4)
        c.F32(m_fTime);
    if (iVersion >= 6)
    {
        c.U32(m_uMask);
    }
    else if (iVersion == 5)
    {
        // Version 5 has a word here that is read to stay in step with the stream and then
        // discarded; m_uMask keeps the value it had.
        u32 uDropped = 0;
        c.U32(uDropped);
    }
    if (!c.IsReading() || !c.Ok())
        return;
    // A saved time that is not a number cannot be resumed.
    if (!std::isfinite(m_fTime) || m_fTime < 0.0f)
        m_fTime = 0.0f;
    if (Orvan_Cutscene* pxCutscene = GetCutscene())
        pxCutscene->SetEventConditionMask(m_uMask);
    // The resume flag is derived from the playing flag, whatever the record held for it. Nothing
    // is sent during the load itself.
    m_uFlags = (m_uFlags & ~static_cast<u32>(FLAG_RESUME | FLAG_UNUSED_START)) |
               ((m_uFlags & FLAG_PLAYING) ? static_cast<u32>(FLAG_RESUME) : 0u);
}

void Orvan_ServerEntity_CutsceneController::SendToClients(u16 uType, const void* pPayload, u32 uBytes) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uBytes, 0, pPayload);
    // Without a message nothing is sent, and callers are not told.
    if (!pxMessage)
        return;
    pxMessage->uDestination = Orvan_Message::TO_SENDERS_CLIENT;
    pxMessage->uSender = m_uGUID;
    Orvan_Network::Send(pxMessage, true, true);
}

void Orvan_ServerEntity_CutsceneController::Activate(bool bAutomatic, float fTime)
{
    Orvan_Cutscene* pxCutscene = GetCutscene();
    if ((m_uFlags & FLAG_DISABLED) || !pxCutscene)
        return;
    // In this mode the messages are fired here on the server: clients get no start and the playing
    // flag is not set.
    if (m_uFlags & FLAG_MESSAGES_ONLY)
    {
        pxCutscene->SetEventConditionMask(m_uMask);
        pxCutscene->SendAllMessages();
    }
    else
    {
        // Big-endian layout: name hash at 0, start time at 4, mask at 8, flag byte at 12, with the
        // last three bytes zero. MSG_START_WITH_PROFILING uses the same layout.
        u8 aucPayload[16] = {};
        Orvan_BE_WriteU32(aucPayload, pxCutscene->GetNameHash());
        Orvan_BE_WriteF32(aucPayload + 4, fTime);
        Orvan_BE_WriteU32(aucPayload + 8, m_uMask);
        aucPayload[12] = static_cast<u8>((bAutomatic ? 1 : 0) | ((m_uFlags & FLAG_UNUSED_START) ? 2 : 0));
        SendToClients(MSG_START, aucPayload, sizeof aucPayload);
        m_uFlags |= FLAG_PLAYING;
        m_fTime = pxCutscene->GetCurrentTime();
    }
    // Clearing the resume flag here keeps Update from sending a second start when the start check
    // and a resume fall in the same call.
    m_uFlags &= ~(FLAG_RESUME | FLAG_UNUSED_START);
}

void Orvan_ServerEntity_CutsceneController::UpdatePlayingFlag()
{
    // While a resume is pending the clients have not been told to start yet, so asking the
    // cutscene now would wrongly clear the playing flag.
    if (!(m_uFlags & FLAG_PLAYING) || (m_uFlags & FLAG_RESUME))
        return;
    const Orvan_Cutscene* pxCutscene = GetCutscene();
    if (!pxCutscene)
        return;
    // With a client handler present the cutscene itself knows whether it plays and at what time.
    // Otherwise the time that Update has added up is tested against the cutscene.
    if (Orvan_Network::HasClientHandler())
    {
        if (!pxCutscene->IsPlaying())
            m_uFlags &= ~FLAG_PLAYING;
        else
            m_fTime = pxCutscene->GetCurrentTime();
    }
    else if (!pxCutscene->WouldCutsceneBePlayingAtThisTime(m_fTime))
    {
        m_uFlags &= ~FLAG_PLAYING;
    }
    if (!(m_uFlags & FLAG_PLAYING))
        m_fTime = 0.0f;
}

bool Orvan_ServerEntity_CutsceneController::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || IsDestroyed())
        return false;
    const bool bDisabled = (m_uFlags & FLAG_DISABLED) != 0;
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
    case MSG_ACTIVATE_AT_TIME:
    {
        if (bDisabled)
            return true;
        float fTime = 0.0f;
        if (pxMessage->uType == MSG_ACTIVATE_AT_TIME)
        {
            if (!pxMessage->HasData(4))
                return true;
            fTime = Orvan_BE_ReadF32(pxMessage->GetData());
            if (!std::isfinite(fTime) || fTime < 0.0f)
                return true;
        }
        // Refreshed first so that a cutscene which has run out can be started again; one still
        // playing ignores the request.
        UpdatePlayingFlag();
        if (!(m_uFlags & FLAG_PLAYING))
            Activate(false, fTime);
        return true;
    }
    case MSG_DEACTIVATE:
        if (bDisabled)
            return true;
        SendToClients(MSG_DEACTIVATE, nullptr, 0);
        m_uFlags &= ~FLAG_PLAYING;
        return true;
    case MSG_SET_MASK_BIT:
    case MSG_CLEAR_MASK_BIT:
    {
        // Bit numbers outside 1 to 32 name no bit of the mask.
        if (!pxMessage->HasData(4))
            return true;
        const u32 n = Orvan_BE_ReadU32(pxMessage->GetData());
        // The range check also keeps the shift valid: 1 gives 0x00000001 and 32 gives 0x80000000,
        // while 0 or 33 would shift by an amount C++ leaves undefined.
        if (n < 1 || n > 32)
            return true;
        if (pxMessage->uType == MSG_SET_MASK_BIT)
            m_uMask |= 1u << (n - 1);
        else
            m_uMask &= ~(1u << (n - 1));
        // The whole mask goes out, not just the changed bit, so clients need no earlier mask
        // message to be in step. A disabled controller still does this.
        u8 aucMask[4];
        Orvan_BE_WriteU32(aucMask, m_uMask);
        SendToClients(MSG_MASK, aucMask, sizeof aucMask);
        return true;
    }
    case MSG_CAMERA:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, m_uGUID, pxMessage->IsGuaranteed());
        return true;
    case MSG_PLAY_WITH_PROFILING:
    {
        const Orvan_Cutscene* pxCutscene = GetCutscene();
        if (!pxCutscene)
            return false;
        u8 aucPayload[16] = {};
        Orvan_BE_WriteU32(aucPayload, pxCutscene->GetNameHash());
        Orvan_BE_WriteF32(aucPayload + 4, 0.0f);
        // Takes the mask from the cutscene rather than from m_uMask, and leaves this controller's
        // playing flag and time alone.
        Orvan_BE_WriteU32(aucPayload + 8, pxCutscene->GetEventConditionMask());
        aucPayload[12] = (pxCutscene->GetFlags() & Orvan_Cutscene::FLAG_AUTO_START) ? 1 : 0;
        SendToClients(MSG_START_WITH_PROFILING, aucPayload, sizeof aucPayload);
        return true;
    }
    default: return Orvan_Entity_Server::HandleMessage(pxMessage);
    }
}

void Orvan_ServerEntity_CutsceneController::Update()
{
    // Added before the starts below, so a resumed cutscene includes this frame: a saved 12.0 with
    // a frame of 0.03 resumes at 12.03.
    if (m_uFlags & FLAG_PLAYING)
        m_fTime += Orvan_Timers::s_fGameTime;
    if (m_uFlags & FLAG_START_CHECK)
    {
        // Cleared before the lookup, so the check is made once even if the cutscene is not found.
        m_uFlags &= ~FLAG_START_CHECK;
        const Orvan_Cutscene* pxCutscene = GetCutscene();
        if (!pxCutscene)
            return;
        if (pxCutscene->GetFlags() & Orvan_Cutscene::FLAG_AUTO_START)
            Activate(true, 0.0f);
    }
    if (m_uFlags & FLAG_RESUME)
    {
        m_uFlags &= ~FLAG_RESUME;
        // A MSG_DEACTIVATE that arrived after the load has cleared the playing flag, and the
        // resume is then dropped without a start.
        if (m_uFlags & FLAG_PLAYING)
            Activate(false, m_fTime);
    }
    m_uFlags &= ~FLAG_UNUSED_START;
}
