/*
 * Builds the islands of one physics step as linked lists of bodies and pairings, with all their
 * records in one shared pool. ResetAll starts a step, islands are then created, filled and merged,
 * and their pairings can be sorted last. Records are not freed one by one: the rewind takes them
 * all back, so no island or entry pointer may be used after it. The pool's blocks outlive the
 * rewind and are released only when the pool is destroyed.
 */
#include "engine/physics/Orvan_Physics_Island.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <algorithm>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Blocks start on 16 bytes, but records inside them are only aligned for a pointer, so a type that
// needs more must not be allocated from the pool.
constexpr std::size_t ALIGNMENT = 16;
constexpr std::size_t RECORD_ALIGNMENT = alignof(void*);
} // namespace

Orvan_Physics_MemoryPool Orvan_Physics_Island::s_xMemory(Orvan_Physics_Island::MEMORY_BYTES);
Orvan_Physics_Island* Orvan_Physics_Island::s_pxFirstIsland = nullptr;

Orvan_Physics_MemoryPool::Orvan_Physics_MemoryPool(std::size_t uBlockBytes, std::size_t uMostBytes)
    : m_uBlockBytes(uBlockBytes), m_uMostBytes(uMostBytes)
{
    // A request for 0 bytes gives a block of the standard size. If none can be had both pointers
    // stay null, and Allocate tries again later.
    m_pxCurrent = m_pxFirst = NextBlockWithRoom(0);
}

Orvan_Physics_MemoryPool::~Orvan_Physics_MemoryPool()
{
    while (m_pxFirst != nullptr)
    {
        // The link is read before its block is deleted, and the bytes go back with the same
        // alignment they were taken with, as aligned operator new requires.
        Block* pxNext = m_pxFirst->pxNext;
        ::operator delete(m_pxFirst->pucBytes, std::align_val_t(ALIGNMENT));
        delete m_pxFirst;
        m_pxFirst = pxNext;
    }
}

Orvan_Physics_MemoryPool::Block* Orvan_Physics_MemoryPool::NextBlockWithRoom(std::size_t uBytes)
{
    // The search starts after the current block, or at the head when there is none. When it finds
    // nothing, ppxLink has stopped at the chain's empty last link, where the new block is
    // attached.
    Block** ppxLink = m_pxCurrent != nullptr ? &m_pxCurrent->pxNext : &m_pxFirst;
    for (; *ppxLink != nullptr; ppxLink = &(*ppxLink)->pxNext)
        if ((*ppxLink)->uSize >= uBytes)
            return *ppxLink;
    const std::size_t uSize = uBytes > m_uBlockBytes ? uBytes : m_uBlockBytes;
    // m_uHeld never exceeds m_uMostBytes, so this subtraction cannot wrap, whereas adding uSize to
    // m_uHeld could.
    if (uSize > m_uMostBytes - m_uHeld)
        return nullptr;
    Block* pxBlock = new (std::nothrow) Block{nullptr, uSize, nullptr};
    if (pxBlock == nullptr)
        return nullptr;
    pxBlock->pucBytes = static_cast<unsigned char*>(::operator new(uSize, std::align_val_t(ALIGNMENT), std::nothrow));
    if (pxBlock->pucBytes == nullptr)
    {
        // The chain and m_uHeld have not been touched yet, so a failure here leaves the pool as it
        // was.
        delete pxBlock;
        return nullptr;
    }
    m_uHeld += uSize;
    *ppxLink = pxBlock;
    return pxBlock;
}

