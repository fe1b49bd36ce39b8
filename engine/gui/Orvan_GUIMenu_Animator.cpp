/*
 * Loads named key curves from chunks into one shared hash tree and plays them back for GUI
 * objects. A sequence holds key times, as fractions of its duration, and raw key values; an
 * animator only points at a sequence and keeps its own time and speed, so several can share one
 * curve. The typed getters go through Sample, which calls Update to advance the time at most once
 * per frame and to pick the keys to blend. Sequences must be loaded before the animator records
 * that name them, as reading a record looks the name up once.
 */
#include "engine/gui/Orvan_GUIMenu_Animator.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"
#include "engine/gui/Orvan_GUIMenu_System.h"

#include <cmath>
#include <cstring>
#include <new>

Orvan_TemplateHashTree<Orvan_GUIMenu_Animator_Sequence*> Orvan_GUIMenu_Animator_Storage::g_xSequenceTree;
bool Orvan_GUIMenu_Animator_Storage::g_bShuttingDown = false;

// ---------------------------------------------------------------------------
// Sequences

Orvan_GUIMenu_Animator_Sequence::Orvan_GUIMenu_Animator_Sequence(const char* pszName)
    : m_uNameHash(Orvan_GetHashID(pszName ? pszName : ""))
{
    // Without an entry in the tree the object belongs to its creator, which must delete it, as
    // Process does.
    if (Orvan_GUIMenu_Animator_Sequence** ppx = Orvan_GUIMenu_Animator_Storage::g_xSequenceTree.Insert(m_uNameHash))
    {
        *ppx = this;
        m_bStored = true;
    }
}

// Only the keys are freed here; taking the entry out of the tree is left to DeleteSequence.
Orvan_GUIMenu_Animator_Sequence::~Orvan_GUIMenu_Animator_Sequence()
{
    FreeKeys();
}

void Orvan_GUIMenu_Animator_Sequence::FreeKeys()
{
    delete[] m_pfKeyTimes;
    delete[] m_pucKeyValues;
    m_pfKeyTimes = nullptr;
    m_pucKeyValues = nullptr;
    m_uKeyCount = 0;
}

// A type not listed gives 0: its keys are then stored as times alone, and Sample refuses them.
u32 Orvan_GUIMenu_Animator_Sequence::ValueSize(u32 uDataType)
{
    switch (uDataType)
    {
    case 1:
    case 2:
        return 4;
    case 3:
        return 8;
    case 4:
    case 5:
        return 16;
    default:
        return 0;
    }
}

// Copies both arrays, so the caller keeps its own. Five keys of type 3 need 5 times and 10 floats
// of values. The old keys go first, so a failed allocation leaves the sequence with no keys at
// all.
void Orvan_GUIMenu_Animator_Sequence::SetKeys(u32 uDataType, u32 uCount, const f32* pfTimes, const f32* pfValues)
{
    FreeKeys();
    m_uDataType = uDataType;
    const u32 uSize = ValueSize(uDataType);
    m_pfKeyTimes = new (std::nothrow) f32[uCount];
    m_pucKeyValues = uSize ? new (std::nothrow) u8[uCount * uSize]() : nullptr;
    if (!m_pfKeyTimes || (uSize && !m_pucKeyValues))
    {
        FreeKeys();
        return;
    }
    std::memcpy(m_pfKeyTimes, pfTimes, uCount * 4);
    if (uSize)
        std::memcpy(m_pucKeyValues, pfValues, uCount * uSize);
    m_uKeyCount = uCount;
}

// A sequence record's version word: any but 0 fails the read.
static bool ReadKnownSequenceVersion(Orvan_Chunk_Stream& rxStream)
{
    // Starts as a version that is refused, so a read that leaves it untouched cannot pass for
    // version 0.
    u32 uVersion = 0xFFFFFFFF;
    rxStream >> uVersion;
    if (uVersion == 0)
        return true;
    Orvan_GUIMenu_Reader::Fail("a record of an unknown version", uVersion);
    return false;
}

