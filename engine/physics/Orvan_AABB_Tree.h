#pragma once
// The byte-quantised box tree over numbered objects. Only its storage and
// reading from a chunk stream so far; queries come with physics.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Stream;

class Orvan_AABB_Tree_Node
{
public:
    // Bytes the stream form of a node takes before its alignment byte.
    static constexpr u32 STREAM_BYTES = 11;

    // The six steps, two children and flags, then one alignment byte when
    // the stream has read an odd count of bytes.
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);

    u8 m_aucMinStep[3];
    u8 m_aucMaxStep[3];
    u16 m_uChild1;
    u16 m_uChild2;
    u8 m_ucFlags;
};

class Orvan_AABB_Tree
{
public:
    Orvan_AABB_Tree() = default;
    ~Orvan_AABB_Tree();
    Orvan_AABB_Tree(const Orvan_AABB_Tree&) = delete;
    Orvan_AABB_Tree& operator=(const Orvan_AABB_Tree&) = delete;

    // Null for a tree of one object; n - 1 nodes for n objects.
    Orvan_AABB_Tree_Node* m_pxNodes = nullptr;
    Orvan_Bounding_Box m_xRootBox = {};
};
