// The OpenGL 3.3 core backend. One GPU worker thread owns the context (EGL
// without a surface when headless, else an SDL2 window's: then the worker is
// the display's thread, see Console_GX_Display.cpp) and executes the records
// in order against its own copy of the state.
//
// The frame buffer is an RGBA8 + 24-bit depth framebuffer object in GL's row
// order: the console's row 0 (top) is GL row kEfbHeight - 1, so viewports,
// scissors and copies flip y once, here, and reads flip the rows back.
// Alpha is never written and stays 255, as the console's RGB8 buffer reads.
//
// The GL work a frame needs and no more: GL state is shadowed and set only
// when it changes (uniforms by value, per program), samplers are objects
// chosen by their parameters, vertices and their indices stream through
// one buffer, draws go out as one until the state they are set up from
// changes, nothing flushes the GL within a frame (llvmpipe would end its
// batch), linked programs are kept between runs (see
// Console_GX_ProgramCache.h), and the full-screen passes of copies are
// programs compiled per format.
#include "console/gx/Console_GX_Internal.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "console/gx/Console_GX_GLCalls.h"
#include "console/os/Console_OS.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "console/gx/Console_GX_ProgramCache.h"
#include "console/tpl/Console_TPL.h"

#if defined(DOSK_HAVE_SDL2)
#include <SDL.h>
#endif

#if defined(DOSK_SANITIZE)
#include <dlfcn.h>
#include <link.h>
#endif

namespace Console::GX
{
namespace
{
#if defined(DOSK_SANITIZE)
// The leak checker names a block's library by what is mapped at its address
// at the end. The GL driver a window's context loads is unloaded with the
// context, leaving blocks it keeps to the end under no name the leak
// suppressions can give: sanitised builds keep the drivers loaded.
void KeepGLDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* pxInfo, size_t, void*) {
            const char* szPath = pxInfo->dlpi_name;
            const size_t uLength = szPath ? std::strlen(szPath) : 0;
            if (uLength > 7 && std::strcmp(szPath + uLength - 7, "_dri.so") == 0)
                dlopen(szPath, RTLD_NOW | RTLD_NOLOAD);
            return 0;
        },
        nullptr);
}
#endif

std::atomic<uint64_t> s_uProgramsCompiled{0};
std::atomic<uint64_t> s_uProgramsFromCache{0};

struct GLVertex
{
    float afPos[3];
    float afNrm[3];
    uint8_t auC0[4];
    uint8_t auC1[4];
    float aafTex[8][2];
    uint8_t auMtx[12]; // position matrix, texture matrices 0..7, padding
};

// The uniforms of a TEV program, each sent only when its value changes.
enum Uniform : uint8_t
{
    U_MTX,
    U_NRM,
    U_PROJ,
    U_MAT_COLOR,
    U_AMB_COLOR,
    U_LIGHT_COLOR,
    U_LIGHT_POS,
    U_LIGHT_DIR,
    U_LIGHT_ANGLE,
    U_LIGHT_DIST,
    U_TEX_SCALE,
    U_TEX_SIZE,
    U_REG,
    U_K,
    U_ALPHA_REF,
    U_Z,
    U_IND_MTX,
    U_COUNT
};

const char* const s_aszUniforms[U_COUNT] = {"uMtx",        "uNrm",       "uProj",      "uMatColor", "uAmbColor",
                                            "uLightColor", "uLightPos",  "uLightDir",  "uLightAngle", "uLightDist",
                                            "uTexScale",   "uTexSize",   "uReg",       "uK",        "uAlphaRef",
                                            "uZ",          "uIndMtx"};

// A program's sampler: its location and the unit it was last pointed at.
struct SamplerUniform
{
    GLint iLocation = -1;
    int iUnit = -1;
};

// The samplers of a TEV program: map m's as uMap<m>, or uTexels<m> and
// uPalette<m> when it reads a copy's texels.
constexpr int kSamplerSlots = 3 * kTexMaps;

struct Program
{
    GLuint uProgram = 0;
    GLint aiLocation[U_COUNT] = {};
    std::vector<uint8_t> axSent[U_COUNT]; // the value each uniform holds
    SamplerUniform axSamplers[kSamplerSlots];
};

// A full-screen pass's program: a copy's encoding or a view's decoding.
struct PassProgram
{
    GLuint uProgram = 0;
    SamplerUniform axSamplers[2];
    GLint iLocation = -1; // its one changing uniform
    std::array<int, 2> aiSent = {INT32_MIN, INT32_MIN};
};

struct Xfb
{
    GLuint uTexture = 0;
    GLuint uFbo = 0;
    int iWidth = 0;
    int iHeight = 0;
};

struct CachedTexture
{
    GLuint uTexture = 0;
    uint64_t uDataHash = 0; // of the texel bytes it was decoded from
    bool bStale = false;    // an InvalidateTexAll came since: check the bytes on next use
};

// A copy seen as a texture format: decoded into its own RGBA8 texture, kept
// from copy to copy and decoded again when a new copy makes it stale.
struct View
{
    GLuint uTexture = 0;
    GLuint uFbo = 0;
    bool bStale = false;
};

// A texture copy kept on the GPU: the texels of [address, address + size) in
// the copy format's encoding, one integer texel per texel, rows top first.
struct Alias
{
    GLuint uTexture = 0;
    GLuint uFbo = 0;
    int iWidth = 0;
    int iHeight = 0;
    uint32_t eFormat = 0;
    uint32_t uBytes = 0;
    std::unordered_map<uint64_t, View> xViews; // by format and palette
};

const char* const s_szFullScreenVertex = "#version 330 core\n"
                                         "void main() {\n"
                                         "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);\n"
                                         "  gl_Position = vec4(p, 0.0, 1.0);\n"
                                         "}\n";

// Encodes the frame buffer's rectangle into copy formats' integer texels,
// one output per copy (modes: 0 R8, 1 RG8, 2 GB8, 3 Z16, 4 RGBA8), each
// texel read once for all of them.
std::string EncodeSource(const std::vector<int>& aiModes, bool bBox)
{
    std::string s = "#version 330 core\n"
                    "uniform sampler2D uColour;\n"
                    "uniform sampler2D uDepth;\n"
                    "uniform ivec2 uOrigin;\n"; // the rectangle's top-left, rows from the top
    for (size_t i = 0; i < aiModes.size(); ++i)
    {
        s += "layout(location = " + std::to_string(i) + ") out uvec4 oTexel" + std::to_string(i) + ";\n";
    }
    s += "ivec2 P(int x, int y) { return ivec2(uOrigin.x + x, " + std::to_string(kEfbHeight - 1) +
         " - (uOrigin.y + y)); }\n"
         "uvec4 C(int x, int y) { return uvec4(round(texelFetch(uColour, P(x, y), 0) * 255.0)); }\n"
         "uint Z(int x, int y) { return uint(round(texelFetch(uDepth, P(x, y), 0).r * 16777215.0)) >> 8; }\n"
         "void main() {\n"
         "  ivec2 o = ivec2(gl_FragCoord.xy);\n";
    const bool bColour = std::any_of(aiModes.begin(), aiModes.end(), [](int i) { return i != 3; });
    const bool bDepth = std::any_of(aiModes.begin(), aiModes.end(), [](int i) { return i == 3; });
    if (bColour)
    {
        s += bBox ? "  uvec4 c = (C(2 * o.x, 2 * o.y) + C(2 * o.x + 1, 2 * o.y) + C(2 * o.x, 2 * o.y + 1) +\n"
                    "             C(2 * o.x + 1, 2 * o.y + 1) + 2u) >> 2;\n"
                  : "  uvec4 c = C(o.x, o.y);\n";
    }
    if (bDepth)
    {
        s += bBox ? "  uint z = (Z(2 * o.x, 2 * o.y) + Z(2 * o.x + 1, 2 * o.y) + Z(2 * o.x, 2 * o.y + 1) +\n"
                    "            Z(2 * o.x + 1, 2 * o.y + 1) + 2u) >> 2;\n"
                  : "  uint z = Z(o.x, o.y);\n";
    }
    static const char* const s_aszTexels[5] = {"uvec4(c.r, 0u, 0u, 0u)", "uvec4(c.r * 256u + c.g, 0u, 0u, 0u)",
                                               "uvec4(c.b * 256u + c.g, 0u, 0u, 0u)", "uvec4(z, 0u, 0u, 0u)",
                                               "uvec4(c.rgb, 255u)"};
    for (size_t i = 0; i < aiModes.size(); ++i)
    {
        s += "  oTexel" + std::to_string(i) + " = " + s_aszTexels[aiModes[i]] + ";\n";
    }
    return s + "}\n";
}

// Decodes a copy's integer texels as the texture format VIEW, as the CPU
// decoders do.
const char* const s_szDecodeFragment =
    "uniform usampler2D uTexels;\n"
    "uniform sampler2D uTlut;\n"
    "out vec4 oColour;\n"
    "uint X3(uint v) { return (v << 5) | (v << 2) | (v >> 1); }\n"
    "uint X5(uint v) { return (v << 3) | (v >> 2); }\n"
    "uint X6(uint v) { return (v << 2) | (v >> 4); }\n"
    "vec4 Tlut(uint i) { return int(i) < textureSize(uTlut, 0).x ? texelFetch(uTlut, ivec2(int(i), 0), 0) : vec4(0.0); }\n"
    "void main() {\n"
    "  uvec4 t = texelFetch(uTexels, ivec2(gl_FragCoord.xy), 0);\n"
    "  uint v = t.r;\n"
    "#if VIEW == 1\n" // I8
    "  uvec4 c = uvec4(v);\n"
    "#elif VIEW == 2\n" // IA4
    "  uvec4 c = uvec4(uvec3((v & 15u) * 17u), (v >> 4) * 17u);\n"
    "#elif VIEW == 3\n" // IA8
    "  uvec4 c = uvec4(uvec3(v & 255u), v >> 8);\n"
    "#elif VIEW == 4\n" // RGB565
    "  uvec4 c = uvec4(X5(v >> 11), X6((v >> 5) & 63u), X5(v & 31u), 255u);\n"
    "#elif VIEW == 5\n" // RGB5A3
    "  uvec4 c = (v & 0x8000u) != 0u\n"
    "      ? uvec4(X5((v >> 10) & 31u), X5((v >> 5) & 31u), X5(v & 31u), 255u)\n"
    "      : uvec4(((v >> 8) & 15u) * 17u, ((v >> 4) & 15u) * 17u, (v & 15u) * 17u, X3((v >> 12) & 7u));\n"
    "#elif VIEW == 6\n" // RGBA8
    "  uvec4 c = t;\n"
    "#endif\n"
    "#if VIEW == 9\n" // C8
    "  oColour = Tlut(v);\n"
    "#elif VIEW == 10\n" // C14X2
    "  oColour = Tlut(v & 0x3FFFu);\n"
    "#else\n"
    "  oColour = vec4(c) / 255.0;\n"
    "#endif\n"
    "}\n";

// Texel bits a copy format writes, and those a texture format reads.
int CopyBits(uint32_t eFormat)
{
    return eFormat == CTF_R8 ? 8 : eFormat == TF_RGBA8 ? 32 : 16;
}

int ViewBits(uint32_t eFormat)
{
    switch (eFormat)
    {
    case TF_I8:
    case TF_IA4:
    case TF_C8:
        return 8;
    case TF_IA8:
    case TF_RGB565:
    case TF_RGB5A3:
    case TF_C14X2:
        return 16;
    case TF_RGBA8:
        return 32;
    default:
        return 0;
    }
}

GLenum CompareFunc(uint8_t e)
{
    static const GLenum s_ae[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return s_ae[e & 7];
}

// Blend factors: SRCCLR as a source factor reads the destination colour.
GLenum BlendFactor(uint8_t e, bool bSource)
{
    switch (e)
    {
    case BL_ZERO:
        return GL_ZERO;
    case BL_ONE:
        return GL_ONE;
    case BL_SRCCLR:
        return bSource ? GL_DST_COLOR : GL_SRC_COLOR;
    case BL_INVSRCCLR:
        return bSource ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case BL_SRCALPHA:
        return GL_SRC_ALPHA;
    case BL_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BL_DSTALPHA:
        return GL_DST_ALPHA;
    default:
        return GL_ONE_MINUS_DST_ALPHA;
    }
}

GLenum LogicOp(uint8_t e)
{
    static const GLenum s_ae[16] = {GL_CLEAR,        GL_AND,  GL_AND_REVERSE, GL_COPY, GL_AND_INVERTED, GL_NOOP,
                                    GL_XOR,          GL_OR,   GL_NOR,         GL_EQUIV, GL_INVERT,      GL_OR_REVERSE,
                                    GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND, GL_SET};
    return s_ae[e & 15];
}

GLenum Wrap(uint8_t e) { return e == CLAMP ? GL_CLAMP_TO_EDGE : e == MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT; }

GLenum MinFilter(uint8_t e, bool bMipmaps)
{
    if (!bMipmaps)
    {
        return e == NEAR || e == NEAR_MIP_NEAR || e == NEAR_MIP_LIN ? GL_NEAREST : GL_LINEAR;
    }
    static const GLenum s_ae[6] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                   GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
    return s_ae[std::min<uint8_t>(e, 5)];
}

// A 64-bit hash of bytes, eight at a time.
uint64_t Hash(const void* pData, size_t uSize, uint64_t uSeed = 1469598103934665603ull)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    uint64_t h = uSeed ^ (uSize * 0x9E3779B97F4A7C15ull);
    auto mix = [&](uint64_t v) {
        h ^= v * 0xC2B2AE3D27D4EB4Full;
        h = (h << 31 | h >> 33) * 0x9E3779B97F4A7C15ull;
    };
    size_t i = 0;
    for (; i + 8 <= uSize; i += 8)
    {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        mix(v);
    }
    uint64_t uTail = 0;
    for (size_t k = 0; i + k < uSize; ++k)
    {
        uTail |= uint64_t(p[i + k]) << (8 * k);
    }
    mix(uTail);
    return h ^ (h >> 29);
}