// The record holds the version, state flags, modify type, data type and key count, then all the
// times, all the values, the duration and the flags. SkipChunkData walks the same layout, so the
// two must change together.
u32 Orvan_GUIMenu_Animator_Sequence::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    if (!ReadKnownSequenceVersion(rxStream))
        return 0;
    u32 uCount = 0;
    rxStream >> m_uStateFlags >> m_uModifyType >> m_uDataType >> uCount;
    const u32 uSize = ValueSize(m_uDataType);
    // Each key takes a four-byte time and its value, 12 bytes for type 3. The count is checked
    // before it sizes the allocations below.
    if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 4 + uSize, Orvan_GUIMenu_Reader::MAX_KEYS,
                                         "too many animation keys"))
        return 0;
    FreeKeys();
    if (uCount)
    {
        m_pfKeyTimes = new (std::nothrow) f32[uCount];
        m_pucKeyValues = uSize ? new (std::nothrow) u8[uCount * uSize]() : nullptr;
        if (!m_pfKeyTimes || (uSize && !m_pucKeyValues))
        {
            FreeKeys();
            Orvan_GUIMenu_Reader::Fail("no memory for animation keys", uCount);
            return 0;
        }
        // Set only once both arrays exist, as Update relies on the count to index the times.
        m_uKeyCount = uCount;
        for (u32 i = 0; i < uCount; ++i)
            rxStream >> m_pfKeyTimes[i];
        // Every kind of value is four-byte words; integers keep their bits.
        for (u32 i = 0; i < uCount * uSize / 4; ++i)
        {
            u32 uWord = 0;
            rxStream >> uWord;
            std::memcpy(m_pucKeyValues + 4 * i, &uWord, 4);
        }
    }
    rxStream >> m_fDuration >> m_uFlags;
    return 1;
}

u32 Orvan_GUIMenu_Animator_Sequence::SkipChunkData(Orvan_Chunk_Stream& rxStream)
{
    // Reading past an unwanted record leaves the stream at the next entry's name.
    if (!ReadKnownSequenceVersion(rxStream))
        return 0;
    u32 uState = 0, uModify = 0, uDataType = 0, uCount = 0;
    rxStream >> uState >> uModify >> uDataType >> uCount;
    const u32 uKeyBytes = 4 + ValueSize(uDataType);
    // The limit is the highest u32 here, not MAX_KEYS, because skipped keys take no memory.
    if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, uKeyBytes, 0xFFFFFFFFu, "too many animation keys"))
        return 0;
    rxStream.Skip(uCount * uKeyBytes);
    f32 fDuration = 0.0f;
    u32 uFlags = 0;
    rxStream >> fDuration >> uFlags;
    return 1;
}

// ---------------------------------------------------------------------------
// Store

Orvan_GUIMenu_Animator_Sequence* Orvan_GUIMenu_Animator_Storage::FindSequence(u32 uHash)
{
    Orvan_GUIMenu_Animator_Sequence** ppx = g_xSequenceTree.GetDataByHash(uHash, true);
    return ppx ? *ppx : nullptr;
}

void Orvan_GUIMenu_Animator_Storage::DeleteSequence(u32 uHash, Orvan_GUIMenu_Animator_Sequence** ppxSequence)
{
    if (!ppxSequence || !*ppxSequence)
        return;
    // Reset calls this while it walks the tree; removing an entry then would change the tree under
    // the walk, so Reset empties it afterwards in one go.
    if (!g_bShuttingDown)
        g_xSequenceTree.Remove(uHash);
    delete *ppxSequence;
    *ppxSequence = nullptr;
}

// Animators hold plain pointers to the sequences deleted here, so none may be used again until it
// is given another sequence.
void Orvan_GUIMenu_Animator_Storage::Reset()
{
    g_bShuttingDown = true;
    g_xSequenceTree.Traverse([](unsigned int uHash, Orvan_GUIMenu_Animator_Sequence** ppx) { DeleteSequence(uHash, ppx); });
    g_xSequenceTree.Reset();
    g_bShuttingDown = false;
}

int Orvan_Chunk_GUIMenu_AnimatorSequences::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(BASE_LENGTH));
    return Process(xBody, iFile);
}

