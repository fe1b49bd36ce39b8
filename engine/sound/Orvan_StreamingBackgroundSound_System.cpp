/*
 * Plays looping background sounds that fade with the camera's place in a set of volumes, plus a
 * default sound for where no volume covers it. Process of the SBSN chunk fills the shared static
 * state: the volumes, their tree and the default sound. Update then reads the camera position, has
 * TestVolumeTree pick up to two candidates, which PlaySound puts into the two slots, and mixes a
 * gain for each slot. Once volumes are loaded, Reset or Shutdown has to clear them before Process
 * accepts another chunk. The SBIG chunk saves the volumes' flags and puts them back.
 */
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/physics/Orvan_AABB_Tree.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/sound/Orvan_Music_System.h"
#include "engine/sound/Orvan_Phonon_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "engine/sound/Orvan_Sound_System.h"

// Its place above the statics counts: dynamic initialisation within one source file runs from top
// to bottom, so this object comes before those defined below it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

typedef Orvan_StreamingBackgroundSound_System OSBS;

int OSBS::s_iNumberOfSounds = 0;
Orvan_StreamingBackgroundSound* OSBS::s_pxSounds = nullptr;
Orvan_AABB_Tree* OSBS::s_pxVolumeTree = nullptr;
Orvan_DefaultStreamingBackgroundSound OSBS::s_xDefaultSound;
u32 OSBS::s_uFlags = 0;
f32 OSBS::s_fFadeTimer = 0.0f;
bool OSBS::s_bFadeOut = false;
u32 OSBS::s_uNextID = 1;
Orvan_Vector_3 OSBS::s_xTestPosition = {0.0f, 0.0f, 0.0f};
// Starts at 0, so the first Update that reaches the countdown takes it below zero and tests the
// volumes at once.
f32 OSBS::s_fRetestTimer = 0.0f;
OSBS::Slot OSBS::s_axSlots[2];
OSBS::Candidate OSBS::s_axCandidates[2];

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_TREE = 1;
constexpr ORVAN_RESOURCE_TYPE RESOURCE_FREE = 19;
constexpr u32 NODE_BYTES = 12;

// Null for an index outside the array. PlaySound and Update take null for a filled slot to mean
// the default sound.
const Orvan_StreamingBackgroundSound* Volume(int iIndex)
{
    return iIndex >= 0 && iIndex < OSBS::s_iNumberOfSounds ? &OSBS::s_pxSounds[iIndex] : nullptr;
}

// Works on a slot that is already empty too. Clearing the hash with the index keeps a later sound
// from being matched to the old one.
void EmptySlot(OSBS::Slot& rxSlot)
{
    if (rxSlot.iStream != -1)
        Orvan_Sound_System::ReleaseStreamingSound(rxSlot.iStream);
    rxSlot.iStream = -1;
    rxSlot.iIndex = OSBS::INDEX_EMPTY;
    rxSlot.uNameHash = 0;
    rxSlot.bWaitsForStream = false;
}

bool StreamFree()
{
    return Orvan_Sound_System::Platform_GetMaxStreamingSounds() > Orvan_Sound_System::GetNumStreamingSoundsInUse();
}

// The slot's stream made and started at full volume, fading in from now. A
// stream that cannot be made for want of a free one is waited for; one that
// cannot be made otherwise leaves the slot silent.
void StartStream(OSBS::Slot& rxSlot, const char* pszName)
{
    rxSlot.fGain = 1.0f;
    rxSlot.fFadeInTimer = OSBS::FADE_TIME;
    // Read before the attempt, so it tells a lack of streams from another failure. With 2 streams
    // allowed and 2 in use, the slot waits and Update tries again; with 1 in use, a failure is not
    // retried.
    const bool bFree = StreamFree();
    rxSlot.iStream = Orvan_Sound_System::CreateStreamingSound(OSBS::Platform_ConvertFilename(pszName),
                                                              Orvan_Sound_System::SOUND_GROUP_EFFECTS);
    rxSlot.bWaitsForStream = rxSlot.iStream == -1 && !bFree;
    if (rxSlot.iStream != -1)
    {
        Orvan_Sound_System::PlayStreamingSound(rxSlot.iStream, true, false);
        Orvan_Sound_System::StreamingSoundSetVolume(rxSlot.iStream, 1.0f);
    }
}

