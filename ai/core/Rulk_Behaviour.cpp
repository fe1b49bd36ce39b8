/*
 * Runs a tree of behaviours by walking subtrees and keeping each node's state in one flag word.
 * The Do methods test and change the flags, call the node's own virtual and recurse through
 * ForEachChild; activating, unpausing and messages serve the parent first, the other walks the
 * children first. The link and unlink methods edit pointers only, so whoever unlinks a node still
 * has to deactivate and release it. One record description serves both saving and loading.
 */
#include "ai/core/Rulk_Behaviour.h"

#include "ai/core/Rulk_Brain.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Each child in turn, its next sibling read first: a child may unlink itself
// on the way.
template <class Fn>
void ForEachChild(Rulk_Behaviour* pxFirst, Fn fnVisit)
{
    for (Rulk_Behaviour* pxChild = pxFirst; pxChild;)
    {
        // Covers only the removal of the visited child itself: the visit must not destroy the next
        // sibling, which is reached through this saved pointer.
        Rulk_Behaviour* pxNext = pxChild->GetNextSibling();
        fnVisit(*pxChild);
        pxChild = pxNext;
    }
}
} // namespace

// Type bits above 15 are dropped so they cannot set a state: type 3 gives the flag word
// 0x20000003.
Rulk_Behaviour::Rulk_Behaviour(u32 uType)
    : m_uUniqueID(++Rulk_Brain::s_uCurrentBehaviourID), m_uFlags((uType & TYPE_MASK) | FLAG_MADE)
{
}

void Rulk_Behaviour::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(RECORD_VERSION);
    if (iVersion != 1)
        return;
    // Read into a copy, so a failed read leaves the flags as they were. A saved 0x80000003 read by
    // a behaviour of type 5 gives 0x80000005; the state bits are set directly, without a call to
    // Activate.
    u32 uFlags = m_uFlags;
    c.U32(uFlags);
    if (c.IsReading() && c.Ok())
        m_uFlags = (uFlags & ~TYPE_MASK) | (m_uFlags & TYPE_MASK);
}

void Rulk_Behaviour::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_RecordCodec xCodec = Orvan_RecordCodec::StreamReader(rxStream);
    DescribeRecord(xCodec);
}

void Rulk_Behaviour::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_RecordCodec xCodec = Orvan_RecordCodec::StreamWriter(rxStream);
    // The cast lets one description serve both directions; this class's record assigns to the
    // member only when reading.
    const_cast<Rulk_Behaviour*>(this)->DescribeRecord(xCodec);
}

bool Rulk_Behaviour::DoActivate()
{
    if (IsActive())
        return true;
    if (IsPaused())
    {
        DoUnpause();
        return true;
    }
    // Set before Activate runs, so that after a failure DoDeactivate does not return early and can
    // still clean up children Activate had already linked.
    m_uFlags |= FLAG_ACTIVE;
    if (!Activate())
        return false;
    m_uFlags &= ~(FLAG_PAUSED | FLAG_FINISHED | FLAG_FAILED);
    bool bAll = true;
    // The first child is read after Activate, so children linked there are activated too. The call
    // stands left of && so that an earlier failure skips no sibling.
    ForEachChild(m_pxFirstChild, [&](Rulk_Behaviour& rxChild) { bAll = rxChild.DoActivate() && bAll; });
    return bAll;
}

void Rulk_Behaviour::DoDeactivate()
{
    if (!(m_uFlags & (FLAG_ACTIVE | FLAG_PAUSED)))
        return;
    if (!IsActive())
        DoUnpause();
    // A composite's Deactivate destroys its children, so the walk has to come first. The second
    // DoDeactivate each then gets on release finds its flags cleared and returns.
    ForEachChild(m_pxFirstChild, [&](Rulk_Behaviour& rxChild) { rxChild.DoDeactivate(); });
    Deactivate();
    m_uFlags &= ~(FLAG_ACTIVE | FLAG_PAUSED);
}

void Rulk_Behaviour::DoPause()
{
    if (!IsActive() || IsPaused())
        return;
    ForEachChild(m_pxFirstChild, [&](Rulk_Behaviour& rxChild) { rxChild.DoPause(); });
    Pause();
    // The active bit stays set beside the paused one, which is why the update walks test both.
    m_uFlags |= FLAG_PAUSED;
}

void Rulk_Behaviour::DoUnpause()
{
    if (!IsPaused())
        return;
    Unpause();
    m_uFlags &= ~FLAG_PAUSED;
    // A child that was paused on its own before its parent is resumed here as well; nothing
    // records who paused it.
    ForEachChild(m_pxFirstChild, [&](Rulk_Behaviour& rxChild) { rxChild.DoUnpause(); });
}

