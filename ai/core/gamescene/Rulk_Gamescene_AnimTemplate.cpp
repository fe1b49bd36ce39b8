/*
 * Loads animation templates from a chunk into a static array that owns them, and answers which
 * entry plays at a time and how far its motion has gone. The chunk's Process creates each template
 * by kind, and the template reads its record and builds a linked list of entries through its own
 * CreateEntry. The timing methods walk that list and subtract each entry's share from the elapsed
 * time until it is used up. Loading is all or nothing: a template that cannot be read empties the
 * whole array.
 */
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate.h"

#include "ai/core/gamescene/Rulk_Chunk_AnimTemplates.h"
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate_System.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Rulk_Gamescene_AnimTemplate_System::s_uNumberOfAnimTemplates = 0;
Rulk_Gamescene_AnimTemplate** Rulk_Gamescene_AnimTemplate_System::s_ppxAnimTemplates = nullptr;

namespace
{
// A template's record takes at least its kind and two versions.
constexpr u32 MIN_TEMPLATE_BYTES = 12;
constexpr float LEAD_IN = Rulk_Gamescene_AnimTemplate_Entry::LEAD_IN;
} // namespace

// Entries.

bool Rulk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream(Orvan_Chunk_Bounded_Stream& s)
{
    i32 iKindVersion = -1, iBaseVersion = -1;
    s >> iKindVersion >> iBaseVersion;
    // The two versions are independent: one that is not 0 skips only its own group of fields,
    // which then keep their defaults. With both skipped the record is the 8 bytes of
    // MIN_ENTRY_BYTES.
    if (iBaseVersion == 0)
        s >> m_uFlags >> m_uAnimation >> m_auWords[0] >> m_auWords[1] >> m_auWords[2];
    if (iKindVersion == 0)
        ReadKindFields(s);
    return !s.HasFailed();
}

bool Rulk_Gamescene_AnimTemplate_Entry::GetAnimationLength(float& rfLength) const
{
    const Orvan_Hierarchy_Anim* pxAnim = Orvan_Animation_System::s_xHandler.GetAnimationByHash(m_uAnimation);
    // On false rfLength is left untouched, so callers set it beforehand.
    if (!pxAnim)
        return false;
    rfLength = pxAnim->m_fDuration;
    return true;
}

void Rulk_Gamescene_StaticAnimTemplate_Entry::ReadKindFields(Orvan_Chunk_Bounded_Stream& s)
{
    s >> m_fDuration >> m_iFidgetTemplateID;
}

void Rulk_Gamescene_LoopingAnimTemplate_Entry::ReadKindFields(Orvan_Chunk_Bounded_Stream& s) { s >> m_fDuration; }

void Rulk_Gamescene_RigidAnimTemplate_Entry::ReadKindFields(Orvan_Chunk_Bounded_Stream& s)
{
    s >> m_xOrientation >> m_xOffset;
}

void Rulk_Gamescene_FidgetAnimTemplate_Entry::ReadKindFields(Orvan_Chunk_Bounded_Stream& s) { s >> m_fWeight; }

// Templates.

Rulk_Gamescene_AnimTemplate::~Rulk_Gamescene_AnimTemplate()
{
    // The template owns its entries. The next pointer is saved first because it lies inside the
    // entry being deleted.
    while (m_pxEntries)
    {
        Rulk_Gamescene_AnimTemplate_Entry* pxNext = m_pxEntries->m_pxNext;
        delete m_pxEntries;
        m_pxEntries = pxNext;
    }
}

// The caller owns the result until it is put into the registry.
Rulk_Gamescene_AnimTemplate* Rulk_Gamescene_AnimTemplate::Create(u32 uKind)
{
    switch (uKind)
    {
    case KIND_STATIC:
        return new (std::nothrow) Rulk_Gamescene_StaticAnimTemplate();
    case KIND_LOOPING:
        return new (std::nothrow) Rulk_Gamescene_LoopingAnimTemplate();
    case KIND_RIGID:
        return new (std::nothrow) Rulk_Gamescene_RigidAnimTemplate();
    case KIND_FIDGET:
        return new (std::nothrow) Rulk_Gamescene_FidgetAnimTemplate();
    default:
        return nullptr;
    }
}

Rulk_Gamescene_AnimTemplate_Entry* Rulk_Gamescene_StaticAnimTemplate::CreateEntry() const
{
    return new (std::nothrow) Rulk_Gamescene_StaticAnimTemplate_Entry();
}

Rulk_Gamescene_AnimTemplate_Entry* Rulk_Gamescene_LoopingAnimTemplate::CreateEntry() const
{
    return new (std::nothrow) Rulk_Gamescene_LoopingAnimTemplate_Entry();
}

