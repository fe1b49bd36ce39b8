#pragma once
// A guard zone: the guard points between which guarding NPCs walk, and the
// area they guard: a sphere around the zone's centre, or the union of its
// oriented volumes. Every zone, the game's included, is listed for the
// senses and the brains that look zones up by GUID.
#include "engine/core/Orvan_RecordArray.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerEntity_Node.h"
#include "engine/physics/Orvan_OrientedVolume.h"

class Orvan_RecordCodec;

class Orvan_ServerNode_GuardZone : public Orvan_ServerEntity_Node
{
public:
    static constexpr u16 CLASS_ID = 57;
    static constexpr i32 ZONE_VERSION = 2;
    // Node flag of a guard point taken by a guard.
    static constexpr u32 POINT_OCCUPIED = 0x40000000u;
    // Redraws of a random point before the list is searched in order.
    static constexpr u32 RANDOM_DRAWS = 64;

    explicit Orvan_ServerNode_GuardZone(unsigned int uGUID);
    ~Orvan_ServerNode_GuardZone() override;

    static Orvan_ServerNode_GuardZone* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // The live zone of a GUID; null for 999 and zones that have gone.
    static Orvan_ServerNode_GuardZone* FindZone(u32 uGUID);

    struct Record
    {
        i32 iVersion = ZONE_VERSION;
        Orvan_ServerEntity_Node::Record xNode;
        Orvan_RecordArray<u32> auGuardPoints;
        f32 fRadius = 5.0f;
        bool bUsesVolumes = false;
        Orvan_RecordArray<Orvan_OrientedVolume> axVolumes;
    };
    // Version 2: the node, the guard points, the radius, the uses-volumes
    // word and the volumes; version 1 has a byte for the flag, version 0
    // ends after the radius. Another version reads nothing at all. The
    // writer writes no volumes when the flag is clear.
    static void DescribeGuardZone(Orvan_RecordCodec& rxRecord, Record& rxZone);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;
    // Finds the node of the first guard point.
    void PostLoadInitialise() override;

    // A random guard point that is a live, unoccupied node (seeded draws);
    // null when there is none.
    Orvan_ServerEntity_Node* GetRandomUnoccupiedGuardPoint() const;
    // The point to walk to after current (coming from previous); a plain
    // zone has no patrol order and answers a random free point.
    virtual Orvan_ServerEntity_Node* GetNextGuardPoint(u32 uCurrentGUID, u32 uPreviousGUID) const;
    // The nearest (or farthest) free guard point; the first of equals.
    Orvan_ServerEntity_Node* GetNearestGuardPoint(const Orvan_Vector_3& xPosition, bool bFarthest) const;
    bool IsPointInsideGuardZone(const Orvan_Vector_3& xPoint) const;
    bool IsPointTooFarOutsideGuardZone(const Orvan_Vector_3& xPoint, float fAllowed) const;
    // How its guards move (bit 31 walk, bit 30 the third style) and how
    // long they wait at a point; the game's zone reads them from its record.
    virtual u32 GetGuardFlags() const { return 0; }
    virtual f32 GetMinimumWait() const { return 3.0f; }
    virtual f32 GetMaximumWait() const { return 6.0f; }

    // The live node of guard point i, unoccupied or not; null when gone.
    static Orvan_ServerEntity_Node* FindGuardPoint(u32 uGUID);
    static bool IsFree(const Orvan_ServerEntity_Node* pxPoint)
    {
        return pxPoint && !(pxPoint->GetNodeFlags() & POINT_OCCUPIED);
    }
    Orvan_ServerEntity_Node* GetFirstGuardPoint() const { return FindGuardPoint(m_uFirstGuardPoint); }
    const Orvan_RecordArray<u32>& GetGuardPoints() const { return m_auGuardPoints; }

    static Orvan_Hashed_List<Orvan_ServerNode_GuardZone> s_xGuardZoneList;

    f32 m_fRadius = 5.0f;
    bool m_bUsesVolumes = false;
    Orvan_RecordArray<Orvan_OrientedVolume> m_axVolumes;

protected:
    void LendTo(Record& rxZone);
    void TakeBack(Record& rxZone, const Orvan_RecordCodec& rxRecord);

    Orvan_RecordArray<u32> m_auGuardPoints;
    u32 m_uFirstGuardPoint = 999;
};
