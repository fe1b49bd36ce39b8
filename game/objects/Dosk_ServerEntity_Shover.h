#pragma once
// An invisible, server-only volume that pushes characters out of the way:
// each update every character whose box meets the shover's turned box gets
// an impulse along the shover's facing with an upward part and, unless it is
// already down, the flung move or a heavy flinch. One GUID (the shover's
// owner) can be exempted.
#include "engine/core/Orvan_Bounding_Box.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

class Dosk_ServerEntity_Shover : public Dosk_ServerEntity_PhysicalObject
{
public:
    static constexpr i32 CHUNK_VERSION = 1;
    static constexpr u16 CLASS_ID = 0x800E;
    static constexpr u32 FLAG_ACTIVE = 0x80000000u;
    static constexpr u32 FLAG_CONTINUOUS = 0x40000000u;
    static constexpr u32 FLAG_HEAVY_FLINCH = 0x20000000u;
    static constexpr int EVENT_SHOVED = 10019;
    static constexpr u32 FLUNG_BYTES = 52;
    static constexpr u32 MOVE_FLUNG = 0xE366DA00u;
    static constexpr u32 MOVE_KNOCKDOWN_GET_UP = 0xEB252A23u;

    struct Own
    {
        u32 uFlags = FLAG_ACTIVE;
        Orvan_Bounding_Box xVolume = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
        f32 fPushSpeed = 10.0f;
        f32 fLiftSpeed = 5.0f;
        f32 fPushAngle = 0.0f;
        u32 uExemptGUID = 999;
    };
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Dosk_ServerEntity_PhysicalObject::Record xObject;
        Own xOwn;
    };

    // A static body that takes no part in collisions; never updates a client.
    explicit Dosk_ServerEntity_Shover(unsigned int uGUID);
    ~Dosk_ServerEntity_Shover() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_Shover* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the game physical object, then the own part for versions 0
    // and 1 (the exempt GUID from 1); later versions keep the defaults.
    static void DescribeShover(Orvan_RecordCodec& rxRecord, Record& rxShover);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // 3 switches it on, 4 off.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void MakeClientUpdateMessage() override {}

    bool IsActive() const { return (m_xOwn.uFlags & FLAG_ACTIVE) != 0; }
    const Own& GetOwn() const { return m_xOwn; }

    static Orvan_Hashed_List<Dosk_ServerEntity_Shover> s_xList;

private:
    // The push of one character: impulse, event and hit reaction.
    void Shove(class Dosk_ServerEntity_Actor& rxActor, const Orvan_Vector_3& xPush);
    Own m_xOwn;
};
