/*
 * Drives one actor's moves frame by frame. Update refills the attractor cache, lets the current
 * move advance or hand over to a successor, then handles a message held back during that step, and
 * tries the initial moves only when no move is left. Whichever move is current afterwards supplies
 * the pose in the output members. HandleMessage works on the same state and can replace or abort
 * the current move. The attractor queries reorder the shared cache in place, so a result holds
 * only until the next query or Update.
 */
#include "game/actors/Dosk_Movement_System.h"

#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Moves.h"
#include "game/core/Dosk_Game_Core.h"

#include <cstdlib>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_Actor* Dosk_Movement_System::g_pxActorForCallback = nullptr;

Dosk_Movement_System::Dosk_Movement_System(Dosk_ClientEntity_Actor* pxOwner) : m_pxOwner(pxOwner) {}

bool Dosk_Movement_System::DeleteMove_Traverse(unsigned int, Dosk_Move** ppxMove, void*)
{
    // Clearing the slot leaves no dangling pointer in the tree between this pass and the Reset
    // that follows it.
    delete *ppxMove;
    *ppxMove = nullptr;
    return true;
}

Dosk_Movement_System::~Dosk_Movement_System()
{
    m_pxCurrentMove = nullptr;
    // The tree owns the moves. The initial list merely points at moves registered there, so it is
    // cleared without deleting anything.
    m_xMoveTree.Traverse(&DeleteMove_Traverse, nullptr);
    if (m_pxDeferredMessage != nullptr)
        Orvan_Network::DestroyMessage(m_pxDeferredMessage);
    m_xMoveTree.Reset();
    m_xInitialMoves.Clear();
}

void Dosk_Movement_System::Reset()
{
    if (m_pxCurrentMove != nullptr)
    {
        // Abort runs while the move is still current. No successor is asked for, so the next
        // Update that may use moves goes straight to the initial ones.
        m_pxCurrentMove->Abort();
        m_pxCurrentMove = nullptr;
    }
}

void Dosk_Movement_System::AddMove(Dosk_Move* pxMove)
{
    // Runs inside Dosk_Move's constructor, before the derived part exists, so nothing but the hash
    // may be relied on here.
    if (pxMove == nullptr || m_xMoveTree.GetDataByHash(pxMove->GetHash(), true) != nullptr)
        return;
    if (Dosk_Move** ppxSlot = m_xMoveTree.Insert(pxMove->GetHash()))
        *ppxSlot = pxMove;
}

void Dosk_Movement_System::AddInitialMove(Dosk_Move* pxMove) { m_xInitialMoves.PushHead(pxMove); }

Dosk_Move* Dosk_Movement_System::GetMove(unsigned int uHash) const
{
    Dosk_Move* const* ppxMove = m_xMoveTree.GetDataByHash(uHash, true);
    return ppxMove != nullptr ? *ppxMove : nullptr;
}

unsigned int Dosk_Movement_System::GetOwnerGuid() const { return m_pxOwner != nullptr ? m_pxOwner->GetGUID() : 999u; }

void Dosk_Movement_System::_AttractorMove_CacheCallback(void* pUser, const Orvan_Attractor_Compiled* pxAttractor)
{
    Dosk_Movement_System* pxSystem = static_cast<Dosk_Movement_System*>(pUser);
    // Once the cache is full, further attractors are dropped without notice. With 20 in the box,
    // the last 4 reported never reach a query, however near they are.
    if (pxSystem->m_uNumCachedAttractors < MAX_CACHED_ATTRACTORS)
        pxSystem->m_apxCachedAttractors[pxSystem->m_uNumCachedAttractors++] = pxAttractor;
}

bool Dosk_Movement_System::GetCachedAttractors(unsigned int uType, AttractorFilter pfnFilter,
                                               AttractorCompare pfnCompare,
                                               const Orvan_Attractor_Compiled* const** pppxOut,
                                               unsigned int* puCount) const
{
    // The filter and compare functions take no user pointer, so the owner is passed to them
    // through this static. Both ways out of the function have to clear it again.
    g_pxActorForCallback = m_pxOwner;
    u32 n = 0;
    for (u32 i = 0; i < m_uNumCachedAttractors; ++i)
    {
        const Orvan_Attractor_Compiled* pxAttractor = m_apxCachedAttractors[i];
        if (pxAttractor->m_uType != uType || (pfnFilter != nullptr && !pfnFilter(pxAttractor)))
            continue;
        // Swaps each match into the front part [0, n). As n never exceeds i, no entry is lost and
        // the cache stays complete for queries about other types. With b and d matching in [a, b,
        // c, d], the order becomes [b, a, c, d] and then [b, d, c, a], with n = 2.
        m_apxCachedAttractors[i] = m_apxCachedAttractors[n];
        m_apxCachedAttractors[n] = pxAttractor;
        ++n;
        // The match found here is the first in the present order, which earlier queries may have
        // changed.
        if (pfnCompare == nullptr)
            break;
    }
    // Set even when nothing matched, so the caller has to go by the count or the return value and
    // not by this pointer.
    if (pppxOut != nullptr)
        *pppxOut = m_apxCachedAttractors;
    if (puCount != nullptr)
        *puCount = n;
    if (n == 0)
    {
        g_pxActorForCallback = nullptr;
        return false;
    }
    // qsort, not std::sort: some compare functions are not strict orderings.
    if (pfnCompare != nullptr)
        std::qsort(m_apxCachedAttractors, n, sizeof(m_apxCachedAttractors[0]), pfnCompare);
    g_pxActorForCallback = nullptr;
    return true;
}

