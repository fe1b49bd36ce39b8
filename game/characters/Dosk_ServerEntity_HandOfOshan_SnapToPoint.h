#pragma once
// A hand power snap-to point: where a dropped object may be placed. Only
// what the physics objects use exists so far: its place, whether objects
// stay for good, and its two snap events. Its factory records the call and
// skips the entity's part of the level data, and no point accepts objects
// until its acceptance volume is built.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_HandOfOshan_SnapToPoint : public Orvan_Entity_Server
{
public:
    static constexpr int EVENT_PERMANENT_SNAP = 10013;
    static constexpr int EVENT_TEMPORARY_SNAP = 10014;

    explicit Dosk_ServerEntity_HandOfOshan_SnapToPoint(unsigned int uGUID);
    ~Dosk_ServerEntity_HandOfOshan_SnapToPoint() override;
    static Dosk_ServerEntity_HandOfOshan_SnapToPoint* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // The nearest point that accepts the object at the position, writing the
    // squared distance to its snap position; none yet.
    static Dosk_ServerEntity_HandOfOshan_SnapToPoint* GetDistanceSquaredAndNearestSnapToPosition(
        const Orvan_Vector_3& xPosition, float& rfDistanceSquared, unsigned int uGUID)
    {
        return nullptr;
    }
    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    bool DoObjectsSnapPermanently() const { return m_bPermanent; }
    void OnPermanentSnap(unsigned int uGUID) { SendMessagesForEvent(EVENT_PERMANENT_SNAP); }
    void OnTemporarySnap(unsigned int uGUID) { SendMessagesForEvent(EVENT_TEMPORARY_SNAP); }

    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    bool m_bPermanent = false;

    static Orvan_Hashed_List<Dosk_ServerEntity_HandOfOshan_SnapToPoint> s_xList;
};