Rulk_Gamescene_AnimTemplate_Entry* Rulk_Gamescene_RigidAnimTemplate::CreateEntry() const
{
    return new (std::nothrow) Rulk_Gamescene_RigidAnimTemplate_Entry();
}

Rulk_Gamescene_AnimTemplate_Entry* Rulk_Gamescene_FidgetAnimTemplate::CreateEntry() const
{
    return new (std::nothrow) Rulk_Gamescene_FidgetAnimTemplate_Entry();
}

bool Rulk_Gamescene_AnimTemplate::ReadFromChunkStream(Orvan_Chunk_Bounded_Stream& s)
{
    i32 iClassVersion = 0;
    s >> iClassVersion;
    return !s.HasFailed() && ReadBaseRecord(s);
}

bool Rulk_Gamescene_FidgetAnimTemplate::ReadFromChunkStream(Orvan_Chunk_Bounded_Stream& s)
{
    // The version comes before the base record but governs fields that come after it, so it is
    // kept until the base record has been read.
    i32 iClassVersion = -1;
    s >> iClassVersion;
    if (s.HasFailed() || !ReadBaseRecord(s))
        return false;
    if (iClassVersion == 0)
        s >> m_fValueA >> m_fValueB >> m_fTotalWeight;
    return !s.HasFailed();
}

bool Rulk_Gamescene_AnimTemplate::ReadBaseRecord(Orvan_Chunk_Bounded_Stream& s)
{
    i32 iVersion = -1;
    s >> iVersion;
    if (s.HasFailed())
        return false;
    // Another version still counts as read: the template stays without entries and its id remains
    // NO_ID, which FindAnimTemplate refuses to look up.
    if (iVersion != 0)
        return true;
    i32 iCount = 0;
    s >> m_uUniqueID;
    s.ReadString(&m_xName);
    s >> iCount;
    // Checked before anything is allocated, so a bad count cannot start a long run of entries: 10
    // entries need at least 80 bytes. The sign test comes before the cast, which would turn -1
    // into 4294967295.
    if (s.HasFailed() || iCount < 0 || !s.Fits(static_cast<u32>(iCount), MIN_ENTRY_BYTES))
        return false;
    Rulk_Gamescene_AnimTemplate_Entry** ppxTail = &m_pxEntries;
    for (i32 i = 0; i < iCount; ++i)
    {
        Rulk_Gamescene_AnimTemplate_Entry* pxEntry = CreateEntry();
        if (!pxEntry)
            return false;
        *ppxTail = pxEntry;
        // The entry is linked before it is read, so if the read fails the destructor still frees
        // it. The tail pointer keeps the entries in stream order, on which the timing depends.
        ppxTail = &pxEntry->m_pxNext;
        if (!pxEntry->ReadFromChunkStream(s))
            return false;
    }
    return true;
}

// Subtracts each entry's time from r and returns the entry where r reaches 0 or less, so the exact
// end of an entry still belongs to it. Take A with a lead-in and an animation of 2 s, then B
// without a lead-in, with FLAG_DURATION, duration 3 and an animation of 2 s. At time 5, A leaves 5
// - 0.2 - 2 = 2.8, and B takes 3 * 2 = 6, so B plays.
const Rulk_Gamescene_AnimTemplate_Entry* Rulk_Gamescene_AnimTemplate::GetCurrentEntry(float fTime) const
{
    float r = fTime;
    for (const Rulk_Gamescene_AnimTemplate_Entry* pxEntry = m_pxEntries; pxEntry; pxEntry = pxEntry->m_pxNext)
    {
        if (pxEntry->m_uFlags & Rulk_Gamescene_AnimTemplate_Entry::FLAG_LEAD_IN)
        {
            r -= LEAD_IN;
            if (r <= 0.0f)
                return pxEntry;
        }
        float fLength = 0.0f;
        const bool bHasLength = pxEntry->GetAnimationLength(fLength);
        if (!(pxEntry->m_uFlags & Rulk_Gamescene_AnimTemplate_Entry::FLAG_DURATION))
        {
            if (bHasLength)
            {
                r -= fLength;
                if (r <= 0.0f)
                    return pxEntry;
            }
            // Without a duration the entry plays its animation once; without an animation either,
            // it takes no time beyond its lead-in.
            continue;
        }
        const float d = pxEntry->GetDuration();
        // A duration of 0 lasts for ever, so entries after this one are never reached. Kinds that
        // do not override GetDuration land here whenever they carry FLAG_DURATION.
        if (d == 0.0f)
            return pxEntry;
        // The duration is in seconds with FLAG_SECONDS, otherwise in multiples of the animation's
        // length; a missing animation makes such a multiple 0.
        r -= (pxEntry->m_uFlags & Rulk_Gamescene_AnimTemplate_Entry::FLAG_SECONDS) ? d : d * (bHasLength ? fLength : 0.0f);
        if (r <= 0.0f)
            return pxEntry;
    }
    return nullptr;
}