// A rectangle of the frame buffer in GL's window coordinates, and a colour.
struct Fill
{
    int x = 0, y = 0, w = 0, h = 0;
    Color xColour;
};

// The GL viewport a draw goes through: the console's rounded to whole
// pixels, y counted from the bottom.
std::array<int, 4> GLViewport(const State& s)
{
    const float* v = s.afViewport;
    return {int(std::lround(v[0])), int(std::lround(kEfbHeight - v[1] - v[3])), int(std::lround(v[2])),
            int(std::lround(v[3]))};
}

// The GL scissor rectangle: the console's, y counted from the bottom.
std::array<int, 4> GLScissor(const State& s)
{
    return {int(s.auScissor[0]), kEfbHeight - int(s.auScissor[1]) - int(s.auScissor[3]), int(s.auScissor[2]),
            int(s.auScissor[3])};
}

// Whether a draw fills the whole of its viewport and scissor with one
// colour and nothing else, so that a clear of that rectangle leaves the
// same bytes: one quad whose only TEV stage puts a konst colour into PREV,
// replacing what is there (no blend, logic op, culling, depth write, nor a
// depth or alpha test that could reject), and whose corners, transformed as
// the vertex program does, lie a quarter pixel or more past the outer pixel
// centres of that rectangle on every side. Alpha is never written either way.
bool FillsLikeAClear(const State& s, const DrawCall& c, Fill& rxFill)
{
    const TevStage& t = s.axStages[0];
    const bool bKonstOnly = s.uNumTevStages == 1 && t.aeColorIn[0] == CC_ZERO && t.aeColorIn[1] == CC_ZERO &&
                            t.aeColorIn[2] == CC_ZERO && t.aeColorIn[3] == CC_KONST && t.eColorOp == TEV_ADD &&
                            t.eColorBias == TB_ZERO && t.eColorScale == CS_SCALE_1 && t.eColorOut == TEVPREV &&
                            t.eKColorSel >= KCSEL_K0 && t.eKColorSel <= KCSEL_K3;
    const bool bReplaces = s.eBlendType == BM_NONE ||
                           (s.eBlendType == BM_BLEND && s.eBlendSrc == BL_ONE && s.eBlendDst == BL_ZERO);
    const bool bDepthUntouched = !s.bZCompare || (s.eZFunc == CMP_ALWAYS && !s.bZUpdate);
    if ((c.ePrimitive != PRIM_QUADS && c.ePrimitive != PRIM_QUADS2) || c.axVertices.size() != 4 || !bKonstOnly ||
        !bReplaces || !bDepthUntouched || !AlphaTestAlwaysPasses(s) || !s.bColorUpdate || s.eCull != CULL_NONE)
    {
        return false;
    }
    // The corners in window coordinates, as the vertex program and the
    // viewport place them.
    const auto [iViewX, iViewY, iViewW, iViewH] = GLViewport(s);
    float afX[4], afY[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vertex& v = c.axVertices[size_t(i)];
        const float(*m)[4] = s.aafPosMtx[std::min<uint32_t>(v.uPosMtx, 27) / 3];
        float afEye[4] = {0, 0, 0, 1};
        for (int r = 0; r < 3; ++r)
        {
            afEye[r] = m[r][0] * v.afPos[0] + m[r][1] * v.afPos[1] + m[r][2] * v.afPos[2] + m[r][3];
        }
        float afClip[4];
        for (int r = 0; r < 4; ++r)
        {
            const float* p = s.afProjection[r];
            afClip[r] = p[0] * afEye[0] + p[1] * afEye[1] + p[2] * afEye[2] + p[3] * afEye[3];
        }
        const float w = afClip[3], z = 2.0f * afClip[2] + w;
        // Well inside the near and far planes, or the GL may clip it.
        if (!(w > 0.0f) || !(std::fabs(z) <= 0.999f * w))
        {
            return false;
        }
        afX[i] = float(iViewX) + (afClip[0] / w + 1.0f) * 0.5f * float(iViewW);
        afY[i] = float(iViewY) + (afClip[1] / w + 1.0f) * 0.5f * float(iViewH);
    }
    // An axis-aligned rectangle, corners in order round it.
    const float fLeft = *std::min_element(afX, afX + 4), fRight = *std::max_element(afX, afX + 4);
    const float fBottom = *std::min_element(afY, afY + 4), fTop = *std::max_element(afY, afY + 4);
    constexpr float kSame = 1.0f / 64.0f;
    auto Same = [](float a, float b) { return std::fabs(a - b) <= kSame; };
    for (int i = 0; i < 4; ++i)
    {
        const int j = (i + 1) % 4;
        const bool bOnX = Same(afX[i], fLeft) || Same(afX[i], fRight);
        const bool bOnY = Same(afY[i], fBottom) || Same(afY[i], fTop);
        if (!bOnX || !bOnY || Same(afX[i], afX[j]) == Same(afY[i], afY[j]))
        {
            return false;
        }
    }
    // The viewport within the scissor and the frame buffer.
    const auto [iScissorX, iScissorY, iScissorW, iScissorH] = GLScissor(s);
    const int x0 = std::max({iViewX, iScissorX, 0}), y0 = std::max({iViewY, iScissorY, 0});
    const int x1 = std::min({iViewX + iViewW, iScissorX + iScissorW, kEfbWidth});
    const int y1 = std::min({iViewY + iViewH, iScissorY + iScissorH, kEfbHeight});
    if (x0 >= x1 || y0 >= y1 || fLeft > float(x0) + 0.25f || fRight < float(x1) - 0.25f ||
        fBottom > float(y0) + 0.25f || fTop < float(y1) - 0.25f)
    {
        return false;
    }
    rxFill.x = x0, rxFill.y = y0, rxFill.w = x1 - x0, rxFill.h = y1 - y0;
    rxFill.xColour = s.axKColors[t.eKColorSel - KCSEL_K0];
    return true;
}

// Copies of one rectangle waiting for their encoding pass.
constexpr size_t kCopyTargets = 4;
struct Copies
{
    std::array<int, 4> aiRect = {};
    bool bBox = false;
    std::vector<Alias*> apAliases;
    std::vector<int> aiModes;
};

// What a sampler object is made of.
struct SamplerKey
{
    GLenum eWrapS, eWrapT, eMin, eMag;
    float fLodBias, fMinLod, fMaxLod;
    bool operator<(const SamplerKey& o) const { return std::memcmp(this, &o, sizeof(*this)) < 0; }
};

// Texture units hold a texture and a sampler each, for as long as no draw
// needs the unit for another; programs point their samplers at the units.
// The last unit is for uploads.
constexpr int kMaxUnits = 32;

// The streaming vertex buffer: mapped once for good where the GL can
// (GL_ARB_buffer_storage), in segments fenced as the writing leaves them and
// waited for before it comes round to them again; else written by
// glBufferSubData and orphaned when it fills.
// A segment holds the largest draw (65535 vertices, as lists); the larger
// the segments, the fewer fences (each ends llvmpipe's batch).
constexpr size_t kStreamBytes = size_t(16) << 20;
constexpr int kStreamSegments = 2;
constexpr size_t kSegmentBytes = kStreamBytes / kStreamSegments;
static_assert(65535 * sizeof(GLVertex) + 3 * 65535 * sizeof(uint32_t) + sizeof(GLVertex) <= kSegmentBytes);

// The GL state the backend last set, so that only changes are sent. Values
// start unknown (they never match).
class GLShadow
{
public:
    enum Cap : uint8_t
    {
        CAP_DEPTH,
        CAP_BLEND,
        CAP_LOGIC,
        CAP_CULL,
        CAP_SCISSOR,
        CAP_COUNT
    };

    void Forget()
    {
        const int iUnits = m_iUnits;
        *this = GLShadow();
        m_iUnits = iUnits;
    }

    void Enable(Cap e, bool bOn)
    {
        static const GLenum s_aeCaps[CAP_COUNT] = {GL_DEPTH_TEST, GL_BLEND, GL_COLOR_LOGIC_OP, GL_CULL_FACE,
                                                   GL_SCISSOR_TEST};
        if (m_aiEnabled[e] != int8_t(bOn))
        {
            m_aiEnabled[e] = int8_t(bOn);
            bOn ? glEnable(s_aeCaps[e]) : glDisable(s_aeCaps[e]);
        }
    }
    void DepthFunc(GLenum e)
    {
        if (Changed(m_eDepthFunc, e))
            glDepthFunc(e);
    }
    void DepthMask(bool b)
    {
        if (Changed(m_iDepthMask, int8_t(b)))
            glDepthMask(b ? GL_TRUE : GL_FALSE);
    }
    void DepthRange(float fNear, float fFar)
    {
        if (Changed(m_afDepthRange, std::array<float, 2>{fNear, fFar}))
            glDepthRange(fNear, fFar);
    }
    void BlendEquation(GLenum e)
    {
        if (Changed(m_eBlendEquation, e))
            glBlendEquation(e);
    }
    void BlendFunc(GLenum eSrc, GLenum eDst)
    {
        if (Changed(m_aeBlendFunc, std::array<GLenum, 2>{eSrc, eDst}))
            glBlendFunc(eSrc, eDst);
    }
    void LogicOp(GLenum e)
    {
        if (Changed(m_eLogicOp, e))
            glLogicOp(e);
    }
    void CullFace(GLenum e)
    {
        if (Changed(m_eCullFace, e))
            glCullFace(e);
    }
    void ColorMask(bool bRGB, bool bAlpha)
    {
        if (Changed(m_iColorMask, int8_t(bRGB | bAlpha << 1)))
        {
            const GLboolean b = bRGB ? GL_TRUE : GL_FALSE;
            glColorMask(b, b, b, bAlpha ? GL_TRUE : GL_FALSE);
        }
    }
    void Viewport(int x, int y, int w, int h)
    {
        if (Changed(m_aiViewport, std::array<int, 4>{x, y, w, h}))
            glViewport(x, y, w, h);
    }
    void Scissor(int x, int y, int w, int h)
    {
        if (Changed(m_aiScissor, std::array<int, 4>{x, y, w, h}))
            glScissor(x, y, w, h);
    }
    // An opaque clear colour.
    void ClearColor(const Color& c)
    {
        const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
        if (Changed(m_afClearColor, std::array<float, 3>{r, g, b}))
            glClearColor(r, g, b, 1.0f);
    }
    void ClearDepth(double f)
    {
        if (Changed(m_fClearDepth, f))
            glClearDepth(f);
    }
    // GL_FRAMEBUFFER binds both.
    void Framebuffer(GLenum eTarget, GLuint u)
    {
        const bool bDraw = eTarget != GL_READ_FRAMEBUFFER && m_uDrawFbo != u;
        const bool bRead = eTarget != GL_DRAW_FRAMEBUFFER && m_uReadFbo != u;
        if (bDraw && bRead)
            glBindFramebuffer(GL_FRAMEBUFFER, u);
        else if (bDraw)
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, u);
        else if (bRead)
            glBindFramebuffer(GL_READ_FRAMEBUFFER, u);
        if (bDraw)
            m_uDrawFbo = u;
        if (bRead)
            m_uReadFbo = u;
    }
    // A framebuffer deleted: a binding of its name is gone.
    void Deleted(GLuint uFbo)
    {
        if (m_uDrawFbo == uFbo)
            m_uDrawFbo = 0;
        if (m_uReadFbo == uFbo)
            m_uReadFbo = 0;
    }
    // The units the GL has, the last kept for uploads.
    void SetUnits(int iUnits) { m_iUnits = std::clamp(iUnits, 2, kMaxUnits); }
    // Binds a texture for an upload or a change of its parameters.
    void BindForUpload(GLuint uTexture) { Bind(m_iUnits - 1, uTexture, 0); }
    // The unit that holds the texture with the sampler (0: the texture's own
    // parameters) for the draw being set up: one that holds them already,
    // else the one least recently used and not taken by this draw.
    int Unit(GLuint uTexture, GLuint uSampler)
    {
        int iFree = -1;
        for (int i = 0; i < m_iUnits - 1; ++i)
        {
            if (m_auTexture[i] == uTexture && m_auSampler[i] == uSampler)
            {
                iFree = i;
                break;
            }
            if (!(m_uTaken & (1u << i)) && (iFree < 0 || m_auUsed[i] < m_auUsed[iFree]))
            {
                iFree = i;
            }
        }
        Bind(iFree, uTexture, uSampler);
        m_uTaken |= 1u << iFree;
        m_auUsed[iFree] = ++m_uClock;
        return iFree;
    }
    // A new draw: every unit may be taken again.
    void ReleaseUnits() { m_uTaken = 0; }
    // A texture or sampler deleted: no unit holds it.
    void TextureDeleted(GLuint uTexture)
    {
        for (GLuint& u : m_auTexture)
            if (u == uTexture)
                u = kUnknown;
    }
    void UseProgram(GLuint u)
    {
        if (Changed(m_uProgram, u))
            glUseProgram(u);
    }
    void PackAlignment(int i)
    {
        if (Changed(m_iPack, i))
            glPixelStorei(GL_PACK_ALIGNMENT, i);
    }
    void UnpackAlignment(int i)
    {
        if (Changed(m_iUnpack, i))
            glPixelStorei(GL_UNPACK_ALIGNMENT, i);
    }

