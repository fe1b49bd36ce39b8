#include "tools/DemoDiscWorld.h"

#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_GetHashID.h"
#include "game/core/Dosk_Material_Sound_System.h"
#include "tools/CollisionWriter.h"
#include "tools/PhysicsEnvironmentWriter.h"
#include "tools/SoundChunkWriter.h"
#include "tools/LevelChunkWriter.h"
#include "tools/TPLWriter.h"
#include "tools/WorldWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

const char* const DEMO_DISC_FLOOR_TEXTURE = "demo_floor.bmp";
const char* const DEMO_DISC_WALL_TEXTURE = "demo_wall.bmp";
const char* const DEMO_DISC_WOOD_TEXTURE = "demo_planks.bmp";
const char* const DEMO_DISC_METAL_TEXTURE = "demo_plates.bmp";
const char* const DEMO_DISC_SKY_TEXTURES[3] = {"demo_sky_side.bmp", "demo_sky_top.bmp", "demo_sky_below.bmp"};
const u8 DEMO_DISC_SURFACE_TYPES[DEMO_DISC_SURFACES] = {1, 1, 2, 3};
// Stone ticks, planks knock, metal rings.
const DemoDiscSurfaceSound DEMO_DISC_SURFACE_SOUNDS[DEMO_DISC_SURFACES] = {
    {1400.0f, 160.0f}, {1400.0f, 160.0f}, {420.0f, 110.0f}, {2600.0f, 330.0f}};

namespace
{
// Materials, one per texture in the world's TEXT chunk: the floor's stone,
// the walls' brick, the sky's three, then planks and metal plates.
enum : u32
{
    MATERIAL_FLOOR = 0,
    MATERIAL_WALL = 1,
    MATERIAL_WOOD = 5,
    MATERIAL_METAL = 6,
};
const u32 SURFACE_MATERIALS[DEMO_DISC_SURFACES] = {MATERIAL_FLOOR, MATERIAL_WALL, MATERIAL_WOOD, MATERIAL_METAL};

struct RGB
{
    float r, g, b;
};

u64 Pack565(RGB c)
{
    auto Channel = [](float f, int iBits) {
        const int iMax = (1 << iBits) - 1;
        return static_cast<u64>(std::clamp(static_cast<int>(std::lround(f / 255.0f * iMax)), 0, iMax));
    };
    return Channel(c.r, 5) << 11 | Channel(c.g, 6) << 5 | Channel(c.b, 5);
}

// A little per-texel variation, the same on every run.
float Grain(u32 x, u32 y)
{
    u32 h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 255) / 255.0f - 0.5f;
}

typedef RGB (*TexelFn)(u32 x, u32 y);

// An RGB565 image of the texel function with uLevels levels, each smaller
// one the average of the one above, so that surfaces far off or seen at a
// grazing angle keep their average colour.
std::vector<u8> Image565(u16 uSize, TexelFn pfnTexel, bool bRepeat, u8 uLevels,
                         const float (&afTint)[3] = {1.0f, 1.0f, 1.0f})
{
    TPLWriterImage xImage;
    xImage.width = uSize;
    xImage.height = uSize;
    xImage.format = Console::TPL::Format_RGB565;
    xImage.wrapS = xImage.wrapT = bRepeat ? 1 : 0;
    xImage.minFilter = uLevels > 1 ? 5 : 1; // linear between linear levels
    xImage.maxLOD = static_cast<u8>(uLevels - 1);
    struct Level
    {
        TexelFn pfnTexel;
        u32 uScale;
        const float* pfTint;
    };
    for (u8 l = 0; l < uLevels; ++l)
    {
        Level xLevel{pfnTexel, 1u << l, afTint};
        const u16 uLevelSize = static_cast<u16>(uSize >> l);
        const std::vector<u8> x = TPLWriter_Tile(
            xImage.format, uLevelSize, uLevelSize,
            [](u32 x, u32 y, void* p) -> u64 {
                const Level& rxLevel = *static_cast<const Level*>(p);
                RGB xSum = {0, 0, 0};
                for (u32 dy = 0; dy < rxLevel.uScale; ++dy)
                {
                    for (u32 dx = 0; dx < rxLevel.uScale; ++dx)
                    {
                        const RGB c = rxLevel.pfnTexel(x * rxLevel.uScale + dx, y * rxLevel.uScale + dy);
                        xSum = {xSum.r + c.r, xSum.g + c.g, xSum.b + c.b};
                    }
                }
                const float n = static_cast<float>(rxLevel.uScale * rxLevel.uScale);
                const float* t = rxLevel.pfTint;
                return Pack565({xSum.r / n * t[0], xSum.g / n * t[1], xSum.b / n * t[2]});
            },
            &xLevel);
        xImage.texels.insert(xImage.texels.end(), x.begin(), x.end());
    }
    return TPLWriter_Write({xImage});
}