void Rulk_Gamescene_AnimTemplate::GetMovementOffset(float fTime, Orvan_Vector_3& rxOffset,
                                                    Orvan_Matrix_3x3& rxOrientation) const
{
    rxOffset = {0.0f, 0.0f, 0.0f};
    rxOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}

// Adds up the motion of the entries played whole and of the part played of the current one. With
// two entries that have lead-ins and lengths of 2 s and 4 s, at time 3.4 the first has r = 3.2 and
// counts whole, leaving 1.2; the second has r = 1.0 after its lead-in and counts to a fraction of
// 0.25.
void Rulk_Gamescene_RigidAnimTemplate::GetMovementOffset(float fTime, Orvan_Vector_3& rxOffset,
                                                         Orvan_Matrix_3x3& rxOrientation) const
{
    Rulk_Gamescene_AnimTemplate::GetMovementOffset(fTime, rxOffset, rxOrientation);
    float r = fTime;
    for (const Rulk_Gamescene_AnimTemplate_Entry* pxEntry = m_pxEntries; pxEntry; pxEntry = pxEntry->m_pxNext)
    {
        if (pxEntry->m_uFlags & Rulk_Gamescene_AnimTemplate_Entry::FLAG_LEAD_IN)
            r -= LEAD_IN;
        // During a lead-in the character has not yet moved for this entry, so the sum so far is
        // the answer.
        if (r <= 0.0f)
            return;
        const Orvan_Hierarchy_Anim* pxAnim =
            Orvan_Animation_System::s_xHandler.GetAnimationByHash(pxEntry->m_uAnimation);
        // A missing animation adds neither motion nor time, only the lead-in already taken off.
        if (!pxAnim)
            continue;
        const float fLength = pxAnim->m_fDuration;
        // An animation of no length has been played whole at once.
        float u = fLength > 0.0f ? r / fLength : 1.0f;
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
        Orvan_Vector_3 xMove = {0.0f, 0.0f, 0.0f};
        Orvan_Quat xTurn = {0.0f, 0.0f, 0.0f, 1.0f};
        pxAnim->GetMovementOffset(nullptr, u, &xMove, &xTurn, false);
        // The move is turned by the orientation reached before this entry, and only then is the
        // entry's own turn added. In the other order each move would be rotated by its own turn as
        // well.
        rxOffset += rxOrientation * xMove;
        Orvan_Matrix_3x3 xTurnMatrix;
        xTurn.ToMatrix(xTurnMatrix);
        rxOrientation = rxOrientation * xTurnMatrix;
        r -= fLength;
        if (r < 0.0f)
            return;
    }
}

const Rulk_Gamescene_AnimTemplate_Entry* Rulk_Gamescene_FidgetAnimTemplate::ChooseFidget() const
{
    if (!m_pxEntries)
        return nullptr;
    // With weights 1 and 3 and a total of 4, a draw of 0.2 gives 0.8 and picks the first entry,
    // while 0.5 gives 2 and picks the second. The total is the one read from the chunk, not a sum
    // made here.
    float r = m_fTotalWeight * Orvan_Random::s_xSharedGenerator.GetFloat01();
    for (const Rulk_Gamescene_AnimTemplate_Entry* pxEntry = m_pxEntries; pxEntry; pxEntry = pxEntry->m_pxNext)
    {
        // The cast holds because this template's CreateEntry makes only fidget entries.
        r -= static_cast<const Rulk_Gamescene_FidgetAnimTemplate_Entry*>(pxEntry)->m_fWeight;
        // The strict test passes over an entry of weight 0 even when r is exactly 0, unless it is
        // the last.
        if (r < 0.0f || !pxEntry->m_pxNext)
            return pxEntry;
    }
    return nullptr;
}

// The sequence payload.

void Rulk_Gamescene_AnimSequenceData::Write(u8* p) const
{
    // Six fields of 4 bytes fill the 24 of BYTES. Read uses the same offsets, so the two must
    // change together.
    Orvan_BE_WriteF32(p + 0, xPosition.x);
    Orvan_BE_WriteF32(p + 4, xPosition.y);
    Orvan_BE_WriteF32(p + 8, xPosition.z);
    Orvan_BE_WriteF32(p + 12, fHeading);
    Orvan_BE_WriteI32(p + 16, iTemplateID);
    Orvan_BE_WriteF32(p + 20, fStartTime);
}

void Rulk_Gamescene_AnimSequenceData::Read(const u8* p)
{
    xPosition = {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8)};
    fHeading = Orvan_BE_ReadF32(p + 12);
    iTemplateID = Orvan_BE_ReadI32(p + 16);
    fStartTime = Orvan_BE_ReadF32(p + 20);
}

// The registry.

void Rulk_Gamescene_AnimTemplate_System::Initialise() { Reset(); }

