/*
 * Loads shapes from level chunks into a store keyed by hash and answers lookups from it.
 * Orvan_Chunk_Shape copies its body into a block, from which NewShape makes a store entry and lets
 * Read fill it part by part. Orvan_Chunk_ShapeData later adds flags and a collision box, so it has
 * to come after the shape it names. A refused read takes the entry out again, which keeps
 * half-read shapes out of FindShape.
 */
#include "engine/render/Orvan_Shape_System.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/render/Orvan_Material_System.h"

#include <new>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TemplateHashTree<Orvan_Shape> Orvan_Shape_System::s_xHandler;

namespace
{
// A mesh read at the cursor; null (cursor unchanged) when it is refused.
Orvan_CollisionMesh* ReadMesh(const char*& rpcCursor, const char* pcEnd)
{
    const char* pcStart = rpcCursor;
    Orvan_CollisionMesh* pxMesh = new (std::nothrow) Orvan_CollisionMesh(rpcCursor, pcEnd);
    if (pxMesh != nullptr && pxMesh->IsValid())
        return pxMesh;
    // Also reached with a null mesh, where delete does nothing. The constructor took the cursor by
    // reference, so it is set back by hand.
    delete pxMesh;
    rpcCursor = pcStart;
    return nullptr;
}
} // namespace

Orvan_Shape::~Orvan_Shape() { Free(); }

// The shape owns all three objects. Clearing the pointers lets Free run twice without deleting
// twice.
void Orvan_Shape::Free()
{
    delete m_pxMesh;
    delete m_pxSecondMesh;
    delete m_pxCollisionBox;
    m_pxMesh = m_pxSecondMesh = nullptr;
    m_pxCollisionBox = nullptr;
}

// The parts follow one another in the order of the tests below, with no offsets between them, so
// each one present must move the cursor past itself. Content 0x5 means a mesh and then a four-byte
// fragment hash.
bool Orvan_Shape::Read(unsigned int uHash, const char*& rpcCursor, const char* pcEnd)
{
    m_uHash = uHash;
    if (pcEnd - rpcCursor < 4)
        return false;
    const u32 uContent = Orvan_BE_ReadU32(rpcCursor);
    rpcCursor += 4;
    if (uContent & CONTENT_MESH)
    {
        m_pxMesh = ReadMesh(rpcCursor, pcEnd);
        if (m_pxMesh == nullptr)
            return false;
    }
    if (uContent & CONTENT_RENDER_DATA)
    {
        // The console's render data: skipped.
        if (pcEnd - rpcCursor < static_cast<long>(RENDER_DATA_BYTES))
            return false;
        rpcCursor += RENDER_DATA_BYTES;
    }
    if (uContent & CONTENT_FRAGMENT)
    {
        if (pcEnd - rpcCursor < 4)
            return false;
        m_uFragmentHash = Orvan_BE_ReadU32(rpcCursor);
        rpcCursor += 4;
    }
    if (uContent & CONTENT_SECOND_MESH)
    {
        m_pxSecondMesh = ReadMesh(rpcCursor, pcEnd);
        if (m_pxSecondMesh == nullptr)
            return false;
    }
    return true;
}

void Orvan_Shape::SetShapeData(unsigned int uFlags, const Orvan_Bounding_Box* pxBox)
{
    m_uFlags = uFlags;
    // A null box leaves an earlier collision box in place; only the flags are replaced.
    if (pxBox == nullptr)
        return;
    if (m_pxCollisionBox != nullptr)
        m_pxCollisionBox->ChangeBB(*pxBox);
    else
        m_pxCollisionBox = new (std::nothrow) Orvan_Collision_Box(*pxBox);
}

bool Orvan_Shape::Platform_IsOpaque() const
{
    // Either flag alone makes the shape not opaque, and Orvan_SortedRender::AddShape then sorts it
    // by distance instead of by texture.
    const u32 uFlags = Orvan_Material_System::GetMaterialFlags(Platform_GetMaterialIdx());
    return (uFlags & (Orvan_Material::FLAG_TRANSPARENT | Orvan_Material::FLAG_NOT_OPAQUE_SHAPE)) == 0;
}

