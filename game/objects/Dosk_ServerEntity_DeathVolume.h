#pragma once
// A death volume: a placed shape (oriented boxes or a capsule) that sends
// the actors falling into it back to a respawn point through the
// death-volume move, counts the deaths of player characters, splashes where
// an actor of a type-0 volume fell, and destroys the destructible objects
// that ask for it. The respawn choice and the respawn itself serve the
// damage volumes and damagers too.
#include "engine/core/Orvan_RecordArray.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/physics/Orvan_OrientedVolume.h"

class Dosk_ServerEntity_Actor;
class Orvan_RecordCodec;

class Dosk_ServerEntity_DeathVolume : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 0x8016;
    static constexpr i32 CHUNK_VERSION = 4;
    static constexpr u32 FLAG_ACTIVE = 0x80000000u;
    static constexpr u32 FLAG_PLAYERS = 0x40000000u;
    static constexpr u32 FLAG_DEATH_NOTICE = 0x20000000u;
    static constexpr u32 FLAG_CAPSULE = 0x10000000u;
    // The actor's own stored respawn location.
    static constexpr u32 OWN_RESPAWN = 2050;
    static constexpr u16 MSG_DEATH_NOTICE = 0x805B;
    static constexpr u32 MOVE_DEATH_VOLUME = 0x540F6026u;
    static constexpr u32 MOVE_START_BYTES = 56;
    static constexpr float SPLASH_LIFT = 0.15f;
    static constexpr float SPLASH_RAY_LENGTH = 10.0f;
    static constexpr float SPLASH_GAP = 0.05f;
    static constexpr u32 SPLASH_DEFAULT = 0x157F4BF5u;
    // The destructible objects' settings bit that lets a death volume destroy them.
    static constexpr u32 DESTRUCTIBLE_DIES_IN_VOLUMES = 0x00080000u;

    // Everything of the record after the server part.
    struct Body
    {
        u32 uFlags = 0;
        Orvan_RecordArray<u32> auRespawnGuids;
        Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
        Orvan_RecordArray<Orvan_OrientedVolume> axVolumes;
        u32 uType = 0;
        f32 fRadius = 0.0f;
        Orvan_Vector_3 xSegmentStart = {0.0f, 0.0f, 0.0f};
        Orvan_Vector_3 xSegmentEnd = {0.0f, 0.0f, 0.0f};
    };

    // With bDefaultVolume one box from -1 to 1 on every axis; the chunk
    // factory makes none.
    explicit Dosk_ServerEntity_DeathVolume(unsigned int uGUID, bool bDefaultVolume = false);
    ~Dosk_ServerEntity_DeathVolume() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_DeathVolume* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // The fields after the server part by version: the flags (versions 0
    // to 2 also affect player characters), the respawn list (one GUID
    // before 2), position, volumes, the type from 1, the capsule from 4.
    static void DescribeBody(Orvan_RecordCodec& rxRecord, i32 iVersion, Body& rxBody);
    // Version, the server part, the body.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }

    // 3 switches it on, 4 off.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // While active: the actors and destructible objects inside.
    void Update() override;

    // Whether the point lies in the shape (the volume's active bit aside).
    bool Contains(const Orvan_Vector_3& xPoint) const;
    // The GUID of the respawn point for the actor, or the actor's own location (2050).
    unsigned int ChooseRespawnPoint(const Dosk_ServerEntity_Actor* pxActor) const;
    // The actor's respawn location from the point (kept for 2050 or a
    // missing point), then its death-volume move; nothing while that move runs.
    void RespawnActor(Dosk_ServerEntity_Actor* pxActor, unsigned int uRespawnGuid) const;
    // Any death volume, active or not.
    static bool IsPositionInAnyDeathVolume(const Orvan_Vector_3& xPoint);
    // The splash effect of a type-0 volume by the game's material type.
    static u32 SplashEffectFor(u32 uMaterialType);

    const Body& GetBody() const { return m_xBody; }
    bool IsActive() const { return (m_xBody.uFlags & FLAG_ACTIVE) != 0; }

    static Orvan_Hashed_List<Dosk_ServerEntity_DeathVolume> s_xList;

private:
    void KillActor(Dosk_ServerEntity_Actor& rxActor) const;
    void Splash(const Dosk_ServerEntity_Actor& rxActor) const;

    Body m_xBody;
};
