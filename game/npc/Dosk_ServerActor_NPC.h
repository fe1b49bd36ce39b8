#pragma once
// The server half of an NPC. Only what the entity hooks use exists so far:
// the lists of buddies and of the mob, the buddy look-up and the type of the
// brain's current behaviour; its factory records the call and skips the
// entity's part of the level data.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"

class Orvan_RecordCodec;

class Dosk_ServerActor_NPC : public Dosk_ServerEntity_Actor
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    // Whether a dropping-in player may take this buddy; none may yet.
    bool CanSwitch() const { return false; }
    explicit Dosk_ServerActor_NPC(unsigned int uGUID);
    // Leaves the buddy and mob lists.
    ~Dosk_ServerActor_NPC() override;

    static Dosk_ServerActor_NPC* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // 2010 to 2013: the buddy of character type 1 to 4; null otherwise.
    static Dosk_ServerActor_NPC* FindBuddyForMetaGUID(unsigned int uMetaGUID);

    // The type id of the brain's current behaviour; -1 while there is no
    // brain (until the AI is built) or no current behaviour.
    virtual int GetCurrentBehaviourType() const { return -1; }

    // The buddy's character type, 1 to 4; 0 for other NPCs.
    int m_iCharacterType = 0;

    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xBuddies;
    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xMob;
};