typedef u8 (*IndexFn)(u32 x, u32 y);

// An 8-bit image of colour indices into the game's palette (read through the
// palette by the outline pass) with uLevels levels, each smaller one picking
// the top-left texel of each square of the one above: indices cannot be
// averaged, and the picked texels keep the joints of the tiles.
// Entries of palette row ucFrom move to the same places of row ucTo.
std::vector<u8> ImageIndices(u16 uSize, IndexFn pfnIndex, bool bRepeat, u8 uLevels, u8 ucFrom = 0, u8 ucTo = 0)
{
    TPLWriterImage xImage;
    xImage.width = uSize;
    xImage.height = uSize;
    xImage.format = Console::TPL::Format_I8;
    xImage.wrapS = xImage.wrapT = bRepeat ? 1 : 0;
    xImage.minFilter = uLevels > 1 ? 5 : 1;
    xImage.maxLOD = static_cast<u8>(uLevels - 1);
    struct Level
    {
        IndexFn pfnIndex;
        u32 uShift;
        u8 ucFrom, ucTo;
    };
    for (u8 l = 0; l < uLevels; ++l)
    {
        Level xLevel{pfnIndex, l, ucFrom, ucTo};
        const u16 uLevelSize = static_cast<u16>(uSize >> l);
        const std::vector<u8> x = TPLWriter_Tile(
            xImage.format, uLevelSize, uLevelSize,
            [](u32 x, u32 y, void* p) -> u64 {
                const Level& rxLevel = *static_cast<const Level*>(p);
                const u8 i = rxLevel.pfnIndex(x << rxLevel.uShift, y << rxLevel.uShift);
                return (i >> 4) == rxLevel.ucFrom ? static_cast<u8>(rxLevel.ucTo << 4 | (i & 15)) : i;
            },
            &xLevel);
        xImage.texels.insert(xImage.texels.end(), x.begin(), x.end());
    }
    return TPLWriter_Write({xImage});
}

// Colour indices of the palette's rows the demo uses: greys (row 0) and
// reds (row 12).
enum : u8
{
    GREY_JOINT = 3,
    GREY_STONE = 6,
    GREY_MORTAR = 8,
    RED_BRICK = 199,
};

// A step of -1, 0 or 1 from a grain.
int Step(float fGrain) { return fGrain < -0.17f ? -1 : (fGrain > 0.17f ? 1 : 0); }

// The floor's stones as colour indices: each tile one shade of grey, a few
// lighter flecks, dark joints.
u8 FloorIndex(u32 x, u32 y)
{
    if (x % 16 == 0 || y % 16 == 0)
        return GREY_JOINT;
    const int iFleck = Grain(x, y) > 0.42f ? 1 : 0;
    return static_cast<u8>(GREY_STONE + Step(Grain(x / 16, y / 16)) + iFleck);
}

// The wall's bricks as colour indices: each brick one shade of red, pale
// mortar between them.
u8 WallIndex(u32 x, u32 y)
{
    const u32 uShifted = (y / 8) % 2 ? (x + 8) % 32 : x;
    if (y % 8 == 0 || uShifted % 16 == 0)
        return GREY_MORTAR;
    const int iFleck = Grain(x, y) < -0.42f ? -1 : 0;
    return static_cast<u8>(RED_BRICK + Step(Grain(uShifted / 16, y / 8)) + iFleck);
}

// Planks across the texture, 8 texels wide, each of one brown with a grain
// along it and dark gaps between them.
u8 WoodIndex(u32 x, u32 y)
{
    if (y % 8 == 0)
        return 114;
    const int iGrain = Grain(x / 4, y) > 0.3f ? -1 : 0;
    return static_cast<u8>(119 + Step(Grain(y / 8, 7)) + iGrain);
}

