#pragma once
// A byte-quantised box tree over up to 65536 numbered objects, with explicit
// child links and a leaf per object, for box queries. Built at run time by
// Orvan_AABB_Tree_Creator or read node by node from a chunk stream.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Stream;

class Orvan_AABB_Tree_Node
{
public:
    // Bytes the stream form of a node takes before its alignment byte.
    static constexpr u32 STREAM_BYTES = 11;

    enum : u8
    {
        FLAG_CHILD1_X_MIN = 0x80,
        FLAG_CHILD1_Y_MIN = 0x40,
        FLAG_CHILD1_Z_MIN = 0x20,
        FLAG_CHILD1_X_MAX = 0x10,
        FLAG_CHILD1_Y_MAX = 0x08,
        FLAG_CHILD1_Z_MAX = 0x04,
        FLAG_CHILD1_OBJECT = 0x02,
        FLAG_CHILD2_OBJECT = 0x01,
    };

    // The six steps, two children and flags, then one alignment byte when
    // the stream has read an odd count of bytes.
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    // The boxes of both children from the node's own box.
    void DecodeChildren(const Orvan_Bounding_Box& xBox, Orvan_Bounding_Box& rxChild1,
                        Orvan_Bounding_Box& rxChild2) const;

    u8 m_aucMinStep[3];
    u8 m_aucMaxStep[3];
    u16 m_uChild1;
    u16 m_uChild2;
    u8 m_ucFlags;
};

class Orvan_AABB_Tree
{
public:
    static constexpr u32 MAX_OBJECTS = 65536;

    Orvan_AABB_Tree() = default;
    ~Orvan_AABB_Tree();
    Orvan_AABB_Tree(const Orvan_AABB_Tree&) = delete;
    Orvan_AABB_Tree& operator=(const Orvan_AABB_Tree&) = delete;

    // Calls back every object whose box may overlap the box; a false from
    // the callback stops the walk. One query per tree at a time.
    void TestTree(const Orvan_Bounding_Box& xBox, bool (*pfnCallback)(unsigned short));
    // The walk below one node; 0 when a callback stopped it, else 1.
    int TestNode(int iNode, const Orvan_Bounding_Box& xNodeBox) const;
    // Every object below the node without tests; 0 when stopped, else 1.
    int OutputAll(int iNode) const;

    // After m_pxNodes holds uNodeCount nodes read from outside: checks that
    // every child names a later node or an object of the tree (so every
    // walk ends) and makes the walk's stack. False for a tree that cannot
    // be walked; it then answers nothing.
    bool FinishReading(u32 uNodeCount);
    u32 GetNodeCount() const { return m_uNodeCount; }

    // Null for a tree of one object; n - 1 nodes for n objects.
    Orvan_AABB_Tree_Node* m_pxNodes = nullptr;
    Orvan_Bounding_Box m_xRootBox = {};
    bool (*m_pfnCallback)(unsigned short) = nullptr;
    const Orvan_Bounding_Box* m_pxQueryBox = nullptr;

private:
    struct WalkEntry;
    int Walk(u32 uFirstKind, u32 uNode, const Orvan_Bounding_Box& xBox) const;

    u32 m_uNodeCount = 0;
    // Room for the deepest walk, made with the tree so queries allocate nothing.
    WalkEntry* m_pxWalkStack = nullptr;
    u32 m_uWalkStackSize = 0;
};

// Builds a tree over n objects from their boxes with a cost-driven
// top-down split. Each build keeps its work in a state of its own, so
// builds on several threads at once do not meet.
class Orvan_AABB_Tree_Creator
{
public:
    // The tables of one build, alive for one Create.
    struct BuildState
    {
        Orvan_AABB_Tree* Tree = nullptr;
        Orvan_Bounding_Box* LeafAABB = nullptr;
        Orvan_Vector_3* LeafCentre = nullptr;
        u16* OldObjectSet = nullptr;
        u16* NewObjectSet = nullptr;
        u8* ToRightBitfield = nullptr;
        u16 NodeIndex = 0;
    };

    // fill(n, boxes, centres) writes the boxes and either the centres
    // (true) or nothing (false: the boxes' midpoints serve). Null for n
    // outside 1 to 65536 or when memory runs out.
    static Orvan_AABB_Tree* Create(int n, bool (*pfnFill)(unsigned int, Orvan_Bounding_Box*, Orvan_Vector_3*));
    // Builds node NodeIndex of the build over places start to end - 1 of
    // its OldObjectSet, whose exact union is xExact and decoded box
    // xQuantised, and its subtrees.
    static void SortObjectsIntoNodes(BuildState& rxState, int iStart, int iEnd, const Orvan_Bounding_Box& xExact,
                                     const Orvan_Bounding_Box& xQuantised);
};