void Rulk_Behaviour::DoPerFrameUpdate(float fDt)
{
    if (!IsActive() || IsPaused())
        return;
    ForEachChild(m_pxFirstChild, [&](Rulk_Behaviour& rxChild) { rxChild.DoPerFrameUpdate(fDt); });
    PerFrameUpdate(fDt);
}

void Rulk_Behaviour::DoUpdate(float fDt)
{
    if (!IsActive() || IsPaused())
        return;
    ForEachChild(m_pxFirstChild, [&](Rulk_Behaviour& rxChild) { rxChild.DoUpdate(fDt); });
    Update(fDt);
}

bool Rulk_Behaviour::DoHandleMessage(const Orvan_Message* pxMessage, bool bForce)
{
    // Only the active bit counts, so a paused behaviour still takes messages. Refusing here also
    // keeps the message from the whole subtree.
    if (!IsActive() && !bForce)
        return false;
    bool bHandled = HandleMessage(pxMessage);
    ForEachChild(m_pxFirstChild,
                 [&](Rulk_Behaviour& rxChild) { bHandled = rxChild.DoHandleMessage(pxMessage, bForce) || bHandled; });
    return bHandled;
}

void Rulk_Behaviour::LinkChild(Rulk_Behaviour* pxBehaviour)
{
    if (!pxBehaviour)
        return;
    if (!m_pxFirstChild)
        m_pxFirstChild = pxBehaviour;
    else
        m_pxFirstChild->LinkSibling(pxBehaviour);
}

// Appends at the end of the chain. The behaviour must not be in it already: linking the last node
// again would point it at itself, and later walks would never end.
void Rulk_Behaviour::LinkSibling(Rulk_Behaviour* pxBehaviour)
{
    if (!pxBehaviour)
        return;
    Rulk_Behaviour* pxLast = this;
    while (pxLast->m_pxNextSibling)
        pxLast = pxLast->m_pxNextSibling;
    pxLast->m_pxNextSibling = pxBehaviour;
}

bool Rulk_Behaviour::UnlinkChild(Rulk_Behaviour* pxBehaviour)
{
    if (!pxBehaviour || !m_pxFirstChild)
        return false;
    if (m_pxFirstChild == pxBehaviour)
    {
        m_pxFirstChild = pxBehaviour->m_pxNextSibling;
        // Cleared so that linking it elsewhere does not drag its old siblings along.
        pxBehaviour->m_pxNextSibling = nullptr;
        return true;
    }
    if (m_pxFirstChild->UnlinkSibling(pxBehaviour))
        return true;
    for (Rulk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (pxChild->UnlinkChild(pxBehaviour))
            return true;
    return false;
}

bool Rulk_Behaviour::UnlinkSibling(Rulk_Behaviour* pxBehaviour)
{
    for (Rulk_Behaviour* pxAt = this; pxAt->m_pxNextSibling; pxAt = pxAt->m_pxNextSibling)
    {
        if (pxAt->m_pxNextSibling == pxBehaviour)
        {
            pxAt->m_pxNextSibling = pxBehaviour->m_pxNextSibling;
            pxBehaviour->m_pxNextSibling = nullptr;
            return true;
        }
    }
    return false;
}

// Not strictly level by level: below the direct children, a match three levels down under the
// first child is found before one two levels down under the second.
Rulk_Behaviour* Rulk_Behaviour::GetChildWithType(Rulk_Behaviour* pxStart, u32 uType, bool bRecursive) const
{
    if (!pxStart)
        return nullptr;
    for (Rulk_Behaviour* pxChild = pxStart->m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (pxChild->GetType() == uType)
            return pxChild;
    if (!bRecursive)
        return nullptr;
    for (Rulk_Behaviour* pxChild = pxStart->m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (Rulk_Behaviour* pxFound = GetChildWithType(pxChild, uType, true))
            return pxFound;
    return nullptr;
}

Rulk_Behaviour* Rulk_Behaviour::GetSiblingWithType(u32 uType) const
{
    for (Rulk_Behaviour* pxAt = m_pxNextSibling; pxAt; pxAt = pxAt->m_pxNextSibling)
        if (pxAt->GetType() == uType)
            return pxAt;
    return nullptr;
}

// A null start is fine, since the search then finds nothing and pxStart is not used. The result is
// handed over as it was, possibly still active.
Rulk_Behaviour* Rulk_Behaviour::UnlinkChildWithType(Rulk_Behaviour* pxStart, u32 uType, bool bRecursive)
{
    Rulk_Behaviour* pxFound = GetChildWithType(pxStart, uType, bRecursive);
    if (pxFound)
        pxStart->UnlinkChild(pxFound);
    return pxFound;
}

Rulk_Behaviour* Rulk_Behaviour::UnlinkSiblingWithType(u32 uType)
{
    Rulk_Behaviour* pxFound = GetSiblingWithType(uType);
    if (pxFound)
        UnlinkSibling(pxFound);
    return pxFound;
}