// Plates of 16 texels of a blue steel, their rivets at the corners.
u8 MetalIndex(u32 x, u32 y)
{
    const u32 u = x % 16, v = y % 16;
    if (u == 0 || v == 0)
        return 17;
    if ((u == 2 || u == 14) && (v == 2 || v == 14))
        return 24;
    return static_cast<u8>(21 + (Grain(x, y) > 0.45f ? 1 : 0));
}

RGB WoodTexel(u32 x, u32 y)
{
    if (y % 8 == 0)
        return {70, 44, 24};
    const float f = 14.0f * Grain(y / 8, 7) + 8.0f * Grain(x / 4, y);
    return {150.0f + f, 104.0f + f, 64.0f + 0.5f * f};
}

RGB MetalTexel(u32 x, u32 y)
{
    const u32 u = x % 16, v = y % 16;
    if (u == 0 || v == 0)
        return {40, 52, 80};
    if ((u == 2 || u == 14) && (v == 2 || v == 14))
        return {170, 180, 200};
    const float f = 6.0f * Grain(x, y);
    return {96.0f + f, 110.0f + f, 140.0f + f};
}

// Square stone tiles of 16 texels with dark joints.
RGB FloorTexel(u32 x, u32 y)
{
    if (x % 16 == 0 || y % 16 == 0)
        return {70, 66, 60};
    const float fTile = 12.0f * Grain(x / 16, y / 16);
    const float f = 150.0f + fTile + 14.0f * Grain(x, y);
    return {f, f * 0.95f, f * 0.86f};
}

// Bricks of 16 by 8 texels, every other row shifted by half a brick.
RGB WallTexel(u32 x, u32 y)
{
    const u32 uShifted = (y / 8) % 2 ? (x + 8) % 32 : x;
    if (y % 8 == 0 || uShifted % 16 == 0)
        return {190, 184, 170};
    const float fBrick = 18.0f * Grain(uShifted / 16, y / 8);
    const float f = 12.0f * Grain(x, y);
    return {160.0f + fBrick + f, 72.0f + 0.5f * fBrick + f, 52.0f + f};
}

// The sides: deep blue overhead, paling towards the horizon (row 16, the
// middle), then the haze of distant ground.
RGB SkySideTexel(u32, u32 y)
{
    if (y >= 17)
        return {120, 134, 118};
    const float t = static_cast<float>(y) / 16.0f;
    return {40.0f + 150.0f * t * t, 84.0f + 128.0f * t * t, 172.0f + 66.0f * t};
}

RGB SkyOverheadTexel(u32, u32) { return {40, 84, 172}; }

RGB SkyBelowTexel(u32, u32) { return {96, 104, 84}; }

// A patch of nu by nv quads over corner + s*U + t*V, seen from the side U x V
// points to (y points down), drawn as one strip:
// row after row of stored vertex pairs (one run each), each joined to the
// next by repeating the row's last vertex and the next row's first. Texture coordinates
// repeat every fRepeat metres; the colour comes from the patch position.
// With a tag (tag id 1 to 253) every vertex colour is the tag instead: green
// the tag id, blue the outlined surface's flags, which the game's gradient
// turns into the tag the outline pass reads.
void AddPatch(WorldWriter::Mesh& rxMesh, u32 uMaterial, const Orvan_Vector_3& xCorner, const Orvan_Vector_3& U,
              const Orvan_Vector_3& V, u32 nu, u32 nv, float fRepeat, RGB (*pfnShade)(float, float), int iTag)
{
    const u16 uFirstPosition = static_cast<u16>(rxMesh.xPositions.size());
    for (u32 j = 0; j <= nv; ++j)
    {
        for (u32 i = 0; i <= nu; ++i)
        {
            const float s = static_cast<float>(i) / nu, t = static_cast<float>(j) / nv;
            rxMesh.xPositions.push_back(xCorner + U * s + V * t);
        }
    }
    const float fLengthU = U.Length(), fLengthV = V.Length();
    WorldWriter::Strip xStrip;
    xStrip.uMaterial = uMaterial;
    for (u32 j = 0; j < nv; ++j)
    {
        const u16 uRowStart = static_cast<u16>(rxMesh.xTexCoords.size());
        for (u32 i = 0; i <= nu; ++i)
        {
            for (u32 k : {j + 1, j})
            {
                const float s = static_cast<float>(i) / nu, t = static_cast<float>(k) / nv;
                rxMesh.xPositionMap.push_back(static_cast<u16>(uFirstPosition + k * (nu + 1) + i));
                rxMesh.xTexCoords.push_back({static_cast<i16>(std::lround(1024.0f * s * fLengthU / fRepeat)),
                                             static_cast<i16>(std::lround(1024.0f * t * fLengthV / fRepeat))});
                const RGB c = iTag > 0 ? RGB{0.0f, static_cast<float>(iTag), static_cast<float>(DEMO_DISC_OUTLINED)}
                                       : pfnShade(s, t);
                for (float f : {c.r, c.g, c.b})
                    rxMesh.xColours.push_back(static_cast<u8>(std::clamp(std::lround(f), 0L, 255L)));
            }
        }
        const u16 uRowEnd = static_cast<u16>(rxMesh.xTexCoords.size() - 1);
        // A later row's first vertex came with the join before it.
        const bool bJoin = j + 1 < nv;
        xStrip.xEntries.push_back(static_cast<u16>(0x8000 | (j == 0 ? uRowStart : uRowStart + 1)));
        xStrip.xEntries.push_back(static_cast<u16>(bJoin ? 0x8000 | uRowEnd : uRowEnd));
        xStrip.uVertexCount += 2 * (nu + 1) - (j == 0 ? 0 : 1) + (bJoin ? 3 : 0);
    }
    rxMesh.xStrips.push_back(xStrip);
}
} // namespace

