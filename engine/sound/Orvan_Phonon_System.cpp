/*
 * Loads placed sound emitters from a chunk into a tree by GUID and matches each one's sound
 * instance to its state once per frame. Process fills a phonon from its record, links it to its
 * sound event by hash and marks it trigger-pending. UpdateAll then walks the tree, and
 * UpdatePhonon creates, refreshes, triggers or stops the instance from the active flag, the range
 * test and the trigger volume. An instance of -1 means that the phonon holds none.
 */
#include "engine/sound/Orvan_Phonon_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/sound/Orvan_Sound_Event.h"
#include "engine/sound/Orvan_Sound_Event_Storage.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_System.h"

// Statics of one file are constructed in order and destroyed in reverse, so this object outlives
// s_xHandler, whose destructor still walks its tree.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Phonon_Handler Orvan_Phonon_System::s_xHandler;
u32 Orvan_Phonon_System::s_uNextGuid = FIRST_GUID;
bool Orvan_Phonon_System::s_bDisablePhonons = false;
u32 Orvan_Phonon_System::s_uNumPlayingPhonons = 0;

namespace
{
typedef Orvan_Sound_Event_System OSES;

// A record of each version, editor data aside.
constexpr u32 RECORD_BYTES_V0 = 128;
// The 16 bytes over version 0 are the rotation of the fall-off volume, four floats. Both sizes
// include the GUID, which Process reads ahead of ReadRecord.
constexpr u32 RECORD_BYTES_V1 = 144;
constexpr u32 EDITOR_BYTES = 8;

// The order of the reads is the file layout, so a field moved here shifts everything after it. The
// event hash goes to the caller, which looks the event up.
void ReadRecord(Orvan_Chunk_Stream& rxBody, u32 uVersion, bool bEditorData, Orvan_Phonon& rxPhonon, u32& ruEventHash)
{
    rxBody >> ruEventHash >> rxPhonon.m_xPosition >> rxPhonon.m_bUseOrientation >> rxPhonon.m_xOrientation >>
        rxPhonon.m_fMinRadius >> rxPhonon.m_fMaxRadius >> rxPhonon.m_xCuboidMinExtents >>
        rxPhonon.m_xCuboidMaxExtents >> rxPhonon.m_bUseCuboid >> rxPhonon.m_bInitiallyActive >>
        rxPhonon.m_bTriggerByVolume >> rxPhonon.m_bUseFalloffVolume >> rxPhonon.m_bInvertFalloffVolume >>
        rxPhonon.m_xFalloffVolume.m_xBox;
    // Version 0 stores no rotation, so its box gets the identity and stays aligned to the axes.
    if (uVersion >= 1)
        rxBody >> rxPhonon.m_xFalloffVolume.m_xRotation;
    else
        rxPhonon.m_xFalloffVolume.m_xRotation = Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    rxBody >> rxPhonon.m_bTriggerSphere >> rxPhonon.m_fTriggerRadius >> rxPhonon.m_bTriggerBox >> rxPhonon.m_xTriggerBox;
    if (bEditorData)
    {
        // Editor data is read past rather than kept, so that the stream stands at the next
        // record's GUID.
        rxBody.Skip(EDITOR_BYTES);
        rxBody.ReadString(static_cast<Orvan_String*>(nullptr));
    }
}
} // namespace

// ---- phonons ----------------------------------------------------------------------------

void Orvan_Phonon::SetPosition(const Orvan_Vector_3& xPosition)
{
    m_xPosition = xPosition;
    // Without an instance only the stored position changes.
    if (m_iInstance != -1)
        OSES::UpdatePosition(m_iInstance, xPosition);
}

void Orvan_Phonon::CalculateLargestRadius()
{
    // UpdatePhonon tests range with this radius, so it must be recalculated after a change of
    // shape. A cuboid counts by the distance to its maximum corner: extents of 3, 4 and 12 give
    // 13.
    m_fLargestRadius = m_bUseCuboid ? m_xCuboidMaxExtents.Length() : m_fMaxRadius;
}

// ---- the handler ------------------------------------------------------------------------

