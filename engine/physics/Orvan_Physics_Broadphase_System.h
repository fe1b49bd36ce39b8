#pragma once
// The broadphase: two spatial hashes of axis-aligned cells 4 units on a side,
// one of the static bodies (rebuilt only when a static body changed) and one
// of the externally controlled and moving bodies (emptied and refilled every
// step). A body is listed once in every cell its step box touches; adding a
// body offers it a pairing with every body already listed in its cells. The
// hashes also answer which bodies an oriented box overlaps, and the broadphase
// queries of game code and actor movement.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"

class Orvan_OBB;
class Orvan_Physics_RigidBodyInstance;

class Orvan_Physics_SpatialHash
{
public:
    // Cells go to buckets by their key alone, so the entries of one cell
    // lie in one bucket in the order they were listed whatever the number
    // of buckets; enough buckets keep a crowded hash from walking most of
    // its entries for every cell.
    static constexpr u32 BUCKET_BITS = 14;
    static constexpr u32 BUCKET_COUNT = 1u << BUCKET_BITS;
    // The console's 128 KB block of three-word entries: the pool's room at
    // the start. A crowded step doubles it (kept for the steps after), up to
    // the most entries an index can name, so that no body is left out.
    static constexpr u32 ENTRY_COUNT = 10922;
    static constexpr u32 MOST_ENTRIES = 0x7FFFFFFEu;
    static constexpr float INVERSE_CELL_SIZE = 0.25f;
    // A box longer than this along any axis is never listed.
    static constexpr float LONGEST_BOX = 60.0f;
    // Key steps of one cell along x, y and z.
    static constexpr u32 KEY_X = 7, KEY_Y = 503, KEY_Z = 24847;

    // Entries and buckets link by index (plus one, 0 for none), to keep the
    // hash small enough to stay in the cache with many bodies.
    struct Entry
    {
        Orvan_Physics_RigidBodyInstance* pxBody;
        u32 uKey;
        // The next entry of the bucket, and in the top bit whether the body
        // is externally controlled: kept in step with the body, so that a
        // query for those bodies need not visit the others.
        u32 uNextAndKind;
        bool IsExternal() const { return (uNextAndKind & EXTERNAL) != 0; }
    };
    static constexpr u32 EXTERNAL = 0x80000000u;

    // The cells a box touches, each index from the lower to the upper bound.
    struct CellRange
    {
        int x0, x1, y0, y1, z0, z1;
        // Cells in the range (0 when a bound passes the other).
        u64 GetCount() const;
    };

    explicit Orvan_Physics_SpatialHash(const char* pszName, u32 uMostEntries = MOST_ENTRIES);
    ~Orvan_Physics_SpatialHash();
    Orvan_Physics_SpatialHash(const Orvan_Physics_SpatialHash&) = delete;
    Orvan_Physics_SpatialHash& operator=(const Orvan_Physics_SpatialHash&) = delete;

    // Empties every bucket and rewinds the entry pool, at the same cost
    // however many entries the hash held.
    void Reset();
    // Drops every entry of the body (a body destroyed between steps).
    void Remove(const Orvan_Physics_RigidBodyInstance* pxBody);
    // The body's entries take its kind afresh.
    void Refresh(const Orvan_Physics_RigidBodyInstance* pxBody);

    // Index of the cell holding the coordinate: c/4 rounded half away from
    // zero, truncated, saturating at the int limits.
    static int CellIndex(float c);
    static u32 CellKey(int ix, int iy, int iz);
    // False when the box covers no cell: a coordinate that is not a number,
    // or a bound that saturated.
    static bool GetCellRange(const Orvan_Bounding_Box& xBox, CellRange& rxRange);

    static u32 BucketOf(u32 uKey) { return (uKey * 0x9E3779B1u) >> (32 - BUCKET_BITS); }
    // The first entry of the bucket and the one after an entry; null at the end.
    const Entry* GetBucket(u32 uBucket) const
    {
        const Bucket& b = m_axBuckets[uBucket];
        return b.uGeneration == m_uGeneration ? At(b.uHead) : nullptr;
    }
    const Entry* GetNext(const Entry* pxEntry) const { return At(pxEntry->uNextAndKind & ~EXTERNAL); }
    // Lists the entry at the head of the bucket.
    void Link(u32 uBucket, Entry* pxEntry);
    u32 GetEntriesUsed() const { return m_uNextFree; }
    // Entries the pool has room for before it must grow again.
    u32 GetEntriesHeld() const { return m_uCapacity; }

