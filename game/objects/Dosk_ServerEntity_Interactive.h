#pragma once
// A usable object a playable character operates in place: standing within
// a radius of its use point with the right heading, the character walks
// into a use move; the object, deactivated meanwhile, reports trigger and
// finish events per character, plays its animations and tells its client
// half which sounds to play.
#include "engine/core/Orvan_Vector.h"
#include "game/objects/Dosk_ServerEntity_UsableObject.h"

class Dosk_ServerEntity_Interactive : public Dosk_ServerEntity_UsableObject
{
public:
    static constexpr u16 CLASSIFICATION = 0x8013;
    static constexpr i32 CHUNK_VERSION = 3;
    static constexpr u32 UPDATE_SIZE = 128;
    static constexpr u32 NUM_CHARACTERS = 5;
    static constexpr u16 FIRST_CHARACTER_CLASS = 0x8009;
    static constexpr u16 CLASS_WIBB = 0x800C;
    static constexpr u32 ALL_CHARACTERS = 31;
    // Flags.
    static constexpr u32 FLAG_ABORT_FINISHES = 0x80000000u;
    static constexpr u32 FLAG_TRIGGERED = 0x40000000u;
    static constexpr u32 FLAG_FINISHED = 0x20000000u;
    static constexpr u32 FLAG_ON_GROUND = 0x10000000u;
    static constexpr u32 FLAG_NO_DIRECTION_TEST = 0x08000000u;
    // Messages and events.
    static constexpr u16 MSG_USE_FINISHED = 125;
    static constexpr u16 MSG_MOVE_START = 0x8040;
    static constexpr u32 MOVE_START_BYTES = 44;
    static constexpr u32 MOVE_USE = 0x916B6B1Fu;
    static constexpr int EVENT_FINISHED = 12;
    static constexpr int EVENT_TRIGGERED_BY = 10002;
    static constexpr int EVENT_FINISHED_BY = 10003;
    // Upgrade bit needed by objects of usable type 1.
    static constexpr u32 UPGRADE_TYPE_1 = 0x40000000u;

    explicit Dosk_ServerEntity_Interactive(unsigned int uGUID);
    ~Dosk_ServerEntity_Interactive() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_Interactive* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // A run-time object on an externally controlled body; its first update
    // makes its client half. Null when memory runs out.
    static Dosk_ServerEntity_Interactive* Create();
    // The live object of a GUID; null for 999 or none.
    static Dosk_ServerEntity_Interactive* FindEntity(unsigned int uGUID);

    struct InteractivePart
    {
        u32 uTriggerSound = 0;
        u32 uFinishSound = 0;
        u32 uAllowed = ALL_CHARACTERS;
        u32 auInteractionAnims[NUM_CHARACTERS] = {};
        u32 auTriggerAnims[NUM_CHARACTERS] = {};
        u32 uActivationAnim = 0;
        u32 uUser = 999;
        u32 uFlags = 0;
        Orvan_Vector_3 xUseOffset = {0.0f, 0.0f, 0.0f};
        f32 fHeadingOffset = 0.0f;
        f32 fUseRadius = 5.0f;
        f32 fHeadingTolerance = 0.7853982f;
    };
    // The fields after the usable object's record, by version (version 1
    // stores the interaction animations but they are skipped).
    static void DescribeInteractivePart(Orvan_RecordCodec& rxRecord, i32 iVersion, InteractivePart& rxPart);
    // Version, the usable object's record, the interactive part; a body
    // without a second shape is then ignored by collisions.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // 125 finishes the use; 5 triggers whatever the state.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The 128-byte update; each sound is reported once.
    void MakeClientUpdateMessage() override;

    // The use move to the actor, the actor as user, and a deactivation.
    void Use(Dosk_ServerEntity_Actor* pxActor) override;
    // The ten tests of use; a character not allowed gets the hint of the
    // lowest allowed one (1 Pimm ... 5 Trune) when any is.
    bool CanUse(const Dosk_ServerEntity_Actor* pxActor, unsigned int* puHint) const override;
    // Near the use point, facing the use heading and the object.
    bool IsInUseArea(const Dosk_ServerEntity_Actor* pxActor) const override;
    // The activation animation, when there is one.
    void OnActivation() override;
    void OnDeactivation() override {}
    // Flag 30, the usable object's trigger, the user's event and animation.
    void OnTrigger() override;
    // Flag 29, event 12, the user's event; no user any more.
    virtual void OnFinished();

    // The use point in the world and the use heading.
    Orvan_Vector_3 GetUsePoint() const;
    float GetUseHeading() const;
    u32 GetUser() const { return m_xPart.uUser; }
    u32 GetInteractiveFlags() const { return m_xPart.uFlags; }
    InteractivePart& GetInteractivePart() { return m_xPart; }

    // a reduced to [-pi, pi).
    static float Wrap(float a);

    static Orvan_Hashed_List<Dosk_ServerEntity_Interactive> s_xList;

private:
    // Animation message 8 to itself.
    void RequestAnimation(u32 uHash);
    // The character index (0 Pimm ... 4 Trune) of a live player user; -1 otherwise.
    int UserCharacter() const;

    InteractivePart m_xPart;
};