Orvan_Phonon_Handler::~Orvan_Phonon_Handler() { m_xTree.Traverse(SilencePhonon); }

Orvan_Phonon* Orvan_Phonon_Handler::AllocatePhonon(unsigned int uGUID)
{
    // NEW_GUID asks for the next free number, while a given GUID at or past the counter pushes the
    // counter beyond it. With the counter at 100000, a given 100500 moves it to 100501, and the
    // next new phonon gets 100501 if that is free.
    if (uGUID == NEW_GUID)
    {
        uGUID = Orvan_Phonon_System::s_uNextGuid;
        while (m_xTree.GetDataByHash(uGUID, true))
            ++uGUID;
        Orvan_Phonon_System::s_uNextGuid = uGUID + 1;
    }
    else if (uGUID >= Orvan_Phonon_System::s_uNextGuid)
    {
        Orvan_Phonon_System::s_uNextGuid = uGUID + 1;
    }
    Orvan_Phonon* pxPhonon = m_xTree.Insert(uGUID);
    if (pxPhonon)
        pxPhonon->m_uGUID = uGUID;
    return pxPhonon;
}

Orvan_Phonon* Orvan_Phonon_Handler::FindPhonon(unsigned int uGUID) { return m_xTree.GetDataByHash(uGUID, true); }

void Orvan_Phonon_Handler::UpdatePhonon(unsigned int, Orvan_Phonon* pxPhonon)
{
    Orvan_Phonon& rxPhonon = *pxPhonon;
    if (Orvan_Phonon_System::s_bDisablePhonons)
    {
        OSES::Stop(rxPhonon.m_iInstance);
        return;
    }
    const bool bInRange = Orvan_Sound_System::IsSphereInRange(rxPhonon.m_xPosition, rxPhonon.m_fLargestRadius);
    if (rxPhonon.m_iInstance == -1)
    {
        if (!rxPhonon.m_bActive || !bInRange)
            return;
        rxPhonon.m_iInstance = OSES::CreatePhononInstance(&rxPhonon);
        // A fresh instance counts as changed, but a failed creation leaves the flag clear and the
        // next walk tries again.
        rxPhonon.m_bParametersChanged = rxPhonon.m_iInstance != -1;
    }
    else if (!rxPhonon.m_bActive || !bInRange)
    {
        OSES::Stop(rxPhonon.m_iInstance);
        return;
    }
    if (rxPhonon.m_iInstance == -1)
        return;
    // Only a playing instance is refreshed here, yet the flag is cleared either way. An idle one
    // is handed the phonon itself when it is triggered below.
    if (rxPhonon.m_bParametersChanged)
    {
        if (OSES::IsPlaying(rxPhonon.m_iInstance))
            OSES::UpdatePhononInstanceParameters(rxPhonon.m_iInstance, &rxPhonon);
        rxPhonon.m_bParametersChanged = false;
    }
    if (!OSES::IsPlaying(rxPhonon.m_iInstance) && rxPhonon.m_pxSoundEvent)
    {
        // A looping event is restarted whenever it is found idle, whatever the trigger volume
        // says. For a one-shot with a volume the test result replaces the pending flag, the sphere
        // going before the box. A one-shot without a volume plays only when loading or Trigger()
        // has set the flag.
        if (rxPhonon.m_pxSoundEvent->m_bLooping)
        {
            rxPhonon.m_bTriggerPending = true;
        }
        else if (rxPhonon.m_bTriggerByVolume)
        {
            if (rxPhonon.m_bTriggerSphere)
                rxPhonon.m_bTriggerPending =
                    Orvan_Sound_System::IsSphereInRange(rxPhonon.m_xPosition, rxPhonon.m_fTriggerRadius);
            else if (rxPhonon.m_bTriggerBox)
                rxPhonon.m_bTriggerPending = Orvan_Sound_System::IsBBInRange(rxPhonon.m_xTriggerBox);
            else
                rxPhonon.m_bTriggerPending = true;
        }
        if (rxPhonon.m_bTriggerPending)
        {
            OSES::TriggerPhononInstanceEventPlay(rxPhonon.m_iInstance, &rxPhonon);
            rxPhonon.m_bTriggerPending = false;
        }
    }
    // Counted after the trigger step, so an event started in this walk can count at once.
    if (OSES::IsPlaying(rxPhonon.m_iInstance))
        ++Orvan_Phonon_System::s_uNumPlayingPhonons;
}