// Also ends a running fade-out, so Update goes back to choosing volumes.
void EmptyBoth()
{
    EmptySlot(OSBS::s_axSlots[0]);
    EmptySlot(OSBS::s_axSlots[1]);
    OSBS::s_bFadeOut = false;
    OSBS::s_fFadeTimer = 0.0f;
}

void FreeVolumes()
{
    Orvan_ResourceScope xScope(RESOURCE_FREE);
    delete[] OSBS::s_pxSounds;
    OSBS::s_pxSounds = nullptr;
    OSBS::s_iNumberOfSounds = 0;
    delete OSBS::s_pxVolumeTree;
    OSBS::s_pxVolumeTree = nullptr;
}

float Weight(int iIndex)
{
    const Orvan_StreamingBackgroundSound* pxVolume = Volume(iIndex);
    return pxVolume ? pxVolume->GetVolumeWeighting(OSBS::s_xTestPosition) : 0.0f;
}

// Channel 0 means none was given, and the default mixer channel stands in.
float ChannelVolume(u32 uChannel)
{
    return Orvan_Sound_Mixer_System::GetMixerVolume(
        Orvan_Sound_Mixer_System::FindChannelInternal(uChannel != 0 ? uChannel : OSBS::DEFAULT_MIXER_CHANNEL));
}

bool Inside(const Orvan_Bounding_Box& b, const Orvan_Vector_3& p)
{
    return p.x >= b.fMinX && p.x <= b.fMaxX && p.y >= b.fMinY && p.y <= b.fMaxY && p.z >= b.fMinZ && p.z <= b.fMaxZ;
}

// How far along one axis a point lies from the core box's face to the edge
// box's: 1 inside the core's span.
float AxisWeight(float p, float fCoreMin, float fCoreMax, float fEdgeMin, float fEdgeMax)
{
    if (p > fCoreMax)
        return (fEdgeMax - p) / (fEdgeMax - fCoreMax);
    if (p < fCoreMin)
        return (fEdgeMin - p) / (fEdgeMin - fCoreMin);
    return 1.0f;
}
} // namespace

// ---- volumes --------------------------------------------------------------------------

Orvan_Vector_3 Orvan_StreamingBackgroundSound::ToBoxFrame(const Orvan_Vector_3& xPosition) const
{
    const float w = m_xOrientation.w;
    if (w == 1.0f)
        return xPosition;
    const Orvan_Vector_3 c((m_xEdgeBox.fMinX + m_xEdgeBox.fMaxX) * 0.5f, (m_xEdgeBox.fMinY + m_xEdgeBox.fMaxY) * 0.5f,
                           (m_xEdgeBox.fMinZ + m_xEdgeBox.fMaxZ) * 0.5f);
    const Orvan_Vector_3 q(-m_xOrientation.x, -m_xOrientation.y, -m_xOrientation.z);
    const Orvan_Vector_3 v = xPosition - c;
    const Orvan_Vector_3 qxv(q.y * v.z - q.z * v.y, q.z * v.x - q.x * v.z, q.x * v.y - q.y * v.x);
    return c + q * (2.0f * q.Dot(v)) + v * (w * w - q.Dot(q)) + qxv * (2.0f * w);
}