int Orvan_Chunk_GUIMenu_AnimatorSequences::Process(Orvan_Chunk_Stream& rxStream, int iFile) const
{
    // Compared as signed, so a version word with its top bit set counts as below 0 and is let
    // through.
    if (static_cast<i32>(m_uVersion) > 0)
    {
        Orvan_ChunkLoading_System::RefuseVersion(iFile, *this);
        return 0;
    }
    Orvan_GUIMenu_System::GuiLock xLock;
    // Must come before the first read: the reader's failure state is shared, and HasFailed is
    // asked after each entry.
    Orvan_GUIMenu_Reader::Begin();
    u32 uCount = 0;
    rxStream >> uCount;
    // An entry is at least a name word and a 28-byte record.
    if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 32, 0xFFFFFFFFu, "too many animation sequences"))
    {
        Orvan_ChunkLoading_System::Refuse(iFile, "UIAN", "%s; none is loaded", Orvan_GUIMenu_Reader::GetProblem());
        return 0;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_String xName;
        Orvan_GUIMenu_Reader::ReadString(rxStream, xName, 256);
        const char* pszName = xName.GetText() ? xName.GetText() : "";
        u32 uResult = 0;
        // The first sequence stored under a hash stays, so animators already pointing at it are
        // not disturbed; a later entry of that name is read past.
        if (Orvan_GUIMenu_Animator_Storage::FindSequence(Orvan_GetHashID(pszName)))
            uResult = Orvan_GUIMenu_Animator_Sequence::SkipChunkData(rxStream);
        else
        {
            Orvan_GUIMenu_Animator_Sequence* pxSequence = new (std::nothrow) Orvan_GUIMenu_Animator_Sequence(pszName);
            if (pxSequence && !pxSequence->IsStored())
            {
                delete pxSequence;
                pxSequence = nullptr;
            }
            // With no stored object to fill, the record is still passed over so that the loop can
            // go on.
            uResult = pxSequence ? pxSequence->ReadFromChunkStream(rxStream)
                                 : Orvan_GUIMenu_Animator_Sequence::SkipChunkData(rxStream);
        }
        // Sequences read before the refused one stay in the store.
        if (!uResult || Orvan_GUIMenu_Reader::HasFailed())
        {
            Orvan_ChunkLoading_System::Refuse(iFile, "UIAN", "sequence \"%s\" refused: %s", pszName,
                                              Orvan_GUIMenu_Reader::GetProblem());
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Animators

Orvan_GUIMenu_Animator& Orvan_GUIMenu_Animator::operator=(const Orvan_GUIMenu_Animator& xOther)
{
    // The copy takes the sequence and speed but starts from time 0. Assigning an animator to
    // itself is left out, as it would restart it.
    if (&xOther != this)
    {
        m_pxSequence = xOther.m_pxSequence;
        m_fSpeed = xOther.m_fSpeed;
        Restart();
    }
    return *this;
}

// Version 1 differs by one extra word at the end, which is passed over. A name not in the store is
// no failure: the sequence stays null and the getters give their defaults.
u32 Orvan_GUIMenu_Animator::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    u32 uVersion = 0xFFFFFFFF;
    rxStream >> uVersion;
    if (uVersion > 1)
    {
        Orvan_GUIMenu_Reader::Fail("an animator record of an unknown version", uVersion);
        return 0;
    }
    Orvan_String xName;
    Orvan_GUIMenu_Reader::ReadString(rxStream, xName, 128);
    m_pxSequence = Orvan_GUIMenu_Animator_Storage::FindSequence(Orvan_GetHashID(xName.GetText() ? xName.GetText() : ""));
    rxStream >> m_fSpeed;
    if (uVersion == 1)
        rxStream.Skip(4);
    return 1;
}

bool Orvan_GUIMenu_Animator::IsLooping() const
{
    return m_pxSequence && (m_pxSequence->m_uFlags & (Orvan_GUIMenu_Animator_Sequence::FLAG_LOOP |
                                                      Orvan_GUIMenu_Animator_Sequence::FLAG_PING_PONG)) != 0;
}

// This is one pass in one direction: a duration of 3 at speed -1.5 gives 2. A full ping-pong cycle
// takes twice as long.
float Orvan_GUIMenu_Animator::GetDuration() const
{
    if (!m_pxSequence || m_fSpeed == 0.0f)
        return 0.0f;
    return std::fabs(m_pxSequence->m_fDuration / m_fSpeed);
}

bool Orvan_GUIMenu_Animator::Update(u32& ruKey0, u32& ruKey1, float& rfFraction)
{
    using Seq = Orvan_GUIMenu_Animator_Sequence;
    if (!m_pxSequence)
        return false;
    const Seq& rx = *m_pxSequence;
    float t = m_fTime;
    // Several getters may run in one frame, and only the first adds time. Restart clears the
    // remembered frame, so the next call advances again even within the same frame.
    if (m_fSpeed != 0.0f && m_uLastFrame != Orvan_Timers::s_uFrameNumber)
    {
        m_uLastFrame = Orvan_Timers::s_uFrameNumber;
        t += m_fSpeed * Orvan_Timers::s_fFrameTime;
    }
    const float D = rx.m_fDuration;
    const bool bPingPong = (rx.m_uFlags & Seq::FLAG_PING_PONG) != 0;
    const bool bRepeats = (rx.m_uFlags & (Seq::FLAG_LOOP | Seq::FLAG_PING_PONG)) != 0;
    // A ping-pong cycle runs forward and back, so a duration of 2 gives a cycle of 4.
    const float L = bPingPong ? 2.0f * D : D;
    auto Limit = [](float f, float lo, float hi) { return f < lo ? lo : (f > hi ? hi : f); };
    if (t > L)
    {
        // Without repeating, the time stops at the end. Otherwise whole cycles are dropped: with L
        // = 4, a time of 9 becomes 9 - 4 * 2 = 1.
        if (!bRepeats)
            t = L;
        else if (L == 0.0f)
            t = 0.0f;
        else
            t = Limit(t - L * std::trunc(t / L), 0.0f, L);
    }
    else if (t < 0.0f)
    {
        // Reached by a negative speed. As trunc rounds towards zero, one more cycle is added: with
        // L = 4, a time of -5 becomes -5 + 4 * 2 = 3.
        if (!bRepeats)
            t = 0.0f;
        else if (L == 0.0f)
            t = 0.0f;
        else
            t = Limit(t - L * (std::trunc(t / L) - 1.0f), 0.0f, L);
    }
    // NaN fails both comparisons above, and an infinite time wraps to NaN; kept in m_fTime, it
    // would spoil every later frame.
    if (!std::isfinite(t))
        t = 0.0f;
    m_fTime = t;
    // Nothing to sample: no keys, no length or no values.
    if (rx.m_uKeyCount == 0 || !(D > 0.0f) || !rx.m_pfKeyTimes)
        return false;
    // The way back is mirrored: with D = 2, a time of 3 gives s = 1 and u = 0.5.
    const float s = (bPingPong && t > D) ? Limit(L - t, 0.0f, D) : t;
    const float u = s / D;
    // Finds the last key at or before u, which needs the times in ascending order. With times 0,
    // 0.5 and 1, u = 0.6 stops at key 1. The last key has none after it to blend with, so its
    // value holds.
    u32 i = rx.m_uKeyCount - 1;
    while (i > 0 && rx.m_pfKeyTimes[i] > u)
        --i;
    if ((rx.m_uFlags & Seq::FLAG_INTERPOLATE) && i < rx.m_uKeyCount - 1)
    {
        const float fSpan = rx.m_pfKeyTimes[i + 1] - rx.m_pfKeyTimes[i];
        float f = fSpan != 0.0f ? (u - rx.m_pfKeyTimes[i]) / fSpan : 0.0f;
        // The fraction is negative while u lies before the first key, so that key's value holds
        // until its time. The negated test catches NaN as well.
        if (!(f >= 0.0f))
            f = 0.0f;
        rfFraction = f > 1.0f ? 1.0f : f;
        ruKey0 = i;
        ruKey1 = i + 1;
    }
    else
    {
        rfFraction = 0.0f;
        ruKey0 = ruKey1 = i;
    }
    return true;
}

// On false pfOut is left untouched, so each getter supplies its own default.
bool Orvan_GUIMenu_Animator::Sample(float* pfOut, u32 n)
{
    u32 k0 = 0, k1 = 0;
    float f = 0.0f;
    if (!Update(k0, k1, f))
        return false;
    const u32 uSize = Orvan_GUIMenu_Animator_Sequence::ValueSize(m_pxSequence->m_uDataType);
    if (!m_pxSequence->m_pucKeyValues || uSize == 0)
        return false;
    // A getter reads the values as its own kind, never past a key's bytes.
    const u32 uFloats = n * 4 <= uSize ? n : uSize / 4;
    // Parts the data type lacks read as 0: four floats asked of type 3 give two values and two
    // zeros.
    for (u32 c = 0; c < n; ++c)
        pfOut[c] = 0.0f;
    for (u32 c = 0; c < uFloats; ++c)
    {
        float a = 0.0f, b = 0.0f;
        std::memcpy(&a, m_pxSequence->m_pucKeyValues + k0 * uSize + 4 * c, 4);
        std::memcpy(&b, m_pxSequence->m_pucKeyValues + k1 * uSize + 4 * c, 4);
        // At f = 0 the first key's value is taken as it is, so an infinite or NaN second key
        // cannot spoil it.
        pfOut[c] = f != 0.0f ? a + f * (b - a) : a;
    }
    return true;
}

Orvan_Vector_2 Orvan_GUIMenu_Animator::GetVector2Data()
{
    float af[2];
    if (!Sample(af, 2))
        return Orvan_Vector_2(0.0f, 0.0f);
    return Orvan_Vector_2(af[0], af[1]);
}

float Orvan_GUIMenu_Animator::GetFloatData()
{
    float f = 0.0f;
    return Sample(&f, 1) ? f : 0.0f;
}

void Orvan_GUIMenu_Animator::GetUVSetData(float afOut[4])
{
    if (!Sample(afOut, 4))
        afOut[0] = afOut[1] = afOut[2] = afOut[3] = 0.0f;
}

// Falls back to all ones where the other getters fall back to zeros. A type with fewer than four
// floats still gives 0 for the missing parts, the last one included.
Orvan_RGBA Orvan_GUIMenu_Animator::GetRGBAData()
{
    float af[4];
    if (!Sample(af, 4))
        return Orvan_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    return Orvan_RGBA(af[0], af[1], af[2], af[3]);
}
