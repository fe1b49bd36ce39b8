#pragma once
// The node of a behaviour tree. Children hang from a first-child /
// next-sibling chain; the roots of a brain's trees are chained through their
// next-on-stack link. The Do walks drive a whole subtree and call the
// virtual of the same name on each node; the virtuals hold a class's own
// work. A behaviour is made and released only through its brain's factory.
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Stream;
class Orvan_RecordCodec;
struct Orvan_Message;

class Rulk_Behaviour
{
public:
    // The flag word: the type id in bits 0-15, the states above.
    static constexpr u32 TYPE_MASK = 0xFFFFu;
    static constexpr u32 FLAG_FAILED = 0x08000000u;
    static constexpr u32 FLAG_FINISHED = 0x10000000u;
    static constexpr u32 FLAG_MADE = 0x20000000u;
    static constexpr u32 FLAG_PAUSED = 0x40000000u;
    static constexpr u32 FLAG_ACTIVE = 0x80000000u;
    static constexpr i32 RECORD_VERSION = 1;

    // Takes the next unique id (the first behaviour ever made has 1).
    explicit Rulk_Behaviour(u32 uType);
    // Releasing a behaviour never frees its children.
    virtual ~Rulk_Behaviour() = default;

    Rulk_Behaviour(const Rulk_Behaviour&) = delete;
    Rulk_Behaviour& operator=(const Rulk_Behaviour&) = delete;

    // The save record: version 1 and the flag word. Reading keeps this
    // behaviour's own type id; another version leaves the flags alone.
    // Classes that keep more state describe it after this record.
    virtual void DescribeRecord(Orvan_RecordCodec& rxRecord);
    virtual bool HandleMessage(const Orvan_Message* pxMessage) { return false; }
    virtual bool Activate() { return true; }
    virtual void Deactivate() {}
    virtual void Pause() {}
    virtual void Unpause() {}
    virtual void PerFrameUpdate(float fDt) {}
    virtual void Update(float fDt) {}

    // The save record on a chunk stream.
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;

    // An active behaviour answers true at once; a paused one is unpaused
    // instead. Otherwise it is marked active and its Activate runs: false
    // returns at once, leaving the active bit set and the children alone.
    // Then paused, finished and failed are cleared and every child is
    // activated (all of them; true only when each was).
    bool DoActivate();
    // Children first, then this one; a paused subtree is unpaused first.
    void DoDeactivate();
    // Only an active, unpaused subtree: children depth first, then this.
    void DoPause();
    // Only a paused one: this, then the paused children.
    void DoUnpause();
    // Active and unpaused subtrees only, children before their parent.
    void DoPerFrameUpdate(float fDt);
    void DoUpdate(float fDt);
    // The parent first, then every child, also after one took it. An
    // inactive behaviour takes nothing unless forced (a configuration).
    bool DoHandleMessage(const Orvan_Message* pxMessage, bool bForce);

    // Tree edits; none activates, deactivates or frees anything.
    void LinkChild(Rulk_Behaviour* pxBehaviour);
    void LinkSibling(Rulk_Behaviour* pxBehaviour);
    // Anywhere in this subtree; the unlinked behaviour keeps its children.
    bool UnlinkChild(Rulk_Behaviour* pxBehaviour);
    // Among the siblings that follow this one.
    bool UnlinkSibling(Rulk_Behaviour* pxBehaviour);
    // Below pxStart: its direct children first, then (recursive) the whole
    // subtree of each child in turn. This behaviour is not looked at.
    Rulk_Behaviour* GetChildWithType(Rulk_Behaviour* pxStart, u32 uType, bool bRecursive) const;
    Rulk_Behaviour* GetSiblingWithType(u32 uType) const;
    Rulk_Behaviour* UnlinkChildWithType(Rulk_Behaviour* pxStart, u32 uType, bool bRecursive);
    Rulk_Behaviour* UnlinkSiblingWithType(u32 uType);

    u32 GetUniqueID() const { return m_uUniqueID; }
    u32 GetFlags() const { return m_uFlags; }
    u32 GetType() const { return m_uFlags & TYPE_MASK; }
    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    bool IsPaused() const { return (m_uFlags & FLAG_PAUSED) != 0; }
    bool IsFinished() const { return (m_uFlags & FLAG_FINISHED) != 0; }
    bool IsFailed() const { return (m_uFlags & FLAG_FAILED) != 0; }
    bool IsFinishedOrFailed() const { return (m_uFlags & (FLAG_FINISHED | FLAG_FAILED)) != 0; }
    void SetFinished() { m_uFlags |= FLAG_FINISHED; }
    void SetFailed() { m_uFlags |= FLAG_FAILED; }
    // A parent that sends a finished child on again.
    void ClearFinishedAndFailed() { m_uFlags &= ~(FLAG_FINISHED | FLAG_FAILED); }

    Rulk_Behaviour* GetFirstChild() const { return m_pxFirstChild; }
    Rulk_Behaviour* GetNextSibling() const { return m_pxNextSibling; }
    Rulk_Behaviour* GetNextOnStack() const { return m_pxNextOnStack; }
    void SetNextOnStack(Rulk_Behaviour* pxBehaviour) { m_pxNextOnStack = pxBehaviour; }

protected:
    u32 m_uUniqueID;
    u32 m_uFlags;

private:
    Rulk_Behaviour* m_pxNextSibling = nullptr;
    Rulk_Behaviour* m_pxFirstChild = nullptr;
    Rulk_Behaviour* m_pxNextOnStack = nullptr;
};