namespace
{
// The world's textures (one material each, in the same order as the
// MATERIAL_ ids, then the sky's), one module around everything with its tree
// and links.
void AddTexturesAndModule(ChunkFileWriter& rxWriter, const char* pszModule, bool bTrueColour,
                          const DemoDiscLook& xLook = DemoDiscLook())
{
    const char* const apszTextures[] = {DEMO_DISC_FLOOR_TEXTURE,    DEMO_DISC_WALL_TEXTURE,    DEMO_DISC_SKY_TEXTURES[0],
                                        DEMO_DISC_SKY_TEXTURES[1], DEMO_DISC_SKY_TEXTURES[2], DEMO_DISC_WOOD_TEXTURE,
                                        DEMO_DISC_METAL_TEXTURE};
    std::vector<u8> xNames;
    for (const char* pszName : apszTextures)
    {
        xNames.insert(xNames.end(), pszName, pszName + std::strlen(pszName) + 1);
        xNames.resize((xNames.size() + 3) & ~size_t(3), 0);
    }
    const u32 uCount = static_cast<u32>(std::size(apszTextures));
    // The names without materials, then one material per texture that
    // carries the surface's type in its project flags.
    rxWriter.AddChunk(Orvan_ChunkID("TEXT"), 3, 0, {uCount}, xNames);
    std::vector<u8> xMaterials;
    auto Word = [&xMaterials](u32 u) {
        for (int iShift = 24; iShift >= 0; iShift -= 8)
            xMaterials.push_back(static_cast<u8>(u >> iShift));
    };
    for (u32 i = 0; i < uCount; ++i)
    {
        u32 uType = 0;
        for (u32 k = 0; k < DEMO_DISC_SURFACES; ++k)
            if (SURFACE_MATERIALS[k] == i)
                uType = DEMO_DISC_SURFACE_TYPES[k];
        Word(i);     // its texture
        Word(0);     // flags
        Word(uType); // project flags
    }
    rxWriter.AddChunk(Orvan_ChunkID("MTRL"), 1, 0, {uCount}, xMaterials);
    const std::vector<u8> axImages[] = {bTrueColour ? Image565(32, &FloorTexel, true, 4, xLook.afStoneTint)
                                                    : ImageIndices(32, &FloorIndex, true, 4, 0, xLook.ucStoneRow),
                                        bTrueColour ? Image565(32, &WallTexel, true, 4, xLook.afBrickTint)
                                                    : ImageIndices(32, &WallIndex, true, 4, 12, xLook.ucBrickRow),
                                        Image565(32, &SkySideTexel, false, 1, xLook.afSkyTint),
                                        Image565(8, &SkyOverheadTexel, false, 1, xLook.afSkyTint),
                                        Image565(8, &SkyBelowTexel, false, 1, xLook.afSkyTint),
                                        bTrueColour ? Image565(32, &WoodTexel, true, 4)
                                                    : ImageIndices(32, &WoodIndex, true, 4),
                                        bTrueColour ? Image565(32, &MetalTexel, true, 4)
                                                    : ImageIndices(32, &MetalIndex, true, 4)};
    for (size_t i = 0; i < std::size(apszTextures); ++i)
        LevelChunkWriter::AddResource(rxWriter, 2, 0, std::string("graphics\\") + apszTextures[i], axImages[i]);

    // One module around everything, found from any place the camera goes.
    WorldWriter::Module xModule;
    xModule.xName = std::string(pszModule) + "_world";
    CollisionWriter::CollisionMesh xBounds;
    const float R = 60.0f;
    xBounds.xVertices = {{-R, -R, -R}, {R, -R, -R}, {R, R, -R}, {-R, R, -R},
                         {-R, -R, R},  {R, -R, R},  {R, R, R},  {-R, R, R}};
    xBounds.xPolys = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    CollisionWriter::FitBounds(xBounds);
    xModule.xCollision = CollisionWriter::CollisionMeshRecord(xBounds);
    WorldWriter::AddModuleList(rxWriter, pszModule, {xModule});
    const CollisionWriter::LBAABBTree xTree = CollisionWriter::BuildLBAABBTree({{-R, R, -R, R, -R, R}});
    CollisionWriter::AddModuleTree(rxWriter, xTree, {0});
    LevelChunkWriter::AddModuleLinks(rxWriter, {{}});
}

void AddSky(ChunkFileWriter& rxWriter)
{
    WorldWriter::Sky xSky;
    xSky.xNames = {DEMO_DISC_SKY_TEXTURES[2], DEMO_DISC_SKY_TEXTURES[0], DEMO_DISC_SKY_TEXTURES[0],
                   DEMO_DISC_SKY_TEXTURES[0], DEMO_DISC_SKY_TEXTURES[0], DEMO_DISC_SKY_TEXTURES[1]};
    WorldWriter::AddSkybox(rxWriter, xSky);
}
} // namespace