// Gives 1 in the core, 0 beyond the edge and a linear fall between them. For a sphere with radii
// 10 and 30, distance 15 gives 15 / 20 = 0.75. Equal radii do not reach the division, since one of
// the two returns above it applies.
float Orvan_StreamingBackgroundSound::GetVolumeWeighting(const Orvan_Vector_3& xPosition) const
{
    if (m_uFlags & FLAG_SPHERE)
    {
        const float d = (xPosition - m_xSphereCentre).Length();
        if (d <= m_fCoreRadius)
            return 1.0f;
        if (d > m_fEdgeRadius)
            return 0.0f;
        const float f = (m_fEdgeRadius - d) / (m_fEdgeRadius - m_fCoreRadius);
        return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    }
    const Orvan_Vector_3 p = ToBoxFrame(xPosition);
    if (Inside(m_xCoreBox, p))
        return 1.0f;
    if (!Inside(m_xEdgeBox, p))
        return 0.0f;
    // The axes multiply, so corners fall off faster than faces: halfway out on two axes gives 0.5
    // * 0.5 = 0.25.
    return AxisWeight(p.x, m_xCoreBox.fMinX, m_xCoreBox.fMaxX, m_xEdgeBox.fMinX, m_xEdgeBox.fMaxX) *
           AxisWeight(p.y, m_xCoreBox.fMinY, m_xCoreBox.fMaxY, m_xEdgeBox.fMinY, m_xEdgeBox.fMaxY) *
           AxisWeight(p.z, m_xCoreBox.fMinZ, m_xCoreBox.fMaxZ, m_xEdgeBox.fMinZ, m_xEdgeBox.fMaxZ);
}

// Tests the outer bound alone, comparing squared distances for a sphere to spare the square root.
// A point exactly on the edge has not left yet, though its weight there is 0.
bool Orvan_StreamingBackgroundSound::HasLeft(const Orvan_Vector_3& xPosition) const
{
    if (m_uFlags & FLAG_SPHERE)
        return (xPosition - m_xSphereCentre).LengthSquared() > m_fEdgeRadius * m_fEdgeRadius;
    return !Inside(m_xEdgeBox, ToBoxFrame(xPosition));
}

// ---- life cycle ---------------------------------------------------------------------------

void OSBS::Initialise()
{
    s_xDefaultSound.m_xFileName.Clear();
    s_xDefaultSound.m_uNameHash = 0;
    s_xDefaultSound.m_fLevel = 1.0f;
    s_xDefaultSound.m_uMixerChannel = 0;
    // This overwrites the slots without releasing their streams, which is why Reset calls
    // EmptyBoth first.
    for (Slot& rxSlot : s_axSlots)
        rxSlot = Slot();
    s_uFlags = 0;
    s_fFadeTimer = 0.0f;
    s_bFadeOut = false;
}

void OSBS::Reset()
{
    // The slots go before the volumes they index. Otherwise a filled slot's index would fall
    // outside the emptied array and be read as the default sound.
    EmptyBoth();
    FreeVolumes();
    Initialise();
}

// Unlike Reset, this leaves the default sound and the level flags as they were.
void OSBS::Shutdown()
{
    EmptyBoth();
    FreeVolumes();
}

void OSBS::Pause()
{
    // An empty slot holds -1, which PauseStreamingSound ignores.
    for (const Slot& rxSlot : s_axSlots)
        Orvan_Sound_System::PauseStreamingSound(rxSlot.iStream);
}

void OSBS::Unpause()
{
    for (const Slot& rxSlot : s_axSlots)
        Orvan_Sound_System::ResumeStreamingSound(rxSlot.iStream);
}

// The volumes and the default sound stay loaded, so a later Update can start the sounds again.
void OSBS::StopAll() { EmptyBoth(); }

// ---- choosing the volumes --------------------------------------------------------------

