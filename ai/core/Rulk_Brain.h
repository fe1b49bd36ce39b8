#pragma once
// The mind of one AI-driven actor: a stack of behaviour trees of which only
// the top one runs. Pushing a tree pauses the one below; when the top tree
// finishes or fails it is popped and the one below resumes. The brain is the
// AI's message entry for its actor: it handles the brain-level messages and
// offers the rest to its top tree, and messages that arrive while it is
// inside its own update wait in a queue until the update is over. The game
// supplies the behaviour factory.
#include "engine/core/Orvan_List.h"
#include "engine/core/Orvan_Types.h"

#include <cstddef>

class Orvan_Blueprint;
class Orvan_Chunk_Stream;
class Orvan_RecordCodec;
class Rulk_Behaviour;
struct Orvan_Message;

class Rulk_Brain
{
public:
    static constexpr u32 FLAG_CALLBACKS_REGISTERED = 0x10000000u;
    static constexpr u32 FLAG_ACTIVE = 0x20000000u;
    static constexpr u32 FLAG_PAUSED = 0x40000000u;
    static constexpr u32 FLAG_UPDATING = 0x80000000u;
    static constexpr float BEHAVIOUR_UPDATE_INTERVAL = 0.1f;
    static constexpr i32 RECORD_VERSION = 4;

    enum : u16
    {
        MSG_ACTIVATE = 3,
        MSG_DEACTIVATE = 4,
        MSG_PUSH_COMPOSITE = 41,
        MSG_PAUSE = 42,
        MSG_GAMESCENE_DESTINATION = 58,
        MSG_GAMESCENE_TELEPORT = 62,
        MSG_GAMESCENE_ATTRACT = 63,
        MSG_GAMESCENE_RESTART = 79,
    };

    // Joins the AI system's brain list at its head.
    explicit Rulk_Brain(u32 uOwnerGUID);
    // Leaves the brain list and drops any queued message. Shutdown must
    // have emptied the stack before.
    virtual ~Rulk_Brain();

    Rulk_Brain(const Rulk_Brain&) = delete;
    Rulk_Brain& operator=(const Rulk_Brain&) = delete;

    // Registers the behaviour update and becomes active.
    virtual void Initialise();
    virtual void PostLoadInitialise() {}
    // Inactive, unregistered, every tree popped.
    virtual void Shutdown();
    // The top tree's per-frame walk, then the queued messages.
    virtual void DoPerFrameUpdate(float fDt);
    virtual void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint) {}
    // Version 4: the flag word, the root count and per root from the top
    // down its type id and (type not 0) its own record. Versions 1 to 3 are
    // read too. Roots come from the factory, inactive unless their record
    // says otherwise, below those already stacked. A saved type the factory
    // cannot make refuses the record: nothing says how long its data is.
    virtual void DescribeRecord(Orvan_RecordCodec& rxRecord);
    virtual float EvaluateBehaviour(u32 uType) { return 0.0f; }
    // The factory: a new, inactive, unlinked behaviour of the type that has
    // read its configuration (when given); null when none can be made.
    virtual Rulk_Behaviour* CreateBehaviour(u32 uType, const Orvan_Message* pxConfig) = 0;
    // Releases a deactivated, unlinked behaviour of the factory; nulls it.
    virtual void DestroyBehaviour(Rulk_Behaviour*& rpxBehaviour) = 0;
    virtual void RegisterCallbacks();
    virtual void UnregisterCallbacks();
    virtual bool HandleMessage(const Orvan_Message* pxMessage);
    // The top tree's scheduled walk; a finished or failed top is popped.
    virtual void UpdateBehaviours(float fElapsed);

    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;

    // While updating, a copy of the message waits for the end of the update
    // (true; false when no copy could be had); otherwise HandleMessage.
    bool DoHandleMessage(const Orvan_Message* pxMessage);
    // Pauses the top and stacks b above it; b is not activated here.
    void PushBehaviour(Rulk_Behaviour* pxBehaviour);
    // Makes a behaviour and, when it activates, pushes it; a behaviour whose
    // activation fails is deactivated and released. False when nothing was
    // pushed; *pbMade (when asked) says whether the factory made one.
    bool PushNewBehaviour(u32 uType, const Orvan_Message* pxConfig, bool* pbMade = nullptr);
    // The tree below is unpaused, then the old top deactivated and released.
    void PopBehaviour();
    void DestroyAllBehaviours();
    // The behaviour scheduler's callback.
    void DoBehaviourUpdate(float fElapsed);

    // The storage of the largest behaviour class of the library.
    static std::size_t GetLargestCoreBehaviourSize();

    u32 GetOwnerGUID() const { return m_uOwnerGUID; }
    Rulk_Behaviour* GetTopBehaviour() const { return m_pxTop; }
    u32 GetBrainFlags() const { return m_uBrainFlags; }
    // Bits the owner's game code marks (0x200: the actor blocked an attack).
    void AddBrainFlags(u32 uFlags) { m_uBrainFlags |= uFlags; }
    bool IsActive() const { return (m_uBrainFlags & FLAG_ACTIVE) != 0; }
    bool IsPaused() const { return (m_uBrainFlags & FLAG_PAUSED) != 0; }
    bool IsUpdating() const { return (m_uBrainFlags & FLAG_UPDATING) != 0; }
    int GetBehaviourCallbackHandle() const { return m_iBehaviourCallback; }
    u32 GetQueuedMessageCount() const { return m_xQueue.GetCount(); }

    // Numbers every behaviour; never reset.
    static u32 s_uCurrentBehaviourID;

protected:
    // Handles the queued messages in arrival order and destroys them.
    void DrainQueue();
    // Gives the top tree the message (false with an empty stack).
    bool OfferToTop(const Orvan_Message* pxMessage);
    void SetPausedFlag(bool bPaused);

    u32 m_uOwnerGUID;
    int m_iBehaviourCallback = -1;
    Rulk_Behaviour* m_pxTop = nullptr;
    u32 m_uBrainFlags = 0;
    Orvan_List<Orvan_Message> m_xQueue;
};