private:
    template <typename T> static bool Changed(T& rxHeld, const T& xNew)
    {
        if (rxHeld == xNew)
            return false;
        rxHeld = xNew;
        return true;
    }
    void ActiveUnit(int iUnit)
    {
        if (Changed(m_iActiveUnit, iUnit))
            glActiveTexture(GLenum(GL_TEXTURE0 + iUnit));
    }
    void Bind(int iUnit, GLuint uTexture, GLuint uSampler)
    {
        if (m_auTexture[iUnit] != uTexture)
        {
            ActiveUnit(iUnit);
            glBindTexture(GL_TEXTURE_2D, uTexture);
            m_auTexture[iUnit] = uTexture;
        }
        if (m_auSampler[iUnit] != uSampler)
        {
            glBindSampler(GLuint(iUnit), uSampler);
            m_auSampler[iUnit] = uSampler;
        }
    }

    static constexpr GLuint kUnknown = ~0u;
    static std::array<GLuint, kMaxUnits> Unknown()
    {
        std::array<GLuint, kMaxUnits> a;
        a.fill(kUnknown);
        return a;
    }
    int8_t m_aiEnabled[CAP_COUNT] = {-1, -1, -1, -1, -1};
    GLenum m_eDepthFunc = 0;
    int8_t m_iDepthMask = -1;
    std::array<float, 2> m_afDepthRange = {-1, -1};
    GLenum m_eBlendEquation = 0;
    std::array<GLenum, 2> m_aeBlendFunc = {0, 0};
    GLenum m_eLogicOp = 0;
    GLenum m_eCullFace = 0;
    int8_t m_iColorMask = -1;
    std::array<int, 4> m_aiViewport = {-1, -1, -1, -1};
    std::array<int, 4> m_aiScissor = {-1, -1, -1, -1};
    std::array<float, 3> m_afClearColor = {-1, -1, -1};
    double m_fClearDepth = -1.0;
    GLuint m_uDrawFbo = kUnknown, m_uReadFbo = kUnknown;
    int m_iActiveUnit = -1;
    int m_iUnits = 16;
    std::array<GLuint, kMaxUnits> m_auTexture = Unknown();
    std::array<GLuint, kMaxUnits> m_auSampler = Unknown();
    std::array<uint64_t, kMaxUnits> m_auUsed = {};
    uint64_t m_uClock = 0;
    uint32_t m_uTaken = 0;
    GLuint m_uProgram = kUnknown;
    int m_iPack = -1, m_iUnpack = -1;
};

class GLBackend : public BackendImpl
{
public:
    explicit GLBackend(const Config& xConfig) : m_xConfig(xConfig)
    {
        m_bCopiesThroughMemory = xConfig.bCopiesThroughMemory || std::getenv("DOSK_GX_COPY_MEMORY") != nullptr;
    }
    ~GLBackend() override = default;

    bool Threaded() const override { return true; }
    bool OnTheDisplay() const override { return !m_xConfig.bHeadless; }
    const char* Error() const override { return m_sError.c_str(); }

    bool Start() override
    {
        // The window and its context are made here, on the display's
        // thread, which the display's loss holds where it met it.
        if (!CreateContext())
        {
            DestroyContext();
            return false;
        }
        if (epoxy_gl_version() < 33)
        {
            m_sError = "the GL context is older than 3.3 core";
            DestroyContext();
            return false;
        }
        CreateResources();
        StartProgramCache();
        return true;
    }

    bool m_bCopiesThroughMemory = false;
    bool m_bSkipDraws = false;

    void Stop() override
    {
        // A window whose display has gone is not torn down: that would reach
        // the display (see Console_GX_Display.cpp).
        if (DisplayGone())
            return;
        FlushBatch();
        EncodeCopies();
        DestroyResources();
        DestroyContext();
    }

    // Draws held for merging go out while the worker waits; a window's
    // events are taken at least this often.
    void Idle() override
    {
        if (DisplayGone())
            return;
        FlushBatch();
        m_bBatchOpen = false;
        EncodeCopies();
        if (OnTheDisplay() && std::chrono::steady_clock::now() - m_xPumped >= std::chrono::milliseconds(4))
            Pump();
    }

    void Pump() override
    {
#if defined(DOSK_HAVE_SDL2)
        PumpTheWindow();
        m_xPumped = std::chrono::steady_clock::now();
#endif
    }

    void Execute(Op eOp, Reader xPayload) override
    {
        // With the window's display gone nothing is drawn or presented; the
        // game's waits on the GPU are still answered.
        if (DisplayGone())
        {
            if (eOp == Op::DrawSync)
                DeliverToken(xPayload.Get<uint16_t>());
            else if (eOp == Op::HostCall)
                (*xPayload.Get<const std::function<void()>*>())();
            return;
        }
        // Draws merge across state records until the state a draw is set up
        // from changes (see Draw); anything else ends the batch.
        const bool bKeepsBatch = eOp != Op::InvalidateTexAll && eOp != Op::LoadTlut;
        if (eOp != Op::Draw && eOp != Op::CallDisplayList && !(m_bBatchOpen && bKeepsBatch && IsStateOp(eOp)))
        {
            FlushBatch();
            m_bBatchOpen = false;
        }
        if (ApplyState(m_xState, eOp, xPayload))
        {
            m_bStateChanged = true;
            if (eOp == Op::InvalidateTexAll)
            {
                for (auto& rx : m_xTextures)
                {
                    rx.second.bStale = true;
                }
            }
            return;
        }
        if (eOp != Op::CopyTex)
        {
            EncodeCopies();
        }
        switch (eOp)
        {
        case Op::Draw:
        {
            // A skipped draw is still checked, so that bad vertex data is
            // reported whether or not its frame is drawn.
            DrawCall xCall;
            if (LoadDrawRecord(m_xState, xPayload, m_bSkipDraws ? nullptr : &xCall) && !m_bSkipDraws)
            {
                Draw(xCall);
            }
            break;
        }
        case Op::CallDisplayList:
        {
            // A skipped list is still checked.
            const uint8_t* pList = static_cast<const uint8_t*>(xPayload.Get<const void*>());
            const uint32_t uSize = xPayload.Get<uint32_t>();
            if (m_bSkipDraws)
                RunDisplayList(m_xState, pList, uSize, nullptr);
            else
                RunDisplayList(m_xState, pList, uSize, [&](DrawCall& rxCall) { Draw(rxCall); });
            break;
        }
        case Op::SkipDraws:
            m_bSkipDraws = xPayload.Get<bool>();
            break;
        case Op::CopyDisp:
        {
            void* pXfb = xPayload.Get<void*>();
            const bool bClear = xPayload.Get<bool>();
            if (!m_bSkipDraws)
                CopyDisp(pXfb, bClear);
            else if (bClear)
                ClearDispCopySource();
            break;
        }
        case Op::CopyTex:
        {
            void* pDest = xPayload.Get<void*>();
            const bool bClear = xPayload.Get<bool>();
            if (!m_bSkipDraws)
                CopyTex(static_cast<uint8_t*>(pDest), bClear);
            break;
        }
        case Op::LoadTlut:
            LoadTlut(xPayload);
            break;
        case Op::DrawSync:
            // No flush: llvmpipe would end its batch here, and whatever reads
            // the GPU's work back (pixels, copies) waits for it anyway.
            DeliverToken(xPayload.Get<uint16_t>());
            break;
        case Op::PixModeSync:
            break;
        case Op::HostCall:
            (*xPayload.Get<const std::function<void()>*>())();
            break;
        case Op::Present:
            Present(xPayload.Get<const void*>());
            break;
        default:
            break;
        }
    }

    // ---- host reads (on the worker) ----

    // Whether the window's display has gone: from then on no GL call is
    // made (the context is the window's).
    bool DisplayGone() const { return !m_xConfig.bHeadless && Console::OS::IsDisplayLost(); }

    std::vector<uint8_t> ReadColour(int x, int y, int w, int h)
    {
        if (DisplayGone())
            return {};
        std::vector<uint8_t> xRows(size_t(w) * h * 4);
        m_xGL.Framebuffer(GL_READ_FRAMEBUFFER, m_uEfbFbo);
        m_xGL.PackAlignment(1);
        glReadPixels(x, kEfbHeight - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, xRows.data());
        FlipRows(xRows, w * 4, h);
        for (size_t i = 3; i < xRows.size(); i += 4)
        {
            xRows[i] = 255;
        }
        return xRows;
    }

    std::vector<uint32_t> ReadDepth(int x, int y, int w, int h)
    {
        if (DisplayGone())
            return {};
        std::vector<uint32_t> xDepth(size_t(w) * h);
        m_xGL.Framebuffer(GL_READ_FRAMEBUFFER, m_uEfbFbo);
        m_xGL.PackAlignment(4);
        glReadPixels(x, kEfbHeight - y - h, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, xDepth.data());
        std::vector<uint8_t> xBytes(reinterpret_cast<uint8_t*>(xDepth.data()),
                                    reinterpret_cast<uint8_t*>(xDepth.data()) + xDepth.size() * 4);
        FlipRows(xBytes, w * 4, h);
        for (size_t i = 0; i < xDepth.size(); ++i)
        {
            uint32_t u;
            std::memcpy(&u, &xBytes[4 * i], 4);
            xDepth[i] = u >> 8;
        }
        return xDepth;
    }

    bool ReadFrameBuffer(const void* pXfb, std::vector<uint8_t>& rxRGBA, int& riWidth, int& riHeight) override
    {
        return ReadXfb(pXfb, rxRGBA, riWidth, riHeight);
    }

    bool ReadXfb(const void* pXfb, std::vector<uint8_t>& rxRGBA, int& riWidth, int& riHeight)
    {
        auto it = m_xXfbs.find(pXfb);
        if (it == m_xXfbs.end() || DisplayGone())
        {
            return false;
        }
        const Xfb& x = it->second;
        rxRGBA.assign(size_t(x.iWidth) * x.iHeight * 4, 0);
        m_xGL.Framebuffer(GL_READ_FRAMEBUFFER, x.uFbo);
        m_xGL.PackAlignment(1);
        glReadPixels(0, 0, x.iWidth, x.iHeight, GL_RGBA, GL_UNSIGNED_BYTE, rxRGBA.data());
        FlipRows(rxRGBA, x.iWidth * 4, x.iHeight);
        riWidth = x.iWidth;
        riHeight = x.iHeight;
        return true;
    }

private:
    static void FlipRows(std::vector<uint8_t>& rx, int iRowBytes, int iRows)
    {
        std::vector<uint8_t> xRow(iRowBytes);
        for (int y = 0; y < iRows / 2; ++y)
        {
            uint8_t* a = &rx[size_t(y) * iRowBytes];
            uint8_t* b = &rx[size_t(iRows - 1 - y) * iRowBytes];
            std::memcpy(xRow.data(), a, iRowBytes);
            std::memcpy(a, b, iRowBytes);
            std::memcpy(b, xRow.data(), iRowBytes);
        }
    }

    // ---- context ----