void DemoDisc_AddWorld(ChunkFileWriter& rxWriter, bool bTrueColour)
{
    AddTexturesAndModule(rxWriter, "frontend", bTrueColour);

    // The drawn world follows the collision world (y points down): the floor
    // at y 0 over x and z from -8 to 8, the wall at x 8 four metres high, and
    // the two slopes rising towards -x from the floor's edge.
    WorldWriter::Mesh xMesh;
    auto Floor = [](float s, float t) -> RGB {
        // Darker towards the edges.
        const float d = std::max(std::fabs(s - 0.5f), std::fabs(t - 0.5f));
        const float f = 150.0f - 60.0f * d * d * 4.0f;
        return {f, f, f * 1.04f};
    };
    auto Wall = [](float, float t) -> RGB {
        const float f = 110.0f + 40.0f * t;
        return {f, f, f};
    };
    auto Slope = [](float, float t) -> RGB {
        const float f = 140.0f - 40.0f * t;
        return {f, f * 1.02f, f};
    };
    AddPatch(xMesh, MATERIAL_FLOOR, {-8, 0, -8}, {16, 0, 0}, {0, 0, 16}, 4, 4, 2.0f, Floor, bTrueColour ? 0 : DEMO_DISC_TAG_FLOOR);
    AddPatch(xMesh, MATERIAL_WALL, {8, -4, -8}, {0, 0, 16}, {0, 4, 0}, 4, 1, 2.0f, Wall, bTrueColour ? 0 : DEMO_DISC_TAG_WALL);
    const float fLow = -8.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    const float fSteep = -8.0f * std::tan(60.0f * 3.14159265f / 180.0f);
    AddPatch(xMesh, MATERIAL_FLOOR, {-8, 0, -8}, {0, 0, 8}, {-8, fLow, 0}, 2, 2, 2.0f, Slope, bTrueColour ? 0 : DEMO_DISC_TAG_SLOPES);
    AddPatch(xMesh, MATERIAL_FLOOR, {-8, 0, 0}, {0, 0, 8}, {-8, fSteep, 0}, 2, 2, 2.0f, Slope, bTrueColour ? 0 : DEMO_DISC_TAG_SLOPES + 1);
    // Around it, for the view from the level's start: a lower garden of the
    // same stones a metre down and a wall across its far side.
    auto Garden = [](float s, float t) -> RGB {
        const float d = std::max(std::fabs(s - 0.5f), std::fabs(t - 0.5f));
        const float f = 128.0f - 70.0f * d;
        return {f * 0.95f, f, f * 0.9f};
    };
    AddPatch(xMesh, MATERIAL_FLOOR, {-30, 1, -30}, {60, 0, 0}, {0, 0, 60}, 6, 6, 2.0f, Garden, bTrueColour ? 0 : DEMO_DISC_TAG_GARDEN);
    AddPatch(xMesh, MATERIAL_WALL, {30, -3, 20}, {-60, 0, 0}, {0, 4, 0}, 6, 1, 2.0f, Wall, bTrueColour ? 0 : DEMO_DISC_TAG_GARDEN_WALL);
    // The garden wall stands in the shade: drawn again darkened, its bricks
    // filtered through the palette.
    if (!bTrueColour)
        xMesh.xStrips.back().uFlags = DEMO_DISC_STRIP_DARKENED;
    WorldWriter::Geometry xGeometry;
    xGeometry.xMeshes = {xMesh};
    WorldWriter::AddGeometry(rxWriter, xGeometry);

    AddSky(rxWriter);
}