bool OSBS::VolumeTreeCallback(unsigned short usIndex)
{
    const Orvan_StreamingBackgroundSound* pxVolume = Volume(usIndex);
    if (!pxVolume || !(pxVolume->m_uFlags & Orvan_StreamingBackgroundSound::FLAG_ENABLED))
        return true;
    const float fWeight = pxVolume->GetVolumeWeighting(s_xTestPosition);
    // Written as a negated comparison so that a NaN weight is turned away as well.
    if (!(fWeight > 0.0f))
        return true;
    // Volumes sharing a sound compete for one candidate, and the heavier one supplies the index.
    // Without this, two overlapping volumes with the same file could fill both places with one
    // sound.
    for (Candidate& rxCandidate : s_axCandidates)
    {
        if (rxCandidate.iIndex != INDEX_EMPTY && rxCandidate.uNameHash == pxVolume->m_uNameHash)
        {
            if (fWeight > rxCandidate.fWeight)
            {
                rxCandidate.iIndex = usIndex;
                rxCandidate.fWeight = fWeight;
            }
            return true;
        }
    }
    // With the default in front at weight 0, a volume of 0.4 moves it to second place. One of 0.7
    // then goes in front and pushes the default out, and one of 0.5 replaces the 0.4 in second
    // place.
    for (int i = 0; i < 2; ++i)
    {
        Candidate& rxCandidate = s_axCandidates[i];
        if (rxCandidate.iIndex != INDEX_EMPTY && !(rxCandidate.fWeight < fWeight))
            continue;
        if (i == 0)
            s_axCandidates[1] = s_axCandidates[0];
        rxCandidate = {usIndex, fWeight, pxVolume->m_uNameHash};
        return true;
    }
    return true;
}

void OSBS::TestVolumeTree()
{
    s_axCandidates[0] = Candidate();
    s_axCandidates[1] = Candidate();
    // Weight 0 lets a volume the camera is in outrank the default, which keeps a place while fewer
    // than two other sounds are found.
    if (s_xDefaultSound.m_xFileName.GetText())
        s_axCandidates[0] = {INDEX_DEFAULT, 0.0f, s_xDefaultSound.m_uNameHash};
    if (s_pxVolumeTree)
    {
        const Orvan_Bounding_Box xPoint(s_xTestPosition.x, s_xTestPosition.x, s_xTestPosition.y, s_xTestPosition.y,
                                        s_xTestPosition.z, s_xTestPosition.z);
        s_pxVolumeTree->TestTree(xPoint, VolumeTreeCallback);
    }
    // Slots whose sound is no longer a candidate are emptied before new ones start, because
    // PlaySound needs an empty slot. A sound still wanted keeps its slot and plays on.
    for (Slot& rxSlot : s_axSlots)
    {
        if (rxSlot.iIndex == INDEX_EMPTY)
            continue;
        bool bWanted = false;
        for (const Candidate& rxCandidate : s_axCandidates)
            bWanted = bWanted || (rxCandidate.iIndex != INDEX_EMPTY && rxCandidate.uNameHash == rxSlot.uNameHash);
        if (!bWanted)
            EmptySlot(rxSlot);
    }
    for (const Candidate& rxCandidate : s_axCandidates)
    {
        if (rxCandidate.iIndex != INDEX_EMPTY)
            PlaySound(rxCandidate.iIndex);
    }
}

void OSBS::PlaySound(int iIndex)
{
    const Orvan_StreamingBackgroundSound* pxVolume = Volume(iIndex);
    const u32 uHash = pxVolume ? pxVolume->m_uNameHash : s_xDefaultSound.m_uNameHash;
    // The match is by name hash, not index. Walking from one volume into another with the same
    // file changes the index and leaves the stream running without a new fade-in.
    for (Slot& rxSlot : s_axSlots)
    {
        if (rxSlot.iIndex != INDEX_EMPTY && rxSlot.uNameHash == uHash)
        {
            rxSlot.iIndex = iIndex;
            return;
        }
    }
    Slot* pxSlot = s_axSlots[0].iIndex == INDEX_EMPTY ? &s_axSlots[0]
                   : s_axSlots[1].iIndex == INDEX_EMPTY ? &s_axSlots[1]
                                                         : nullptr;
    if (!pxSlot)
        return;
    // The slot is claimed before the name is checked. A volume with no name thus holds a slot
    // without a stream, and Update uses its weight to quieten the other slot.
    pxSlot->iIndex = iIndex;
    pxSlot->uNameHash = uHash;
    pxSlot->fGain = 1.0f;
    pxSlot->fFadeInTimer = FADE_TIME;
    const char* pszName = pxVolume ? pxVolume->m_xFileName.GetText() : s_xDefaultSound.m_xFileName.GetText();
    if (!pszName || !*pszName)
        return;
    StartStream(*pxSlot, pszName);
}

// ---- the frame ------------------------------------------------------------------------------

