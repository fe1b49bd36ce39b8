#pragma once
// The server half of a start point: where a player character may be placed,
// and whether the level has it enabled. The game's start and respawn points
// build on it.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_ServerEntity_StartPoint : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASSIFICATION = 41;
    static constexpr u16 MSG_ENABLE = 3;
    static constexpr u16 MSG_DISABLE = 4;
    static constexpr u32 FLAG_ENABLED = 0x80000000u;
    static constexpr i32 CHUNK_VERSION = 1;
    // Position, orientation and flags.
    static constexpr u32 POSE_BYTES = 12 + 36 + 4;

    explicit Orvan_ServerEntity_StartPoint(unsigned int uGUID);
    ~Orvan_ServerEntity_StartPoint() override;

    // Null when the record was refused.
    static Orvan_ServerEntity_StartPoint* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // 3 enables, 4 disables; both go on to the client half.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_RecordArray<Event> axEvents;
        Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
        Orvan_Matrix_3x3 xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        u32 uFlags = FLAG_ENABLED;
    };
    // Version, the server part (from version 1), then, below version 2,
    // position, orientation and flags.
    static void DescribeStartPoint(Orvan_RecordCodec& rxRecord, Record& rxPoint);
    // Reading takes only the enabled bit of the flags; the buffer form
    // writes that bit alone, the stream form the whole word.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    u32 GetStartFlags() const { return m_uStartFlags; }
    bool IsEnabled() const { return (m_uStartFlags & FLAG_ENABLED) != 0; }

    static Orvan_Hashed_List<Orvan_ServerEntity_StartPoint> s_xList;

protected:
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_uStartFlags = FLAG_ENABLED;
};
