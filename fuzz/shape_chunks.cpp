// Chunk files of shapes and their data through LoadOrvanFile; every shape
// found is placed, tested against a ray and culled for two cameras. Refused
// chunks make no shape; no read leaves its chunk.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Shape_Instance.h"
#include "engine/render/Orvan_Shape_System.h"
#include "tools/ChunkFileWriter.h"
#include "tools/ShapeWriter.h"

#include <vector>

namespace
{
const char* const FILE_NAME = "shapes.orvBE";
// Gathers the results of the calls so that they are used; its value is not checked.
unsigned int g_uSink = 0;

// Called by Traverse for each shape in the handler. The instance finds its shape by hash, so the
// pointer is not needed, and it is gone again before the shapes are reset.
void Exercise(unsigned int uHash, Orvan_Shape*)
{
    Orvan_Shape_Instance xInstance;
    xInstance.SetShape(uHash);
    xInstance.m_uFlags |= Orvan_Shape_Instance::FLAG_0x40;
    xInstance.SetNewPosAndOri({1, 2, 3}, Orvan_Matrix_3x3(0, 0, 1, 0, 1, 0, -1, 0, 0));
    g_uSink += xInstance.ComputeCameraMask();
    // The ray starts at the instance's own x and z, eight units above its position (y 10 against
    // 2).
    Orvan_LOS_InputData xIn({1, 10, 3}, {0, -20, 0}, 0, 1.0f);
    Orvan_LOS_OutputData xOut;
    g_uSink += xInstance.LOSTest(xInstance.GetPosition(), xInstance.GetOrientation(), &xIn, &xOut) ? 1 : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    if (size > (1u << 20))
        return 0;
    DoskFuzz_WriteDiscFile(s_xRoot, FILE_NAME, data, size);
    // Set before the traversal, since the camera mask is computed there.
    Orvan_Camera::SetNumberOfCameras(2);
    Orvan_ChunkLoading_System::LoadOrvanFile(FILE_NAME);
    Orvan_Shape_System::s_xHandler.Traverse(&Exercise);
    // Must follow the traversal, which needs the shapes, and leaves none for the next input.
    Orvan_Shape_System::Reset();
    Orvan_Camera::SetNumberOfCameras(1);
    Orvan_Camera::SetCameraIndex(0);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    CollisionWriter::CollisionMesh m;
    m.xVertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 2, 0}};
    // The second polygon is the triangle 0, 1, 4; its fourth entry, 0xFFFF, is beyond the five
    // vertices.
    m.xPolys = {{0, 1, 2, 3}, {0, 1, 4, 0xFFFF}};
    // Comes after the vertices are filled in, as the bounds are fitted to them.
    CollisionWriter::FitBounds(m);
    ChunkFileWriter w;
    ShapeWriter::AddShape(w, {0x1111, &m, true, 0xF4A6, &m});
    // A shape with no meshes, beside one that has both.
    ShapeWriter::AddShape(w, {0x2222, nullptr, false, 0x33, nullptr});
    // Uses the hashes of the two shapes above, so each data chunk has a shape to belong to.
    ShapeWriter::AddShapeData(w, 0x1111, 0x5, {-2, 2, 0, 3, -2, 2});
    ShapeWriter::AddShapeData(w, 0x2222, 0x2, {});
    return {w.FinishPlainFile()};
}