    // A bucket holds entries only when it was written since the last reset.
    struct Bucket
    {
        u32 uHead;
        u32 uGeneration;
    };
    Bucket m_axBuckets[BUCKET_COUNT];
    u32 m_uGeneration = 0;
    Entry* m_pxPool;
    u32 m_uCapacity;
    u32 m_uMostEntries;
    u32 m_uNextFree = 0;
    // Running out is reported once, until the physics system's next reset.
    bool m_bReportedFull = false;
    const char* m_pszName;

    // The next pool entry, the pool grown when it is used up; null (reported
    // once) only when it can grow no more. Entries already taken keep their
    // indices, though not their addresses.
    Entry* TakeEntry();

private:
    const Entry* At(u32 uIndexPlusOne) const { return uIndexPlusOne != 0 ? &m_pxPool[uIndexPlusOne - 1] : nullptr; }
    Entry* At(u32 uIndexPlusOne) { return uIndexPlusOne != 0 ? &m_pxPool[uIndexPlusOne - 1] : nullptr; }
};

extern Orvan_Physics_SpatialHash g_xStaticObjects_SpatialHash;
extern Orvan_Physics_SpatialHash g_xDynamicObjects_SpatialHash;

class Orvan_Physics_Broadphase_System
{
public:
    // Both hashes (and their running-out reports) at a level reset.
    static void Reset();
    static void ResetDynamicBroadphase();
    static void ResetStaticBroadphase();
    // Offers the body pairings with the bodies listed in its cells
    // (bFindPairings, smaller handle first) and lists it there (bInsert).
    static void AddObjectToStaticBroadphase(Orvan_Physics_RigidBodyInstance* pxBody, bool bFindPairings, bool bInsert);
    static void AddObjectToDynamicBroadphase(Orvan_Physics_RigidBodyInstance* pxBody, bool bFindPairings, bool bInsert);
    // True when the box overlaps a body of the dynamic hash, or of the
    // static hash (brought up to date first), other than the one with the
    // handle and not ignored.
    static bool DoesOBBIntersectDynamicObjects(const Orvan_OBB& xBox, int iHandleToIgnore);
    static bool DoesOBBIntersectStaticObjects(const Orvan_OBB& xBox, int iHandleToIgnore);
    // A body going away leaves neither hash holding it.
    static void RemoveObject(const Orvan_Physics_RigidBodyInstance* pxBody);
    // After the body's type changed.
    static void RefreshObject(const Orvan_Physics_RigidBodyInstance* pxBody);
};

class Orvan_Physics_Broadphase_Entry
{
public:
    Orvan_Physics_RigidBodyInstance* GetInstance() const { return m_pxInstance; }
    const Orvan_Physics_Broadphase_Entry* GetNextEntry() const { return m_pxNext; }

    Orvan_Physics_RigidBodyInstance* m_pxInstance;
    Orvan_Physics_Broadphase_Entry* m_pxNext;
};

// The bodies whose step boxes overlap a box (touching counts), each once, in
// the reverse of the order they were found. A caller keeps one on its stack
// and may make it again as often as it likes.
class Orvan_Physics_Broadphase_Query
{
public:
    Orvan_Physics_Broadphase_Query() = default;
    ~Orvan_Physics_Broadphase_Query() { Free(); }
    Orvan_Physics_Broadphase_Query(const Orvan_Physics_Broadphase_Query&) = delete;
    Orvan_Physics_Broadphase_Query& operator=(const Orvan_Physics_Broadphase_Query&) = delete;

    // Static bodies (the static hash), externally controlled ones (the
    // dynamic hash), actors and other moving bodies (the dynamic body list).
    void MakeQuery(const Orvan_Bounding_Box& xBox, bool bStatic, bool bExternallyControlled, bool bActors,
                   bool bOthers);
    // What blocks an actor: static bodies always; externally controlled
    // ones, actors, and moving bodies actors cannot push, as asked.
    void MakeQuery_StandardActorMovement(const Orvan_Bounding_Box& xBox, bool bExternallyControlled, bool bActors,
                                         bool bOthers);
    const Orvan_Physics_Broadphase_Entry* GetFirstEntry() const { return m_pxFirst; }

private:
    void Free();
    void Begin();
    void FromHash(const Orvan_Physics_SpatialHash& rxHash, const Orvan_Bounding_Box& xBox, bool bExternalOnly);
    void Offer(Orvan_Physics_RigidBodyInstance* pxBody, const Orvan_Bounding_Box& xBox);

    Orvan_Physics_Broadphase_Entry* m_pxFirst = nullptr;
    // Set when a result could not be had: nothing more is collected.
    bool m_bFull = false;
    u32 m_uStamp = 0;
};
