#pragma once
// Islands: the bodies that may touch one another in the current step, with
// the pairings among them. A step's island records are bump-allocated from
// blocks that are rewound at the start of every step.
#include "engine/core/Orvan_Types.h"

#include <cstddef>
#include <cstdint>
#include <new>

class Orvan_Physics_Pairing;
class Orvan_Physics_RigidBodyInstance;

// Memory handed out front to back and taken back all at once. It starts as
// one block; when a step needs more, another block is chained on and kept
// for the steps after, so that a crowded scene costs the heap once rather
// than leaving bodies out of the step.
class Orvan_Physics_MemoryPool
{
public:
    // Blocks of the size given (a larger request gets one of its own size),
    // up to the most bytes in all.
    explicit Orvan_Physics_MemoryPool(std::size_t uBlockBytes, std::size_t uMostBytes = SIZE_MAX);
    ~Orvan_Physics_MemoryPool();
    Orvan_Physics_MemoryPool(const Orvan_Physics_MemoryPool&) = delete;
    Orvan_Physics_MemoryPool& operator=(const Orvan_Physics_MemoryPool&) = delete;

    // Null when no block has room and no other can be had.
    void* Allocate(std::size_t uBytes);
    template <typename T> T* Allocate()
    {
        void* p = Allocate(sizeof(T));
        return p != nullptr ? new (p) T : nullptr;
    }
    void Rewind();
    // Bytes handed out since the last rewind.
    std::size_t GetBytesUsed() const { return m_uHandedOut; }
    // Bytes of every block held.
    std::size_t GetBytesHeld() const { return m_uHeld; }

private:
    struct Block
    {
        unsigned char* pucBytes;
        std::size_t uSize;
        Block* pxNext;
    };
    // The block after the current one with room for the request, taking a
    // new one when none has; null when none can be had.
    Block* NextBlockWithRoom(std::size_t uBytes);

    std::size_t m_uBlockBytes;
    std::size_t m_uMostBytes;
    Block* m_pxFirst = nullptr;
    Block* m_pxCurrent = nullptr;
    std::size_t m_uUsed = 0;
    std::size_t m_uHandedOut = 0;
    std::size_t m_uHeld = 0;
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
    // linked from the body; null (and the body left without) when no
    // memory can be had.
    static Orvan_Physics_Island* CreateForBody(Orvan_Physics_RigidBodyInstance* pxBody);
    // Rewinds the memory; the list becomes empty.
    static void ResetAll();
    // An island with no members and no pairings, pushed at the head of the
    // list; null when no memory can be had.
    static Orvan_Physics_Island* Create();

    // At the head of the member list; false (and left out) when no memory
    // can be had.
    bool AddMember(Orvan_Physics_RigidBodyInstance* pxBody);
    // At the head of the pairing list, likewise.
    bool AddPairing(Orvan_Physics_Pairing* pxPairing);
    // The other island's members (their links moved here) and pairings go
    // after this island's own; the other stays in the list, empty.
    void Absorb(Orvan_Physics_Island* pxOther);

    // The pairings ordered from the bottom of the island up: by how far
    // down the lower of each pairing's two bodies stands along gravity, the
    // lowest first, in list order where that is the same. A body's support is
    // then stopped before the body on it is answered, and a pile settles in
    // one contact iteration instead of one per storey. The list keeps its
    // order when no memory is left to sort it.
    void OrderPairingsFromTheBottom();

    MemberEntry* m_pxFirstMember;
    PairingEntry* m_pxFirstPairing;
    Orvan_Physics_Island* m_pxNext;
    // The lists' last entries, so that merging does not walk them.
    MemberEntry* m_pxLastMember;
    PairingEntry* m_pxLastPairing;

    // The first block: room for the console's island records on a 64-bit
    // host. Larger scenes add blocks.
    static constexpr std::size_t MEMORY_BYTES = 262144;
    static Orvan_Physics_MemoryPool s_xMemory;
    static Orvan_Physics_Island* s_pxFirstIsland;
};
