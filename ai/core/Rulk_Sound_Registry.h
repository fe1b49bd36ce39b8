#pragma once
// The AI's register of sounds worth hearing: who made a sound, where, how far
// it carries and what kind it is. Each entry lives 2 seconds of game time;
// the hearing senses read the list at their updates. The game's registry
// refreshes the entry of a source that makes the same kind of sound again.
#include "engine/core/Orvan_List.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_ResizingMempool;

class Rulk_Sound_Registry
{
public:
    enum : u32
    {
        SOUND_FOOTSTEP = 0,
        SOUND_IMPACT = 2,
    };

    struct SoundEntry
    {
        u32 uSourceGUID;
        u32 uSourceClassification;
        Orvan_Vector_3 xPosition;
        f32 fRadius;
        u32 uType;
        f32 fTimeLeft;
    };

    Rulk_Sound_Registry() = default;
    // Frees the list's nodes; entries go with the pool.
    virtual ~Rulk_Sound_Registry();

    Rulk_Sound_Registry(const Rulk_Sound_Registry&) = delete;
    Rulk_Sound_Registry& operator=(const Rulk_Sound_Registry&) = delete;

    // Makes the entry pool (no page yet).
    virtual void Initialise();
    // Ages every entry by the frame's game time; entries whose time left
    // falls below 0 are removed.
    virtual void Update();
    // Empties the list and frees the pool.
    virtual void Shutdown();
    // A new entry at the head of the list; nothing when no entry can be had.
    virtual void RegisterSound(u32 uSourceGUID, u32 uClassification, const Orvan_Vector_3& xPosition, float fRadius,
                               u32 uType);
    // Removes every entry.
    void Clear();

    // Newest first.
    const Orvan_List<SoundEntry>& GetEntries() const { return m_xEntries; }

    static i32 s_iMempoolPageSize;
    static f32 s_fSoundDuration;

protected:
    void RemoveEntry(Orvan_List<SoundEntry>::Node* pxNode);

    Orvan_ResizingMempool* m_pxEntryPool = nullptr;
    Orvan_List<SoundEntry> m_xEntries;
};