const Orvan_Attractor_Compiled* Dosk_Movement_System::GetBestCachedAttractor(unsigned int uType,
                                                                           AttractorFilter pfnFilter,
                                                                           AttractorCompare pfnCompare) const
{
    const Orvan_Attractor_Compiled* const* ppxFound = nullptr;
    unsigned int uCount = 0;
    if (!GetCachedAttractors(uType, pfnFilter, pfnCompare, &ppxFound, &uCount))
        return nullptr;
    // The sort is ascending, so a compare function has to rank the preferred attractor as the
    // smallest.
    return ppxFound[0];
}

void Dosk_Movement_System::GetAnimEndPosition(Orvan_Vector_3& rxOut, unsigned int uAnim,
                                              const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                              float fTime) const
{
    // The fallback for every early return below: without an owner, animation, skin or offset the
    // result is the starting position.
    rxOut = xPosition;
    if (m_pxOwner == nullptr)
        return;
    u32 uHash = NO_ANIM_HASH;
    u8 ucFlags = Orvan_AnimTable::s_xDefaultAnimFlags;
    m_pxOwner->LookUpAnim(uAnim, uHash, ucFlags);
    const Orvan_Hierarchy_Anim* pxAnim = Orvan_Animation_System::s_xHandler.GetAnimationByHash(uHash);
    const Orvan_Animation* pxAnimation = m_pxOwner->GetAnimation();
    if (pxAnim == nullptr || pxAnimation == nullptr || pxAnimation->GetSkin() == nullptr)
        return;
    Orvan_Vector_3 xOffset(0.0f, 0.0f, 0.0f);
    if (!pxAnim->GetMovementOffset(pxAnimation->GetSkin(), fTime, &xOffset, nullptr, (ucFlags & 0x80) != 0))
        return;
    // The offset is in the animation's own frame and has to be turned before it is added. With an
    // identity orientation, position (5, 0, 0) and offset (0, 0, 2) give (5, 0, 2).
    const Orvan_Vector_3 xTurned = xOrientation * xOffset;
    rxOut = Orvan_Vector_3(xPosition.x + xTurned.x, xPosition.y + xTurned.y, xPosition.z + xTurned.z);
}

void Dosk_Movement_System::OutputStartedMove(Dosk_Move* pxMove)
{
    pxMove->GetPosition(m_xOutputPosition);
    pxMove->GetOrient(m_xOutputOrientation);
    // The velocity stays zero until the next Update asks the move for it.
    m_xOutputVelocity = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    m_pxCurrentMove = pxMove;
}