void* Orvan_Physics_MemoryPool::Allocate(std::size_t uBytes)
{
    // Close to SIZE_MAX the rounding below would wrap round to a tiny size and hand out too
    // little.
    if (uBytes > SIZE_MAX - RECORD_ALIGNMENT)
        return nullptr;
    // With 8-byte pointers, 20 becomes 27 and then 24, which keeps the next record aligned.
    const std::size_t uRounded = (uBytes + RECORD_ALIGNMENT - 1) & ~(RECORD_ALIGNMENT - 1);
    if (m_pxCurrent == nullptr || uRounded > m_pxCurrent->uSize - m_uUsed)
    {
        Block* pxBlock = NextBlockWithRoom(uRounded);
        // The current block and its fill are unchanged on failure, so a smaller request may still
        // succeed.
        if (pxBlock == nullptr)
            return nullptr;
        // Blocks passed over keep their room for the next step.
        m_pxCurrent = pxBlock;
        m_uUsed = 0;
    }
    void* p = m_pxCurrent->pucBytes + m_uUsed;
    m_uUsed += uRounded;
    m_uHandedOut += uRounded;
    return p;
}

void Orvan_Physics_MemoryPool::Rewind()
{
    // Every block is kept, and new records overwrite the old from the first block on, without
    // destructors being run.
    m_pxCurrent = m_pxFirst;
    m_uUsed = 0;
    m_uHandedOut = 0;
}

Orvan_Physics_Island* Orvan_Physics_Island::CreateForBody(Orvan_Physics_RigidBodyInstance* pxBody)
{
    Orvan_Physics_Island* pxIsland = s_xMemory.Allocate<Orvan_Physics_Island>();
    MemberEntry* pxMember = s_xMemory.Allocate<MemberEntry>();
    // If only one of the two was given, its bytes stay unused until the rewind; nothing has been
    // linked yet.
    if (pxIsland == nullptr || pxMember == nullptr)
        return nullptr;
    pxMember->pxBody = pxBody;
    pxMember->pxNext = nullptr;
    // The pool's placement new leaves these plain pointers unset, so all five must be written
    // here, as in Create.
    pxIsland->m_pxFirstMember = pxIsland->m_pxLastMember = pxMember;
    pxIsland->m_pxFirstPairing = pxIsland->m_pxLastPairing = nullptr;
    pxIsland->m_pxNext = s_pxFirstIsland;
    s_pxFirstIsland = pxIsland;
    pxBody->m_pxIsland = pxIsland;
    return pxIsland;
}

void Orvan_Physics_Island::ResetAll()
{
    // Bodies keep their m_pxIsland, which must not be followed until they are given a new island.
    s_xMemory.Rewind();
    s_pxFirstIsland = nullptr;
}

Orvan_Physics_Island* Orvan_Physics_Island::Create()
{
    Orvan_Physics_Island* pxIsland = s_xMemory.Allocate<Orvan_Physics_Island>();
    if (pxIsland == nullptr)
        return nullptr;
    pxIsland->m_pxFirstMember = pxIsland->m_pxLastMember = nullptr;
    pxIsland->m_pxFirstPairing = pxIsland->m_pxLastPairing = nullptr;
    pxIsland->m_pxNext = s_pxFirstIsland;
    s_pxFirstIsland = pxIsland;
    return pxIsland;
}

bool Orvan_Physics_Island::AddMember(Orvan_Physics_RigidBodyInstance* pxBody)
{
    MemberEntry* pxEntry = s_xMemory.Allocate<MemberEntry>();
    if (pxEntry == nullptr)
        return false;
    // Unlike CreateForBody, this leaves the body's m_pxIsland alone; the link is up to the caller.
    pxEntry->pxBody = pxBody;
    pxEntry->pxNext = m_pxFirstMember;
    m_pxFirstMember = pxEntry;
    // Later entries go in at the head, so the first one added stays the last until a merge.
    if (m_pxLastMember == nullptr)
        m_pxLastMember = pxEntry;
    return true;
}

bool Orvan_Physics_Island::AddPairing(Orvan_Physics_Pairing* pxPairing)
{
    PairingEntry* pxEntry = s_xMemory.Allocate<PairingEntry>();
    if (pxEntry == nullptr)
        return false;
    pxEntry->pxPairing = pxPairing;
    pxEntry->pxNext = m_pxFirstPairing;
    m_pxFirstPairing = pxEntry;
    if (m_pxLastPairing == nullptr)
        m_pxLastPairing = pxEntry;
    return true;
}

