#pragma once
// A teleport destination: a place and an orientation that teleporters send
// entities to. Server half only.
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_ServerEntity_TeleportDestination : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 69;
    static constexpr i32 CHUNK_VERSION = 0;

    // Off client updates, in s_xList.
    explicit Orvan_ServerEntity_TeleportDestination(unsigned int uGUID);
    ~Orvan_ServerEntity_TeleportDestination() override;
    // Null when memory runs out; the entity chunk then reads the record.
    static Orvan_ServerEntity_TeleportDestination* Create(unsigned int uGUID);

    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
        Orvan_Quat xOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    };
    // Version, then for version 0 the position and the quaternion.
    static void DescribeDestination(Orvan_RecordCodec& rxRecord, Record& rxDestination);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }

    const Orvan_Vector_3& GetPosition() const { return m_xRecord.xPosition; }
    const Orvan_Quat& GetOrientation() const { return m_xRecord.xOrientation; }

    static Orvan_Hashed_List<Orvan_ServerEntity_TeleportDestination> s_xList;

private:
    Record m_xRecord;
};