    bool CreateContext()
    {
        if (!m_xConfig.bHeadless)
        {
#if defined(DOSK_HAVE_SDL2)
            if (!MakeTheWindow(m_xConfig, m_pxWindow, m_pSdlContext, m_sError))
                return false;
#if defined(DOSK_SANITIZE)
            KeepGLDriversLoaded();
#endif
            return true;
#else
            m_sError = "no window: built without SDL2";
            return false;
#endif
        }
        auto pfnGetPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (pfnGetPlatformDisplay == nullptr)
        {
            m_sError = "EGL has no platform displays (install Mesa's EGL: libegl-mesa0)";
            return false;
        }
        m_pDisplay = pfnGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint iMajor = 0, iMinor = 0;
        if (m_pDisplay == EGL_NO_DISPLAY || !eglInitialize(m_pDisplay, &iMajor, &iMinor))
        {
            m_sError = "no surfaceless EGL display (install Mesa's EGL and its software rasteriser: libegl-mesa0, "
                       "libgl1-mesa-dri)";
            m_pDisplay = EGL_NO_DISPLAY;
            return false;
        }
        if (!eglBindAPI(EGL_OPENGL_API))
        {
            m_sError = "EGL cannot bind desktop OpenGL";
            return false;
        }
        const EGLint aiConfig[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig pConfig = nullptr;
        EGLint iConfigs = 0;
        if (!eglChooseConfig(m_pDisplay, aiConfig, &pConfig, 1, &iConfigs) || iConfigs == 0)
        {
            pConfig = nullptr; // EGL_KHR_no_config_context
        }
        const EGLint aiContext[] = {EGL_CONTEXT_MAJOR_VERSION,
                                    3,
                                    EGL_CONTEXT_MINOR_VERSION,
                                    3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                    EGL_NONE};
        m_pContext = eglCreateContext(m_pDisplay, pConfig, EGL_NO_CONTEXT, aiContext);
        if (m_pContext == EGL_NO_CONTEXT)
        {
            m_sError = "EGL gave no OpenGL 3.3 core context";
            return false;
        }
        if (!eglMakeCurrent(m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m_pContext))
        {
            m_sError = "EGL cannot make a context current without a surface";
            return false;
        }
        return true;
    }

    void DestroyContext()
    {
#if defined(DOSK_HAVE_SDL2)
        if (m_pxWindow != nullptr)
            CloseTheWindow(m_pxWindow, m_pSdlContext);
        m_pxWindow = nullptr;
        m_pSdlContext = nullptr;
#endif
        if (m_pDisplay != EGL_NO_DISPLAY)
        {
            eglMakeCurrent(m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (m_pContext != EGL_NO_CONTEXT)
            {
                eglDestroyContext(m_pDisplay, m_pContext);
            }
            // The display stays initialised for the process: terminating it
            // unloads the driver, and a later Init would load it again.
            eglReleaseThread();
            m_pDisplay = EGL_NO_DISPLAY;
            m_pContext = EGL_NO_CONTEXT;
        }
    }

    // ---- resources ----

    // A texture of one level whose sampling never filters (texelFetch).
    GLuint NewPlainTexture(GLint iInternal, int iWidth, int iHeight, GLenum eFormat, GLenum eType, const void* pData)
    {
        GLuint u = 0;
        glGenTextures(1, &u);
        m_xGL.BindForUpload(u);
        glTexImage2D(GL_TEXTURE_2D, 0, iInternal, iWidth, iHeight, 0, eFormat, eType, pData);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        return u;
    }

    GLuint NewFramebuffer(GLuint uColour, GLuint uDepth = 0)
    {
        GLuint u = 0;
        glGenFramebuffers(1, &u);
        m_xGL.Framebuffer(GL_DRAW_FRAMEBUFFER, u);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uColour, 0);
        if (uDepth != 0)
        {
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, uDepth, 0);
        }
        return u;
    }

    void DeleteTexture(GLuint& ru)
    {
        if (ru != 0)
        {
            m_xGL.TextureDeleted(ru);
            glDeleteTextures(1, &ru);
            ru = 0;
        }
    }

    void DeleteFramebuffer(GLuint& ru)
    {
        if (ru != 0)
        {
            m_xGL.Deleted(ru);
            glDeleteFramebuffers(1, &ru);
            ru = 0;
        }
    }

