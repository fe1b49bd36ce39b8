#pragma once
// Runs one character's moves: owns every move by its name hash, the
// initial moves (tried newest first when none runs) and at most one current
// move. Each frame it gathers the attractors near its owner, advances the
// current move or starts an initial one, and copies the move's position,
// orientation and velocity into its outputs for the owner. Move-start
// (0x8040) and move-abort (0x8041) messages start and end moves; one that
// arrives while the current move updates is handled right after it.
#include "engine/core/Orvan_List.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Vector.h"

class Dosk_ClientEntity_Actor;
class Dosk_Move;
class Orvan_Attractor_Compiled;
struct Orvan_Message;

class Dosk_Movement_System
{
public:
    static constexpr u32 MAX_CACHED_ATTRACTORS = 16;
    static constexpr float ATTRACTOR_BOX_GROWTH = 1.0f;
    static constexpr u32 NO_ANIM_HASH = 3507;

    explicit Dosk_Movement_System(Dosk_ClientEntity_Actor* pxOwner);
    // Deletes every registered move; the current move is not aborted.
    virtual ~Dosk_Movement_System();
    Dosk_Movement_System(const Dosk_Movement_System&) = delete;
    Dosk_Movement_System& operator=(const Dosk_Movement_System&) = delete;

    // Aborts and drops the current move.
    void Reset();

    // Called by every move's constructor; the first move under a hash keeps it.
    void AddMove(Dosk_Move* pxMove);
    // Tried before every move added earlier.
    void AddInitialMove(Dosk_Move* pxMove);

    Dosk_Move* GetMove(unsigned int uHash) const;
    Dosk_ClientEntity_Actor* GetOwner() const { return m_pxOwner; }
    Dosk_Move* GetCurrentMove() const { return m_pxCurrentMove; }
    // 999 without an owner.
    unsigned int GetOwnerGuid() const;
    u32 GetNumInitialMoves() const { return m_xInitialMoves.GetCount(); }

    // Where the owner would stand after playing a table animation to a
    // parametric time from a pose.
    void GetAnimEndPosition(Orvan_Vector_3& rxOut, unsigned int uAnim, const Orvan_Vector_3& xPosition,
                            const Orvan_Matrix_3x3& xOrientation, float fTime) const;

    typedef bool (*AttractorFilter)(const Orvan_Attractor_Compiled*);
    typedef int (*AttractorCompare)(const void*, const void*);
    // The cached attractors of a type that pass the filter, moved to the
    // front of the cache: without a compare function at most the first,
    // with one every match sorted by it. False when none passes.
    bool GetCachedAttractors(unsigned int uType, AttractorFilter pfnFilter, AttractorCompare pfnCompare,
                             const Orvan_Attractor_Compiled* const** pppxOut, unsigned int* puCount) const;
    const Orvan_Attractor_Compiled* GetBestCachedAttractor(unsigned int uType, AttractorFilter pfnFilter,
                                                           AttractorCompare pfnCompare) const;
    // The owner whose system runs the filter and compare callbacks; null otherwise.
    static Dosk_ClientEntity_Actor* GetCallbackActor() { return g_pxActorForCallback; }
    static void _AttractorMove_CacheCallback(void* pUser, const Orvan_Attractor_Compiled* pxAttractor);
    u32 GetNumCachedAttractors() const { return m_uNumCachedAttractors; }

    void Update();
    // True when the message was taken.
    bool HandleMessage(const Orvan_Message* pxMessage);
    // False without a move or when an unforced abort is refused.
    bool AbortCurrentMove(bool bForce);

    Orvan_Vector_3 m_xOutputPosition{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xOutputVelocity{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOutputOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

private:
    // Takes the move as current and outputs its pose with zero velocity.
    void OutputStartedMove(Dosk_Move* pxMove);
    static bool DeleteMove_Traverse(unsigned int uHash, Dosk_Move** ppxMove, void* pUser);

    Orvan_List<Dosk_Move> m_xInitialMoves;
    Orvan_TemplateHashTree<Dosk_Move*> m_xMoveTree;
    Dosk_ClientEntity_Actor* m_pxOwner;
    Dosk_Move* m_pxCurrentMove = nullptr;
    bool m_bUpdating = false;
    Orvan_Message* m_pxDeferredMessage = nullptr;
    mutable u32 m_uNumCachedAttractors = 0;
    mutable const Orvan_Attractor_Compiled* m_apxCachedAttractors[MAX_CACHED_ATTRACTORS] = {};

    static Dosk_ClientEntity_Actor* g_pxActorForCallback;
};
