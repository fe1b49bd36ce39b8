#pragma once
// A respawn point: a placed position and heading where a character that a
// death volume, damage volume or damager sent back comes into play again.
// Enabled and disabled as any start point; a point that something stands on
// or lies over is blocked.
#include "engine/entity/Orvan_ServerEntity_StartPoint.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_Respawn : public Orvan_ServerEntity_StartPoint
{
public:
    static constexpr u16 CLASS_ID = 0x8015;
    static constexpr u32 GAME_VERSION = 0;
    // The game's box of characters of bounding-box type 0.
    static constexpr int CHARACTER_BOX_INDEX = 3;
    static constexpr float BLOCK_RAY_LENGTH = 50.0f;
    static constexpr float BLOCK_RAY_LIFT = 0.1f;

    explicit Dosk_ServerEntity_Respawn(unsigned int uGUID);
    ~Dosk_ServerEntity_Respawn() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_Respawn* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // The game's version word, then the engine start point's record.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    unsigned int GetChunkBufferSize() override { return 0; }
    void FillInChunkBuffer(char*&) override {}

    // A character's box placed on the point overlaps a moving body, or a
    // ray upwards from just above it meets a physics object.
    bool IsRespawnPointBlocked() const;
    // The heading of the orientation's forward direction; 0 when it has no
    // horizontal part.
    static float HeadingOf(const Orvan_Matrix_3x3& xOrientation);

    // The place and orientation of the live point of that GUID; false
    // without one.
    static bool FindPlace(unsigned int uGUID, Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation);

    static Orvan_Hashed_List<Dosk_ServerEntity_Respawn> s_xList;
};
