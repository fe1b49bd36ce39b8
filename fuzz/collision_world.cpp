// The static collision world's readers over arbitrary bytes: a selector
// byte, then 0: the body of a module-tree chunk (LBAB, version 0), queried
// with boxes and rays when read; 1: a collision-mesh record, ray-tested,
// filled and walked when read; 2: a box tree's root box and nodes (the node
// count in the first byte), checked and queried. Every read ends, stays
// inside its bytes and leaves nothing that a query could walk out of bounds.
#include "engine/core/Orvan_Maths.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/physics/Orvan_AABB_Tree.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Tri.h"
#include "fuzz/driver/DoskFuzz.h"
#include "tools/CollisionWriter.h"

#include <memory>

namespace
{
// Running tally that the query callbacks and the mesh walk add to. It is not reset between inputs,
// and being unsigned it wraps instead of overflowing.
u32 g_uCalls = 0;
void CountItem(unsigned int) { ++g_uCalls; }
bool CountObject(unsigned short)
{
    ++g_uCalls;
    return true;
}

void ModuleTree(const uint8_t* pData, size_t uSize)
{
    // The header is filled in by hand because the input holds only the body. The announced size is
    // the body length plus 16, so a body of 100 bytes is announced as 116, while the stream itself
    // ends after the 100.
    Orvan_Chunk_EnvironmentLBAABBTrees xHeader;
    xHeader.m_uVersion = 0;
    xHeader.m_uSize = static_cast<u32>(uSize + 16);
    Orvan_Chunk_Memory_Stream xStream(pData, static_cast<u32>(uSize));
    // The handler's tree is fetched only after a successful read.
    if (xHeader.Process(xStream))
    {
        const Orvan_LBAABB_Tree* pxTree = Orvan_Module_System::s_xHandler.GetModuleTree();
        pxTree->TestTreeWithBB(pxTree->m_xRootBox, CountItem, 0);
        // The limit goes in by address, so a query may change it; it is set again before the
        // second ray so that both start from the same value.
        float fLimit = 1e6f;
        pxTree->TestTreeWithRay({0, 0, 0}, {0.6f, 0.0f, 0.8f}, &fLimit, CountItem, 1);
        fLimit = 1e6f;
        // This ray runs along one axis, so two of its direction components are exactly zero,
        // unlike the slanted unit vector above (0.36 + 0.64 = 1).
        pxTree->TestTreeWithRay({0, -1e5f, 0}, {0, 1, 0}, &fLimit, CountItem, 0);
    }
    // The handler is static and outlives the call, so it is reset after failed reads as well;
    // otherwise one input's tree could still be there for the next.
    Orvan_Module_System::s_xHandler.Reset();
}

void Mesh(const uint8_t* pData, size_t uSize)
{
    const char* p = reinterpret_cast<const char*>(pData);
    const Orvan_CollisionMesh xMesh(p, p + uSize);
    Orvan_LOS_InputData xIn({0, 0, -100}, {0, 0, 1}, 999, 1e6f);
    xIn.m_uPolyFlagsToIgnore = 0;
    Orvan_LOS_OutputData xOut;
    xOut.m_fFraction = 1e6f;
    xMesh.LOSTest({0, 0, 0}, Orvan_Maths::IdentityMatrix3x3, &xIn, &xOut);
    Orvan_Collision_Poly axPolys[16];
    Orvan_Collision_Poly* pxAt = axPolys;
    // The count repeats the length of axPolys; change the two together.
    xMesh.FillPolyArray(16, pxAt, {0, 0, 0}, &Orvan_Maths::IdentityMatrix3x3);
    Orvan_Physics_CollisionMesh_Iterator it(&xMesh);
    Orvan_Physics_Tri t;
    // GetCurrentTri is both the loop test and what fills t, so the flags are read only for a
    // triangle that was found.
    for (it.AccessFirstTri(); it.GetCurrentTri(t); it.AccessNextTri())
        g_uCalls += it.GetFlagsOfCurrentTri();
}

void BoxTree(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return;
    const u32 uNodes = pData[0];
    Orvan_Chunk_Memory_Stream xStream(pData + 1, static_cast<u32>(uSize - 1));
    Orvan_AABB_Tree xTree;
    xStream >> xTree.m_xRootBox;
    // The product is taken in 64 bits. A count of 0, or one whose nodes need more than uSize - 1
    // bytes, leaves the tree with its root box alone, and the queries below still run on it.
    if (uNodes && static_cast<u64>(uNodes) * Orvan_AABB_Tree_Node::STREAM_BYTES <= uSize - 1)
    {
        xTree.m_pxNodes = new Orvan_AABB_Tree_Node[uNodes]();
        for (u32 i = 0; i < uNodes; ++i)
            xTree.m_pxNodes[i].ReadFromChunkStream(xStream);
        // Runs once all nodes are in and before the first query.
        xTree.FinishReading(uNodes);
    }
    xTree.TestTree(xTree.m_xRootBox, CountObject);
    xTree.TestTree({-1, 1, -1, 1, -1, 1}, CountObject);
}

// Puts the selector in front of a seed's bytes. The entry point takes it modulo 3, so 0, 1 and 2
// reach the reader of the same number.
std::vector<uint8_t> Tagged(u8 uKind, const std::vector<u8>& xBytes)
{
    std::vector<uint8_t> x = {uKind};
    x.insert(x.end(), xBytes.begin(), xBytes.end());
    return x;
}

// FillSeed has no user pointer, so its boxes come through this global, which must hold at least n
// boxes before the tree is created.
std::vector<Orvan_Bounding_Box> g_xSeedBoxes;
bool FillSeed(unsigned int n, Orvan_Bounding_Box* pxBoxes, Orvan_Vector_3*)
{
    for (unsigned int i = 0; i < n; ++i)
        pxBoxes[i] = g_xSeedBoxes[i];
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no selector byte to read, and anything over 1 MiB is ignored.
    if (size < 1 || size > (1u << 20))
        return 0;
    switch (data[0] % 3)
    {
    case 0:
        ModuleTree(data + 1, size - 1);
        break;
    case 1:
        Mesh(data + 1, size - 1);
        break;
    default:
        BoxTree(data + 1, size - 1);
        break;
    }
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    std::vector<Orvan_Bounding_Box> xBoxes;
    // Nine boxes whose first ranges overlap their neighbours': box 0 covers 0 to 1.5, box 1 covers
    // 1 to 2.5.
    for (int i = 0; i < 9; ++i)
        xBoxes.push_back({float(i), float(i) + 1.5f, 0, 1, float(-i), 0.5f});
    const CollisionWriter::LBAABBTree xTree = CollisionWriter::BuildLBAABBTree(xBoxes);
    Orvan_Chunk_Memory_Stream xBody;
    CollisionWriter::WriteLBAABBTree(xBody, xTree);
    // The bound is inclusive: one word more than there are nodes, so 8 nodes are followed by the
    // words 0 to 8.
    for (u32 i = 0; i <= xTree.uNodeCount; ++i)
        xBody << i;
    xSeeds.push_back(Tagged(0, std::vector<u8>(xBody.GetBuffer(), xBody.GetBuffer() + xBody.GetPosition())));

    for (i32 iVersion : {2, 3, 4, 8, 9})
    {
        CollisionWriter::CollisionMesh m;
        m.iVersion = iVersion;
        m.xVertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 2}};
        // The second poly uses three of the five vertices; 0xFFFF in its last place is no index
        // into them.
        m.xPolys = {{0, 1, 2, 3}, {0, 1, 4, 0xFFFF}};
        m.xPolyFlags = {0x440, 0x30};
        m.xPolyMaterials = {3, 1200};
        m.xExtraWords = {1, 2};
        m.uTrailingCount = 1;
        CollisionWriter::FitBounds(m);
        xSeeds.push_back(Tagged(1, CollisionWriter::CollisionMeshRecord(m)));
    }

    // Must come before Create, which is handed FillSeed.
    g_xSeedBoxes = xBoxes;
    std::unique_ptr<Orvan_AABB_Tree> pxTree(Orvan_AABB_Tree_Creator::Create(static_cast<int>(xBoxes.size()), FillSeed));
    Orvan_Chunk_Memory_Stream xRoot;
    xRoot << pxTree->m_xRootBox;
    // Laid out in the order BoxTree reads: a count byte, the root box, then the nodes.
    std::vector<u8> xNodes = {static_cast<u8>(pxTree->GetNodeCount())};
    xNodes.insert(xNodes.end(), xRoot.GetBuffer(), xRoot.GetBuffer() + xRoot.GetPosition());
    // The nodes follow 25 bytes of the input: their pads fall after odd counts of the stream.
    const std::vector<u8> xStreamNodes = CollisionWriter::AABBTreeNodes(*pxTree);
    xNodes.insert(xNodes.end(), xStreamNodes.begin(), xStreamNodes.end());
    xSeeds.push_back(Tagged(2, xNodes));
    return xSeeds;
}