void Orvan_Physics_Island::Absorb(Orvan_Physics_Island* pxOther)
{
    // The cost is one step per member of the other island, so absorbing the smaller one is
    // cheaper. The other must not be this island, or its list would be joined to itself and then
    // emptied.
    for (MemberEntry* pxMember = pxOther->m_pxFirstMember; pxMember != nullptr; pxMember = pxMember->pxNext)
        pxMember->pxBody->m_pxIsland = this;
    // An empty list is skipped, as copying its null last entry would lose this island's own end.
    if (pxOther->m_pxFirstMember != nullptr)
    {
        if (m_pxLastMember != nullptr)
            m_pxLastMember->pxNext = pxOther->m_pxFirstMember;
        else
            m_pxFirstMember = pxOther->m_pxFirstMember;
        m_pxLastMember = pxOther->m_pxLastMember;
    }
    if (pxOther->m_pxFirstPairing != nullptr)
    {
        if (m_pxLastPairing != nullptr)
            m_pxLastPairing->pxNext = pxOther->m_pxFirstPairing;
        else
            m_pxFirstPairing = pxOther->m_pxFirstPairing;
        m_pxLastPairing = pxOther->m_pxLastPairing;
    }
    pxOther->m_pxFirstMember = pxOther->m_pxLastMember = nullptr;
    pxOther->m_pxFirstPairing = pxOther->m_pxLastPairing = nullptr;
}

void Orvan_Physics_Island::OrderPairingsFromTheBottom()
{
    struct Ranked
    {
        float fDown;
        // std::sort does not keep equal elements in order, so the original place decides ties.
        u32 uOrder;
        PairingEntry* pxEntry;
    };
    u32 uCount = 0;
    for (const PairingEntry* pxEntry = m_pxFirstPairing; pxEntry != nullptr; pxEntry = pxEntry->pxNext)
        ++uCount;
    if (uCount < 2)
        return;
    // This scratch array is not given back after the sort; it stays in the pool until the next
    // rewind.
    Ranked* pxRanked = static_cast<Ranked*>(s_xMemory.Allocate(sizeof(Ranked) * uCount));
    if (pxRanked == nullptr)
        return;
    const Orvan_AVector3& xDown = *Orvan_Physics_System::GetGravityDirection();
    u32 i = 0;
    for (PairingEntry* pxEntry = m_pxFirstPairing; pxEntry != nullptr; pxEntry = pxEntry->pxNext, ++i)
    {
        // Lower than any value accepted below, so entries without a pairing, or with an infinite
        // or NaN depth, go last in list order. A NaN let through would break the consistent
        // ordering std::sort relies on.
        float fDown = -3.0e38f;
        if (const Orvan_Physics_Pairing* pxPairing = pxEntry->pxPairing)
        {
            // The dot product grows downwards. With gravity along -y, bodies at heights 1 and 4
            // give -1 and -4, so the pairing ranks at -1, ahead of one at 5 and 8, which ranks at
            // -5.
            const float fFirst = pxPairing->m_pxFirst->m_xCentreOfMass * xDown;
            const float fSecond = pxPairing->m_pxSecond->m_xCentreOfMass * xDown;
            fDown = Orvan_Maths::Max(fFirst, fSecond);
            // A body far off the world leaves the order to the list.
            if (!(fDown > -3.0e38f && fDown < 3.0e38f))
                fDown = -3.0e38f;
        }
        pxRanked[i] = {fDown, i, pxEntry};
    }
    std::sort(pxRanked, pxRanked + uCount, [](const Ranked& a, const Ranked& b) {
        return a.fDown != b.fDown ? a.fDown > b.fDown : a.uOrder < b.uOrder;
    });
    for (i = 0; i + 1 < uCount; ++i)
        pxRanked[i].pxEntry->pxNext = pxRanked[i + 1].pxEntry;
    // The new last entry may still point back into the list, so its link is cut to avoid a loop.
    pxRanked[uCount - 1].pxEntry->pxNext = nullptr;
    m_pxFirstPairing = pxRanked[0].pxEntry;
    m_pxLastPairing = pxRanked[uCount - 1].pxEntry;
}
