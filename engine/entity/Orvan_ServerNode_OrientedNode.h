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

    static Orvan_ServerNode_OrientedNode* CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer);

    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;

    const Orvan_Euler_3& GetOrientation() const { return m_xOrientation; }
    void SetOrientation(const Orvan_Euler_3& xOrientation) { m_xOrientation = xOrientation; }

protected:
    // Own version, node layout, then the angles of a version-0 record.
    bool ReadOrientedNode(Orvan_Chunk_StreamReader& rxReader);

    Orvan_Euler_3 m_xOrientation = {0.0f, 0.0f, 0.0f};
};