void Dosk_Movement_System::Update()
{
    if (m_pxOwner != nullptr)
        if (const Orvan_Physics_Object* pxPhysics = m_pxOwner->GetPhysicsObject())
        {
            // A copy, so growing it leaves the physics object's own box alone. The cache is
            // refilled before the check for usable moves.
            Orvan_Bounding_Box xBox = pxPhysics->GetBoundingBox();
            xBox.Grow(ATTRACTOR_BOX_GROWTH);
            m_uNumCachedAttractors = 0;
            if (Orvan_Attractor_System::s_pxInstance != nullptr)
                Orvan_Attractor_System::s_pxInstance->CollectAttractors(xBox, &_AttractorMove_CacheCallback, this);
        }
    if (m_pxOwner == nullptr)
        return;
    if (!m_pxOwner->CanCurrentlyUseMoves())
    {
        Reset();
        // A held-back message is dropped too; otherwise it would start or end a move later, once
        // the owner can use moves again.
        if (m_pxDeferredMessage != nullptr)
        {
            Orvan_Network::DestroyMessage(m_pxDeferredMessage);
            m_pxDeferredMessage = nullptr;
        }
        return;
    }

    // While this is set, HandleMessage stores messages instead of acting on them. Acting at once
    // would abort or replace the move whose Update is still running.
    m_bUpdating = true;
    // The result is the move itself, a successor that has already been started, or null when the
    // move has ended.
    if (m_pxCurrentMove != nullptr)
        m_pxCurrentMove = m_pxCurrentMove->Update();
    m_bUpdating = false;

    if (Orvan_Message* pxDeferred = m_pxDeferredMessage)
    {
        // Detached first, and handled with m_bUpdating already false; otherwise HandleMessage
        // would store a copy again instead of acting on it.
        m_pxDeferredMessage = nullptr;
        HandleMessage(pxDeferred);
        Orvan_Network::DestroyMessage(pxDeferred);
    }

    if (m_pxCurrentMove != nullptr)
    {
        m_pxCurrentMove->GetPosition(m_xOutputPosition);
        m_pxCurrentMove->GetOrient(m_xOutputOrientation);
        m_pxCurrentMove->GetVelocity(m_xOutputVelocity);
        return;
    }

    // A pause holds back just the start of initial moves; a current move has already been updated
    // and output above.
    if (Dosk_Game_Core::IsPaused())
        return;
    // The search ends at the first willing move. If its Start then fails, no other candidate is
    // tried until the next Update.
    Dosk_Move* pxStart = nullptr;
    for (auto* pxNode = m_xInitialMoves.GetHead(); pxNode != nullptr && pxStart == nullptr; pxNode = pxNode->pxNext)
        if (pxNode->pxData != nullptr && pxNode->pxData->ShouldStart(nullptr))
            pxStart = pxNode->pxData;
    if (pxStart == nullptr)
        return;
    if (pxStart->Start(nullptr))
    {
        // Successors and moves started by a message are not announced by this class; an initial
        // move is, because the decision was taken here.
        pxStart->SendStartMsg();
        OutputStartedMove(pxStart);
    }
    else
        pxStart->Abort();
}

bool Dosk_Movement_System::HandleMessage(const Orvan_Message* pxMessage)
{
    if (m_pxOwner == nullptr || pxMessage == nullptr)
        return false;
    if (pxMessage->uType != Dosk_Msg_Move_Start::TYPE_START && pxMessage->uType != Dosk_Msg_Move_Start::TYPE_ABORT)
        return false;
    // A payload shorter than its layout is taken and ignored.
    const u32 uNeeded = pxMessage->uType == Dosk_Msg_Move_Start::TYPE_START ? Dosk_Msg_Move_Start::SIZE
                                                                           : Dosk_Msg_Move_Start::ABORT_SIZE;
    if (!pxMessage->HasData(uNeeded))
        return true;
    const Dosk_Msg_Move_Start xMsg(pxMessage->GetData(), pxMessage->uDataSize);
    // SendStartMsg and Abort set the echo flag on what they send. Without this test, a returning
    // start message would restart the move that sent it.
    if (xMsg.IsEcho())
        return true;

    if (m_bUpdating)
    {
        // There is one slot and the latest message wins: a start followed by an abort within the
        // same step leaves just the abort to handle.
        if (m_pxDeferredMessage != nullptr)
            Orvan_Network::DestroyMessage(m_pxDeferredMessage);
        m_pxDeferredMessage = Orvan_Network::DuplicateMessage(pxMessage, false);
        return true;
    }

    if (pxMessage->uType == Dosk_Msg_Move_Start::TYPE_ABORT)
    {
        Reset();
        return true;
    }

    if (!m_pxOwner->CanCurrentlyUseMoves())
        return true;
    Dosk_Move* pxMove = GetMove(xMsg.GetHash());
    // A known move that refuses leaves the current one running. An unknown hash does not return
    // here: it goes on to abort the current move and starts nothing.
    if (pxMove != nullptr && !pxMove->ShouldStart(&xMsg))
        return true;
    if (m_pxCurrentMove != nullptr)
    {
        // A forced start skips the current move's say. If the message names the current move
        // itself, that move is aborted and started afresh.
        if (!xMsg.IsForced() && !m_pxCurrentMove->CanBeAborted())
            return true;
        m_pxCurrentMove->Abort();
        if (pxMove == nullptr)
            m_pxCurrentMove = nullptr;
    }
    if (pxMove != nullptr)
    {
        // The aborted move is still current while the new one starts, so
        // the new one records it as its previous move.
        if (pxMove->Start(&xMsg))
            OutputStartedMove(pxMove);
        else
        {
            // The old move is already aborted, so nothing is current now and the initial moves get
            // their turn.
            pxMove->Abort();
            m_pxCurrentMove = nullptr;
        }
    }
    return true;
}

bool Dosk_Movement_System::AbortCurrentMove(bool bForce)
{
    if (m_pxCurrentMove == nullptr)
        return false;
    if (!bForce && !m_pxCurrentMove->CanBeAborted())
        return false;
    // The output members keep their last values until another move is output.
    m_pxCurrentMove->Abort();
    m_pxCurrentMove = nullptr;
    return true;
}