namespace
{
// A triangle seen from the side its corners turn anticlockwise about (y
// points down), drawn as a strip of three; texture coordinates are the
// corners' places along the face's tangents u and v.
void AddTriangle(WorldWriter::Mesh& rxMesh, u32 uMaterial, const std::array<Orvan_Vector_3, 3>& axCorners,
                 const Orvan_Vector_3& u, const Orvan_Vector_3& v, int iTag)
{
    const u16 uFirst = static_cast<u16>(rxMesh.xTexCoords.size());
    for (const Orvan_Vector_3& p : axCorners)
    {
        const Orvan_Vector_3 d = p - axCorners[0];
        rxMesh.xPositionMap.push_back(static_cast<u16>(rxMesh.xPositions.size()));
        rxMesh.xPositions.push_back(p);
        rxMesh.xTexCoords.push_back({static_cast<i16>(std::lround(1024.0f * d.Dot(u) / 2.0f)),
                                     static_cast<i16>(std::lround(1024.0f * d.Dot(v) / 2.0f))});
        const RGB c = iTag > 0 ? RGB{0.0f, static_cast<float>(iTag), static_cast<float>(DEMO_DISC_OUTLINED)}
                               : RGB{140.0f, 140.0f, 140.0f};
        for (float f : {c.r, c.g, c.b})
            rxMesh.xColours.push_back(static_cast<u8>(std::clamp(std::lround(f), 0L, 255L)));
    }
    WorldWriter::Strip xStrip;
    xStrip.uMaterial = uMaterial;
    xStrip.xEntries = {static_cast<u16>(0x8000 | uFirst), static_cast<u16>(uFirst + 2)};
    xStrip.uVertexCount = 3;
    rxMesh.xStrips.push_back(xStrip);
}
} // namespace

