#pragma once
// A cover point: an oriented node with a protected arc, two cover values
// and up to two points placed with it. Those with node flag 0x40000 are
// listed when read.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"

class Orvan_RecordCodec;

class Orvan_ServerNode_Coverpoint : public Orvan_ServerNode_OrientedNode
{
public:
    static constexpr u16 CLASS_ID = 56;
    static constexpr i32 COVER_VERSION = 7;
    static constexpr u32 LISTED_FLAG = 0x40000u;
    static constexpr u32 POINT_SET = 0x80u;
    static constexpr u32 MAX_POINTS = 2;

    explicit Orvan_ServerNode_Coverpoint(unsigned int uGUID);
    ~Orvan_ServerNode_Coverpoint() override;

    static Orvan_ServerNode_Coverpoint* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        i32 iVersion = COVER_VERSION;
        Orvan_ServerNode_OrientedNode::Record xOrientedNode;
        f32 fArc = 90.0f;
        f32 fValueA = 0.0f;
        f32 fValueB = 40.0f;
        u32 uFlags = 0x0000FFFFu;
        u8 aucPointFlags[MAX_POINTS] = {};
        Orvan_Vector_3 axPositions[MAX_POINTS] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        Orvan_Euler_3 axOrientations[MAX_POINTS] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    };
    // Version 7: the oriented node, arc, values A and B, cover flags, the
    // attached points' flag bytes (as many as flag bits 29-30 say), padding
    // to four bytes, then the points; 6 has positions only, 5 no value A.
    // A count above two refuses the record. The writer writes the flag byte
    // and the point of each point marked set.
    static void DescribeCoverpoint(Orvan_RecordCodec& rxRecord, Record& rxCover);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;

    u32 GetAttachedPointCount() const { return (m_uCoverFlags >> 29) & 3; }

    static Orvan_Hashed_List<Orvan_ServerNode_Coverpoint> s_xCoverpointList;

    // cos of half the arc, kept with the arc.
    f32 m_fHalfArcCosine = 0.70710678f;
    f32 m_fArc = 90.0f;
    f32 m_fValueA = 0.0f;
    f32 m_fValueB = 40.0f;
    u32 m_uCoverFlags = 0x0000FFFFu;
    Orvan_Vector_3 m_axPointPositions[MAX_POINTS] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    Orvan_Euler_3 m_axPointOrientations[MAX_POINTS] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    u8 m_aucPointFlags[MAX_POINTS] = {};

private:
    bool m_bListed = false;
};
