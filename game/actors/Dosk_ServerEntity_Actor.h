#pragma once
// The server half of an actor: a game physical object with the state an
// actor's damage, the damage system and the level's objects read. Only
// that state exists so far (its flags, character type, allegiance and
// relations, brain, countdown, dialogue requests) and the teleport; its
// factory records the call and skips the entity's part of the level data.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

class Orvan_RecordCodec;
class Orvan_Matrix_3x3;
class Rulk_Project_Brain;

class Dosk_ServerEntity_Actor : public Dosk_ServerEntity_PhysicalObject
{
public:
    // State flags.
    static constexpr u32 STATE_ACTIVE = 0x80000000u;
    static constexpr u32 STATE_BLOCKING = 0x10000000u;
    static constexpr u32 STATE_DOWNED = 0x04000000u;
    // Allegiances the relation table is indexed by.
    static constexpr u32 NUM_ALLEGIANCES = 8;
    // Relations: 0 friendly, 1, 2 hostile.
    static constexpr u8 RELATION_FRIENDLY = 0;
    static constexpr u8 RELATION_HOSTILE = 2;

    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    explicit Dosk_ServerEntity_Actor(unsigned int uGUID);
    ~Dosk_ServerEntity_Actor() override;

    static Dosk_ServerEntity_Actor* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // The live actor of the GUID; null for 999 or none.
    static Dosk_ServerEntity_Actor* FindEntity(unsigned int uGUID);

    bool IsActive() const { return (m_uStateFlags & STATE_ACTIVE) != 0; }
    bool IsBlocking() const { return (m_uStateFlags & STATE_BLOCKING) != 0; }
    bool IsDowned() const { return (m_uStateFlags & STATE_DOWNED) != 0; }
    void SetIsBlocking(bool bBlocking)
    {
        m_uStateFlags = bBlocking ? (m_uStateFlags | STATE_BLOCKING) : (m_uStateFlags & ~STATE_BLOCKING);
    }
    u32 GetCharacterType() const { return m_uCharacterType; }
    u32 GetAllegiance() const { return m_uAllegiance; }
    // The relation to actors of an allegiance; hostile for one outside the table.
    u8 GetRelation(u32 uAllegiance) const
    {
        return uAllegiance < NUM_ALLEGIANCES ? m_aucRelations[uAllegiance] : RELATION_HOSTILE;
    }
    Rulk_Project_Brain* GetBrain() const { return m_pxBrain; }
    // Plays a dialogue action for the actor on its clients; until dialogue
    // exists the request is only counted.
    void PlayDialogueEvent(int iAction) const
    {
        m_iLastDialogueAction = iAction;
        ++m_uDialogueRequests;
    }

    // No client update until actors are built.
    void MakeClientUpdateMessage() override {}
    // Places the actor; nothing moves until actors are built.
    virtual void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bFlag) {}

    u32 m_uStateFlags = 0;
    u32 m_uCharacterType = 0;
    u32 m_uAllegiance = 0;
    u8 m_aucRelations[NUM_ALLEGIANCES] = {RELATION_HOSTILE, RELATION_HOSTILE, RELATION_HOSTILE, RELATION_HOSTILE,
                                          RELATION_HOSTILE, RELATION_HOSTILE, RELATION_HOSTILE, RELATION_HOSTILE};
    // Not owned; null for none.
    Rulk_Project_Brain* m_pxBrain = nullptr;
    // Lowered to 0 by the actor's update.
    f32 m_fCountdown = 0.0f;
    mutable int m_iLastDialogueAction = -1;
    mutable u32 m_uDialogueRequests = 0;

    static Orvan_Hashed_List<Dosk_ServerEntity_Actor> s_xList;
};
