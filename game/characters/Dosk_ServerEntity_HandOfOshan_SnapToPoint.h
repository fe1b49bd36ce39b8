#pragma once
// A hand power snap-to point: an invisible target that catches the physics
// objects the hand drops near it (within its radius, or inside one of its
// volumes), which then glide to its exact place and orientation. It may
// accept only listed objects and keep them for good; it fires level events
// when an object arrives (10013 for good, 10014 for now) and when the hand
// takes it away again (10015). Points never update; their state is saved.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_RecordArray.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Classified_List.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/physics/Orvan_OrientedVolume.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_HandOfOshan_SnapToPoint : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 0x8019;
    static constexpr i32 CHUNK_VERSION = 7;
    static constexpr int EVENT_PERMANENT_SNAP = 10013;
    static constexpr int EVENT_TEMPORARY_SNAP = 10014;
    static constexpr int EVENT_UNSNAP = 10015;
    static constexpr u32 FLAG_FREE = 0x80000000u;
    static constexpr u32 FLAG_PERMANENT = 0x40000000u;
    static constexpr u32 FLAG_USE_VOLUMES = 0x20000000u;
    static constexpr u32 FLAG_ACTIVE = 0x10000000u;
    static constexpr u32 INITIAL_FLAGS = FLAG_FREE | FLAG_ACTIVE;
    static constexpr u32 NO_OBJECT = 999;

    // Free and active, radius 1, accepting every object; no updates.
    explicit Dosk_ServerEntity_HandOfOshan_SnapToPoint(unsigned int uGUID);
    ~Dosk_ServerEntity_HandOfOshan_SnapToPoint() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_HandOfOshan_SnapToPoint* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version 0 to 7 (written as 7): place, orientation, the accepted GUIDs
    // from 1, radius from 2, the server part from 3, flags from 4 (versions 4
    // and 5 always active), volumes from 5 (none written without the volume
    // bit) and the snapped object from 7.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }
    // Activate and deactivate; nothing else is taken.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    // The nearest free, active point that accepts the object at the
    // position, writing its squared distance (-1 when none); ties keep the
    // point met first.
    static Dosk_ServerEntity_HandOfOshan_SnapToPoint* GetDistanceSquaredAndNearestSnapToPosition(
        const Orvan_Vector_3& xPosition, float& rfDistanceSquared, unsigned int uGUID);
    // The point holding the object becomes free (event 10015); false when none holds it.
    static bool OnUnsnap(unsigned int uGUID);

    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    bool DoObjectsSnapPermanently() const { return (m_uFlags & FLAG_PERMANENT) != 0; }
    void SetSnapsPermanently(bool bPermanent) { SetFlag(FLAG_PERMANENT, bPermanent); }
    void OnPermanentSnap(unsigned int uGUID) { Snap(uGUID, EVENT_PERMANENT_SNAP); }
    void OnTemporarySnap(unsigned int uGUID) { Snap(uGUID, EVENT_TEMPORARY_SNAP); }
    // Whether the point would take the object at the position, and the
    // squared distance to its own place.
    bool Accepts(const Orvan_Vector_3& xPosition, unsigned int uGUID, float& rfDistanceSquared) const;

    u32 GetFlags() const { return m_uFlags; }
    u32 GetSnappedObject() const { return m_uSnappedObject; }
    f32 GetRadius() const { return m_fRadius; }
    const Orvan_RecordArray<u32>& GetAcceptedObjects() const { return m_auAccepted; }
    const Orvan_RecordArray<Orvan_OrientedVolume>& GetVolumes() const { return m_axVolumes; }

    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    static Orvan_Hashed_List<Dosk_ServerEntity_HandOfOshan_SnapToPoint> s_xList;
    static Orvan_Classified_List<Dosk_ServerEntity_HandOfOshan_SnapToPoint> s_xOshanSnapToList;

private:
    void SetFlag(u32 uFlag, bool bOn) { m_uFlags = bOn ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }
    void Snap(unsigned int uGUID, int iEvent);

    Orvan_RecordArray<u32> m_auAccepted;
    f32 m_fRadius = 1.0f;
    Orvan_RecordArray<Orvan_OrientedVolume> m_axVolumes;
    u32 m_uFlags = INITIAL_FLAGS;
    u32 m_uSnappedObject = NO_OBJECT;
};