    void CreateResources()
    {
        GLint iUnits = 16;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &iUnits);
        m_xGL.Forget();
        m_xGL.SetUnits(iUnits);
        m_uEfbColour = NewPlainTexture(GL_RGBA8, kEfbWidth, kEfbHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        m_uEfbDepth = NewPlainTexture(GL_DEPTH_COMPONENT24, kEfbWidth, kEfbHeight, GL_DEPTH_COMPONENT,
                                      GL_UNSIGNED_INT, nullptr);
        m_uEfbFbo = NewFramebuffer(m_uEfbColour, m_uEfbDepth);
        glGenVertexArrays(1, &m_uVao);
        glBindVertexArray(m_uVao);
        glGenBuffers(1, &m_uVbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uVbo); // indices stream beside the vertices
        m_uStreamBytes = kStreamBytes;
        m_uStreamAt = 0;
        m_iStreamSegment = 0;
        m_pStream = nullptr;
        m_bFillTextures = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_clear_texture");
        if (epoxy_has_gl_extension("GL_ARB_buffer_storage"))
        {
            const GLbitfield uFlags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
            glBufferStorage(GL_ARRAY_BUFFER, GLsizeiptr(kStreamBytes), nullptr, uFlags);
            m_pStream = static_cast<uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(kStreamBytes), uFlags));
        }
        if (m_pStream == nullptr)
        {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kStreamBytes), nullptr, GL_STREAM_DRAW);
        }
        const GLsizei iStride = sizeof(GLVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, iStride, reinterpret_cast<void*>(offsetof(GLVertex, afPos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, iStride, reinterpret_cast<void*>(offsetof(GLVertex, afNrm)));
        glEnableVertexAttribArray(2);
        glVertexAttribIPointer(2, 4, GL_UNSIGNED_BYTE, iStride, reinterpret_cast<void*>(offsetof(GLVertex, auC0)));
        glEnableVertexAttribArray(3);
        glVertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, iStride, reinterpret_cast<void*>(offsetof(GLVertex, auC1)));
        for (int t = 0; t < 8; ++t)
        {
            glEnableVertexAttribArray(4 + t);
            glVertexAttribPointer(4 + t, 2, GL_FLOAT, GL_FALSE, iStride,
                                  reinterpret_cast<void*>(offsetof(GLVertex, aafTex) + t * 8));
        }
        glEnableVertexAttribArray(12);
        glVertexAttribIPointer(12, 4, GL_UNSIGNED_BYTE, iStride, reinterpret_cast<void*>(offsetof(GLVertex, auMtx)));
        glEnableVertexAttribArray(13);
        glVertexAttribIPointer(13, 4, GL_UNSIGNED_BYTE, iStride,
                               reinterpret_cast<void*>(offsetof(GLVertex, auMtx) + 4));
        glEnableVertexAttribArray(14);
        glVertexAttribIPointer(14, 1, GL_UNSIGNED_BYTE, iStride,
                               reinterpret_cast<void*>(offsetof(GLVertex, auMtx) + 8));
        // The console's front faces wind clockwise on screen.
        glFrontFace(GL_CW);
        // The frame buffer starts cleared to the copy clear values.
        m_xGL.Framebuffer(GL_DRAW_FRAMEBUFFER, m_uEfbFbo);
        m_xGL.Enable(GLShadow::CAP_SCISSOR, false);
        m_xGL.ColorMask(true, true);
        m_xGL.DepthMask(true);
        m_xGL.ClearColor(Color{0, 0, 0, 255});
        m_xGL.ClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void DestroyResources()
    {
        DropCopyFramebuffers();
        DropTextures();
        while (!m_xAliases.empty())
        {
            DropAlias(m_xAliases.begin()->first);
        }
        for (auto& rx : m_xEncodePrograms)
        {
            glDeleteProgram(rx.second.uProgram);
        }
        m_xEncodePrograms.clear();
        for (auto& rx : m_xDecodePrograms)
        {
            glDeleteProgram(rx.second.uProgram);
        }
        m_xDecodePrograms.clear();
        for (auto& rx : m_xPrograms)
        {
            glDeleteProgram(rx.second.uProgram);
        }
        m_xPrograms.clear();
        for (auto& rx : m_xSamplers)
        {
            glDeleteSamplers(1, &rx.second);
        }
        m_xSamplers.clear();
        for (auto& rx : m_xXfbs)
        {
            DeleteFramebuffer(rx.second.uFbo);
            DeleteTexture(rx.second.uTexture);
        }
        m_xXfbs.clear();
        for (auto& rx : m_xPalettes)
        {
            DeleteTexture(rx.second);
        }
        m_xPalettes.clear();
        for (GLsync& p : m_apStreamFences)
        {
            if (p != nullptr)
            {
                glDeleteSync(p);
                p = nullptr;
            }
        }
        if (m_uVao != 0)
        {
            if (m_pStream != nullptr)
            {
                glUnmapBuffer(GL_ARRAY_BUFFER);
                m_pStream = nullptr;
            }
            glDeleteBuffers(1, &m_uVbo);
            glDeleteVertexArrays(1, &m_uVao);
            m_uVao = 0;
        }
        DeleteFramebuffer(m_uEfbFbo);
        DeleteTexture(m_uEfbColour);
        DeleteTexture(m_uEfbDepth);
    }

    // ---- programs ----

    GLuint Compile(GLenum eKind, const std::string& sSource)
    {
        GLuint uShader = glCreateShader(eKind);
        const char* sz = sSource.c_str();
        glShaderSource(uShader, 1, &sz, nullptr);
        glCompileShader(uShader);
        GLint iOk = 0;
        glGetShaderiv(uShader, GL_COMPILE_STATUS, &iOk);
        if (!iOk)
        {
            char acLog[2048] = {};
            glGetShaderInfoLog(uShader, sizeof(acLog) - 1, nullptr, acLog);
            Warn("shader does not compile: %s", acLog);
        }
        return uShader;
    }

    // The program cache is used when the driver gives program binaries;
    // its files name the driver, so that another driver compiles afresh.
    void StartProgramCache()
    {
        m_sCacheFolder.clear();
        // The driver's cache turned off: ours is off with it, in the one line.
        if (!ProgramCache::DriverCacheOff().empty())
        {
            Warn("%s: programs are compiled every run", ProgramCache::DriverCacheOff().c_str());
            return;
        }
        // Its index is not the file whose room was set aside: neither is
        // known to be safe from a disc that fills.
        const std::string sMapped = ProgramCache::DriverMapsAnotherFile();
        if (!sMapped.empty())
        {
            Warn("%s: programs are compiled every run", sMapped.c_str());
            return;
        }
        GLint iFormats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &iFormats);
        if (iFormats <= 0)
        {
            return;
        }
        m_sCacheFolder = ProgramCache::Folder();
        if (!m_sCacheFolder.empty() && !ProgramCache::UseFolder(m_sCacheFolder))
        {
            m_sCacheFolder.clear();
            return;
        }
        m_sDriver.clear();
        for (GLenum e : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION})
        {
            const GLubyte* p = glGetString(e);
            m_sDriver += p != nullptr ? reinterpret_cast<const char*>(p) : "";
            m_sDriver += '\n';
        }
    }

    // A program of the cache, or 0.
    GLuint CachedProgram(const std::string& sPath, const std::string& sVertex, const std::string& sFragment)
    {
        ProgramCache::Entry xEntry{m_sDriver, sVertex, sFragment, 0};
        std::vector<uint8_t> xBinary;
        if (!ProgramCache::Read(sPath, xEntry, xBinary))
        {
            return 0;
        }
        GLuint uProgram = glCreateProgram();
        glProgramBinary(uProgram, xEntry.uFormat, xBinary.data(), GLsizei(xBinary.size()));
        GLint iOk = 0;
        glGetProgramiv(uProgram, GL_LINK_STATUS, &iOk);
        if (!iOk)
        {
            glDeleteProgram(uProgram);
            return 0; // the driver's own check refused it: compiled and replaced
        }
        s_uProgramsFromCache.fetch_add(1);
        return uProgram;
    }

    void CacheProgram(const std::string& sPath, GLuint uProgram, const std::string& sVertex,
                      const std::string& sFragment)
    {
        GLint iBytes = 0;
        glGetProgramiv(uProgram, GL_PROGRAM_BINARY_LENGTH, &iBytes);
        if (iBytes <= 0)
        {
            return;
        }
        ProgramCache::Entry xEntry{m_sDriver, sVertex, sFragment, 0};
        std::vector<uint8_t> xBinary(static_cast<size_t>(iBytes));
        GLsizei iWritten = 0;
        GLenum eFormat = 0;
        glGetProgramBinary(uProgram, iBytes, &iWritten, &eFormat, xBinary.data());
        if (iWritten <= 0 || iWritten > iBytes)
        {
            return;
        }
        xBinary.resize(size_t(iWritten));
        xEntry.uFormat = eFormat;
        // A folder that stops taking files (its disc full or made read-only)
        // is said once: the cache is off for the rest of the run.
        if (!ProgramCache::Write(sPath, xEntry, xBinary))
        {
            m_sCacheFolder.clear();
        }
    }

    // A linked program of the sources: from the cache of earlier runs when
    // it holds it, else compiled (and kept there).
    GLuint Link(const std::string& sVertex, const std::string& sFragment)
    {
        s_uProgramsCompiled.fetch_add(1);
        // A folder that no longer takes the cache (made open to others,
        // replaced, its file system filled) turns it off for the rest of
        // the run, in one line.
        if (!m_sCacheFolder.empty() && !ProgramCache::UseFolder(m_sCacheFolder))
        {
            m_sCacheFolder.clear();
        }
        const std::string sPath =
            m_sCacheFolder.empty() ? std::string() : ProgramCache::FileFor(m_sCacheFolder, sVertex, sFragment);
        if (!sPath.empty())
        {
            if (GLuint uProgram = CachedProgram(sPath, sVertex, sFragment))
            {
                return uProgram;
            }
        }
        GLuint uVertex = Compile(GL_VERTEX_SHADER, sVertex);
        GLuint uFragment = Compile(GL_FRAGMENT_SHADER, sFragment);
        GLuint uProgram = glCreateProgram();
        glAttachShader(uProgram, uVertex);
        glAttachShader(uProgram, uFragment);
        if (!sPath.empty())
        {
            glProgramParameteri(uProgram, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
        }
        glLinkProgram(uProgram);
        glDeleteShader(uVertex);
        glDeleteShader(uFragment);
        GLint iOk = 0;
        glGetProgramiv(uProgram, GL_LINK_STATUS, &iOk);
        if (!iOk)
        {
            char acLog[2048] = {};
            glGetProgramInfoLog(uProgram, sizeof(acLog) - 1, nullptr, acLog);
            Warn("program does not link: %s", acLog);
        }
        else if (!sPath.empty())
        {
            CacheProgram(sPath, uProgram, sVertex, sFragment);
        }
        return uProgram;
    }

    Program& GetProgram(const MapReads& rxReads)
    {
        ProgramKey(m_xState, rxReads, m_sKey);
        auto it = m_xPrograms.find(m_sKey);
        if (it != m_xPrograms.end())
        {
            return it->second;
        }
        Program x;
        x.uProgram = Link(VertexShaderSource(m_xState), FragmentShaderSource(m_xState, rxReads));
        for (int u = 0; u < U_COUNT; ++u)
        {
            x.aiLocation[u] = glGetUniformLocation(x.uProgram, s_aszUniforms[u]);
        }
        for (int i = 0; i < kSamplerSlots; ++i)
        {
            static const char* const s_aszSamplers[3] = {"uMap", "uTexels", "uPalette"};
            const std::string sName = s_aszSamplers[i / kTexMaps] + std::to_string(i % kTexMaps);
            x.axSamplers[i].iLocation = glGetUniformLocation(x.uProgram, sName.c_str());
        }
        return m_xPrograms.emplace(m_sKey, std::move(x)).first->second;
    }

    // Points the current program's sampler at a unit, when it points elsewhere.
    static void PointSampler(SamplerUniform& rx, int iUnit)
    {
        if (rx.iLocation >= 0 && rx.iUnit != iUnit)
        {
            rx.iUnit = iUnit;
            glUniform1i(rx.iLocation, iUnit);
        }
    }

    // A full-screen pass's program with its two samplers.
    PassProgram LinkPass(const std::string& sFragment, const char* szUniform, const char* szSamplerA,
                         const char* szSamplerB)
    {
        PassProgram x;
        x.uProgram = Link(s_szFullScreenVertex, sFragment);
        x.axSamplers[0].iLocation = glGetUniformLocation(x.uProgram, szSamplerA);
        x.axSamplers[1].iLocation = glGetUniformLocation(x.uProgram, szSamplerB);
        x.iLocation = szUniform ? glGetUniformLocation(x.uProgram, szUniform) : -1;
        return x;
    }

    PassProgram& EncodeProgram(const std::vector<int>& aiModes, bool bBox)
    {
        std::string sKey(bBox ? "b" : "p");
        for (int i : aiModes)
        {
            sKey += char('0' + i);
        }
        auto it = m_xEncodePrograms.find(sKey);
        if (it == m_xEncodePrograms.end())
        {
            it = m_xEncodePrograms.emplace(sKey, LinkPass(EncodeSource(aiModes, bBox), "uOrigin", "uColour", "uDepth"))
                     .first;
        }
        return it->second;
    }

    PassProgram& DecodeProgram(uint32_t eView)
    {
        auto it = m_xDecodePrograms.find(eView);
        if (it == m_xDecodePrograms.end())
        {
            const std::string sDefines = "#define VIEW " + std::to_string(eView) + "\n";
            it = m_xDecodePrograms
                     .emplace(eView, LinkPass("#version 330 core\n" + sDefines + s_szDecodeFragment, nullptr,
                                              "uTexels", "uTlut"))
                     .first;
        }
        return it->second;
    }

    // Sends a uniform whose value changed since this program last had it.
    template <typename Send> void SetUniform(Program& rx, Uniform e, const void* pValue, size_t uBytes, Send&& fnSend)
    {
        const GLint iLocation = rx.aiLocation[e];
        if (iLocation < 0)
        {
            return;
        }
        std::vector<uint8_t>& rxSent = rx.axSent[e];
        if (rxSent.size() == uBytes && std::memcmp(rxSent.data(), pValue, uBytes) == 0)
        {
            return;
        }
        rxSent.assign(static_cast<const uint8_t*>(pValue), static_cast<const uint8_t*>(pValue) + uBytes);
        fnSend(iLocation);
    }

    void SetUniforms(Program& x, const float (&afTexScale)[8][2], const float (&afTexSize)[8][2])
    {
        const State& s = m_xState;
        if (x.aiLocation[U_MTX] >= 0)
        {
            float afRows[64][4] = {};
            for (int i = 0; i < kMatrixSlots; ++i)
            {
                std::memcpy(afRows[3 * i], s.aafPosMtx[i], sizeof(s.aafPosMtx[i]));
                std::memcpy(afRows[30 + 3 * i], s.aafTexMtx[i], sizeof(s.aafTexMtx[i]));
            }
            SetUniform(x, U_MTX, afRows, sizeof(afRows), [&](GLint i) { glUniform4fv(i, 64, &afRows[0][0]); });
        }
        if (x.aiLocation[U_NRM] >= 0)
        {
            float afNrm[30][4] = {};
            for (int i = 0; i < kMatrixSlots; ++i)
            {
                for (int r = 0; r < 3; ++r)
                {
                    std::memcpy(afNrm[3 * i + r], s.aafNrmMtx[i][r], 3 * sizeof(float));
                }
            }
            SetUniform(x, U_NRM, afNrm, sizeof(afNrm), [&](GLint i) { glUniform4fv(i, 30, &afNrm[0][0]); });
        }
        SetUniform(x, U_PROJ, s.afProjection, sizeof(s.afProjection),
                   [&](GLint i) { glUniformMatrix4fv(i, 1, GL_TRUE, &s.afProjection[0][0]); });
        float afColours[2][4];
        for (int c = 0; c < 2; ++c)
        {
            const Color& m = s.axMatColor[c];
            afColours[c][0] = m.r, afColours[c][1] = m.g, afColours[c][2] = m.b, afColours[c][3] = m.a;
        }
        SetUniform(x, U_MAT_COLOR, afColours, sizeof(afColours),
                   [&](GLint i) { glUniform4fv(i, 2, &afColours[0][0]); });
        for (int c = 0; c < 2; ++c)
        {
            const Color& m = s.axAmbColor[c];
            afColours[c][0] = m.r, afColours[c][1] = m.g, afColours[c][2] = m.b, afColours[c][3] = m.a;
        }
        SetUniform(x, U_AMB_COLOR, afColours, sizeof(afColours),
                   [&](GLint i) { glUniform4fv(i, 2, &afColours[0][0]); });
        if (x.aiLocation[U_LIGHT_COLOR] >= 0 || x.aiLocation[U_LIGHT_POS] >= 0)
        {
            float afColour[8][4] = {};
            float afLight[4][8][3] = {};
            for (int l = 0; l < 8; ++l)
            {
                const LightObj& o = s.axLights[l];
                afColour[l][0] = o.xColor.r, afColour[l][1] = o.xColor.g, afColour[l][2] = o.xColor.b;
                afColour[l][3] = o.xColor.a;
                for (int k = 0; k < 3; ++k)
                {
                    afLight[0][l][k] = o.afPos[k];
                    afLight[1][l][k] = o.afDir[k];
                    afLight[2][l][k] = o.afAngle[k];
                    afLight[3][l][k] = o.afDistance[k];
                }
            }
            SetUniform(x, U_LIGHT_COLOR, afColour, sizeof(afColour),
                       [&](GLint i) { glUniform4fv(i, 8, &afColour[0][0]); });
            const Uniform ae[4] = {U_LIGHT_POS, U_LIGHT_DIR, U_LIGHT_ANGLE, U_LIGHT_DIST};
            for (int k = 0; k < 4; ++k)
            {
                SetUniform(x, ae[k], afLight[k], sizeof(afLight[k]),
                           [&](GLint i) { glUniform3fv(i, 8, &afLight[k][0][0]); });
            }
        }
        SetUniform(x, U_TEX_SCALE, afTexScale, sizeof(afTexScale),
                   [&](GLint i) { glUniform2fv(i, 8, &afTexScale[0][0]); });
        SetUniform(x, U_TEX_SIZE, afTexSize, sizeof(afTexSize), [&](GLint i) { glUniform2fv(i, 8, &afTexSize[0][0]); });
        GLint aiRegs[4][4];
        for (int i = 0; i < 4; ++i)
        {
            const ColorS10& c = s.axTevRegs[i];
            aiRegs[i][0] = c.r, aiRegs[i][1] = c.g, aiRegs[i][2] = c.b, aiRegs[i][3] = c.a;
        }
        SetUniform(x, U_REG, aiRegs, sizeof(aiRegs), [&](GLint i) { glUniform4iv(i, 4, &aiRegs[0][0]); });
        for (int i = 0; i < 4; ++i)
        {
            const Color& c = s.axKColors[i];
            aiRegs[i][0] = c.r, aiRegs[i][1] = c.g, aiRegs[i][2] = c.b, aiRegs[i][3] = c.a;
        }
        SetUniform(x, U_K, aiRegs, sizeof(aiRegs), [&](GLint i) { glUniform4iv(i, 4, &aiRegs[0][0]); });
        const GLint aiRef[2] = {s.uAlphaRef0, s.uAlphaRef1};
        SetUniform(x, U_ALPHA_REF, aiRef, sizeof(aiRef), [&](GLint i) { glUniform2i(i, aiRef[0], aiRef[1]); });
        const float afZ[2] = {s.fZScale, s.fZOffset};
        SetUniform(x, U_Z, afZ, sizeof(afZ), [&](GLint i) { glUniform2f(i, afZ[0], afZ[1]); });
        if (x.aiLocation[U_IND_MTX] >= 0)
        {
            float afInd[6][3];
            for (int m = 0; m < 3; ++m)
            {
                const float fScale = std::ldexp(1.0f, s.axIndMtx[m].iScaleExp);
                for (int r = 0; r < 2; ++r)
                {
                    for (int c = 0; c < 3; ++c)
                    {
                        afInd[2 * m + r][c] = s.axIndMtx[m].afM[r][c] * fScale;
                    }
                }
            }
            SetUniform(x, U_IND_MTX, afInd, sizeof(afInd), [&](GLint i) { glUniform3fv(i, 6, &afInd[0][0]); });
        }
    }

    // ---- fixed-function state ----

    void SetFixedState()
    {
        const State& s = m_xState;
        const auto [iViewX, iViewY, iViewW, iViewH] = GLViewport(s);
        m_xGL.Viewport(iViewX, iViewY, iViewW, iViewH);
        float fNear = 0.0f, fFar = 0.0f, fDepth = 0.0f;
        DepthRange(s, fNear, fFar);
        if (ConstantDepth(s, fDepth))
        {
            fNear = fFar = fDepth;
        }
        m_xGL.DepthRange(fNear, fFar);
        m_xGL.Enable(GLShadow::CAP_SCISSOR, true);
        const auto [iScissorX, iScissorY, iScissorW, iScissorH] = GLScissor(s);
        m_xGL.Scissor(iScissorX, iScissorY, iScissorW, iScissorH);
        m_xGL.Enable(GLShadow::CAP_DEPTH, s.bZCompare);
        if (s.bZCompare)
        {
            m_xGL.DepthFunc(CompareFunc(s.eZFunc));
            m_xGL.DepthMask(s.bZUpdate);
        }
        m_xGL.Enable(GLShadow::CAP_LOGIC, s.eBlendType == BM_LOGIC);
        // Source times one plus destination times zero is the source: no
        // blending, so that llvmpipe neither reads nor mixes the destination.
        const bool bReplaces = s.eBlendType == BM_BLEND && s.eBlendSrc == BL_ONE && s.eBlendDst == BL_ZERO;
        m_xGL.Enable(GLShadow::CAP_BLEND, (s.eBlendType == BM_BLEND && !bReplaces) || s.eBlendType == BM_SUBTRACT);
        switch (s.eBlendType)
        {
        case BM_BLEND:
            if (!bReplaces)
            {
                m_xGL.BlendEquation(GL_FUNC_ADD);
                m_xGL.BlendFunc(BlendFactor(s.eBlendSrc, true), BlendFactor(s.eBlendDst, false));
            }
            break;
        case BM_SUBTRACT:
            m_xGL.BlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            m_xGL.BlendFunc(GL_ONE, GL_ONE);
            break;
        case BM_LOGIC:
            m_xGL.LogicOp(LogicOp(s.eLogicOp));
            break;
        default:
            break;
        }
        m_xGL.ColorMask(s.bColorUpdate, false);
        m_xGL.Enable(GLShadow::CAP_CULL, s.eCull != CULL_NONE);
        if (s.eCull != CULL_NONE)
        {
            m_xGL.CullFace(s.eCull == CULL_FRONT ? GL_FRONT : s.eCull == CULL_BACK ? GL_BACK : GL_FRONT_AND_BACK);
        }
    }

    // ---- textures ----

    void LoadTlut(Reader& r)
    {
        const uint32_t uTlut = r.Get<uint32_t>();
        const uint8_t eFormat = r.Get<uint8_t>();
        r.Get<uint8_t>();
        r.Get<uint8_t>();
        r.Get<uint8_t>();
        const uint32_t uEntries = r.Get<uint32_t>();
        if (uTlut >= kTluts || uEntries * 2 > r.RestSize())
        {
            return;
        }
        TlutState& x = m_axTluts[uTlut];
        x.eFormat = eFormat;
        x.auEntries.resize(uEntries);
        std::memcpy(x.auEntries.data(), r.Rest(), uEntries * 2);
        x.uHash = Hash(x.auEntries.data(), uEntries * 2, eFormat + 1);
    }

    void DropTextures()
    {
        for (auto& rx : m_xTextures)
        {
            DeleteTexture(rx.second.uTexture);
        }
        m_xTextures.clear();
    }

    GLuint SamplerFor(const TexObj& o, bool bMipmaps)
    {
        const SamplerKey xKey = {Wrap(o.eWrapS),
                                 Wrap(o.eWrapT),
                                 MinFilter(o.eMinFilter, bMipmaps),
                                 GLenum(o.eMagFilter == NEAR ? GL_NEAREST : GL_LINEAR),
                                 o.fLodBias,
                                 o.fMinLod,
                                 bMipmaps ? o.fMaxLod : 0.0f};
        auto it = m_xSamplers.find(xKey);
        if (it != m_xSamplers.end())
        {
            return it->second;
        }
        GLuint u = 0;
        glGenSamplers(1, &u);
        glSamplerParameteri(u, GL_TEXTURE_WRAP_S, GLint(xKey.eWrapS));
        glSamplerParameteri(u, GL_TEXTURE_WRAP_T, GLint(xKey.eWrapT));
        glSamplerParameteri(u, GL_TEXTURE_MIN_FILTER, GLint(xKey.eMin));
        glSamplerParameteri(u, GL_TEXTURE_MAG_FILTER, GLint(xKey.eMag));
        glSamplerParameterf(u, GL_TEXTURE_LOD_BIAS, xKey.fLodBias);
        glSamplerParameterf(u, GL_TEXTURE_MIN_LOD, xKey.fMinLod);
        glSamplerParameterf(u, GL_TEXTURE_MAX_LOD, xKey.fMaxLod);
        m_xSamplers.emplace(xKey, u);
        return u;
    }

    // Binds the texture of map m with its sampler to a unit (written to its
    // sampler slots in aiUnits); false when it has nothing to show. A copy
    // point-sampled is read from its texels (noted in rxReads); else from a
    // decoded texture.
    bool BindTexture(int m, MapReads& rxReads, int (&aiUnits)[kSamplerSlots])
    {
        const TexObj& o = m_xState.axTexMaps[m];
        if (!m_xState.abTexMapLoaded[m] || o.pData == nullptr || o.uWidth == 0 || o.uHeight == 0 ||
            o.uWidth > 1024 || o.uHeight > 1024)
        {
            return false;
        }
        const bool bIndexed = Console::TPL::IsColourIndexFormat(o.eFormat);
        const TlutState* pTlut = bIndexed && o.uTlut < kTluts ? &m_axTluts[o.uTlut] : nullptr;
        auto itAlias = m_xAliases.find(static_cast<const uint8_t*>(o.pData));
        GLuint uTexture = 0;
        if (itAlias != m_xAliases.end() && o.eMagFilter == NEAR && MinFilter(o.eMinFilter, false) == GL_NEAREST)
        {
            const Alias& a = itAlias->second;
            if (!ViewFits(a, o))
            {
                return false;
            }
            rxReads.uDirect |= uint8_t(1u << m);
            rxReads.aeFormat[m] = uint8_t(o.eFormat);
            rxReads.aeWrapS[m] = o.eWrapS;
            rxReads.aeWrapT[m] = o.eWrapT;
            if (o.eFormat == TF_C8 || o.eFormat == TF_C14X2)
            {
                aiUnits[2 * kTexMaps + m] = m_xGL.Unit(PaletteTexture(pTlut), 0);
            }
            aiUnits[kTexMaps + m] = m_xGL.Unit(a.uTexture, 0);
            return true;
        }
        if (itAlias != m_xAliases.end())
        {
            uTexture = AliasView(itAlias->second, o, pTlut);
            if (uTexture == 0)
            {
                return false;
            }
        }
        else
        {
            uTexture = DecodedTexture(o, pTlut);
        }
        const bool bMipmaps = itAlias == m_xAliases.end() && o.bMipmap && o.fMaxLod > 0.0f;
        aiUnits[m] = m_xGL.Unit(uTexture, SamplerFor(o, bMipmaps));
        return true;
    }

    // A static image decoded on the CPU, once per (address, format, size,
    // levels, palette); after InvalidateTexAll its bytes are hashed again on
    // use and decoded anew only when they changed.
    GLuint DecodedTexture(const TexObj& o, const TlutState* pTlut)
    {
        // Hashed whole: no padding inside.
        struct Key
        {
            const void* p;
            uint32_t eFormat;
            uint16_t w, h;
            uint64_t uLevels;
            uint64_t uTlutHash;
        } xKey = {o.pData, o.eFormat, o.uWidth, o.uHeight, 1, pTlut ? pTlut->uHash : 0};
        static_assert(sizeof(Key) == 32, "no padding in a hashed key");
        if (o.bMipmap && o.fMaxLod > 0.0f)
        {
            xKey.uLevels = std::min<uint32_t>(uint32_t(o.fMaxLod) + 1, 11);
        }
        const uint32_t uBytes = Console::TPL::MipmapByteSize(o.eFormat, o.uWidth, o.uHeight, uint32_t(xKey.uLevels));
        const uint64_t uKey = Hash(&xKey, sizeof(xKey));
        auto it = m_xTextures.find(uKey);
        if (it != m_xTextures.end() && it->second.bStale)
        {
            it->second.bStale = false;
            if (Hash(o.pData, uBytes) == it->second.uDataHash)
            {
                return it->second.uTexture;
            }
        }
        else if (it != m_xTextures.end())
        {
            return it->second.uTexture;
        }
        if (it == m_xTextures.end())
        {
            CachedTexture xNew;
            glGenTextures(1, &xNew.uTexture);
            it = m_xTextures.emplace(uKey, xNew).first;
        }
        it->second.uDataHash = Hash(o.pData, uBytes);
        m_xGL.BindForUpload(it->second.uTexture);
        m_xGL.UnpackAlignment(1);
        Console::TPL::Tlut xTlut;
        if (pTlut != nullptr)
        {
            xTlut.data = reinterpret_cast<const uint8_t*>(pTlut->auEntries.data());
            xTlut.entries = static_cast<uint32_t>(pTlut->auEntries.size());
            xTlut.format = pTlut->eFormat;
            xTlut.hostOrder = true;
        }
        const uint8_t* pLevel = static_cast<const uint8_t*>(o.pData);
        uint32_t w = o.uWidth, h = o.uHeight;
        std::vector<uint8_t> xRGBA;
        for (uint32_t uLevel = 0; uLevel < xKey.uLevels; ++uLevel)
        {
            const uint32_t uLevelBytes = Console::TPL::ImageByteSize(o.eFormat, w, h);
            xRGBA.assign(size_t(w) * h * 4, 0);
            Console::TPL::Decode(o.eFormat, pLevel, uLevelBytes, w, h, xTlut, xRGBA.data());
            glTexImage2D(GL_TEXTURE_2D, GLint(uLevel), GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         xRGBA.data());
            pLevel += uLevelBytes;
            w = std::max<uint32_t>(w / 2, 1);
            h = std::max<uint32_t>(h / 2, 1);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(xKey.uLevels - 1));
        return it->second.uTexture;
    }

    // A palette as a row of its decoded colours (none past its entries),
    // made once per palette.
    GLuint PaletteTexture(const TlutState* pTlut)
    {
        const uint64_t uKey = pTlut ? pTlut->uHash : 0;
        auto it = m_xPalettes.find(uKey);
        if (it != m_xPalettes.end())
        {
            return it->second;
        }
        const int iEntries = pTlut ? int(std::min<size_t>(pTlut->auEntries.size(), 16384)) : 0;
        std::vector<uint8_t> xColours(size_t(std::max(iEntries, 1)) * 4, 0);
        for (int i = 0; i < iEntries; ++i)
        {
            const uint32_t c = Console::TPL::DecodePaletteEntry(pTlut->auEntries[size_t(i)], pTlut->eFormat);
            xColours[4 * i] = uint8_t(c >> 24), xColours[4 * i + 1] = uint8_t(c >> 16);
            xColours[4 * i + 2] = uint8_t(c >> 8), xColours[4 * i + 3] = uint8_t(c);
        }
        // An empty palette is one entry wide: its texel is never read.
        m_xGL.UnpackAlignment(1);
        const GLuint u = NewPlainTexture(GL_RGBA8, std::max(iEntries, 1), 1, GL_RGBA, GL_UNSIGNED_BYTE, xColours.data());
        m_xPalettes.emplace(uKey, u);
        return u;
    }

    // Whether a texture object can read a copy; reported when not.
    static bool ViewFits(const Alias& a, const TexObj& o)
    {
        if (ViewBits(o.eFormat) != CopyBits(a.eFormat) || o.uWidth != a.iWidth || o.uHeight != a.iHeight)
        {
            Warn("a %ux%u texture of format %u reads a %dx%d copy of format 0x%X: nothing is bound", o.uWidth,
                 o.uHeight, unsigned(o.eFormat), a.iWidth, a.iHeight, unsigned(a.eFormat));
            return false;
        }
        return true;
    }

    GLuint AliasView(Alias& a, const TexObj& o, const TlutState* pTlut)
    {
        if (!ViewFits(a, o))
        {
            return 0;
        }
        const uint64_t uKey = (pTlut ? pTlut->uHash : 0) * 31 + o.eFormat;
        auto it = a.xViews.find(uKey);
        if (it != a.xViews.end() && !it->second.bStale)
        {
            return it->second.uTexture;
        }
        if (it == a.xViews.end())
        {
            View xNew;
            xNew.uTexture = NewPlainTexture(GL_RGBA8, a.iWidth, a.iHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            xNew.uFbo = NewFramebuffer(xNew.uTexture);
            it = a.xViews.emplace(uKey, xNew).first;
        }
        View& rxView = it->second;
        rxView.bStale = false;
        const int iTexels = m_xGL.Unit(a.uTexture, 0);
        const int iPalette = pTlut != nullptr ? m_xGL.Unit(PaletteTexture(pTlut), 0) : -1;
        m_xGL.Framebuffer(GL_DRAW_FRAMEBUFFER, rxView.uFbo);
        PrepareFullScreenPass(a.iWidth, a.iHeight);
        PassProgram& rxProgram = DecodeProgram(o.eFormat);
        m_xGL.UseProgram(rxProgram.uProgram);
        PointSampler(rxProgram.axSamplers[0], iTexels);
        if (iPalette >= 0)
        {
            PointSampler(rxProgram.axSamplers[1], iPalette);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3);
        return rxView.uTexture;
    }

    void PrepareFullScreenPass(int iWidth, int iHeight)
    {
        m_xGL.Viewport(0, 0, iWidth, iHeight);
        m_xGL.Enable(GLShadow::CAP_SCISSOR, false);
        m_xGL.Enable(GLShadow::CAP_DEPTH, false);
        m_xGL.Enable(GLShadow::CAP_BLEND, false);
        m_xGL.Enable(GLShadow::CAP_LOGIC, false);
        m_xGL.Enable(GLShadow::CAP_CULL, false);
        m_xGL.ColorMask(true, true);
    }

    // ---- draws ----

    static void ToGL(const Vertex& v, GLVertex& g)
    {
        std::memcpy(g.afPos, v.afPos, sizeof(g.afPos));
        std::memcpy(g.afNrm, v.afNrm, sizeof(g.afNrm));
        std::memcpy(g.auC0, v.aauColor[0], 4);
        std::memcpy(g.auC1, v.aauColor[1], 4);
        std::memcpy(g.aafTex, v.aafTex, sizeof(g.aafTex));
        g.auMtx[0] = static_cast<uint8_t>(std::min<uint32_t>(v.uPosMtx, 27) / 3 * 3);
        for (int t = 0; t < 8; ++t)
        {
            g.auMtx[1 + t] = v.auTexMtx[t];
        }
        g.auMtx[9] = g.auMtx[10] = g.auMtx[11] = 0;
    }

    // A draw joins the open batch when it makes the same kind of primitive
    // and the state records since the batch's first draw left everything a
    // draw is set up from as it was; else the batch goes out and this draw
    // sets the state up for a new one. Primitives go out as lists, so that
    // strips and fans join too.
    void Draw(DrawCall& rxCall)
    {
        bool bLines = false, bPoints = false;
        PrimitiveIndices(rxCall.ePrimitive, static_cast<uint32_t>(rxCall.axVertices.size()), m_auIndices, bLines,
                         bPoints);
        if (m_auIndices.empty())
        {
            return;
        }
        Fill xFill;
        if (FillsLikeAClear(m_xState, rxCall, xFill))
        {
            // llvmpipe clears far faster than it shades the same pixels.
            FlushBatch();
            m_bBatchOpen = false;
            // A fill waits for the drawing before it: only where none is.
            if (m_bFillTextures && !m_bEfbDrawn)
            {
                FillEfb(xFill.x, xFill.y, xFill.w, xFill.h, xFill.xColour, nullptr);
                return;
            }
            m_xGL.Framebuffer(GL_DRAW_FRAMEBUFFER, m_uEfbFbo);
            m_xGL.Enable(GLShadow::CAP_SCISSOR, true);
            m_xGL.Scissor(xFill.x, xFill.y, xFill.w, xFill.h);
            m_xGL.ColorMask(true, false);
            m_xGL.ClearColor(xFill.xColour);
            glClear(GL_COLOR_BUFFER_BIT);
            m_bEfbDrawn = true;
            return;
        }
        const GLenum eMode = bLines ? GL_LINES : bPoints ? GL_POINTS : GL_TRIANGLES;
        if (m_bBatchOpen && eMode == m_eBatchMode && m_bStateChanged)
        {
            m_bBatchOpen = SameDrawState(m_xState, m_xBatchState);
        }
        m_bStateChanged = false;
        if (!m_bBatchOpen || eMode != m_eBatchMode)
        {
            FlushBatch();
            if (!SetUpDraw())
            {
                return;
            }
            m_bBatchOpen = true;
            m_eBatchMode = eMode;
            std::memcpy(static_cast<void*>(&m_xBatchState), &m_xState, sizeof(State));
        }
        // Each vertex once, and the primitives as indices into them: the
        // GL shades a vertex that several triangles share once.
        const size_t uCount = rxCall.axVertices.size();
        if ((m_axBatch.size() + uCount) * sizeof(GLVertex) + (m_auBatchIndices.size() + m_auIndices.size()) * 4 >
            kSegmentBytes)
        {
            FlushBatch(); // the batch stays open: its state is set
        }
        const size_t uBase = m_axBatch.size();
        m_axBatch.resize(uBase + uCount);
        for (size_t i = 0; i < uCount; ++i)
        {
            ToGL(rxCall.axVertices[i], m_axBatch[uBase + i]);
        }
        const size_t uAt = m_auBatchIndices.size();
        m_auBatchIndices.resize(uAt + m_auIndices.size());
        for (size_t i = 0; i < m_auIndices.size(); ++i)
        {
            m_auBatchIndices[uAt + i] = uint32_t(uBase) + m_auIndices[i];
        }
    }

    // The state of the draws to come: textures, program, uniforms, fixed state.
    bool SetUpDraw()
    {
        // Textures the stages read, and the scale of coordinates given in texels.
        MapReads xReads;
        int aiUnits[kSamplerSlots];
        std::fill(std::begin(aiUnits), std::end(aiUnits), -1);
        m_xGL.ReleaseUnits();
        float afTexScale[8][2];
        for (auto& af : afTexScale)
        {
            af[0] = af[1] = 1.0f;
        }
        float afTexSize[8][2];
        for (int m = 0; m < kTexMaps; ++m)
        {
            afTexSize[m][0] = std::max<float>(1.0f, m_xState.axTexMaps[m].uWidth);
            afTexSize[m][1] = std::max<float>(1.0f, m_xState.axTexMaps[m].uHeight);
        }
        // Maps read by the stages and by the indirect stages, with their coordinates.
        std::pair<uint8_t, uint8_t> axReads[kTevStages + 4];
        int iReads = 0;
        for (int i = 0; i < m_xState.uNumTevStages; ++i)
        {
            axReads[iReads++] = {m_xState.axStages[i].uMap, m_xState.axStages[i].uCoord};
        }
        for (int i = 0; i < m_xState.uNumIndStages; ++i)
        {
            axReads[iReads++] = {m_xState.axIndStages[i].uMap, m_xState.axIndStages[i].uCoord};
        }
        for (int i = 0; i < iReads; ++i)
        {
            const uint8_t uMap = axReads[i].first, uCoord = axReads[i].second;
            if (uMap >= kTexMaps)
            {
                continue;
            }
            // A map read without a coordinate is addressed by an indirect
            // offset alone.
            if (!(xReads.uBound & (1u << uMap)) && BindTexture(uMap, xReads, aiUnits))
            {
                xReads.uBound |= uint8_t(1u << uMap);
            }
            if (uCoord < kTexCoords && m_xState.axTexGens[uCoord].bManualScale)
            {
                afTexScale[uMap][0] = 1.0f / afTexSize[uMap][0];
                afTexScale[uMap][1] = 1.0f / afTexSize[uMap][1];
            }
        }
        Program& xProgram = GetProgram(xReads);
        m_xGL.UseProgram(xProgram.uProgram);
        for (int i = 0; i < kSamplerSlots; ++i)
        {
            if (aiUnits[i] >= 0)
            {
                PointSampler(xProgram.axSamplers[i], aiUnits[i]);
            }
        }
        SetUniforms(xProgram, afTexScale, afTexSize);
        m_xGL.Framebuffer(GL_DRAW_FRAMEBUFFER, m_uEfbFbo);
        SetFixedState();
        return true;
    }

    // Sends the batch's vertices and indices through the streaming buffer
    // and draws them.
    void FlushBatch()
    {
        if (m_auBatchIndices.empty())
        {
            m_axBatch.clear();
            return;
        }
        const size_t uStride = sizeof(GLVertex);
        const size_t uVertexBytes = m_axBatch.size() * uStride;
        const size_t uIndexBytes = m_auBatchIndices.size() * sizeof(uint32_t);
        const size_t uAt = Stream(m_axBatch.data(), uVertexBytes, m_auBatchIndices.data(), uIndexBytes);
        glDrawElementsBaseVertex(m_eBatchMode, GLsizei(m_auBatchIndices.size()), GL_UNSIGNED_INT,
                                 reinterpret_cast<void*>(uAt + uVertexBytes), GLint(uAt / uStride));
        m_bEfbDrawn = true;
        m_axBatch.clear();
        m_auBatchIndices.clear();
    }

    // Writes vertices and then indices (at most a segment in all) into the
    // streaming buffer, the vertices at a multiple of the vertex size;
    // returns where.
    size_t Stream(const void* pVertices, size_t uVertexBytes, const void* pIndices, size_t uIndexBytes)
    {
        const size_t uStride = sizeof(GLVertex);
        const size_t uBytes = uVertexBytes + uIndexBytes;
        size_t uAt = (m_uStreamAt + uStride - 1) / uStride * uStride;
        if (m_pStream == nullptr)
        {
            if (uAt + uBytes > m_uStreamBytes)
            {
                // Orphaned: draws still reading the old storage keep it.
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_uStreamBytes), nullptr, GL_STREAM_DRAW);
                uAt = 0;
            }
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(uAt), GLsizeiptr(uVertexBytes), pVertices);
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(uAt + uVertexBytes), GLsizeiptr(uIndexBytes), pIndices);
            m_uStreamAt = uAt + uBytes;
            return uAt;
        }
        if (uAt + uBytes > m_uStreamBytes)
        {
            uAt = 0;
        }
        // Segments entered: the one left is fenced, each entered waited for.
        const int iLast = int((uAt + uBytes - 1) / kSegmentBytes);
        for (int i = int(uAt / kSegmentBytes); i <= iLast; ++i)
        {
            if (i == m_iStreamSegment)
            {
                continue;
            }
            m_apStreamFences[m_iStreamSegment] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            m_iStreamSegment = i;
            if (GLsync p = m_apStreamFences[i])
            {
                while (glClientWaitSync(p, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull) == GL_TIMEOUT_EXPIRED)
                {
                }
                glDeleteSync(p);
                m_apStreamFences[i] = nullptr;
            }
        }
        std::memcpy(m_pStream + uAt, pVertices, uVertexBytes);
        std::memcpy(m_pStream + uAt + uVertexBytes, pIndices, uIndexBytes);
        m_uStreamAt = uAt + uBytes;
        return uAt;
    }

    // ---- copies ----

    void ClearRect(int x, int y, int w, int h)
    {
        const State& s = m_xState;
        const uint32_t uZ24 = s.uCopyClearZ & 0xFFFFFF;
        if (m_bFillTextures)
        {
            FillEfb(x, kEfbHeight - y - h, w, h, s.xCopyClear, &uZ24);
            return;
        }
        m_xGL.Framebuffer(GL_DRAW_FRAMEBUFFER, m_uEfbFbo);
        m_xGL.Enable(GLShadow::CAP_SCISSOR, true);
        m_xGL.Scissor(x, kEfbHeight - y - h, w, h);
        m_xGL.ColorMask(true, true);
        m_xGL.DepthMask(true);
        m_xGL.ClearColor(s.xCopyClear);
        // The depth as a double, as the GL keeps it (a float would round it).
        m_xGL.ClearDepth(double(uZ24) / double(0xFFFFFF));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_bEfbDrawn = true;
    }

    // Fills a rectangle of the frame buffer (GL's window coordinates,
    // clipped to it) with an opaque colour and, given one, a 24-bit depth,
    // straight into its textures: llvmpipe clears part of a framebuffer by
    // drawing a quad, and fills a texture's part several times faster. A
    // fill waits for the drawing before it.
    void FillEfb(int x, int y, int w, int h, const Color& c, const uint32_t* puZ24)
    {
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + w, kEfbWidth), y1 = std::min(y + h, kEfbHeight);
        if (x0 >= x1 || y0 >= y1)
            return;
        const uint8_t auColour[4] = {c.r, c.g, c.b, 255};
        glClearTexSubImage(m_uEfbColour, 0, x0, y0, 0, x1 - x0, y1 - y0, 1, GL_RGBA, GL_UNSIGNED_BYTE, auColour);
        if (puZ24 != nullptr)
        {
            // 24 bits as a 32-bit fraction: their top byte repeated below them.
            const uint32_t uZ = *puZ24 << 8 | *puZ24 >> 16;
            glClearTexSubImage(m_uEfbDepth, 0, x0, y0, 0, x1 - x0, y1 - y0, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                               &uZ);
        }
        m_bEfbDrawn = false;
    }

    // The display copy's source rectangle: x, y, width, height.
    std::array<int, 4> DispCopySource() const
    {
        const State& s = m_xState;
        return {int(s.auDispCopySrc[0]), int(s.auDispCopySrc[1]), std::min<int>(s.auDispCopySrc[2], kEfbWidth),
                std::min<int>(s.auDispCopySrc[3], kEfbHeight)};
    }

    // A skipped display copy still clears: the frame drawn after skipped
    // ones starts from the clear they leave, as it would after drawn ones.
    void ClearDispCopySource()
    {
        const auto [x, y, w, h] = DispCopySource();
        if (w > 0 && h > 0)
        {
            ClearRect(x, y, w, h);
        }
    }

    void CopyDisp(const void* pXfb, bool bClear)
    {
        const State& s = m_xState;
        const auto [x, y, w, h] = DispCopySource();
        if (w <= 0 || h <= 0)
        {
            return;
        }
        const int iLines = std::clamp(int(std::lround(h * s.fDispCopyYScale)), 1, 1024);
        const int iWidth = std::clamp<int>(s.auDispCopyDst[0] ? s.auDispCopyDst[0] : w, 1, 1024);
        Xfb& rx = m_xXfbs[pXfb];
        if (rx.uTexture == 0 || rx.iWidth != std::min(iWidth, w) || rx.iHeight != iLines)
        {
            DeleteFramebuffer(rx.uFbo);
            DeleteTexture(rx.uTexture);
            rx.iWidth = std::min(iWidth, w);
            rx.iHeight = iLines;
            rx.uTexture = NewPlainTexture(GL_RGBA8, rx.iWidth, rx.iHeight, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            rx.uFbo = NewFramebuffer(rx.uTexture);
        }
        m_xGL.Enable(GLShadow::CAP_SCISSOR, false);
        m_xGL.Framebuffer(GL_READ_FRAMEBUFFER, m_uEfbFbo);
        m_xGL.Framebuffer(GL_DRAW_FRAMEBUFFER, rx.uFbo);
        glBlitFramebuffer(x, kEfbHeight - y - h, x + rx.iWidth, kEfbHeight - y, 0, 0, rx.iWidth, rx.iHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (bClear)
        {
            ClearRect(x, y, w, h);
        }
    }

    void CopyTex(uint8_t* pDest, bool bClear)
    {
        const State& s = m_xState;
        const int x = s.auTexCopySrc[0], y = s.auTexCopySrc[1];
        const int w = s.auTexCopySrc[2], h = s.auTexCopySrc[3];
        if (pDest == nullptr || w <= 0 || h <= 0 || x + w > kEfbWidth || y + h > kEfbHeight)
        {
            Warn("texture copy of %dx%d at %d,%d leaves the frame buffer", w, h, x, y);
            return;
        }
        if (!m_bCopiesThroughMemory && CopyOnGPU(pDest, x, y, w, h))
        {
            if (bClear)
            {
                EncodeCopies();
                ClearRect(x, y, w, h);
            }
            return;
        }
        // The reference path: read the pixels back and encode them on the CPU.
        EncodeCopies();
        DropAlias(pDest);
        if (s.eTexCopyFormat == TF_Z16)
        {
            const std::vector<uint32_t> xDepth = ReadDepth(x, y, w, h);
            Console::TPL::EncodeCopy(Console::TPL::CopyFormat_Z16, xDepth.data(), uint32_t(w), uint32_t(h),
                                     s.bTexCopyMipmap, pDest);
        }
        else
        {
            const std::vector<uint8_t> xRGBA = ReadColour(x, y, w, h);
            if (!Console::TPL::EncodeCopy(s.eTexCopyFormat, xRGBA.data(), uint32_t(w), uint32_t(h), s.bTexCopyMipmap,
                                          pDest))
            {
                Warn("texture copy format 0x%X is not supported", unsigned(s.eTexCopyFormat));
            }
        }
        if (bClear)
        {
            ClearRect(x, y, w, h);
        }
    }

    void DropViews(Alias& a)
    {
        for (auto& rx : a.xViews)
        {
            DeleteFramebuffer(rx.second.uFbo);
            DeleteTexture(rx.second.uTexture);
        }
        a.xViews.clear();
    }

    // The framebuffers of several copies' textures, when one of those goes.
    void DropCopyFramebuffers()
    {
        for (auto& rx : m_xCopyFbos)
        {
            DeleteFramebuffer(rx.second);
        }
        m_xCopyFbos.clear();
    }

    void DropAlias(const uint8_t* pDest)
    {
        auto it = m_xAliases.find(pDest);
        if (it != m_xAliases.end())
        {
            DropCopyFramebuffers();
            DropViews(it->second);
            DeleteFramebuffer(it->second.uFbo);
            DeleteTexture(it->second.uTexture);
            m_xAliases.erase(it);
        }
    }

    // Encodes the copy into an integer texture kept as the texels at pDest.
    bool CopyOnGPU(uint8_t* pDest, int x, int y, int w, int h)
    {
        const State& s = m_xState;
        int iMode = 0;
        GLenum eInternal = GL_R16UI, eFormat = GL_RED_INTEGER, eType = GL_UNSIGNED_SHORT;
        switch (s.eTexCopyFormat)
        {
        case CTF_R8:
            iMode = 0, eInternal = GL_R8UI, eType = GL_UNSIGNED_BYTE;
            break;
        case CTF_RG8:
            iMode = 1;
            break;
        case CTF_GB8:
            iMode = 2;
            break;
        case TF_Z16:
            iMode = 3;
            break;
        case TF_RGBA8:
            iMode = 4, eInternal = GL_RGBA8UI, eFormat = GL_RGBA_INTEGER, eType = GL_UNSIGNED_BYTE;
            break;
        default:
            return false;
        }
        const bool bBox = s.bTexCopyMipmap;
        const int iWidth = bBox ? w / 2 : w, iHeight = bBox ? h / 2 : h;
        if (iWidth <= 0 || iHeight <= 0)
        {
            return false;
        }
        Alias& a = m_xAliases[pDest];
        if (std::find(m_xCopies.apAliases.begin(), m_xCopies.apAliases.end(), &a) != m_xCopies.apAliases.end())
        {
            EncodeCopies(); // the copy before into the same memory
        }
        if (a.uTexture == 0 || a.iWidth != iWidth || a.iHeight != iHeight || a.eFormat != s.eTexCopyFormat)
        {
            // Another shape: its views go with it.
            DropCopyFramebuffers();
            DropViews(a);
            DeleteFramebuffer(a.uFbo);
            DeleteTexture(a.uTexture);
            a.uTexture = NewPlainTexture(GLint(eInternal), iWidth, iHeight, eFormat, eType, nullptr);
            a.uFbo = NewFramebuffer(a.uTexture);
        }
        a.iWidth = iWidth;
        a.iHeight = iHeight;
        a.eFormat = s.eTexCopyFormat;
        a.uBytes = Console::TPL::CopyByteSize(s.eTexCopyFormat, uint32_t(w), uint32_t(h), bBox);
        for (auto& rx : a.xViews)
        {
            rx.second.bStale = true;
        }
        // Copies of one rectangle made one after another are encoded by one
        // pass, when the frame buffer is next drawn to or read.
        Copies& rx = m_xCopies;
        const bool bJoins = !rx.apAliases.empty() && rx.aiRect == std::array<int, 4>{x, y, w, h} && rx.bBox == bBox &&
                            rx.apAliases.size() < kCopyTargets &&
                            std::find(rx.apAliases.begin(), rx.apAliases.end(), &a) == rx.apAliases.end();
        if (!bJoins)
        {
            EncodeCopies();
            rx.aiRect = {x, y, w, h};
            rx.bBox = bBox;
        }
        rx.apAliases.push_back(&a);
        rx.aiModes.push_back(iMode);
        return true;
    }

    // The copies waiting, as one pass writing each copy's texture.
    void EncodeCopies()
    {
        Copies& rx = m_xCopies;
        if (rx.apAliases.empty())
        {
            return;
        }
        GLuint uFbo = rx.apAliases[0]->uFbo;
        if (rx.apAliases.size() > 1)
        {
            std::vector<GLuint> auTextures;
            for (const Alias* p : rx.apAliases)
            {
                auTextures.push_back(p->uTexture);
            }
            GLuint& ruFbo = m_xCopyFbos[auTextures];
            if (ruFbo == 0)
            {
                static const GLenum s_aeBuffers[kCopyTargets] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                                                 GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3};
                ruFbo = NewFramebuffer(auTextures[0]);
                for (size_t i = 1; i < auTextures.size(); ++i)
                {
                    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), GL_TEXTURE_2D,
                                           auTextures[i], 0);
                }
                glDrawBuffers(GLsizei(auTextures.size()), s_aeBuffers);
            }
            uFbo = ruFbo;
        }
        m_xGL.Framebuffer(GL_DRAW_FRAMEBUFFER, uFbo);
        PrepareFullScreenPass(rx.apAliases[0]->iWidth, rx.apAliases[0]->iHeight);
        m_xGL.ReleaseUnits();
        const int iColour = m_xGL.Unit(m_uEfbColour, 0);
        const int iDepth = m_xGL.Unit(m_uEfbDepth, 0);
        PassProgram& rxProgram = EncodeProgram(rx.aiModes, rx.bBox);
        m_xGL.UseProgram(rxProgram.uProgram);
        PointSampler(rxProgram.axSamplers[0], iColour);
        PointSampler(rxProgram.axSamplers[1], iDepth);
        if (rxProgram.aiSent[0] != rx.aiRect[0] || rxProgram.aiSent[1] != rx.aiRect[1])
        {
            rxProgram.aiSent = {rx.aiRect[0], rx.aiRect[1]};
            glUniform2i(rxProgram.iLocation, rx.aiRect[0], rx.aiRect[1]);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3);
        rx.apAliases.clear();
        rx.aiModes.clear();
    }

    void Present(const void* pXfb)
    {
#if defined(DOSK_HAVE_SDL2)
        // The window's size as its events have it, not as SDL takes it to
        // be: a full-screen request that a window manager (or the want of
        // one) left unanswered leaves SDL sure of the screen's size. None
        // while it is larger than the screen: nothing is drawn into it.
        int iWidth = 0, iHeight = 0;
        if (m_pxWindow == nullptr || DisplayGone() || !TheWindowsSize(iWidth, iHeight))
        {
            return;
        }
        // The window's framebuffer is the display's: drawing into it and
        // showing it talk to the display. The frame's own drawing is done
        // before, so that only that talk counts against the display's time.
        glFinish();
        BeginTalking(kDisplayAnswerMs);
        m_xGL.Framebuffer(GL_DRAW_FRAMEBUFFER, 0);
        m_xGL.Enable(GLShadow::CAP_SCISSOR, false);
        m_xGL.ColorMask(true, true);
        m_xGL.ClearColor(Color{0, 0, 0, 255});
        glClear(GL_COLOR_BUFFER_BIT);
        auto it = m_xXfbs.find(pXfb);
        if (it != m_xXfbs.end() && iWidth > 0 && iHeight > 0)
        {
            // In its shape between black bars, where the mouse finds it too;
            // GL counts rows from the bottom.
            const Console::OS::WindowRect xPicture = Console::OS::PictureInWindow(iWidth, iHeight);
            const int x0 = xPicture.iX, y0 = iHeight - xPicture.iY - xPicture.iHeight;
            m_xGL.Framebuffer(GL_READ_FRAMEBUFFER, it->second.uFbo);
            glBlitFramebuffer(0, 0, it->second.iWidth, it->second.iHeight, x0, y0, x0 + xPicture.iWidth,
                              y0 + xPicture.iHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
        SDL_GL_SwapWindow(m_pxWindow);
        EndTalking();
#else
        (void)pXfb;
#endif
    }

    Config m_xConfig;
    std::string m_sError;
    State m_xState;
    TlutState m_axTluts[kTluts];
    EGLDisplay m_pDisplay = EGL_NO_DISPLAY;
    EGLContext m_pContext = EGL_NO_CONTEXT;
#if defined(DOSK_HAVE_SDL2)
    SDL_Window* m_pxWindow = nullptr;
    SDL_GLContext m_pSdlContext = nullptr;
#endif
    std::chrono::steady_clock::time_point m_xPumped;
    GLShadow m_xGL;
    GLuint m_uEfbFbo = 0, m_uEfbColour = 0, m_uEfbDepth = 0;
    bool m_bFillTextures = false; // clears may fill the frame buffer's textures (FillEfb)
    bool m_bEfbDrawn = false;     // drawn into since the last fill
    GLuint m_uVao = 0, m_uVbo = 0;
    size_t m_uStreamBytes = 0, m_uStreamAt = 0;
    uint8_t* m_pStream = nullptr;
    int m_iStreamSegment = 0;
    GLsync m_apStreamFences[kStreamSegments] = {};
    std::string m_sKey;
    std::string m_sCacheFolder; // empty: no program cache
    std::string m_sDriver;      // the driver's names and versions, as cache files hold them
    std::unordered_map<std::string, Program> m_xPrograms;
    std::unordered_map<std::string, PassProgram> m_xEncodePrograms;
    std::unordered_map<uint32_t, PassProgram> m_xDecodePrograms;
    std::map<SamplerKey, GLuint> m_xSamplers;
    std::unordered_map<const void*, Xfb> m_xXfbs;
    std::unordered_map<uint64_t, CachedTexture> m_xTextures;
    std::unordered_map<const uint8_t*, Alias> m_xAliases;
    Copies m_xCopies;
    std::map<std::vector<GLuint>, GLuint> m_xCopyFbos; // framebuffers of several copies' textures
    std::unordered_map<uint64_t, GLuint> m_xPalettes;
    // The open batch of draws.
    bool m_bBatchOpen = false;
    bool m_bStateChanged = false; // a state record came since the last draw
    State m_xBatchState;          // the state the open batch was set up from
    GLenum m_eBatchMode = GL_TRIANGLES;
    std::vector<GLVertex> m_axBatch;          // the batch's vertices, each once
    std::vector<uint32_t> m_auBatchIndices;   // its primitives, as lists
    std::vector<uint32_t> m_auIndices;
};

GLBackend* s_pxGL = nullptr;
} // namespace