void OSBS::Update()
{
    if (!s_xDefaultSound.m_xFileName.GetText() && s_iNumberOfSounds == 0)
        return;
    // The sounds come back through the normal test once neither condition holds, each fading in
    // from the start.
    if (Orvan_Phonon_System::s_bDisablePhonons || Orvan_Cutscene_System::s_bPlayingSoundTrack)
    {
        EmptyBoth();
        return;
    }
    Orvan_Camera::SetCameraIndex(0);
    s_xTestPosition = Orvan_Camera::GetPosition();
    // No volumes are chosen during a fade-out. A new sound would otherwise start in a slot that is
    // about to be emptied.
    if (!s_bFadeOut)
    {
        if ((s_uFlags & LEVEL_FLAG_FADE_FOR_MUSIC) && Orvan_Music_System::GetNumberOfSoundHandlesUsed() != 0)
        {
            EmptyBoth();
        }
        else
        {
            // Leaving a chosen volume, or having it disabled by a message, brings the next test
            // forward. Entering or enabling one waits for the timer.
            bool bTest = false;
            for (const Slot& rxSlot : s_axSlots)
            {
                const Orvan_StreamingBackgroundSound* pxVolume = Volume(rxSlot.iIndex);
                if (pxVolume && (pxVolume->HasLeft(s_xTestPosition) ||
                                 !(pxVolume->m_uFlags & Orvan_StreamingBackgroundSound::FLAG_ENABLED)))
                    bTest = true;
            }
            s_fRetestTimer -= Orvan_Timers::s_fFrameTime;
            if (bTest || s_fRetestTimer < 0.0f)
            {
                TestVolumeTree();
                s_fRetestTimer = RETEST_TIME;
            }
        }
    }
    // A free stream is looked for again for each slot, since the first slot may take the last one.
    // StartStream restarts the fade-in, so a late stream fades in from when it really begins.
    for (Slot& rxSlot : s_axSlots)
    {
        if (rxSlot.iIndex != INDEX_EMPTY && rxSlot.bWaitsForStream && StreamFree())
        {
            const Orvan_StreamingBackgroundSound* pxVolume = Volume(rxSlot.iIndex);
            StartStream(rxSlot, pxVolume ? pxVolume->m_xFileName.GetText() : s_xDefaultSound.m_xFileName.GetText());
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        Slot& rxSlot = s_axSlots[i];
        if (rxSlot.iIndex == INDEX_EMPTY)
            continue;
        const Slot& rxOther = s_axSlots[1 - i];
        const Orvan_StreamingBackgroundSound* pxOther = Volume(rxOther.iIndex);
        const Orvan_StreamingBackgroundSound* pxVolume = Volume(rxSlot.iIndex);
        float fGain;
        u32 uChannel;
        if (!pxVolume)
        {
            // The default gives way as a volume takes over: level 0.8 beside a volume of weight
            // 0.25 gives 0.8 * 0.75 = 0.6.
            fGain = s_xDefaultSound.m_fLevel * (pxOther ? 1.0f - Weight(rxOther.iIndex) : 1.0f);
            uChannel = s_xDefaultSound.m_uMixerChannel;
        }
        else
        {
            const float w = Weight(rxSlot.iIndex);
            fGain = w * pxVolume->m_fLevel;
            // When the volume plays the default's own file, one stream serves for both and the two
            // levels are blended. Weight 0.25, volume level 1.0 and default level 0.4 give 0.25 +
            // 0.3 = 0.55, so the sound does not dip to silence at the volume's edge.
            if (rxSlot.uNameHash == s_xDefaultSound.m_uNameHash && !pxOther)
                fGain += (1.0f - w) * s_xDefaultSound.m_fLevel;
            // Hash 0 marks a volume without a sound, which works as a quiet zone: at weight 0.6 it
            // leaves the other slot 0.4 of its gain.
            if (pxOther && pxOther->m_uNameHash == 0)
                fGain *= 1.0f - Weight(rxOther.iIndex);
            uChannel = pxVolume->m_uMixerChannel;
        }
        // The factor is taken before the timer moves, so a new stream gets 0 on its first pass.
        // This replaces the full volume StartStream has just set.
        if (rxSlot.fFadeInTimer > 0.0f)
        {
            fGain *= (FADE_TIME - rxSlot.fFadeInTimer) / FADE_TIME;
            rxSlot.fFadeInTimer -= Orvan_Timers::s_fFrameTime;
        }
        if (s_bFadeOut)
            fGain *= s_fFadeTimer / FADE_TIME;
        fGain *= ChannelVolume(uChannel);
        // fGain holds the last volume sent, so the stream is touched again when the value has
        // changed.
        if (fGain != rxSlot.fGain && rxSlot.iStream != -1)
        {
            rxSlot.fGain = fGain;
            Orvan_Sound_System::StreamingSoundSetVolume(rxSlot.iStream, fGain);
        }
    }
    // The timer moves after the loop so that both slots fade by the same factor in a frame. At its
    // end EmptyBoth releases the streams and clears the fade flag.
    if (s_bFadeOut && s_fFadeTimer > 0.0f)
    {
        s_fFadeTimer -= Orvan_Timers::s_fFrameTime;
        if (!(s_fFadeTimer > 0.0f))
            EmptyBoth();
    }
}

// Makes room for music that has no stream yet. If the streams are used up, a lone background
// stream is dropped at once; of two, the quieter one goes, or the second when their gains are
// equal.
void OSBS::NotifyMusicStarting(bool)
{
    int iWithStreams = 0;
    for (const Slot& rxSlot : s_axSlots)
        iWithStreams += rxSlot.iStream != -1 ? 1 : 0;
    if (iWithStreams == 0)
        return;
    if (Orvan_Music_System::GetNumberOfSoundHandlesUsed() == 0 &&
        Orvan_Sound_System::Platform_GetMaxStreamingSounds() == Orvan_Sound_System::GetNumStreamingSoundsInUse())
    {
        if (iWithStreams == 1)
        {
            EmptyBoth();
            return;
        }
        EmptySlot(s_axSlots[0].fGain < s_axSlots[1].fGain ? s_axSlots[0] : s_axSlots[1]);
    }
    // A repeated notice during a fade-out must not set the timer back, or the sound would jump up
    // to full gain again.
    if ((s_uFlags & LEVEL_FLAG_FADE_FOR_MUSIC) && !s_bFadeOut)
    {
        s_fFadeTimer = FADE_TIME;
        s_bFadeOut = true;
    }
}

// The message holds three big-endian words: mask, bits and volume ID. Flags outside the mask keep
// their value: flags 101 with mask 011 and bits 010 (in binary) become 110. The search ends at the
// first volume with that ID.
void OSBS::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != MSG_FLAGS || !pxMessage->HasData(12))
        return;
    const u8* pucData = pxMessage->GetData();
    const u32 uMask = Orvan_BE_ReadU32(pucData);
    const u32 uBits = Orvan_BE_ReadU32(pucData + 4);
    const u32 uID = Orvan_BE_ReadU32(pucData + 8);
    for (int i = 0; i < s_iNumberOfSounds; ++i)
    {
        if (s_pxSounds[i].m_uID == uID)
        {
            s_pxSounds[i].m_uFlags = (s_pxSounds[i].m_uFlags & ~uMask) | (uBits & uMask);
            return;
        }
    }
}

