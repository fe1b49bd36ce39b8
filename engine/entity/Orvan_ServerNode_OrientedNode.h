#pragma once
// A node with an orientation (three Euler angles).
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_ServerEntity_Node.h"

class Orvan_ServerNode_OrientedNode : public Orvan_ServerEntity_Node
{
public:
    static constexpr u16 CLASSIFICATION = 54;
    static constexpr i32 CHUNK_VERSION = 0;

    explicit Orvan_ServerNode_OrientedNode(unsigned int uGUID);
    ~Orvan_ServerNode_OrientedNode() override = default;

    // Null when the record was refused.
    static Orvan_ServerNode_OrientedNode* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_ServerEntity_Node::Record xNode;
        Orvan_Euler_3 xAngles = {0.0f, 0.0f, 0.0f};
    };
    // Own version, the node's record, then the angles of a version-0 record.
    static void DescribeOrientedNode(Orvan_RecordCodec& rxRecord, Record& rxNode);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;

    const Orvan_Euler_3& GetOrientation() const { return m_xOrientation; }
    void SetOrientation(const Orvan_Euler_3& xOrientation) { m_xOrientation = xOrientation; }

protected:
    void LendTo(Record& rxNode);
    void TakeBack(Record& rxNode, const Orvan_RecordCodec& rxRecord);

    Orvan_Euler_3 m_xOrientation = {0.0f, 0.0f, 0.0f};
};
