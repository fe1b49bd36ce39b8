#pragma once
// Islands: the bodies that may touch one another in the current step, with
// the pairings among them. A step's island records are bump-allocated from
// one block that is rewound at the start of every step.
#include "engine/core/Orvan_Types.h"

#include <cstddef>
#include <new>

class Orvan_Physics_Pairing;
class Orvan_Physics_RigidBodyInstance;

// One fixed block handed out front to back and taken back all at once.
class Orvan_Physics_MemoryPool
{
public:
    explicit Orvan_Physics_MemoryPool(std::size_t uBytes);
    ~Orvan_Physics_MemoryPool();
    Orvan_Physics_MemoryPool(const Orvan_Physics_MemoryPool&) = delete;
    Orvan_Physics_MemoryPool& operator=(const Orvan_Physics_MemoryPool&) = delete;

    // Null once the block is used up; the position never passes the end.
    void* Allocate(std::size_t uBytes);
    template <typename T> T* Allocate()
    {
        void* p = Allocate(sizeof(T));
        return p != nullptr ? new (p) T : nullptr;
    }
    void Rewind() { m_uUsed = 0; }
    std::size_t GetBytesUsed() const { return m_uUsed; }

private:
    unsigned char* m_pucBlock;
    std::size_t m_uSize;
    std::size_t m_uUsed = 0;
};

class Orvan_Physics_Island
{
public:
    struct MemberEntry
    {
        Orvan_Physics_RigidBodyInstance* pxBody;
        MemberEntry* pxNext;
    };
    struct PairingEntry
    {
        Orvan_Physics_Pairing* pxPairing;
        PairingEntry* pxNext;
    };

    // An island holding only the body, pushed at the head of the list and
    // linked from the body; null (and the body left without) when the
    // island memory is used up.
    static Orvan_Physics_Island* CreateForBody(Orvan_Physics_RigidBodyInstance* pxBody);
    // Rewinds the memory; the list becomes empty.
    static void ResetAll();
    // An island with no members and no pairings, pushed at the head of the
    // list; null when the island memory is used up.
    static Orvan_Physics_Island* Create();

    // At the head of the member list; false (and left out) when the memory
    // is used up.
    bool AddMember(Orvan_Physics_RigidBodyInstance* pxBody);
    // At the head of the pairing list, likewise.
    bool AddPairing(Orvan_Physics_Pairing* pxPairing);
    // The other island's members (their links moved here) and pairings go
    // after this island's own; the other stays in the list, empty.
    void Absorb(Orvan_Physics_Island* pxOther);

    MemberEntry* m_pxFirstMember;
    PairingEntry* m_pxFirstPairing;
    Orvan_Physics_Island* m_pxNext;
    // The lists' last entries, so that merging does not walk them.
    MemberEntry* m_pxLastMember;
    PairingEntry* m_pxLastPairing;

    // Room for the console's island records on a 64-bit host.
    static constexpr std::size_t MEMORY_BYTES = 262144;
    static Orvan_Physics_MemoryPool s_xMemory;
    static Orvan_Physics_Island* s_pxFirstIsland;
};