// ---- SBSN -------------------------------------------------------------------------------------

int Orvan_Chunk_StreamingBackgroundSound::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_StreamingBackgroundSound::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_SoundDataLock xLock;
    if (OSBS::s_iNumberOfSounds != 0)
        return 0;
    const u32 v = m_uVersion;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    // Kept in a local, as are the default's values below, so a refused chunk leaves the system's
    // state unchanged.
    u32 uNextID = OSBS::s_uNextID;
    if (v >= 6)
        xBody >> uNextID;
    // Versions below 5 do not store this count and hold exactly one default sound.
    u32 uDefaults = 1;
    if (v >= 5)
        xBody >> uDefaults;
    if (xBody.HasFailed() || uDefaults != 1)
    {
        Orvan_CommandConsole::Printf("SBSN: %u default ambiences; the chunk is refused", uDefaults);
        return 0;
    }
    f32 fDefaultLevel = 1.0f;
    Orvan_String xDefaultName;
    u32 uDefaultChannel = OSBS::s_xDefaultSound.m_uMixerChannel;
    xBody >> fDefaultLevel;
    xBody.ReadString(&xDefaultName);
    if (v >= 4)
        xBody >> uDefaultChannel;
    const u32 uCount = GetVolumeCount();
    // The fewest bytes one volume can take in this version: 60 for version 0, 112 for version 7.
    // With a 12-byte node added, 10 volumes of version 7 need at least 1240 bytes. The count is
    // tested against the body before it decides the size of an allocation.
    const u32 uMinVolume = 56 + (v == 0 ? 4 : 0) + (v >= 2 ? 16 : 0) + (v >= 4 ? 4 : 0) + (v >= 5 ? 4 : 0) +
                           (v >= 6 ? 12 : 0) + (v >= 7 ? 20 : 0);
    if (xBody.HasFailed() || uCount > Orvan_AABB_Tree::MAX_OBJECTS || !xBody.Fits(uCount, uMinVolume + NODE_BYTES))
    {
        Orvan_CommandConsole::Printf("SBSN: %u volumes do not fit the chunk", uCount);
        return 0;
    }
    Orvan_StreamingBackgroundSound* pxSounds = uCount ? new Orvan_StreamingBackgroundSound[uCount] : nullptr;
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_StreamingBackgroundSound& rxVolume = pxSounds[i];
        if (v == 0)
            xBody.Skip(4);
        xBody >> rxVolume.m_fLevel >> rxVolume.m_xCoreBox >> rxVolume.m_xEdgeBox;
        if (v >= 2)
            xBody >> rxVolume.m_xOrientation;
        if (v >= 4)
            xBody >> rxVolume.m_uMixerChannel;
        if (v >= 5)
            xBody.Skip(4);
        xBody.ReadString(&rxVolume.m_xFileName);
        if (v >= 6)
        {
            xBody >> rxVolume.m_uFlags >> rxVolume.m_uID >> rxVolume.m_uExtraWord;
        }
        else
        {
            // Versions below 6 store neither flags nor IDs, so their volumes start enabled and are
            // numbered on from the shared counter.
            rxVolume.m_uFlags = Orvan_StreamingBackgroundSound::FLAG_ENABLED;
            rxVolume.m_uID = uNextID++;
            rxVolume.m_uExtraWord = 999;
        }
        if (v >= 7)
        {
            xBody >> rxVolume.m_fCoreRadius >> rxVolume.m_fEdgeRadius >> rxVolume.m_xSphereCentre;
        }
        else
        {
            const Orvan_Bounding_Box& b = rxVolume.m_xCoreBox;
            rxVolume.m_xSphereCentre = {(b.fMinX + b.fMaxX) * 0.5f, (b.fMinY + b.fMaxY) * 0.5f, (b.fMinZ + b.fMaxZ) * 0.5f};
        }
        const char* pszName = rxVolume.m_xFileName.GetText();
        // A volume without a name gets 0, the value Update looks for in a quiet zone. The
        // default's name goes through the same hash function, so equal names match.
        rxVolume.m_uNameHash = pszName && *pszName ? Orvan_GetHashID(pszName) : 0;
    }
    Orvan_AABB_Tree* pxTree = nullptr;
    {
        Orvan_ResourceScope xScope(RESOURCE_TREE);
        pxTree = new Orvan_AABB_Tree();
        xBody >> pxTree->m_xRootBox;
        // Joining n volumes in pairs takes n - 1 nodes: 5 volumes have 4 nodes, or 48 bytes, and a
        // single volume has none.
        const u32 uNodes = uCount > 1 ? uCount - 1 : 0;
        if (uNodes)
        {
            pxTree->m_pxNodes = new Orvan_AABB_Tree_Node[uNodes];
            for (u32 n = 0; n < uNodes; ++n)
            {
                Orvan_AABB_Tree_Node& rxNode = pxTree->m_pxNodes[n];
                // Bytes 0 to 2 are the minimum steps, 3 to 5 the maximum steps, 6 to 9 the two
                // children and 10 the flags. Byte 11 is read but not used.
                u8 aucNode[NODE_BYTES] = {};
                xBody.Read(NODE_BYTES, aucNode);
                for (int a = 0; a < 3; ++a)
                {
                    rxNode.m_aucMinStep[a] = aucNode[a];
                    rxNode.m_aucMaxStep[a] = aucNode[3 + a];
                }
                rxNode.m_uChild1 = Orvan_BE_ReadU16(aucNode + 6);
                rxNode.m_uChild2 = Orvan_BE_ReadU16(aucNode + 8);
                rxNode.m_ucFlags = aucNode[10];
            }
        }
        // The reads in the loops above are not checked one by one, so this test has to come before
        // anything is handed to the system. Both allocations are still owned here and are freed on
        // refusal.
        if (xBody.HasFailed() || !pxTree->FinishReading(uNodes))
        {
            Orvan_CommandConsole::Printf("SBSN: the volumes or their tree cannot be read; the chunk is refused");
            delete pxTree;
            delete[] pxSounds;
            return 0;
        }
    }
    OSBS::s_uNextID = uNextID;
    OSBS::s_uFlags = v >= 3 ? GetLevelFlags() : 0;
    OSBS::s_xDefaultSound.m_fLevel = fDefaultLevel;
    OSBS::s_xDefaultSound.m_uMixerChannel = uDefaultChannel;
    // An empty name leaves the earlier name and hash in place; Initialise is what clears them.
    if (xDefaultName.GetText() && xDefaultName.GetText()[0])
    {
        OSBS::s_xDefaultSound.m_xFileName = xDefaultName;
        OSBS::s_xDefaultSound.m_uNameHash = Orvan_GetHashID(xDefaultName.GetText());
    }
    OSBS::s_pxSounds = pxSounds;
    OSBS::s_iNumberOfSounds = static_cast<int>(uCount);
    // Without volumes there is nothing to search, so the pointer stays null, which TestVolumeTree
    // checks for, and the tree just read is deleted.
    OSBS::s_pxVolumeTree = uCount ? pxTree : nullptr;
    if (!uCount)
        delete pxTree;
    return 1;
}