void DemoDisc_AddBoxWorld(ChunkFileWriter& rxWriter, const char* pszModule, const std::vector<DemoDiscBox>& xBoxes,
                          bool bTrueColour, const DemoDiscLook& xLook)
{
    AddTexturesAndModule(rxWriter, pszModule, bTrueColour, xLook);
    // Each box's top and its four sides (no bottom), in the collision world
    // and drawn. A side of outward normal n has tangents u and v with
    // u x v = n; its corners are c - u - v, c + u - v, c + u + v, c - u + v
    // about its centre c, in units of the box's half size.
    struct Side
    {
        Orvan_Vector_3 n, u, v;
    };
    const Side axSides[5] = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                             {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                             {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    PhysicsEnvironmentWriter::World xCollision;
    PhysicsEnvironmentWriter::Sector xSector;
    WorldWriter::Mesh xMesh;
    auto Shade = [](float, float t) -> RGB {
        const float f = 150.0f - 30.0f * t;
        return {f, f, f};
    };
    for (const DemoDiscBox& b : xBoxes)
    {
        const Orvan_Vector_3 c = (b.xMin + b.xMax) * 0.5f, h = (b.xMax - b.xMin) * 0.5f;
        auto Along = [&](const Orvan_Vector_3& a) { return Orvan_Vector_3(a.x * h.x, a.y * h.y, a.z * h.z); };
        // A ramp's top comes down to the bottom at its low end: the run's
        // direction (unit) points from the low end to the high end.
        Orvan_Vector_3 xRun(0, 0, 0);
        switch (b.eRamp)
        {
        case DEMO_DISC_RISING_TO_PLUS_X: xRun = {1, 0, 0}; break;
        case DEMO_DISC_RISING_TO_MINUS_X: xRun = {-1, 0, 0}; break;
        case DEMO_DISC_RISING_TO_PLUS_Z: xRun = {0, 0, 1}; break;
        case DEMO_DISC_RISING_TO_MINUS_Z: xRun = {0, 0, -1}; break;
        default: break;
        }
        const bool bRamp = b.eRamp != DEMO_DISC_FLAT;
        auto Corner = [&](const Orvan_Vector_3& p) {
            // Top corners at the low end drop to the bottom.
            if (bRamp && p.y < c.y - 0.5f * h.y && (p - c).Dot(xRun) < 0.0f)
                return Orvan_Vector_3(p.x, b.xMax.y, p.z);
            return p;
        };
        for (const Side& f : axSides)
        {
            const Orvan_Vector_3 n = Along(f.n), u = Along(f.u), v = Along(f.v);
            if (u.Length() < 1e-4f || v.Length() < 1e-4f)
                continue;
            const std::array<Orvan_Vector_3, 4> axCorners = {Corner(c + n - u - v), Corner(c + n + u - v),
                                                             Corner(c + n + u + v), Corner(c + n - u + v)};
            const bool bTop = f.n.y < 0.0f;
            const u32 uMaterial = SURFACE_MATERIALS[bTop ? b.eTop : b.eSides];
            const int iTag = bTrueColour ? 0 : b.ucTag + (bTop ? 0 : 1);
            // A ramp's low end has no face; its sides along the run are
            // triangles (the two corners at the low end meet).
            std::vector<Orvan_Vector_3> xKept;
            for (const Orvan_Vector_3& p : axCorners)
                if (xKept.empty() || (p - xKept.back()).Length() > 1e-4f)
                    xKept.push_back(p);
            if (xKept.size() > 1 && (xKept.front() - xKept.back()).Length() < 1e-4f)
                xKept.pop_back();
            if (xKept.size() < 3)
                continue;
            if (b.bSolid)
            {
                const u16 uFirst = static_cast<u16>(xSector.xVertices.size());
                xSector.xVertices.insert(xSector.xVertices.end(), xKept.begin(), xKept.end());
                PhysicsEnvironmentWriter::Face xFace;
                xFace.c = {uFirst, static_cast<u16>(uFirst + 1), static_cast<u16>(uFirst + 2),
                           xKept.size() == 4 ? static_cast<u16>(uFirst + 3) : PhysicsEnvironmentWriter::NO_CORNER};
                xFace.iMaterial = static_cast<i16>(uMaterial);
                xSector.xFaces.push_back(xFace);
            }
            if (xKept.size() == 3)
            {
                const Orvan_Vector_3 uUnit = f.u * (1.0f / f.u.Length()), vUnit = f.v * (1.0f / f.v.Length());
                AddTriangle(xMesh, uMaterial, {xKept[0], xKept[1], xKept[2]}, uUnit, vUnit, iTag);
                continue;
            }
            // The texture's rows run level: a side whose first edge is
            // upright starts at its next corner instead (the same turn).
            if (std::fabs((xKept[1] - xKept[0]).y) > 0.5f * (xKept[1] - xKept[0]).Length())
                std::rotate(xKept.begin(), xKept.begin() + 1, xKept.end());
            const Orvan_Vector_3 U = xKept[1] - xKept[0];
            const Orvan_Vector_3 V = xKept[3] - xKept[0];
            const u32 nu = std::max(1u, static_cast<u32>(std::lround(U.Length() / 4.0f)));
            const u32 nv = std::max(1u, static_cast<u32>(std::lround(V.Length() / 4.0f)));
            AddPatch(xMesh, uMaterial, xKept[0], U, V, nu, nv, 2.0f, Shade, iTag);
        }
    }
    // One flag word for every face; each face its own material.
    xSector.uFlags = 0x8000;
    xCollision.xSectors.push_back(xSector);
    PhysicsEnvironmentWriter::AddPhysicsEnvironment(rxWriter, PhysicsEnvironmentWriter::Build(xCollision));
    WorldWriter::Geometry xGeometry;
    xGeometry.xMeshes = {xMesh};
    WorldWriter::AddGeometry(rxWriter, xGeometry);
    AddSky(rxWriter);
}

namespace
{
// A struck tone: a sharp attack, then the partial and its octave dying away,
// with a little grain, of the length in seconds at 32 kHz.
std::vector<i16> Struck(float fHertz, float fSeconds, float fDecay)
{
    const u32 uRate = 32000;
    const u32 uSamples = static_cast<u32>(fSeconds * uRate);
    std::vector<i16> x(uSamples);
    u32 uNoise = 12345;
    for (u32 i = 0; i < uSamples; ++i)
    {
        const double t = double(i) / uRate;
        uNoise = uNoise * 1103515245u + 12345u;
        const double dGrain = (static_cast<double>((uNoise >> 16) & 0x7FFF) / 16384.0 - 1.0) * std::exp(-t / 0.004);
        const double dEnvelope = std::exp(-t / fDecay) * std::min(1.0, t / 0.002);
        const double w = 6.283185307 * fHertz * t;
        x[i] = static_cast<i16>(std::lround(9000.0 * (dEnvelope * (std::sin(w) + 0.3 * std::sin(2.0 * w)) / 1.3 +
                                                     0.15 * dGrain)));
    }
    return x;
}
} // namespace

void DemoDisc_AddSurfaceSounds(ChunkFileWriter& rxWriter)
{
    using namespace SoundChunkWriter;
    typedef Dosk_Material_Sound_System M;
    const char* const apszNames[DEMO_DISC_SURFACES] = {"stone", "brick", "planks", "metal"};
    std::vector<std::pair<u32, u32>> xMappings;
    for (u32 k = 0; k < DEMO_DISC_SURFACES; ++k)
    {
        const u8 ucType = DEMO_DISC_SURFACE_TYPES[k];
        bool bShared = false;
        for (u32 j = 0; j < k; ++j)
            bShared = bShared || DEMO_DISC_SURFACE_TYPES[j] == ucType;
        if (bShared)
            continue;
        const DemoDiscSurfaceSound& rxSound = DEMO_DISC_SURFACE_SOUNDS[k];
        const struct
        {
            const char* pszKind;
            float fHertz, fSeconds, fDecay, fVolume;
            std::vector<u32> xKinds;
        } axKinds[2] = {{"step", rxSound.fStepHertz, 0.09f, 0.02f, 0.8f, {M::SOUNDEVENT_OTHER_FOOTSTEP, M::SOUNDEVENT_FOOTSTEP}},
                        {"landing", rxSound.fLandingHertz, 0.25f, 0.06f, 1.0f, {M::SOUNDEVENT_LANDING}}};
        for (const auto& x : axKinds)
        {
            const std::string xName = std::string("demo_") + x.pszKind + "_" + apszNames[k];
            const std::string xSound = "sounds\\fx\\" + xName;
            Sound xData;
            xData.xAdpcm = EncodeAdpcm(Struck(x.fHertz, x.fSeconds, x.fDecay));
            AddSound(rxWriter, xSound, 0x7FFFFFFF, xData);
            Sample xSample;
            xSample.xName = xName + "_sample";
            xSample.uSoundHash = Orvan_GetHashID(xSound.c_str());
            AddSample(rxWriter, xSample);
            Event xEvent;
            xEvent.xName = xName;
            xEvent.fVolumeMin = xEvent.fVolumeMax = x.fVolume;
            xEvent.xChannel = "SFX";
            xEvent.fInnerRadius = 10.0f;
            xEvent.fFarRadius = 30.0f;
            xEvent.xChildren = {{Orvan_GetHashID(xSample.xName.c_str()), 0}};
            AddEvent(rxWriter, xEvent);
            for (u32 uKind : x.xKinds)
                xMappings.push_back({M::GetEventHash(ucType, uKind), Orvan_GetHashID(xName.c_str())});
        }
    }
    // The game's names after the events they name.
    for (const auto& [uName, uEvent] : xMappings)
        AddMapping(rxWriter, uName, uEvent);
}
