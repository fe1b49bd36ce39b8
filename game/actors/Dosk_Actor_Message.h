#pragma once
// The actor's client update (message 0x5B): the physical-object part, then
// the server half's flags, blueprint, the brain's one-shot animation
// requests, dialogue name, full health, skin, gamescene sequence,
// allegiance, character and box types, use target and damage accumulator:
// 140 big-endian bytes, which the player's and the NPCs' updates extend.
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"

class Dosk_ClientEntity_Actor;
class Dosk_ServerEntity_Actor;

struct Dosk_Message_Actor_ClientUpdate
{
    static constexpr u32 SIZE = 140;
    static constexpr u32 OFFSET_PACKED = 72;
    static constexpr u32 OFFSET_ANIM_REQUESTS = 80;

    // The packed word: bits 31 to 23; the rest are sent as 0.
    static constexpr u32 BIT_REQUEST_31 = 0x80000000u;
    static constexpr u32 BIT_PUNCH = 0x40000000u;
    static constexpr u32 BIT_CAN_DIE = 0x20000000u;
    static constexpr u32 BIT_REQUEST_29 = 0x10000000u;
    static constexpr u32 BIT_IN_MOB = 0x08000000u;
    static constexpr u32 BIT_DOWNED = 0x04000000u;
    static constexpr u32 BIT_ACTIVE = 0x02000000u;
    static constexpr u32 BIT_MOBABLE = 0x01000000u;
    static constexpr u32 BIT_TARGETABLE = 0x00800000u;

    // Its last word is the damage immunity mask.
    Dosk_Message_PhysicalObject_ClientUpdate xPhysicalObject;
    u32 uPacked = 0;
    u32 uBlueprintHash = 0;
    u32 uAnimRequests = 0;
    i32 iDialogueNameIndex = -1;
    f32 fInitialHealth = 100.0f;
    u32 uSkinHash = 0;
    Rulk_Gamescene_AnimSequenceData xAnimSequence;
    u32 uAllegiance = 0;
    u32 uCharacterType = 0;
    u32 uBBType = 0;
    u32 uUseTargetGuid = 999;
    f32 fDamageAccumulator = 0.0f;

    // Fills every field from the server half; bits 22 to 0 of the packed
    // word are sent as 0 and the brain's requests are written last.
    void FillIn_Actor(const Dosk_ServerEntity_Actor* pxActor);
    // Applies the update to the client half, in the order that makes the
    // targetable flag follow its bit last.
    void Extract_Actor(Dosk_ClientEntity_Actor* pxActor, float fTime) const;

    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};