void Orvan_Shape::Project_Render(const Orvan_Shape_Instance* pxInstance, unsigned int uColour,
                                 unsigned int uCameraMask) const
{
    Platform_Render(pxInstance, uColour, uCameraMask);
}

void Orvan_Shape_System::Initialise() {}

// Instances keep plain pointers to shapes in the store, so they must not use them after a reset.
void Orvan_Shape_System::Reset() { s_xHandler.Reset(); }

void Orvan_Shape_System::Shutdown() { s_xHandler.Reset(); }

Orvan_Shape* Orvan_Shape_System::NewShape(unsigned int uHash, const char* pcData, const char* pcEnd)
{
    // Checked before Insert, so a second chunk with the same hash is refused and the first shape
    // stays.
    if (s_xHandler.GetDataByHash(uHash, false) != nullptr)
        return nullptr;
    Orvan_Shape* pxShape = s_xHandler.Insert(uHash);
    if (pxShape == nullptr)
        return nullptr;
    const char* pcCursor = pcData;
    if (!pxShape->Read(uHash, pcCursor, pcEnd))
    {
        Orvan_CommandConsole::Printf("SHAP: shape 0x%08X does not fit its chunk", uHash);
        // Left in the store, a half-read shape would be found by later lookups and its hash would
        // stay taken.
        s_xHandler.Remove(uHash);
        return nullptr;
    }
    return pxShape;
}

void Orvan_Shape_System::SetShapeData(unsigned int uHash, unsigned int uFlags, const Orvan_Bounding_Box* pxBox)
{
    if (Orvan_Shape* pxShape = s_xHandler.GetDataByHash(uHash, true))
        pxShape->SetShapeData(uFlags, pxBox);
}

const Orvan_Shape* Orvan_Shape_System::FindShape(unsigned int uHash)
{
    return uHash ? s_xHandler.GetDataByHash(uHash, true) : nullptr;
}

int Orvan_Chunk_ShapeData::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(BASE_LENGTH));
    u32 uHash = 0, uFlags = 0;
    xBody >> uHash >> uFlags;
    Orvan_Bounding_Box xBox;
    const bool bBox = (uFlags & Orvan_Shape::FLAG_HAS_BOX) != 0;
    if (bBox)
        xBody >> xBox.fMinX >> xBox.fMaxX >> xBox.fMinY >> xBox.fMaxY >> xBox.fMinZ >> xBox.fMaxZ;
    // Checked before anything is applied, so a chunk that is too short changes no shape.
    if (xBody.HasFailed())
        return 0;
    // The result is not reported back: an unknown hash is ignored and the chunk still counts as
    // processed.
    Orvan_Shape_System::SetShapeData(uHash, uFlags, bBox ? &xBox : nullptr);
    return 1;
}

int Orvan_Chunk_Shape::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    const u32 uBody = GetBodyLength(BASE_LENGTH);
    Orvan_Chunk_Bounded_Stream xBody(xFile, uBody);
    // The hash and the content flags at least, and no more than is there.
    if (uBody < 8 || xBody.Left() < uBody)
    {
        Orvan_CommandConsole::Printf("SHAP: a chunk of %u bytes does not fit", uBody);
        return 0;
    }
    // The length has been compared with what the stream holds, so a bad one cannot ask for a huge
    // block. The block is freed on return, so the shape must not keep pointers into it.
    std::vector<char> acBlock(uBody);
    if (xBody.Read(uBody, acBlock.data()) != uBody)
        return 0;
    const char* pcData = acBlock.data();
    // The first word is the hash, and Read starts at the content flags behind it. A 12-byte body
    // can hold the hash, content 0x4 and a fragment hash.
    return Orvan_Shape_System::NewShape(Orvan_BE_ReadU32(pcData), pcData + 4, pcData + uBody) != nullptr ? 1 : 0;
}
