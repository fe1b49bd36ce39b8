#include "engine/physics/Orvan_Physics_Island.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr std::size_t ALIGNMENT = 16;
constexpr std::size_t RECORD_ALIGNMENT = alignof(void*);
} // namespace

Orvan_Physics_MemoryPool Orvan_Physics_Island::s_xMemory(Orvan_Physics_Island::MEMORY_BYTES);
Orvan_Physics_Island* Orvan_Physics_Island::s_pxFirstIsland = nullptr;

Orvan_Physics_MemoryPool::Orvan_Physics_MemoryPool(std::size_t uBytes)
    : m_pucBlock(static_cast<unsigned char*>(::operator new(uBytes, std::align_val_t(ALIGNMENT), std::nothrow))),
      m_uSize(m_pucBlock != nullptr ? uBytes : 0)
{
}

Orvan_Physics_MemoryPool::~Orvan_Physics_MemoryPool()
{
    ::operator delete(m_pucBlock, std::align_val_t(ALIGNMENT));
}

void* Orvan_Physics_MemoryPool::Allocate(std::size_t uBytes)
{
    const std::size_t uRounded = (uBytes + RECORD_ALIGNMENT - 1) & ~(RECORD_ALIGNMENT - 1);
    if (uRounded > m_uSize - m_uUsed)
        return nullptr;
    void* p = m_pucBlock + m_uUsed;
    m_uUsed += uRounded;
    return p;
}

Orvan_Physics_Island* Orvan_Physics_Island::CreateForBody(Orvan_Physics_RigidBodyInstance* pxBody)
{
    Orvan_Physics_Island* pxIsland = s_xMemory.Allocate<Orvan_Physics_Island>();
    MemberEntry* pxMember = s_xMemory.Allocate<MemberEntry>();
    if (pxIsland == nullptr || pxMember == nullptr)
        return nullptr;
    pxMember->pxBody = pxBody;
    pxMember->pxNext = nullptr;
    pxIsland->m_pxFirstMember = pxIsland->m_pxLastMember = pxMember;
    pxIsland->m_pxFirstPairing = pxIsland->m_pxLastPairing = nullptr;
    pxIsland->m_pxNext = s_pxFirstIsland;
    s_pxFirstIsland = pxIsland;
    pxBody->m_pxIsland = pxIsland;
    return pxIsland;
}

void Orvan_Physics_Island::ResetAll()
{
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
    pxEntry->pxBody = pxBody;
    pxEntry->pxNext = m_pxFirstMember;
    m_pxFirstMember = pxEntry;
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
    for (MemberEntry* pxMember = pxOther->m_pxFirstMember; pxMember != nullptr; pxMember = pxMember->pxNext)
        pxMember->pxBody->m_pxIsland = this;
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
