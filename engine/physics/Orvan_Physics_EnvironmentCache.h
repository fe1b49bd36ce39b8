#pragma once
// The pieces of the static collision world near one box: faces (face ids),
// the edges that take part in edge contacts (pairs of vertex ids) and the
// corners that take part in corner contacts (vertex ids). A moving thing's
// collision code walks these short lists instead of the world's trees. The
// lists are refilled only when the box asked for leaves the box they were
// filled for, so owners ask for a box grown by a margin.
//
// A cache is reset before its first Update, and reset or flushed whenever
// what it cached no longer applies (its flags to ignore or options changed,
// its owner moved by other means than moving).
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

struct Orvan_Physics_EnvironmentCache_Face
{
    u32 m_uFaceID;
    // Records with it set survive a refill; nothing sets it yet.
    u32 m_uKeep;
    // The separating axis to try first in the swept box test, which stores
    // the axis it found.
    u32 m_uHint;
    Orvan_Physics_EnvironmentCache_Face* m_pxNext;
};

struct Orvan_Physics_EnvironmentCache_Edge
{
    // The positions of its two ends; false when the world holds no such
    // vertex.
    bool GetEnds(Orvan_AVector3& rxA, Orvan_AVector3& rxB) const;

    u32 m_uVertexA;
    u32 m_uVertexB;
    u32 m_uKeep;
    Orvan_Physics_EnvironmentCache_Edge* m_pxNext;
};

struct Orvan_Physics_EnvironmentCache_Corner
{
    u32 m_uVertex;
    u32 m_uUnused;
    u32 m_uKeep;
    Orvan_Physics_EnvironmentCache_Corner* m_pxNext;
};

class Orvan_Physics_EnvironmentCache
{
public:
    static constexpr u16 OPTION_FACES_ONLY = 0x8000;
    static constexpr u16 DEFAULT_FLAGS_TO_IGNORE = 0x4;
    static constexpr u32 RECORDS_PER_BLOCK = 32;

    Orvan_Physics_EnvironmentCache() = default;
    // Gives its records back.
    ~Orvan_Physics_EnvironmentCache() { Flush(); }
    Orvan_Physics_EnvironmentCache(const Orvan_Physics_EnvironmentCache&) = delete;
    Orvan_Physics_EnvironmentCache& operator=(const Orvan_Physics_EnvironmentCache&) = delete;

    // Makes the lists cover the box: nothing changes when it lies inside the
    // cached box (touching counts); otherwise the cached box becomes the box
    // grown by a positive margin and the lists are filled anew.
    void Update(const Orvan_Bounding_Box& xBox, float fMargin);
    // Every record back to its pool, the lists and the cached box empty.
    void Flush();
    // Flush, then the default flags to ignore and not faces-only.
    void Reset();

    // Adds a record unless it is listed already: the lists hold the newest
    // first. An edge is added only when it crosses the cached box, whichever
    // order its ends come in; a corner always. A record the pools cannot
    // give is left out.
    void AddFaceToCache(unsigned int uFaceId);
    void AddEdgeToCache(unsigned int uVertexIdA, unsigned int uVertexIdB);
    void AddVertexToCache(unsigned int uVertexId);
    // Removes every record whose keep word is 0.
    void PruneCache();

    Orvan_Physics_EnvironmentCache_Face* GetFaceList() const { return m_pxFaceList; }
    Orvan_Physics_EnvironmentCache_Edge* GetEdgeList() const { return m_pxEdgeList; }
    Orvan_Physics_EnvironmentCache_Corner* GetCornerList() const { return m_pxCornerList; }

    // Owners flush after changing it.
    u16 GetFlagsOfPolysToIgnore() const { return m_uPolyFlagsToIgnore; }
    void SetFlagsOfPolysToIgnore(u16 uFlags) { m_uPolyFlagsToIgnore = uFlags; }

    // Refills since the physics system last cleared the count.
    static u32 s_uNumberOfCacheUpdates;

    Orvan_Bounding_Box m_xCachedBox = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    Orvan_Physics_EnvironmentCache_Face* m_pxFaceList = nullptr;
    Orvan_Physics_EnvironmentCache_Edge* m_pxEdgeList = nullptr;
    Orvan_Physics_EnvironmentCache_Corner* m_pxCornerList = nullptr;
    // Faces whose poly flags share a bit with it are not cached.
    u16 m_uPolyFlagsToIgnore = DEFAULT_FLAGS_TO_IGNORE;
    u16 m_uOptions = 0;
};