BackendImpl* CreateGLBackend(const Config& xConfig)
{
    GLBackend* px = new GLBackend(xConfig);
    s_pxGL = px;
    return px;
}

uint64_t ProgramsCompiled() { return s_uProgramsCompiled.load(); }
uint64_t ProgramsFromCache() { return s_uProgramsFromCache.load(); }

std::vector<GLCallCount> GLCalls()
{
    std::vector<GLCallCount> axCounts;
    for (size_t i = 0; i < size_t(GLCall::Count); ++i)
    {
        axCounts.push_back({g_aszGLCallNames[i], g_auGLCalls[i].load(std::memory_order_relaxed)});
    }
    return axCounts;
}

std::vector<uint8_t> ReadEfbColour(int iLeft, int iTop, int iWidth, int iHeight)
{
    std::vector<uint8_t> xPixels;
    if (GetBackend() != BACKEND_GL || !IsInitialised() || iWidth <= 0 || iHeight <= 0 || iLeft < 0 || iTop < 0 ||
        iLeft + iWidth > kEfbWidth || iTop + iHeight > kEfbHeight)
    {
        return xPixels;
    }
    RunOnBackend([&] { xPixels = s_pxGL->ReadColour(iLeft, iTop, iWidth, iHeight); });
    return xPixels;
}

std::vector<uint32_t> ReadEfbDepth(int iLeft, int iTop, int iWidth, int iHeight)
{
    std::vector<uint32_t> xDepths;
    if (GetBackend() != BACKEND_GL || !IsInitialised() || iWidth <= 0 || iHeight <= 0 || iLeft < 0 || iTop < 0 ||
        iLeft + iWidth > kEfbWidth || iTop + iHeight > kEfbHeight)
    {
        return xDepths;
    }
    RunOnBackend([&] { xDepths = s_pxGL->ReadDepth(iLeft, iTop, iWidth, iHeight); });
    return xDepths;
}

bool ReadXfb(const void* pXfb, std::vector<uint8_t>& rxRGBA, int& riWidth, int& riHeight)
{
    bool bFound = false;
    if (GetBackend() == BACKEND_GL && IsInitialised())
    {
        RunOnBackend([&] { bFound = s_pxGL->ReadXfb(pXfb, rxRGBA, riWidth, riHeight); });
    }
    return bFound;
}

} // namespace Console::GX
