#pragma once
// A level lamp: a physics object carrying a point light (photon) and
// optionally a corona, which goes dark for good when its health reaches 0.
// The server half keeps the light's settings and sends them with the
// physical object's state in its 124-byte update (0x5B); it takes no
// messages and has no update of its own. The game's light classes derive
// from it.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/entity/Orvan_ServerEntity_PhysicsObject.h"

class Orvan_ServerEntity_DestructibleLight;

// The light update: the physical object's 68 bytes, then the light.
struct Orvan_Message_DestructibleLight_ClientUpdate
{
    static constexpr u32 SIZE = 124;
    static constexpr u32 FLAG_BYTE = 120;
    static constexpr u32 ON_BYTE = 121;
    static constexpr u8 ON_BIT = 0x80;

    // Bytes 0 to 120 of the payload from the light (121 to 123 untouched).
    static void FillDestructibleLight(u8* pucPayload, const Orvan_ServerEntity_DestructibleLight& rxLight);

    // The payload's fields.
    static f32 Range(const u8* p);
    static void Colour(const u8* p, f32 afColour[3]);
    static f32 Brightness(const u8* p);
    static Orvan_Bounding_Box Box(const u8* p);
    static f32 CoronaSize(const u8* p);
    static u32 CoronaTexture(const u8* p);
    static u8 Flags(const u8* p) { return p[FLAG_BYTE]; }
};

class Orvan_ServerEntity_DestructibleLight : public virtual Orvan_ServerEntity_PhysicsObject
{
public:
    static constexpr u16 CLASSIFICATION = 9;
    static constexpr i32 CHUNK_VERSION = 5;
    static constexpr u32 CHUNK_BUFFER_SIZE = 60;
    // Light flags.
    static constexpr u32 FLAG_CORONA = 0x80000000u;
    static constexpr u32 FLAG_BOX_LIMITED = 0x40000000u;
    static constexpr u32 FLAG_CORONA_NO_RANGE_LIMIT = 0x20000000u;
    static constexpr u32 FLAG_NO_WORLD_LIGHTING = 0x10000000u;
    static constexpr u32 LIGHT_FLAGS = 0xF0000000u;
    // The physical-object flag the light sets.
    static constexpr u32 PHYSICAL_FLAG_LIGHT = 0x80000000u;

    struct Settings
    {
        // The version a record is written with (the light writes its newest).
        i32 iVersion = CHUNK_VERSION;
        f32 fRange = 8.0f;
        f32 afColour[3] = {128.0f, 128.0f, 128.0f};
        f32 fBrightness = 1.0f;
        Orvan_Bounding_Box xBox{0, 0, 0, 0, 0, 0};
        f32 fCoronaSize = 0.5f;
        u32 uCoronaTexture = 0;
        u32 uFlags = 0;
    };

    // Classification 9, health 1, a static body ignored by collisions.
    explicit Orvan_ServerEntity_DestructibleLight(unsigned int uGUID);
    ~Orvan_ServerEntity_DestructibleLight() override;

    // Version (written 5), colour, range, brightness, limit box, corona size
    // and texture, flags. Only versions 4 and 5 hold the fields (the
    // no-world-lighting bit from 5); others keep what the light held.
    static void DescribeLightPart(Orvan_RecordCodec& rxRecord, Settings& rxSettings);
    // The light's part; after reading, collisions only with a shape or skin.
    void DescribeLight(Orvan_RecordCodec& rxRecord);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override { DescribeLight(rxRecord); }
    unsigned int GetChunkBufferSize() override { return CHUNK_BUFFER_SIZE; }

    bool HandleMessage(const Orvan_Message*) override { return false; }
    void Update() override {}
    // The 124-byte update to the client halves; guaranteed when it carries
    // health 0.
    void MakeClientUpdateMessage() override;

    const Settings& GetLightSettings() const { return m_xLight; }
    Settings& GetLightSettings() { return m_xLight; }

    static Orvan_Hashed_List<Orvan_ServerEntity_DestructibleLight> s_xList;

protected:
    // A new light update filled up to byte 120; null when none can be had.
    Orvan_Message* MakeLightUpdate(u16 uType, u32 uSize) const;
    // Guaranteed when the payload carries health 0; sent to the client halves.
    void SendLightUpdate(Orvan_Message* pxMessage) const;

    Settings m_xLight;
};