void Orvan_Phonon_Handler::SilencePhonon(unsigned int, Orvan_Phonon* pxPhonon) { OSES::Stop(pxPhonon->m_iInstance); }

// ---- the system --------------------------------------------------------------------------

void Orvan_Phonon_System::Silence() { s_xHandler.m_xTree.Traverse(Orvan_Phonon_Handler::SilencePhonon); }

void Orvan_Phonon_System::Reset()
{
    // The instance numbers live in the phonons, so they must be stopped before the tree is
    // emptied.
    Silence();
    s_xHandler.m_xTree.Reset();
    s_uNextGuid = FIRST_GUID;
}

void Orvan_Phonon_System::Shutdown() { Reset(); }

void Orvan_Phonon_System::UpdateAll()
{
    // UpdatePhonon only adds to this count, so it starts from zero on each walk.
    s_uNumPlayingPhonons = 0;
    s_xHandler.m_xTree.Traverse(Orvan_Phonon_Handler::UpdatePhonon);
}

// ---- SDPH ---------------------------------------------------------------------------------

int Orvan_Chunk_SoundEvent_Phonon::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_SoundEvent_Phonon::Process(Orvan_Chunk_Stream& rxStream) const
{
    if (m_uVersion > 1)
        return 0;
    Orvan_SoundDataLock xLock;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    const bool bEditorData = (m_uFlags & 1) != 0;
    i32 iCount = 0;
    xBody >> iCount;
    // The least size of a record, used to reject a false count before the loop. The 4 extra bytes
    // stand for the editor string, whose length varies. A version 1 record with editor data needs
    // 144 + 8 + 4 = 156 bytes, so ten need 1560.
    const u32 uRecordBytes = (m_uVersion >= 1 ? RECORD_BYTES_V1 : RECORD_BYTES_V0) + (bEditorData ? EDITOR_BYTES + 4 : 0);
    if (xBody.HasFailed() || (iCount > 0 && !xBody.Fits(static_cast<u32>(iCount), uRecordBytes)))
    {
        Orvan_CommandConsole::Printf("SDPH: %d phonons do not fit the chunk", iCount);
        return 0;
    }
    for (i32 i = 0; i < iCount; ++i)
    {
        u32 uGUID = 0;
        xBody >> uGUID;
        // Read into a local first, so a chunk that breaks off leaves no half-filled phonon in the
        // tree. Those stored before it stay.
        Orvan_Phonon xRead;
        u32 uEventHash = 0;
        ReadRecord(xBody, m_uVersion, bEditorData, xRead, uEventHash);
        if (xBody.HasFailed())
        {
            Orvan_CommandConsole::Printf("SDPH: the chunk breaks off in phonon %d", i);
            return 0;
        }
        // A GUID already taken: the record is read and dropped.
        Orvan_Phonon* pxPhonon = Orvan_Phonon_System::s_xHandler.AllocatePhonon(uGUID);
        if (!pxPhonon)
            continue;
        // The whole local is copied over the tree's phonon below, so the GUID must be carried
        // across. It can differ from the one read, as a record with NEW_GUID is given a fresh
        // number.
        xRead.m_uGUID = pxPhonon->m_uGUID;
        xRead.m_pxSoundEvent = uEventHash ? Orvan_Sound_Event_Storage::s_xHandler.FindEvent(uEventHash) : nullptr;
        xRead.m_iInstance = -1;
        xRead.m_bTriggerPending = true;
        xRead.m_bActive = xRead.m_bInitiallyActive;
        xRead.m_bParametersChanged = true;
        xRead.CalculateLargestRadius();
        *pxPhonon = xRead;
    }
    return 1;
}