void Rulk_Gamescene_AnimTemplate_System::Shutdown() { Reset(); }

// Deletes the templates along with the array, so pointers handed out by GetAnimTemplate or
// FindAnimTemplate must not be used afterwards. It can be called again on an empty registry.
void Rulk_Gamescene_AnimTemplate_System::Reset()
{
    for (u32 i = 0; i < s_uNumberOfAnimTemplates; ++i)
        delete s_ppxAnimTemplates[i];
    delete[] s_ppxAnimTemplates;
    s_ppxAnimTemplates = nullptr;
    s_uNumberOfAnimTemplates = 0;
}

bool Rulk_Gamescene_AnimTemplate_System::AllocateAnimTemplatePointers(u32 uCount)
{
    Reset();
    if (uCount == 0)
        return true;
    // The slots start as null, so a Reset in the middle of loading deletes only the templates
    // already placed.
    s_ppxAnimTemplates = new (std::nothrow) Rulk_Gamescene_AnimTemplate*[uCount]();
    if (!s_ppxAnimTemplates)
        return false;
    s_uNumberOfAnimTemplates = uCount;
    return true;
}

void Rulk_Gamescene_AnimTemplate_System::SetAnimTemplatePointer(u32 uIndex, Rulk_Gamescene_AnimTemplate* pxTemplate)
{
    // A stored template belongs to the registry from here on; with an index out of range it stays
    // with the caller. The slot's former pointer is not deleted, so a slot is filled once after
    // each allocation.
    if (uIndex < s_uNumberOfAnimTemplates)
        s_ppxAnimTemplates[uIndex] = pxTemplate;
}

int Rulk_Gamescene_AnimTemplate_System::GetIndexFromUniqueID(u32 uUniqueID)
{
    // Skips slots not filled yet; if two templates share an id, the lower index wins.
    for (u32 i = 0; i < s_uNumberOfAnimTemplates; ++i)
        if (s_ppxAnimTemplates[i] && s_ppxAnimTemplates[i]->m_uUniqueID == uUniqueID)
            return static_cast<int>(i);
    return -1;
}

Rulk_Gamescene_AnimTemplate* Rulk_Gamescene_AnimTemplate_System::GetAnimTemplate(u32 uIndex)
{
    return uIndex < s_uNumberOfAnimTemplates ? s_ppxAnimTemplates[uIndex] : nullptr;
}

Rulk_Gamescene_AnimTemplate* Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(u32 uUniqueID)
{
    // NO_ID is the default of templates whose record gave no id, so a search for it could
    // otherwise match one of them.
    if (uUniqueID == Rulk_Gamescene_AnimTemplate::NO_ID)
        return nullptr;
    const int iIndex = GetIndexFromUniqueID(uUniqueID);
    return iIndex < 0 ? nullptr : GetAnimTemplate(static_cast<u32>(iIndex));
}

float Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence()
{
    // The two clocks are separate, so a start time is to be compared only with a time taken in the
    // same mode.
    return Orvan_Network::s_bIsPlayingOnInternet ? Orvan_Timers::s_fServerAbsoluteTime
                                                  : Orvan_Timers::s_fLocalScaledTime;
}

// The chunk.

int Rulk_Chunk_AnimTemplates::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Rulk_Chunk_AnimTemplates::Process(Orvan_Chunk_Stream& rxStream) const
{
    using System = Rulk_Gamescene_AnimTemplate_System;
    // Another version is turned away before the Reset, so the templates already loaded stay.
    if (m_uVersion != 0)
        return 0;
    System::Reset();
    // The reads are limited to this chunk's body, and both count checks measure against that
    // limit.
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    u32 uCount = 0;
    xBody >> uCount;
    if (xBody.HasFailed() || !xBody.Fits(uCount, MIN_TEMPLATE_BYTES))
    {
        Orvan_CommandConsole::Printf("AXAT: the template count does not fit the chunk; no templates");
        return 0;
    }
    if (!System::AllocateAnimTemplatePointers(uCount))
        return 0;
    for (u32 i = 0; i < uCount; ++i)
    {
        u32 uKind = 0;
        xBody >> uKind;
        Rulk_Gamescene_AnimTemplate* pxTemplate = xBody.HasFailed() ? nullptr : Rulk_Gamescene_AnimTemplate::Create(uKind);
        // Registered before it is read, so that the Reset below also frees a template that failed
        // halfway.
        if (pxTemplate)
            System::SetAnimTemplatePointer(i, pxTemplate);
        if (!pxTemplate || !pxTemplate->ReadFromChunkStream(xBody))
        {
            Orvan_CommandConsole::Printf("AXAT: template %u cannot be read; no templates", i);
            System::Reset();
            return 0;
        }
    }
    // A count of 0 also ends here: the chunk succeeds and the registry is empty.
    return 1;
}
