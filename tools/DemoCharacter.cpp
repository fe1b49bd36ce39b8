#include "tools/DemoCharacter.h"

#include "console/tpl/Console_TPL.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "game/actors/Dosk_Player_Ladder_Moves.h"
#include "game/actors/Dosk_Player_Ledge_Moves.h"
#include "game/actors/Dosk_Player_Pole_Moves.h"
#include "game/render/Dosk_Vela_SpecialFX.h"
#include "tools/HierarchyWriter.h"
#include "tools/LevelChunkWriter.h"
#include "tools/MeshWriter.h"
#include "tools/NameWithHash.h"
#include "tools/PfxChunkWriter.h"
#include "tools/TPLWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace
{
constexpr float PI = 3.14159265f;

// Where each bone rests in the model at scale 1 (y points down, the feet at
// 0, the figure facing +z, its left side towards +x), and its parent.
struct BoneRest
{
    u32 uParent;
    Orvan_Vector_3 xAt;
};
const BoneRest s_axBones[DEMO_BONE_COUNT] = {
    {DEMO_BONE_HIPS, {0.0f, -0.95f, 0.0f}},          {DEMO_BONE_HIPS, {0.0f, -1.15f, 0.0f}},
    {DEMO_BONE_SPINE, {0.0f, -1.38f, 0.0f}},         {DEMO_BONE_CHEST, {0.0f, -1.58f, 0.0f}},
    {DEMO_BONE_NECK, {0.0f, -1.66f, 0.0f}},          {DEMO_BONE_CHEST, {0.24f, -1.48f, 0.0f}},
    {DEMO_BONE_LEFT_SHOULDER, {0.24f, -1.17f, 0.0f}}, {DEMO_BONE_LEFT_ELBOW, {0.24f, -0.9f, 0.0f}},
    {DEMO_BONE_CHEST, {-0.24f, -1.48f, 0.0f}},       {DEMO_BONE_RIGHT_SHOULDER, {-0.24f, -1.17f, 0.0f}},
    {DEMO_BONE_RIGHT_ELBOW, {-0.24f, -0.9f, 0.0f}},  {DEMO_BONE_HIPS, {0.1f, -0.92f, 0.0f}},
    {DEMO_BONE_LEFT_HIP, {0.1f, -0.5f, 0.0f}},       {DEMO_BONE_LEFT_KNEE, {0.1f, -0.1f, 0.0f}},
    {DEMO_BONE_HIPS, {-0.1f, -0.92f, 0.0f}},         {DEMO_BONE_RIGHT_HIP, {-0.1f, -0.5f, 0.0f}},
    {DEMO_BONE_RIGHT_KNEE, {-0.1f, -0.1f, 0.0f}},
};

Orvan_Vector_3 Scaled(const Orvan_Vector_3& v, const DemoCharacterLook& rxLook)
{
    return {v.x * rxLook.fScale, v.y * rxLook.fScale, v.z * rxLook.fScale};
}

// The bone's rest place relative to its parent.
Orvan_Vector_3 LocalRest(u32 uBone, const DemoCharacterLook& rxLook)
{
    const BoneRest& b = s_axBones[uBone];
    if (uBone == DEMO_BONE_HIPS)
        return Scaled(b.xAt, rxLook);
    return Scaled(b.xAt - s_axBones[b.uParent].xAt, rxLook);
}

// Colour bands of the texture, each two texels wide.
enum Band : u32
{
    BAND_SKIN,
    BAND_HAIR,
    BAND_SHIRT,
    BAND_TROUSERS,
    BAND_SHOES,
    BAND_EYES,
    BAND_COUNT
};

// A box of the figure around one bone, in the model's rest pose.
struct Part
{
    u32 uBone;
    Orvan_Vector_3 xCentre;
    Orvan_Vector_3 xHalf;
    Band eBand;
    u32 uTag; // offset from the look's first tag
};

std::vector<Part> Parts(const DemoCharacterLook& rxLook)
{
    const float g = rxLook.fGirth;
    enum : u32
    {
        TAG_BODY,
        TAG_HEAD,
        TAG_LEFT_ARM,
        TAG_RIGHT_ARM,
        TAG_LEFT_LEG,
        TAG_RIGHT_LEG
    };
    std::vector<Part> x = {
        {DEMO_BONE_HIPS, {0.0f, -0.99f, 0.0f}, {0.17f * g, 0.09f, 0.11f * g}, BAND_TROUSERS, TAG_BODY},
        {DEMO_BONE_SPINE, {0.0f, -1.22f, 0.0f}, {0.16f * g, 0.13f, 0.1f * g}, BAND_SHIRT, TAG_BODY},
        {DEMO_BONE_CHEST, {0.0f, -1.45f, 0.0f}, {0.2f * g, 0.12f, 0.12f * g}, BAND_SHIRT, TAG_BODY},
        {DEMO_BONE_NECK, {0.0f, -1.61f, 0.0f}, {0.05f * g, 0.05f, 0.05f * g}, BAND_SKIN, TAG_HEAD},
        {DEMO_BONE_HEAD, {0.0f, -1.81f, 0.0f}, {0.15f, 0.15f, 0.14f}, BAND_SKIN, TAG_HEAD},
        {DEMO_BONE_HEAD, {0.0f, -1.97f, -0.02f}, {0.16f, 0.03f, 0.16f}, BAND_HAIR, TAG_HEAD},
        {DEMO_BONE_HEAD, {0.0f, -1.82f, -0.15f}, {0.15f, 0.13f, 0.02f}, BAND_HAIR, TAG_HEAD},
        {DEMO_BONE_HEAD, {0.0f, -1.78f, 0.16f}, {0.03f, 0.03f, 0.03f}, BAND_SKIN, TAG_HEAD},
        {DEMO_BONE_HEAD, {0.06f, -1.85f, 0.145f}, {0.025f, 0.035f, 0.01f}, BAND_EYES, TAG_HEAD},
        {DEMO_BONE_HEAD, {-0.06f, -1.85f, 0.145f}, {0.025f, 0.035f, 0.01f}, BAND_EYES, TAG_HEAD},
    };
    for (int iSide = 0; iSide < 2; ++iSide)
    {
        const float s = iSide == 0 ? 1.0f : -1.0f;
        const u32 uArm = iSide == 0 ? DEMO_BONE_LEFT_SHOULDER : DEMO_BONE_RIGHT_SHOULDER;
        const u32 uLeg = iSide == 0 ? DEMO_BONE_LEFT_HIP : DEMO_BONE_RIGHT_HIP;
        const u32 uArmTag = iSide == 0 ? TAG_LEFT_ARM : TAG_RIGHT_ARM;
        const u32 uLegTag = iSide == 0 ? TAG_LEFT_LEG : TAG_RIGHT_LEG;
        const float fArmX = s * (0.21f * g + 0.05f);
        x.push_back({uArm, {fArmX, -1.33f, 0.0f}, {0.06f * g, 0.16f, 0.06f * g}, BAND_SHIRT, uArmTag});
        x.push_back({uArm + 1, {fArmX, -1.04f, 0.0f}, {0.05f * g, 0.14f, 0.05f * g}, BAND_SKIN, uArmTag});
        x.push_back({uArm + 2, {fArmX, -0.84f, 0.01f}, {0.06f * g, 0.07f, 0.06f * g}, BAND_SKIN, uArmTag});
        x.push_back({uLeg, {s * 0.1f, -0.71f, 0.0f}, {0.08f * g, 0.21f, 0.085f * g}, BAND_TROUSERS, uLegTag});
        x.push_back({uLeg + 1, {s * 0.1f, -0.3f, 0.0f}, {0.07f * g, 0.2f, 0.075f * g}, BAND_TROUSERS, uLegTag});
        x.push_back({uLeg + 2, {s * 0.1f, -0.05f, 0.05f}, {0.075f * g, 0.05f, 0.13f * g}, BAND_SHOES, uLegTag});
    }
    return x;
}

// One box per bone around the parts it carries, relative to the bone's
// rest place (the rest frames are unturned).
std::vector<HierarchyWriter::SectionBox> SectionBoxes(const DemoCharacterLook& rxLook)
{
    std::vector<HierarchyWriter::SectionBox> xBoxes(DEMO_BONE_COUNT);
    std::vector<bool> xUsed(DEMO_BONE_COUNT, false);
    for (const Part& p : Parts(rxLook))
    {
        const Orvan_Vector_3 xRest = Scaled(s_axBones[p.uBone].xAt, rxLook);
        const Orvan_Vector_3 xLow = Scaled(p.xCentre - p.xHalf, rxLook) - xRest;
        const Orvan_Vector_3 xHigh = Scaled(p.xCentre + p.xHalf, rxLook) - xRest;
        Orvan_Bounding_Box& b = xBoxes[p.uBone].xBox;
        b = xUsed[p.uBone] ? Orvan_Bounding_Box(std::min(b.fMinX, xLow.x), std::max(b.fMaxX, xHigh.x),
                                                std::min(b.fMinY, xLow.y), std::max(b.fMaxY, xHigh.y),
                                                std::min(b.fMinZ, xLow.z), std::max(b.fMaxZ, xHigh.z))
                           : Orvan_Bounding_Box(xLow.x, xHigh.x, xLow.y, xHigh.y, xLow.z, xHigh.z);
        xUsed[p.uBone] = true;
    }
    // Rays go through the figures (the fights and the camera's probes are
    // set for that): the boxes bound them for drawing only.
    for (HierarchyWriter::SectionBox& b : xBoxes)
        b.uFlags = Orvan_Hierarchy_SectionBoundingBox::FLAG_IN_USE | Orvan_Hierarchy_SectionBoundingBox::FLAG_NO_RAY_TEST;
    return xBoxes;
}

i16 Fixed(float f) { return static_cast<i16>(std::lround(std::clamp(f * 1024.0f, -32768.0f, 32767.0f))); }

// The mesh: each part a box of six faces (four vertices each, so that each
// face keeps its own normal), joined into one strip by repeated indices.
MeshWriter::SmoothSkin BoxMesh(const std::string& xSkin, const std::vector<Part>& xParts, u8 ucFirstTag, float fScale,
                               bool bTrueColour)
{
    MeshWriter::SmoothSkin s;
    s.uNameHash = Orvan_GetHashID(xSkin.c_str());
    s.uMaterial = 0;
    if (!bTrueColour)
        s.uColourStride = 4;
    // Outward normal n with tangents u and v, u x v = n: the first triangle
    // (-u-v, +u-v, -u+v) then faces outwards.
    struct Side
    {
        Orvan_Vector_3 n, u, v;
    };
    const Side axSides[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                             {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                             {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    for (const Part& p : xParts)
    {
        const float fU = (2.0f * static_cast<float>(p.eBand) + 1.0f) / 16.0f;
        for (const Side& f : axSides)
        {
            const u16 uFirst = static_cast<u16>(s.xVertices.size());
            for (int k = 0; k < 4; ++k)
            {
                const float a = (k & 1) ? 1.0f : -1.0f, b = (k & 2) ? 1.0f : -1.0f;
                const Orvan_Vector_3 h = p.xHalf;
                const Orvan_Vector_3 xOffset(f.n.x * h.x + a * f.u.x * h.x + b * f.v.x * h.x,
                                             f.n.y * h.y + a * f.u.y * h.y + b * f.v.y * h.y,
                                             f.n.z * h.z + a * f.u.z * h.z + b * f.v.z * h.z);
                const Orvan_Vector_3 xAt = (p.xCentre + xOffset) * fScale;
                MeshWriter::SkinVertex x;
                x.aiPosition[0] = Fixed(xAt.x);
                x.aiPosition[1] = Fixed(xAt.y);
                x.aiPosition[2] = Fixed(xAt.z);
                x.aiNormal[0] = static_cast<i8>(f.n.x * 63.0f);
                x.aiNormal[1] = static_cast<i8>(f.n.y * 63.0f);
                x.aiNormal[2] = static_cast<i8>(f.n.z * 63.0f);
                x.aiTexCoord[0] = Fixed(fU);
                x.aiTexCoord[1] = Fixed(0.5f);
                x.xWeights = {{static_cast<u8>(p.uBone), 255}};
                s.xVertices.push_back(x);
                if (!bTrueColour)
                {
                    // Green is the tag, blue the outlined surface's flag.
                    s.xColours.insert(s.xColours.end(),
                                      {0, static_cast<u8>(ucFirstTag + p.uTag), 0x04, 0xFF});
                }
            }
            if (!s.xIndices.empty())
            {
                s.xIndices.push_back(s.xIndices.back());
                s.xIndices.push_back(uFirst);
            }
            for (u16 k = 0; k < 4; ++k)
                s.xIndices.push_back(static_cast<u16>(uFirst + k));
        }
    }
    return s;
}

// Up to eight bands of the colour indices; the true colours of the palette
// with bTrueColour.
std::vector<u8> BandTexture(const std::vector<u8>& xColours, bool bTrueColour)
{
    // The bands' colour indices, then whether to write true colours.
    std::array<u8, 9> aucBands{};
    for (size_t i = 0; i < 8; ++i)
        aucBands[i] = xColours[std::min(i, xColours.size() - 1)];
    aucBands[8] = bTrueColour ? 1 : 0;
    TPLWriterImage xImage;
    xImage.width = 16;
    xImage.height = 4;
    xImage.minFilter = 0; // point sampled: indices cannot be blended
    xImage.format = bTrueColour ? Console::TPL::Format_RGB565 : Console::TPL::Format_I8;
    xImage.texels = TPLWriter_Tile(
        xImage.format, 16, 4,
        [](u32 x, u32, void* p) -> u64 {
            const u8* pucBands = static_cast<const u8*>(p);
            const u8 ucIndex = pucBands[x / 2];
            if (pucBands[8] == 0)
                return ucIndex;
            const u32 c = Dosk_Vela_SpecialFX::s_auPalette[ucIndex];
            const u32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        },
        aucBands.data());
    return TPLWriter_Write({xImage});
}

// A pose: each bone's turn from its rest (pitch about x, yaw about y, roll
// about z, radians), the hips' shift, and where the figure has gone from
// where the animation began (the movement bone).
struct Pose
{
    std::array<Orvan_Vector_3, DEMO_BONE_COUNT> axTurn{};
    Orvan_Vector_3 xHips{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xMoved{0.0f, 0.0f, 0.0f};
};

Orvan_Quat Multiply(const Orvan_Quat& a, const Orvan_Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Orvan_Quat FromTurn(const Orvan_Vector_3& t)
{
    const Orvan_Quat qx(std::sin(0.5f * t.x), 0.0f, 0.0f, std::cos(0.5f * t.x));
    const Orvan_Quat qy(0.0f, std::sin(0.5f * t.y), 0.0f, std::cos(0.5f * t.y));
    const Orvan_Quat qz(0.0f, 0.0f, std::sin(0.5f * t.z), std::cos(0.5f * t.z));
    return Multiply(Multiply(qy, qx), qz);
}

// What an animation does over its length, sampled at its keys.
struct Motion
{
    const char* pszName;
    float fSeconds;
    u32 uKeys;
    std::function<Pose(float)> fnPose; // of the fraction played, 0 to 1
    bool bMoves = false;                // has a movement bone
    std::vector<HierarchyWriter::FlagRange> xFlags = {};
};

// The arms hang a little away from the body.
Pose Stand()
{
    Pose p;
    p.axTurn[DEMO_BONE_LEFT_SHOULDER].z = 0.12f;
    p.axTurn[DEMO_BONE_RIGHT_SHOULDER].z = -0.12f;
    p.axTurn[DEMO_BONE_LEFT_ELBOW].x = 0.15f;
    p.axTurn[DEMO_BONE_RIGHT_ELBOW].x = 0.15f;
    return p;
}

float Wave(float t) { return std::sin(2.0f * PI * t); }

// Pitch that swings a limb forward (towards +z) for positive a.
// Rotating about +x turns +z towards -y (up) and -y (down the limb, since y
// points down the limb is +y) towards... the limbs hang along +y: a turn of
// a about x takes +y to (0, cos a, sin a), forward for positive a.
Pose Run(float t, float fSwing)
{
    Pose p = Stand();
    const float s = Wave(t);
    p.axTurn[DEMO_BONE_LEFT_HIP].x = fSwing * s;
    p.axTurn[DEMO_BONE_RIGHT_HIP].x = -fSwing * s;
    p.axTurn[DEMO_BONE_LEFT_KNEE].x = -fSwing * 1.2f * std::max(0.0f, -Wave(t + 0.1f));
    p.axTurn[DEMO_BONE_RIGHT_KNEE].x = -fSwing * 1.2f * std::max(0.0f, Wave(t + 0.1f));
    p.axTurn[DEMO_BONE_LEFT_SHOULDER].x = -fSwing * 0.9f * s;
    p.axTurn[DEMO_BONE_RIGHT_SHOULDER].x = fSwing * 0.9f * s;
    p.axTurn[DEMO_BONE_LEFT_ELBOW].x = 0.4f + 0.6f * fSwing;
    p.axTurn[DEMO_BONE_RIGHT_ELBOW].x = 0.4f + 0.6f * fSwing;
    p.axTurn[DEMO_BONE_SPINE].x = 0.12f * fSwing;
    p.axTurn[DEMO_BONE_CHEST].y = 0.15f * s * fSwing;
    p.xHips.y = -0.04f * std::fabs(std::cos(2.0f * PI * t)) * fSwing;
    return p;
}

Pose Crouch(float fDepth)
{
    Pose p = Stand();
    p.xHips.y = 0.3f * fDepth;
    p.axTurn[DEMO_BONE_LEFT_HIP].x = p.axTurn[DEMO_BONE_RIGHT_HIP].x = 0.9f * fDepth;
    p.axTurn[DEMO_BONE_LEFT_KNEE].x = p.axTurn[DEMO_BONE_RIGHT_KNEE].x = -1.6f * fDepth;
    p.axTurn[DEMO_BONE_LEFT_FOOT].x = p.axTurn[DEMO_BONE_RIGHT_FOOT].x = 0.7f * fDepth;
    p.axTurn[DEMO_BONE_SPINE].x = 0.3f * fDepth;
    p.axTurn[DEMO_BONE_LEFT_SHOULDER].x = p.axTurn[DEMO_BONE_RIGHT_SHOULDER].x = 0.5f * fDepth;
    return p;
}

Pose ArmsUp(float f)
{
    Pose p = Stand();
    p.axTurn[DEMO_BONE_LEFT_SHOULDER] = {0.0f, 0.0f, 2.6f * f};
    p.axTurn[DEMO_BONE_RIGHT_SHOULDER] = {0.0f, 0.0f, -2.6f * f};
    return p;
}

Pose Mix(const Pose& a, const Pose& b, float t)
{
    Pose p;
    for (u32 i = 0; i < DEMO_BONE_COUNT; ++i)
        p.axTurn[i] = a.axTurn[i] * (1.0f - t) + b.axTurn[i] * t;
    p.xHips = a.xHips * (1.0f - t) + b.xHips * t;
    p.xMoved = a.xMoved * (1.0f - t) + b.xMoved * t;
    return p;
}

// In the air: the arms raised (as ArmsUp) and swung forward by fForward,
// the knees drawn up by fTuck (0 to 1).
Pose Airborne(float fArms, float fForward, float fTuck)
{
    Pose p = ArmsUp(fArms);
    p.axTurn[DEMO_BONE_LEFT_SHOULDER].x = p.axTurn[DEMO_BONE_RIGHT_SHOULDER].x = fForward;
    p.axTurn[DEMO_BONE_LEFT_HIP].x = p.axTurn[DEMO_BONE_RIGHT_HIP].x = 0.8f * fTuck;
    p.axTurn[DEMO_BONE_LEFT_KNEE].x = p.axTurn[DEMO_BONE_RIGHT_KNEE].x = -1.4f * fTuck;
    p.axTurn[DEMO_BONE_LEFT_FOOT].x = p.axTurn[DEMO_BONE_RIGHT_FOOT].x = 0.4f * fTuck;
    p.axTurn[DEMO_BONE_SPINE].x = 0.15f * fTuck;
    return p;
}

// Smooth rise from 0 to 1 and back over the fraction.
float Bump(float t) { return 0.5f - 0.5f * std::cos(2.0f * PI * t); }

Pose Guard()
{
    Pose p = Stand();
    p.axTurn[DEMO_BONE_LEFT_SHOULDER].x = p.axTurn[DEMO_BONE_RIGHT_SHOULDER].x = 0.9f;
    p.axTurn[DEMO_BONE_LEFT_ELBOW].x = p.axTurn[DEMO_BONE_RIGHT_ELBOW].x = 1.6f;
    p.axTurn[DEMO_BONE_LEFT_HIP].x = 0.3f;
    p.axTurn[DEMO_BONE_RIGHT_HIP].x = -0.2f;
    return p;
}

// A punch of one arm straight out in front at the middle of the move.
Pose Punch(float t, u32 uShoulder, bool bUpper)
{
    Pose p = Guard();
    const float f = Bump(t);
    p.axTurn[uShoulder].x = (bUpper ? 2.6f : 1.55f) * f + 0.9f * (1.0f - f);
    p.axTurn[uShoulder + 1].x = 1.6f * (1.0f - f);
    p.axTurn[DEMO_BONE_CHEST].y = (uShoulder == DEMO_BONE_LEFT_SHOULDER ? -0.5f : 0.5f) * f;
    return p;
}

Pose Lying(float fUp)
{
    // Flat on the back (hips turned back by a quarter turn), fUp of the way
    // to sitting.
    Pose p = Stand();
    p.axTurn[DEMO_BONE_HIPS].x = -PI / 2.0f * (1.0f - fUp);
    p.xHips = {0.0f, 0.8f * (1.0f - fUp), -0.3f * (1.0f - fUp)};
    p.axTurn[DEMO_BONE_LEFT_SHOULDER].z = 1.2f;
    p.axTurn[DEMO_BONE_RIGHT_SHOULDER].z = -1.2f;
    return p;
}

Pose Climb(float t)
{
    // Hands above, reaching in turn; feet on the rungs below.
    Pose p = Stand();
    const float s = Wave(t);
    p.axTurn[DEMO_BONE_LEFT_SHOULDER].x = 2.5f + 0.35f * s;
    p.axTurn[DEMO_BONE_RIGHT_SHOULDER].x = 2.5f - 0.35f * s;
    p.axTurn[DEMO_BONE_LEFT_ELBOW].x = 0.5f - 0.3f * s;
    p.axTurn[DEMO_BONE_RIGHT_ELBOW].x = 0.5f + 0.3f * s;
    p.axTurn[DEMO_BONE_LEFT_HIP].x = 0.6f + 0.4f * s;
    p.axTurn[DEMO_BONE_RIGHT_HIP].x = 0.6f - 0.4f * s;
    p.axTurn[DEMO_BONE_LEFT_KNEE].x = -1.0f - 0.4f * s;
    p.axTurn[DEMO_BONE_RIGHT_KNEE].x = -1.0f + 0.4f * s;
    return p;
}

Pose Hang(float fSwing)
{
    Pose p = Stand();
    p.axTurn[DEMO_BONE_LEFT_SHOULDER].x = p.axTurn[DEMO_BONE_RIGHT_SHOULDER].x = 2.9f;
    p.axTurn[DEMO_BONE_LEFT_HIP].x = 0.15f * fSwing;
    p.axTurn[DEMO_BONE_RIGHT_HIP].x = -0.15f * fSwing;
    return p;
}

Pose Moved(Pose p, const Orvan_Vector_3& xMoved)
{
    p.xMoved = xMoved;
    return p;
}

// Bit 0x1 of the flags: a footstep; 0x4: a landing; 0x100: a blow lands.
// Every frame whose stretch of the animation meets a flag's range raises
// it, and each frame that raises a blow's flag lands a blow: a blow is a
// point of the animation (start and end the same), which exactly one frame
// meets, never a range that two frames could share.
constexpr u32 FLAG_STEP = 0x1, FLAG_LANDING = 0x4, FLAG_STRIKE = 0x100, FLAG_NPC_BLOW = 0x20;
constexpr float STRIKE_AT = 0.45f;

// The columns from 73 on are the climbs' for a player and the weapons' for
// an NPC: an enemy keeps the motions below them and gives its weapon's
// columns the motions that fit.
constexpr u32 FIRST_ENEMY_COLUMN = 73;
constexpr u32 ENEMY_COLUMNS = 132;

std::vector<std::pair<std::vector<u32>, Motion>> EnemyMotions(std::vector<std::pair<std::vector<u32>, Motion>> x)
{
    const struct
    {
        const char* pszMotion;
        std::vector<u32> xColumns;
    } axWeapon[] = {
        // Ready stances, the search and stun loops.
        {"guard", {73, 75, 106, 107, 108, 109, 112, 130, 131}},
        // Strikes and shots, and the mob's.
        {"punch", {77, 78, 98, 99, 100, 101}},
        {"punch_2", {79, 80, 102, 103, 104, 105, 110, 111}},
        // Drawing and putting away.
        {"use", {74, 81, 82, 85, 86, 87, 88, 89, 90, 91, 92, 93, 95, 96, 97}},
        // Armed runs and strafes, and walks.
        {"run", {113, 114, 115, 116, 121, 122, 123, 124, 125, 126}},
        {"walk", {117, 118, 119, 120}},
    };
    std::vector<std::pair<std::vector<u32>, Motion>> xKept;
    for (auto& [xColumns, m] : x)
    {
        std::vector<u32> xLow;
        for (u32 u : xColumns)
            if (u < FIRST_ENEMY_COLUMN)
                xLow.push_back(u);
        for (const auto& w : axWeapon)
            if (std::string(m.pszName) == w.pszMotion)
                xLow.insert(xLow.end(), w.xColumns.begin(), w.xColumns.end());
        // An NPC's blow lands on its animation's event flag 0x20 (the
        // player's moves strike on their own flag).
        for (HierarchyWriter::FlagRange& r : m.xFlags)
            if (r.uFlags == FLAG_STRIKE)
                r.uFlags = FLAG_NPC_BLOW;
        if (!xLow.empty())
            xKept.emplace_back(std::move(xLow), std::move(m));
    }
    return xKept;
}

std::vector<std::pair<std::vector<u32>, Motion>> Motions(const DemoCharacterLook& rxLook)
{
    const float fRunCycle = 0.7f, fWalkCycle = 1.0f;
    const float fRunStep = rxLook.fRunSpeed * fRunCycle, fWalkStep = rxLook.fWalkSpeed * fWalkCycle;
    const float fScale = rxLook.fScale;
    std::vector<std::pair<std::vector<u32>, Motion>> x;
    auto Add = [&](std::vector<u32> xColumns, Motion m) { x.emplace_back(std::move(xColumns), std::move(m)); };
    Add({0, 65}, {"idle", 2.0f, 9, [](float t) {
                      Pose p = Stand();
                      p.axTurn[DEMO_BONE_CHEST].x = -0.04f * Wave(t);
                      p.axTurn[DEMO_BONE_HEAD].y = 0.1f * Wave(t);
                      p.xHips.y = 0.01f * Bump(t);
                      return p;
                  }});
    Add({11}, {"walk", fWalkCycle, 13, [=](float t) { return Moved(Run(t, 0.45f), {0, 0, fWalkStep * t}); }, true,
               {{FLAG_STEP, 0.0f, 0.02f}, {FLAG_STEP, 0.5f, 0.52f}}});
    Add({12, 53, 54, 55, 56, 57, 58},
        {"run", fRunCycle, 13, [=](float t) { return Moved(Run(t, 0.9f), {0, 0, fRunStep * t}); }, true,
         {{FLAG_STEP, 0.0f, 0.02f}, {FLAG_STEP, 0.5f, 0.52f}}});
    // The take-off move holds its clip's last frame until it lands, so the
    // clip lasts a jump's whole flight: up out of the crouch, knees drawn up
    // and arms high over the head at the top, then arms forward and legs
    // reaching for the ground.
    Add({16}, {"jump", 0.7f, 9, [](float t) {
                   const Pose xTop = Airborne(0.95f, 0.0f, 1.0f), xReach = Airborne(0.75f, 0.6f, 0.6f);
                   if (t < 0.25f)
                       return Mix(Crouch(0.4f), xTop, t / 0.25f);
                   if (t < 0.45f)
                       return xTop;
                   return Mix(xTop, xReach, (t - 0.45f) / 0.55f);
               }});
    Add({21}, {"double_jump", 0.5f, 9, [](float t) {
                   Pose p = Mix(Crouch(0.5f), ArmsUp(0.8f), Bump(t));
                   p.axTurn[DEMO_BONE_HIPS].y = 2.0f * PI * t;
                   return p;
               }});
    Add({23, 25, 43}, {"fall", 0.6f, 9, [](float t) {
                           Pose p = ArmsUp(0.7f + 0.1f * Wave(t));
                           p.axTurn[DEMO_BONE_LEFT_HIP].x = 0.3f * Wave(t);
                           p.axTurn[DEMO_BONE_RIGHT_HIP].x = -0.3f * Wave(t);
                           return p;
                       }});
    Add({18, 19, 20}, {"land", 0.3f, 5, [](float t) { return Crouch(0.5f * (1.0f - t)); }, false,
                       {{FLAG_LANDING, 0.0f, 0.05f}}});
    Add({29}, {"guard", 1.0f, 5, [](float t) {
                   Pose p = Guard();
                   p.xHips.y = 0.02f * Bump(t);
                   return p;
               }});
    Add({30, 62}, {"punch", 0.4f, 9, [](float t) { return Punch(t, DEMO_BONE_RIGHT_SHOULDER, false); }, false,
                   {{FLAG_STRIKE, STRIKE_AT, STRIKE_AT}}});
    Add({32}, {"punch_2", 0.4f, 9, [](float t) { return Punch(t, DEMO_BONE_LEFT_SHOULDER, false); }, false,
               {{FLAG_STRIKE, STRIKE_AT, STRIKE_AT}}});
    Add({34, 59, 61}, {"punch_3", 0.6f, 9, [](float t) { return Punch(t, DEMO_BONE_RIGHT_SHOULDER, true); }, false,
                       {{FLAG_STRIKE, STRIKE_AT, STRIKE_AT}}});
    Add({31, 33}, {"punch_out", 0.25f, 3, [](float t) { return Mix(Guard(), Stand(), t); }});
    Add({36, 38}, {"hit_back", 0.4f, 5, [](float t) {
                       Pose p = Stand();
                       p.axTurn[DEMO_BONE_SPINE].x = -0.5f * Bump(0.5f * t + 0.25f * (t > 0.5f));
                       p.axTurn[DEMO_BONE_HEAD].x = -0.4f * Bump(t);
                       return p;
                   }});
    Add({37, 39}, {"hit_front", 0.4f, 5, [](float t) {
                       Pose p = Stand();
                       p.axTurn[DEMO_BONE_SPINE].x = 0.5f * Bump(t);
                       p.axTurn[DEMO_BONE_HEAD].x = 0.3f * Bump(t);
                       return p;
                   }});
    Add({41, 42}, {"thrown", 0.6f, 7, [](float t) { return Mix(Stand(), Lying(0.3f), t); }});
    Add({45, 51, 52, 26, 63}, {"knocked_down", 0.5f, 7, [](float t) { return Mix(Stand(), Lying(0.0f), t); }, false,
                               {{FLAG_LANDING, 0.9f, 1.0f}}});
    Add({46}, {"dazed", 1.0f, 5, [](float t) {
                   Pose p = Lying(0.0f);
                   p.axTurn[DEMO_BONE_HEAD].y = 0.3f * Wave(t);
                   return p;
               }});
    Add({47}, {"get_up", 0.7f, 8, [](float t) {
                   return t < 0.5f ? Mix(Lying(0.0f), Crouch(1.0f), 2.0f * t) : Mix(Crouch(1.0f), Stand(), 2.0f * t - 1.0f);
               }});
    Add({60}, {"use", 0.6f, 7, [](float t) {
                   Pose p = Stand();
                   p.axTurn[DEMO_BONE_RIGHT_SHOULDER].x = 1.3f * Bump(t);
                   p.axTurn[DEMO_BONE_SPINE].x = 0.3f * Bump(t);
                   return p;
               }});
    // Ladders: on the rungs (the hands marker at the rung the hands hold),
    // climbing a rung a cycle, sliding down. A climb ends once the hands
    // reach the ladder's top: with the hands 1.8 up, a ladder of whole
    // metres ends a little way into the last rung's climb, not on its edge.
    // Getting off at the top lifts the figure by the hands' height onto what
    // the ladder leans on.
    const float fRung = Dosk_Move_Ladder::RUNG_SPACING * fScale;
    Add({73, 76, 85}, {"ladder_rest", 1.0f, 3, [](float) { return Climb(0.0f); }});
    Add({83}, {"ladder_climb", 0.25f, 5, [=](float t) { return Moved(Climb(0.5f * t), {0, -fRung * t, 0}); }, true});
    Add({84}, {"ladder_slide", 0.4f, 5, [=](float) { return Climb(0.25f); }});
    Add({77}, {"ladder_enter_top", 0.6f, 7, [=](float t) {
                   return Moved(Mix(Stand(), Climb(0.0f), t), {0, 1.8f * fScale * t, -0.7f * fScale * t});
               }, true});
    Add({79}, {"ladder_exit_top", 0.6f, 7, [=](float t) {
                   return Moved(Mix(Climb(0.0f), Stand(), t), {0, -1.8f * fScale * t, 0.7f * fScale * t});
               }, true});
    Add({80}, {"ladder_exit_bottom", 0.3f, 4, [](float t) { return Mix(Climb(0.0f), Stand(), t); }});
    // Poles: hands up the pole, legs wrapped round it.
    Add({86, 91, 92, 97, 98, 100}, {"pole_rest", 1.0f, 3, [](float) {
                                        Pose p = Hang(0.0f);
                                        p.axTurn[DEMO_BONE_LEFT_HIP].x = p.axTurn[DEMO_BONE_RIGHT_HIP].x = 0.8f;
                                        p.axTurn[DEMO_BONE_LEFT_KNEE].x = p.axTurn[DEMO_BONE_RIGHT_KNEE].x = -1.2f;
                                        return p;
                                    }});
    Add({96}, {"pole_climb", 0.25f, 5, [=](float t) { return Moved(Climb(0.5f * t), {0, -fRung * t, 0}); }, true});
    Add({99}, {"pole_slide", 0.4f, 5, [](float) { return Hang(0.0f); }});
    Add({93}, {"pole_exit_bottom", 0.3f, 4, [](float t) { return Mix(Hang(0.0f), Stand(), t); }});
    // Ledges: hanging by the hands from the edge, shuffling along, pulling
    // up onto it.
    Add({101, 107, 113, 114}, {"ledge_hang", 1.4f, 5, [](float t) { return Hang(Wave(t)); }});
    Add({111, 112}, {"ledge_shuffle", 0.5f, 5, [](float t) { return Hang(0.5f * Wave(t)); }});
    Add({108}, {"ledge_climb", 0.8f, 9, [=](float t) {
                    const Pose p = t < 0.5f ? Mix(Hang(0.0f), Crouch(1.0f), 2.0f * t)
                                            : Mix(Crouch(1.0f), Stand(), 2.0f * t - 1.0f);
                    return Moved(p, {0, -2.0f * fScale * std::min(1.0f, 2.0f * t), 0.5f * fScale * t});
                }, true});
    if (rxLook.bEnemy)
        return EnemyMotions(std::move(x));
    return x;
}

std::string AnimName(const DemoCharacterLook& rxLook, const char* pszMotion) { return rxLook.xSkin + "_" + pszMotion; }


HierarchyWriter::Anim MakeAnim(const DemoCharacterLook& rxLook, const Motion& m)
{
    HierarchyWriter::Anim a;
    a.xName = AnimName(rxLook, m.pszName);
    a.uBones = DEMO_BONE_COUNT;
    a.fDuration = m.fSeconds;
    a.xFlagRanges = m.xFlags;
    if (m.bMoves)
        a.uFlags |= HierarchyWriter::ANIM_MOVEMENT_BONE;
    std::vector<Pose> xPoses;
    for (u32 k = 0; k < m.uKeys; ++k)
        xPoses.push_back(m.fnPose(static_cast<float>(k) / static_cast<float>(m.uKeys - 1)));
    for (u32 uBone = 0; uBone < DEMO_BONE_COUNT; ++uBone)
    {
        HierarchyWriter::Track t;
        const Orvan_Vector_3 xRest = LocalRest(uBone, rxLook);
        t.bStatic = uBone != DEMO_BONE_HIPS;
        for (u32 k = 0; k < m.uKeys; ++k)
        {
            t.xKeys.push_back({FromTurn(xPoses[k].axTurn[uBone]), static_cast<float>(k) / (m.uKeys - 1)});
            if (!t.bStatic)
                t.xPositions.push_back(xRest + xPoses[k].xHips * rxLook.fScale);
        }
        if (t.bStatic)
            t.xPositions = {xRest};
        a.xTracks.push_back(t);
    }
    if (m.bMoves)
    {
        HierarchyWriter::Track t;
        for (u32 k = 0; k < m.uKeys; ++k)
        {
            t.xKeys.push_back({{0, 0, 0, 1}, static_cast<float>(k) / (m.uKeys - 1)});
            t.xPositions.push_back(xPoses[k].xMoved);
        }
        a.xTracks.push_back(t);
    }
    return a;
}

} // namespace

std::vector<DemoCharacterAnim> DemoCharacter_Anims(const DemoCharacterLook& rxLook)
{
    std::vector<DemoCharacterAnim> x;
    for (const auto& [xColumns, m] : Motions(rxLook))
        for (u32 uColumn : xColumns)
            x.push_back({uColumn, AnimName(rxLook, m.pszName), m.fSeconds, m.xFlags});
    return x;
}

namespace
{

// A texture of its own (its own TEXT chunk: material 0 of what follows).
void AddTexture(ChunkFileWriter& rxWriter, const std::string& xName, const std::vector<u8>& xImage)
{
    std::vector<u8> xTextureName(xName.begin(), xName.end());
    xTextureName.push_back(0);
    xTextureName.resize((xTextureName.size() + 3) & ~size_t(3), 0);
    rxWriter.AddChunk(Orvan_ChunkID("TEXT"), 2, 0, {1}, xTextureName);
    LevelChunkWriter::AddResource(rxWriter, 2, 0, "graphics\\" + xName, xImage);
}
} // namespace

void DemoCharacter_Add(ChunkFileWriter& rxWriter, const DemoCharacterLook& rxLook, bool bTrueColour)
{
    using namespace HierarchyWriter;
    // The texture first: material 0 of the mesh that follows.
    AddTexture(rxWriter, rxLook.xTexture,
                                  BandTexture({rxLook.ucSkin, rxLook.ucHair, rxLook.ucShirt, rxLook.ucTrousers,
                                               rxLook.ucShoes, rxLook.ucEyes},
                                              bTrueColour));

    Skin xSkin;
    xSkin.xName = rxLook.xSkin;
    xSkin.uSmoothRecords = 1;
    for (u32 uBone = 0; uBone < DEMO_BONE_COUNT; ++uBone)
    {
        xSkin.xParents.push_back(s_axBones[uBone].uParent);
        xSkin.xFrames.push_back({LocalRest(uBone, rxLook), {0, 0, 0, 1}});
    }
    // Left and right mirror each other.
    xSkin.xMirror.resize(DEMO_BONE_COUNT);
    for (u32 uBone = 0; uBone < DEMO_BONE_COUNT; ++uBone)
        xSkin.xMirror[uBone] = uBone;
    for (u32 i = 0; i < 3; ++i)
    {
        std::swap(xSkin.xMirror[DEMO_BONE_LEFT_SHOULDER + i], xSkin.xMirror[DEMO_BONE_RIGHT_SHOULDER + i]);
        std::swap(xSkin.xMirror[DEMO_BONE_LEFT_HIP + i], xSkin.xMirror[DEMO_BONE_RIGHT_HIP + i]);
    }
    const float s = rxLook.fScale, g = rxLook.fGirth;
    xSkin.xCollisionBox = Orvan_Bounding_Box(-0.3f * g * s, 0.3f * g * s, -2.0f * s, 0.0f, -0.25f * g * s, 0.25f * g * s);
    AddSkin(rxWriter, xSkin);
    // Markers the climbing moves line up with what they climb: the hands on
    // a ladder's rung and a pole (chest high, in front), the hands over a
    // ledge (above the head, in front), a hand's reach to the side along a
    // ledge, and the top of the ladder (at the feet).
    const u32 uNone = 0xFFFFFFFFu;
    AddMarkers(rxWriter, rxLook.xSkin,
               {{{0, -1.8f * s, 0.25f * s}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, uNone,
                 NameWithHash("demo_ladder_hands_", Dosk_Move_Ladder::MARKER_HANDS)},
                {{0, 0, 0.3f * s}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, uNone,
                 NameWithHash("demo_ladder_top_", Dosk_Move_Ladder::MARKER_TOP)},
                {{0, -2.15f * s, 0.25f * s}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, uNone,
                 NameWithHash("demo_ledge_hold_", Dosk_Move_Ledge::MARKER_HOLD)},
                {{-0.35f * s, -2.15f * s, 0.25f * s}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, uNone,
                 NameWithHash("demo_ledge_side_", Dosk_Move_Ledge::MARKER_SIDE)},
                {{0, -1.7f * s, 0.2f * s}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, uNone,
                 NameWithHash("demo_pole_hands_", Dosk_Move_Pole::MARKER_HANDS)}});

    // Each bone's box around its parts, in the bone's frame: the skin's
    // bounds, which the drawing culls the figure by.
    AddSectionBoxes(rxWriter, rxLook.xSkin, SectionBoxes(rxLook));

    const MeshWriter::SmoothSkin xMesh = BoxMesh(rxLook.xSkin, Parts(rxLook), rxLook.ucFirstTag, rxLook.fScale, bTrueColour);
    LevelChunkWriter::AddResource(rxWriter, 0, 3, rxLook.xSkin + "_mesh", MeshWriter::SmoothSkinResource(xMesh), 3);

    TableState xTable;
    xTable.uRows = 1;
    xTable.uColumns = rxLook.bEnemy ? ENEMY_COLUMNS : 128;
    xTable.uTableHash = Orvan_GetHashID(rxLook.xTable.c_str());
    xTable.xCells.assign(xTable.uColumns, 0);
    xTable.xFlags.assign(xTable.uColumns, 0);
    for (const auto& [xColumns, m] : Motions(rxLook))
    {
        AddAnim(rxWriter, MakeAnim(rxLook, m));
        for (u32 uColumn : xColumns)
            xTable.xCells[uColumn] = Orvan_GetHashID(AnimName(rxLook, m.pszName).c_str());
    }
    AddTableState(rxWriter, xTable);
}

void DemoCharacter_AddBlobShadow(ChunkFileWriter& rxWriter)
{
    // A dark disc, soft at its rim, lying in the plane the effect is turned
    // to: black, with the disc in a separate alpha image (the file's second).
    TPLWriterImage xImage;
    xImage.width = 32;
    xImage.height = 32;
    xImage.format = Console::TPL::Format_I8;
    xImage.texels.assign(32 * 32, 0x00);
    TPLWriterImage xAlpha = xImage;
    xAlpha.texels = TPLWriter_Tile(
        xAlpha.format, 32, 32,
        [](u32 x, u32 y, void*) -> u64 {
            const float dx = (static_cast<float>(x) - 15.5f) / 16.0f, dy = (static_cast<float>(y) - 15.5f) / 16.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            return static_cast<u64>(std::lround(std::clamp((1.0f - r) * 3.0f, 0.0f, 1.0f) * 160.0f));
        },
        nullptr);
    const char* const pszTexture = "demo_blob_shadow.bmp";
    AddTexture(rxWriter, pszTexture, TPLWriter_Write({xImage, xAlpha}));

    using namespace PfxChunkWriter;
    const u32 uParticle = Orvan_GetHashID("demo_blob_shadow"), uSource = Orvan_GetHashID("demo_blob_shadows");
    ParticleTemplate xParticle;
    xParticle.xName = "demo_blob_shadow";
    xParticle.xColour = Constant(Orvan_RGBA(0.0f, 0.0f, 0.0f, 1.0f));
    xParticle.xSize = Constant(0.5f);
    xParticle.uTranslucencyMode = 1;
    xParticle.fLifetime = 1.0f;
    xParticle.uFlags = Orvan_PFX_Particle_Template::FLAG_PERSISTENT | Orvan_PFX_Particle_Template::FLAG_UPRIGHT_TO_EFFECT;
    xParticle.xTexture = pszTexture;
    AddParticleTemplate(rxWriter, uParticle, xParticle);
    SourceTemplate xSource;
    xSource.xName = "demo_blob_shadows";
    xSource.uParticleTemplate = uParticle;
    xSource.xSpeed = Constant(0.0f);
    xSource.xEmissionRate = Constant(1000.0f);
    xSource.uParticleCount = 1;
    xSource.uFlags = Orvan_PFX_Source_Template::FLAG_BURST | Orvan_PFX_Source_Template::FLAG_MOVE_WITH_EFFECT;
    AddSourceTemplate(rxWriter, uSource, xSource);
    EffectTemplate xEffect;
    xEffect.xName = "demo_blob_shadow_effect";
    xEffect.xSources.resize(1);
    xEffect.xSources[0].uSourceTemplate = uSource;
    xEffect.uFlags = Orvan_PFX_Effect_Template::FLAG_LOOPING | Orvan_PFX_Effect_Template::FLAG_MOVE_WITH_EFFECT;
    // The hash the game's characters ask for.
    AddEffectTemplate(rxWriter, 0xD2EABD06u, xEffect);
}

void DemoCharacter_AddBoxProp(ChunkFileWriter& rxWriter, const std::string& xSkin, const std::string& xTexture,
                              const std::vector<u8>& xColours, const std::vector<DemoPropBox>& xBoxes, u8 ucTag,
                              bool bTrueColour)
{
    AddTexture(rxWriter, xTexture, BandTexture(xColours, bTrueColour));
    HierarchyWriter::Skin xProp;
    xProp.xName = xSkin;
    xProp.uSmoothRecords = 1;
    xProp.xParents = {0};
    xProp.xFrames = {{{0, 0, 0}, {0, 0, 0, 1}}};
    std::vector<Part> xParts;
    Orvan_Bounding_Box xAll(0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < xBoxes.size(); ++i)
    {
        const DemoPropBox& b = xBoxes[i];
        xParts.push_back({0, (b.xMin + b.xMax) * 0.5f, (b.xMax - b.xMin) * 0.5f, static_cast<Band>(b.uBand), 0});
        const Orvan_Bounding_Box xBox(b.xMin.x, b.xMax.x, b.xMin.y, b.xMax.y, b.xMin.z, b.xMax.z);
        xAll = i == 0 ? xBox
                      : Orvan_Bounding_Box(std::min(xAll.fMinX, xBox.fMinX), std::max(xAll.fMaxX, xBox.fMaxX),
                                           std::min(xAll.fMinY, xBox.fMinY), std::max(xAll.fMaxY, xBox.fMaxY),
                                           std::min(xAll.fMinZ, xBox.fMinZ), std::max(xAll.fMaxZ, xBox.fMaxZ));
    }
    xProp.xCollisionBox = xAll;
    HierarchyWriter::AddSkin(rxWriter, xProp);
    LevelChunkWriter::AddResource(rxWriter, 0, 3, xSkin + "_mesh",
                                  MeshWriter::SmoothSkinResource(BoxMesh(xSkin, xParts, ucTag, 1.0f, bTrueColour)), 3);
}

void DemoCharacter_AddProp(ChunkFileWriter& rxWriter, const std::string& xSkin, const std::string& xTexture,
                           u8 ucColour, float fHalfSize, u8 ucTag, bool bTrueColour)
{
    DemoCharacter_AddBoxProp(rxWriter, xSkin, xTexture, {ucColour},
                             {{{-fHalfSize, -2.0f * fHalfSize, -fHalfSize}, {fHalfSize, 0.0f, fHalfSize}, 0}}, ucTag,
                             bTrueColour);
}