// ---- SBIG -------------------------------------------------------------------------------------

int Orvan_Chunk_StreamingBackgroundSound_InGame::Create(Orvan_ProtoSaveBlock* pxBlock)
{
    if (!pxBlock || OSBS::s_iNumberOfSounds == 0)
        return 0;
    Orvan_Chunk_SaveBlock_Stream xStream(pxBlock);
    xStream.WriteChunk_Start(static_cast<int>(ID), 0, 0);
    xStream << static_cast<i32>(OSBS::s_iNumberOfSounds);
    for (int i = 0; i < OSBS::s_iNumberOfSounds; ++i)
        xStream << OSBS::s_pxSounds[i].m_uFlags;
    xStream.WriteChunk_End();
    return 1;
}

int Orvan_Chunk_StreamingBackgroundSound_InGame::Process(const char* pcBody) const
{
    const u32 uBody = GetBodyLength(BASE_LENGTH);
    if (!pcBody || m_uVersion > 0 || uBody < 4)
        return 0;
    const i32 iCount = static_cast<i32>(Orvan_BE_ReadU32(pcBody));
    // The flags are matched to volumes by position, so the count must equal that of the level
    // already loaded. For 3 volumes the body needs 3 * 4 + 4 = 16 bytes; the sum is done in 64
    // bits so that it cannot wrap.
    if (iCount != OSBS::s_iNumberOfSounds || static_cast<u64>(iCount) * 4 + 4 > uBody)
        return 0;
    for (i32 i = 0; i < iCount; ++i)
        OSBS::s_pxSounds[i].m_uFlags = Orvan_BE_ReadU32(pcBody + 4 + 4 * i);
    return 1;
}
