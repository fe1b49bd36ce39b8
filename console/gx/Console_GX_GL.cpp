// The OpenGL 3.3 core backend. One GPU worker thread owns the context (EGL
// without a surface when headless, else an SDL2 window's) and executes the
// records in order against its own copy of the state.
//
// The frame buffer is an RGBA8 + 24-bit depth framebuffer object in GL's row
// order: the console's row 0 (top) is GL row kEfbHeight - 1, so viewports,
// scissors and copies flip y once, here, and reads flip the rows back.
// Alpha is never written and stays 255, as the console's RGB8 buffer reads.
#include "console/gx/Console_GX_Internal.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "console/tpl/Console_TPL.h"

#if defined(DOSK_HAVE_SDL2)
#include <SDL.h>
#endif

namespace Console::GX
{
namespace
{
std::atomic<uint64_t> s_uProgramsCompiled{0};

struct GLVertex
{
    float afPos[3];
    float afNrm[3];
    uint8_t auC0[4];
    uint8_t auC1[4];
    float aafTex[8][2];
    uint8_t auMtx[12]; // position matrix, texture matrices 0..7, padding
};

struct Program
{
    GLuint uProgram = 0;
    GLint iMtx, iNrm, iProj, iMatColor, iAmbColor, iLightColor, iLightPos, iLightDir, iLightAngle, iLightDist;
    GLint iMap, iTexScale, iTexSize, iReg, iK, iSwap, iAlphaRef, iZ, iIndMtx;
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
    // Decoded views of this copy, by format and palette; dropped by the next copy.
    std::unordered_map<uint64_t, GLuint> xViews;
};

const char* const s_szFullScreenVertex = "#version 330 core\n"
                                         "void main() {\n"
                                         "  vec2 p = vec2((gl_VertexID & 1) * 4 - 1, (gl_VertexID & 2) * 2 - 1);\n"
                                         "  gl_Position = vec4(p, 0.0, 1.0);\n"
                                         "}\n";

// Encodes the frame buffer's rectangle into a copy format's integer texels.
const char* const s_szEncodeFragment =
    "#version 330 core\n"
    "uniform sampler2D uColour;\n"
    "uniform sampler2D uDepth;\n"
    "uniform ivec2 uOrigin;\n" // the rectangle's top-left, rows from the top
    "uniform int uEfbHeight;\n"
    "uniform int uMode;\n" // 0 R8, 1 RG8, 2 GB8, 3 Z16, 4 RGBA8
    "uniform int uBox;\n"
    "out uvec4 oTexel;\n"
    "uvec4 At(int x, int y) {\n"
    "  ivec2 p = ivec2(uOrigin.x + x, uEfbHeight - 1 - (uOrigin.y + y));\n"
    "  if (uMode == 3) { uint z = uint(round(texelFetch(uDepth, p, 0).r * 16777215.0)); return uvec4(z >> 8); }\n"
    "  return uvec4(round(texelFetch(uColour, p, 0) * 255.0));\n"
    "}\n"
    "void main() {\n"
    "  ivec2 o = ivec2(gl_FragCoord.xy);\n"
    "  uvec4 c;\n"
    "  if (uBox != 0) c = (At(2 * o.x, 2 * o.y) + At(2 * o.x + 1, 2 * o.y) + At(2 * o.x, 2 * o.y + 1) +\n"
    "                     At(2 * o.x + 1, 2 * o.y + 1) + 2u) >> 2;\n"
    "  else c = At(o.x, o.y);\n"
    "  if (uMode == 0) oTexel = uvec4(c.r, 0u, 0u, 0u);\n"
    "  else if (uMode == 1) oTexel = uvec4(c.r * 256u + c.g, 0u, 0u, 0u);\n"
    "  else if (uMode == 2) oTexel = uvec4(c.b * 256u + c.g, 0u, 0u, 0u);\n"
    "  else if (uMode == 3) oTexel = uvec4(c.r, 0u, 0u, 0u);\n"
    "  else oTexel = uvec4(c.rgb, 255u);\n"
    "}\n";

// Decodes a copy's integer texels as a texture format, as the CPU decoders do.
const char* const s_szDecodeFragment =
    "#version 330 core\n"
    "uniform usampler2D uTexels;\n"
    "uniform sampler2D uTlut;\n"
    "uniform int uEntries;\n"
    "uniform int uView;\n" // texture format
    "out vec4 oColour;\n"
    "uint X3(uint v) { return (v << 5) | (v << 2) | (v >> 1); }\n"
    "uint X5(uint v) { return (v << 3) | (v >> 2); }\n"
    "uint X6(uint v) { return (v << 2) | (v >> 4); }\n"
    "vec4 Tlut(uint i) { return int(i) < uEntries ? texelFetch(uTlut, ivec2(int(i), 0), 0) : vec4(0.0); }\n"
    "void main() {\n"
    "  uvec4 t = texelFetch(uTexels, ivec2(gl_FragCoord.xy), 0);\n"
    "  uint v = t.r;\n"
    "  uvec4 c = uvec4(0u);\n"
    "  if (uView == 1) c = uvec4(v);\n"                                                 // I8
    "  else if (uView == 2) c = uvec4(uvec3((v & 15u) * 17u), (v >> 4) * 17u);\n"       // IA4
    "  else if (uView == 3) c = uvec4(uvec3(v & 255u), v >> 8);\n"                      // IA8
    "  else if (uView == 4) c = uvec4(X5(v >> 11), X6((v >> 5) & 63u), X5(v & 31u), 255u);\n" // RGB565
    "  else if (uView == 5) c = (v & 0x8000u) != 0u\n"                                  // RGB5A3
    "      ? uvec4(X5((v >> 10) & 31u), X5((v >> 5) & 31u), X5(v & 31u), 255u)\n"
    "      : uvec4(((v >> 8) & 15u) * 17u, ((v >> 4) & 15u) * 17u, (v & 15u) * 17u, X3((v >> 12) & 7u));\n"
    "  else if (uView == 6) c = t;\n"                                                   // RGBA8
    "  else if (uView == 9) { oColour = Tlut(v); return; }\n"                           // C8
    "  else if (uView == 10) { oColour = Tlut(v & 0x3FFFu); return; }\n"                // C14X2
    "  oColour = vec4(c) / 255.0;\n"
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

uint64_t Hash(const void* pData, size_t uSize, uint64_t uSeed = 1469598103934665603ull)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    uint64_t h = uSeed;
    for (size_t i = 0; i < uSize; ++i)
    {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

class GLBackend : public BackendImpl
{
public:
    explicit GLBackend(const Config& xConfig) : m_xConfig(xConfig)
    {
        m_bCopiesThroughMemory = xConfig.bCopiesThroughMemory || std::getenv("DOSK_GX_COPY_MEMORY") != nullptr;
        OpenWindow();
    }
    ~GLBackend() override { CloseWindow(); }

    bool Threaded() const override { return true; }
    const char* Error() const override { return m_sError.c_str(); }

    bool Start() override
    {
        if (!m_sError.empty() || !CreateContext())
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
        return true;
    }

    bool m_bCopiesThroughMemory = false;
    bool m_bSkipDraws = false;

    void Stop() override
    {
        DestroyResources();
        DestroyContext();
    }

    void Execute(Op eOp, Reader xPayload) override
    {
        if (ApplyState(m_xState, eOp, xPayload))
        {
            if (eOp == Op::InvalidateTexAll)
            {
                for (auto& rx : m_xTextures)
                {
                    rx.second.bStale = true;
                }
            }
            return;
        }
        switch (eOp)
        {
        case Op::Draw:
        {
            DrawCall xCall;
            if (!m_bSkipDraws && LoadDrawRecord(m_xState, xPayload, xCall))
            {
                Draw(xCall);
            }
            break;
        }
        case Op::CallDisplayList:
        {
            // A skipped list still runs for the state it sets.
            const uint8_t* pList = static_cast<const uint8_t*>(xPayload.Get<const void*>());
            const uint32_t uSize = xPayload.Get<uint32_t>();
            RunDisplayList(m_xState, pList, uSize, [&](DrawCall& rxCall) {
                if (!m_bSkipDraws)
                    Draw(rxCall);
            });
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
            glFlush();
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

    std::vector<uint8_t> ReadColour(int x, int y, int w, int h)
    {
        std::vector<uint8_t> xRows(size_t(w) * h * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uEfbFbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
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
        std::vector<uint32_t> xDepth(size_t(w) * h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uEfbFbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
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
        if (it == m_xXfbs.end())
        {
            return false;
        }
        const Xfb& x = it->second;
        rxRGBA.assign(size_t(x.iWidth) * x.iHeight * 4, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, x.uFbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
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

    void OpenWindow()
    {
        if (m_xConfig.bHeadless)
        {
            return;
        }
#if defined(DOSK_HAVE_SDL2)
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            m_sError = std::string("no window: ") + SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_pxWindow = SDL_CreateWindow(m_xConfig.szTitle ? m_xConfig.szTitle : "Dosk", SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, m_xConfig.iWindowWidth, m_xConfig.iWindowHeight,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        if (m_pxWindow == nullptr)
        {
            m_sError = std::string("no window: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
#else
        m_sError = "no window: built without SDL2";
#endif
    }

    void CloseWindow()
    {
#if defined(DOSK_HAVE_SDL2)
        if (m_pxWindow != nullptr)
        {
            SDL_DestroyWindow(m_pxWindow);
            m_pxWindow = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
#endif
    }

    bool CreateContext()
    {
#if defined(DOSK_HAVE_SDL2)
        if (m_pxWindow != nullptr)
        {
            m_pSdlContext = SDL_GL_CreateContext(m_pxWindow);
            if (m_pSdlContext == nullptr)
            {
                m_sError = std::string("no GL 3.3 core context for the window: ") + SDL_GetError();
                return false;
            }
            SDL_GL_SetSwapInterval(0);
            return true;
        }
#endif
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
        if (m_pSdlContext != nullptr)
        {
            SDL_GL_MakeCurrent(m_pxWindow, nullptr);
            SDL_GL_DeleteContext(m_pSdlContext);
            m_pSdlContext = nullptr;
        }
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

    void CreateResources()
    {
        glGenTextures(1, &m_uEfbColour);
        glBindTexture(GL_TEXTURE_2D, m_uEfbColour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kEfbWidth, kEfbHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenTextures(1, &m_uEfbDepth);
        glBindTexture(GL_TEXTURE_2D, m_uEfbDepth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kEfbWidth, kEfbHeight, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &m_uEfbFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uEfbFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uEfbColour, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_uEfbDepth, 0);
        m_uEncodeProgram = Link(s_szFullScreenVertex, s_szEncodeFragment);
        m_uDecodeProgram = Link(s_szFullScreenVertex, s_szDecodeFragment);
        glGenTextures(1, &m_uTlutTexture);
        glGenFramebuffers(1, &m_uViewFbo);
        glGenVertexArrays(1, &m_uVao);
        glBindVertexArray(m_uVao);
        glGenBuffers(1, &m_uVbo);
        glGenBuffers(1, &m_uEbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uEbo);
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
        glEnable(GL_SCISSOR_TEST);
        // The frame buffer starts cleared to the copy clear values.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
    }

    void DestroyResources()
    {
        DropTextures();
        while (!m_xAliases.empty())
        {
            DropAlias(m_xAliases.begin()->first);
        }
        if (m_uEncodeProgram != 0)
        {
            glDeleteProgram(m_uEncodeProgram);
            glDeleteProgram(m_uDecodeProgram);
            glDeleteTextures(1, &m_uTlutTexture);
            glDeleteFramebuffers(1, &m_uViewFbo);
            m_uEncodeProgram = 0;
        }
        for (auto& rx : m_xPrograms)
        {
            glDeleteProgram(rx.second.uProgram);
        }
        m_xPrograms.clear();
        for (auto& rx : m_xXfbs)
        {
            glDeleteFramebuffers(1, &rx.second.uFbo);
            glDeleteTextures(1, &rx.second.uTexture);
        }
        m_xXfbs.clear();
        if (m_uVao != 0)
        {
            glDeleteBuffers(1, &m_uVbo);
            glDeleteBuffers(1, &m_uEbo);
            glDeleteVertexArrays(1, &m_uVao);
            glDeleteFramebuffers(1, &m_uEfbFbo);
            glDeleteTextures(1, &m_uEfbColour);
            glDeleteTextures(1, &m_uEfbDepth);
            m_uVao = 0;
        }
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

    GLuint Link(const char* szVertex, const char* szFragment)
    {
        GLuint uVertex = Compile(GL_VERTEX_SHADER, szVertex);
        GLuint uFragment = Compile(GL_FRAGMENT_SHADER, szFragment);
        GLuint uProgram = glCreateProgram();
        glAttachShader(uProgram, uVertex);
        glAttachShader(uProgram, uFragment);
        glLinkProgram(uProgram);
        glDeleteShader(uVertex);
        glDeleteShader(uFragment);
        return uProgram;
    }

    const Program& GetProgram(uint8_t uBoundMaps)
    {
        const std::string sKey = ProgramKey(m_xState, uBoundMaps);
        auto it = m_xPrograms.find(sKey);
        if (it != m_xPrograms.end())
        {
            return it->second;
        }
        Program x;
        GLuint uVertex = Compile(GL_VERTEX_SHADER, VertexShaderSource(m_xState));
        GLuint uFragment = Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(m_xState, uBoundMaps));
        x.uProgram = glCreateProgram();
        glAttachShader(x.uProgram, uVertex);
        glAttachShader(x.uProgram, uFragment);
        glLinkProgram(x.uProgram);
        glDeleteShader(uVertex);
        glDeleteShader(uFragment);
        GLint iOk = 0;
        glGetProgramiv(x.uProgram, GL_LINK_STATUS, &iOk);
        if (!iOk)
        {
            char acLog[2048] = {};
            glGetProgramInfoLog(x.uProgram, sizeof(acLog) - 1, nullptr, acLog);
            Warn("program does not link: %s", acLog);
        }
        s_uProgramsCompiled.fetch_add(1);
        const GLuint p = x.uProgram;
        x.iMtx = glGetUniformLocation(p, "uMtx");
        x.iNrm = glGetUniformLocation(p, "uNrm");
        x.iProj = glGetUniformLocation(p, "uProj");
        x.iMatColor = glGetUniformLocation(p, "uMatColor");
        x.iAmbColor = glGetUniformLocation(p, "uAmbColor");
        x.iLightColor = glGetUniformLocation(p, "uLightColor");
        x.iLightPos = glGetUniformLocation(p, "uLightPos");
        x.iLightDir = glGetUniformLocation(p, "uLightDir");
        x.iLightAngle = glGetUniformLocation(p, "uLightAngle");
        x.iLightDist = glGetUniformLocation(p, "uLightDist");
        x.iMap = glGetUniformLocation(p, "uMap");
        x.iTexScale = glGetUniformLocation(p, "uTexScale");
        x.iTexSize = glGetUniformLocation(p, "uTexSize");
        x.iReg = glGetUniformLocation(p, "uReg");
        x.iK = glGetUniformLocation(p, "uK");
        x.iSwap = glGetUniformLocation(p, "uSwap");
        x.iAlphaRef = glGetUniformLocation(p, "uAlphaRef");
        x.iZ = glGetUniformLocation(p, "uZ");
        x.iIndMtx = glGetUniformLocation(p, "uIndMtx");
        return m_xPrograms.emplace(sKey, x).first->second;
    }

    void SetUniforms(const Program& x, const float (&afTexScale)[8][2], const float (&afTexSize)[8][2])
    {
        const State& s = m_xState;
        float afRows[64][4] = {};
        for (int i = 0; i < kMatrixSlots; ++i)
        {
            std::memcpy(afRows[3 * i], s.aafPosMtx[i], sizeof(s.aafPosMtx[i]));
            std::memcpy(afRows[30 + 3 * i], s.aafTexMtx[i], sizeof(s.aafTexMtx[i]));
        }
        glUniform4fv(x.iMtx, 64, &afRows[0][0]);
        float afNrm[30][4] = {};
        for (int i = 0; i < kMatrixSlots; ++i)
        {
            for (int r = 0; r < 3; ++r)
            {
                std::memcpy(afNrm[3 * i + r], s.aafNrmMtx[i][r], 3 * sizeof(float));
            }
        }
        glUniform4fv(x.iNrm, 30, &afNrm[0][0]);
        glUniformMatrix4fv(x.iProj, 1, GL_TRUE, &s.afProjection[0][0]);
        float afColours[2][4];
        for (int c = 0; c < 2; ++c)
        {
            const Color& m = s.axMatColor[c];
            afColours[c][0] = m.r, afColours[c][1] = m.g, afColours[c][2] = m.b, afColours[c][3] = m.a;
        }
        glUniform4fv(x.iMatColor, 2, &afColours[0][0]);
        for (int c = 0; c < 2; ++c)
        {
            const Color& m = s.axAmbColor[c];
            afColours[c][0] = m.r, afColours[c][1] = m.g, afColours[c][2] = m.b, afColours[c][3] = m.a;
        }
        glUniform4fv(x.iAmbColor, 2, &afColours[0][0]);
        float afLight[5][8][4] = {};
        for (int l = 0; l < 8; ++l)
        {
            const LightObj& o = s.axLights[l];
            afLight[0][l][0] = o.xColor.r, afLight[0][l][1] = o.xColor.g, afLight[0][l][2] = o.xColor.b;
            afLight[0][l][3] = o.xColor.a;
            for (int k = 0; k < 3; ++k)
            {
                afLight[1][l][k] = o.afPos[k];
                afLight[2][l][k] = o.afDir[k];
                afLight[3][l][k] = o.afAngle[k];
                afLight[4][l][k] = o.afDistance[k];
            }
        }
        glUniform4fv(x.iLightColor, 8, &afLight[0][0][0]);
        float af3[8][3];
        const GLint aiLoc[4] = {x.iLightPos, x.iLightDir, x.iLightAngle, x.iLightDist};
        for (int k = 0; k < 4; ++k)
        {
            for (int l = 0; l < 8; ++l)
            {
                std::memcpy(af3[l], afLight[k + 1][l], sizeof(af3[l]));
            }
            glUniform3fv(aiLoc[k], 8, &af3[0][0]);
        }
        const GLint aiUnits[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        glUniform1iv(x.iMap, 8, aiUnits);
        glUniform2fv(x.iTexScale, 8, &afTexScale[0][0]);
        glUniform2fv(x.iTexSize, 8, &afTexSize[0][0]);
        GLint aiRegs[4][4];
        for (int i = 0; i < 4; ++i)
        {
            const ColorS10& c = s.axTevRegs[i];
            aiRegs[i][0] = c.r, aiRegs[i][1] = c.g, aiRegs[i][2] = c.b, aiRegs[i][3] = c.a;
        }
        glUniform4iv(x.iReg, 4, &aiRegs[0][0]);
        for (int i = 0; i < 4; ++i)
        {
            const Color& c = s.axKColors[i];
            aiRegs[i][0] = c.r, aiRegs[i][1] = c.g, aiRegs[i][2] = c.b, aiRegs[i][3] = c.a;
        }
        glUniform4iv(x.iK, 4, &aiRegs[0][0]);
        for (int i = 0; i < 4; ++i)
        {
            for (int c = 0; c < 4; ++c)
            {
                aiRegs[i][c] = s.aaeSwapTables[i][c];
            }
        }
        glUniform4iv(x.iSwap, 4, &aiRegs[0][0]);
        glUniform2i(x.iAlphaRef, s.uAlphaRef0, s.uAlphaRef1);
        glUniform2f(x.iZ, s.fZScale, s.fZOffset);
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
        glUniform3fv(x.iIndMtx, 6, &afInd[0][0]);
    }

    // ---- fixed-function state ----

    void SetFixedState()
    {
        const State& s = m_xState;
        const float* v = s.afViewport;
        glViewport(int(std::lround(v[0])), int(std::lround(kEfbHeight - v[1] - v[3])), int(std::lround(v[2])),
                   int(std::lround(v[3])));
        glDepthRange(std::clamp(v[4], 0.0f, 1.0f), std::clamp(v[5], 0.0f, 1.0f));
        glScissor(int(s.auScissor[0]), kEfbHeight - int(s.auScissor[1]) - int(s.auScissor[3]), int(s.auScissor[2]),
                  int(s.auScissor[3]));
        if (s.bZCompare)
        {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(CompareFunc(s.eZFunc));
            glDepthMask(s.bZUpdate ? GL_TRUE : GL_FALSE);
        }
        else
        {
            glDisable(GL_DEPTH_TEST);
        }
        glDisable(GL_COLOR_LOGIC_OP);
        glDisable(GL_BLEND);
        switch (s.eBlendType)
        {
        case BM_BLEND:
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            glBlendFunc(BlendFactor(s.eBlendSrc, true), BlendFactor(s.eBlendDst, false));
            break;
        case BM_SUBTRACT:
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            glBlendFunc(GL_ONE, GL_ONE);
            break;
        case BM_LOGIC:
            glEnable(GL_COLOR_LOGIC_OP);
            glLogicOp(LogicOp(s.eLogicOp));
            break;
        default:
            break;
        }
        const GLboolean bColour = s.bColorUpdate ? GL_TRUE : GL_FALSE;
        glColorMask(bColour, bColour, bColour, GL_FALSE);
        if (s.eCull == CULL_NONE)
        {
            glDisable(GL_CULL_FACE);
        }
        else
        {
            glEnable(GL_CULL_FACE);
            glCullFace(s.eCull == CULL_FRONT ? GL_FRONT : s.eCull == CULL_BACK ? GL_BACK : GL_FRONT_AND_BACK);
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
            glDeleteTextures(1, &rx.second.uTexture);
        }
        m_xTextures.clear();
    }

    // Binds the texture of map m to unit m; false when it has nothing to show.
    bool BindTexture(int m)
    {
        const TexObj& o = m_xState.axTexMaps[m];
        if (!m_xState.abTexMapLoaded[m] || o.pData == nullptr || o.uWidth == 0 || o.uHeight == 0 ||
            o.uWidth > 1024 || o.uHeight > 1024)
        {
            return false;
        }
        glActiveTexture(GL_TEXTURE0 + m);
        const bool bIndexed = Console::TPL::IsColourIndexFormat(o.eFormat);
        const TlutState* pTlut = bIndexed && o.uTlut < kTluts ? &m_axTluts[o.uTlut] : nullptr;
        auto itAlias = m_xAliases.find(static_cast<const uint8_t*>(o.pData));
        GLuint uTexture = 0;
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
        glBindTexture(GL_TEXTURE_2D, uTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(o.eWrapS));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(o.eWrapT));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(o.eMinFilter, bMipmaps));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, o.eMagFilter == NEAR ? GL_NEAREST : GL_LINEAR);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, o.fLodBias);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, o.fMinLod);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, bMipmaps ? o.fMaxLod : 0.0f);
        return true;
    }

    // A static image decoded on the CPU, once per (address, format, size,
    // levels, palette); after InvalidateTexAll its bytes are hashed again on
    // use and decoded anew only when they changed.
    GLuint DecodedTexture(const TexObj& o, const TlutState* pTlut)
    {
        struct Key
        {
            const void* p;
            uint32_t eFormat;
            uint16_t w, h;
            uint32_t uLevels;
            uint64_t uTlutHash;
        } xKey = {o.pData, o.eFormat, o.uWidth, o.uHeight, 1, pTlut ? pTlut->uHash : 0};
        if (o.bMipmap && o.fMaxLod > 0.0f)
        {
            xKey.uLevels = std::min<uint32_t>(uint32_t(o.fMaxLod) + 1, 11);
        }
        const uint32_t uBytes = Console::TPL::MipmapByteSize(o.eFormat, o.uWidth, o.uHeight, xKey.uLevels);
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
        glBindTexture(GL_TEXTURE_2D, it->second.uTexture);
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
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, GLint(uLevel), GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         xRGBA.data());
            pLevel += uLevelBytes;
            w = std::max<uint32_t>(w / 2, 1);
            h = std::max<uint32_t>(h / 2, 1);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(xKey.uLevels - 1));
        return it->second.uTexture;
    }

    // A copy kept on the GPU, seen as the texture format of o: decoded into
    // an RGBA8 texture by a shader pass, once per copy, format and palette.
    GLuint AliasView(Alias& a, const TexObj& o, const TlutState* pTlut)
    {
        if (ViewBits(o.eFormat) != CopyBits(a.eFormat) || o.uWidth != a.iWidth || o.uHeight != a.iHeight)
        {
            Warn("a %ux%u texture of format %u reads a %dx%d copy of format 0x%X: nothing is bound", o.uWidth,
                 o.uHeight, unsigned(o.eFormat), a.iWidth, a.iHeight, unsigned(a.eFormat));
            return 0;
        }
        const uint64_t uKey = (pTlut ? pTlut->uHash : 0) * 31 + o.eFormat;
        auto it = a.xViews.find(uKey);
        if (it != a.xViews.end())
        {
            return it->second;
        }
        CachedTexture xNew;
        glGenTextures(1, &xNew.uTexture);
        glBindTexture(GL_TEXTURE_2D, xNew.uTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, a.iWidth, a.iHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The palette as a row of decoded colours.
        int iEntries = 0;
        if (pTlut != nullptr && !pTlut->auEntries.empty())
        {
            iEntries = int(std::min<size_t>(pTlut->auEntries.size(), 16384));
            std::vector<uint8_t> xColours(size_t(iEntries) * 4);
            for (int i = 0; i < iEntries; ++i)
            {
                const uint32_t c = Console::TPL::DecodePaletteEntry(pTlut->auEntries[size_t(i)], pTlut->eFormat);
                xColours[4 * i] = uint8_t(c >> 24), xColours[4 * i + 1] = uint8_t(c >> 16);
                xColours[4 * i + 2] = uint8_t(c >> 8), xColours[4 * i + 3] = uint8_t(c);
            }
            glActiveTexture(GL_TEXTURE9);
            glBindTexture(GL_TEXTURE_2D, m_uTlutTexture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, iEntries, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, xColours.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glActiveTexture(GL_TEXTURE8);
        glBindTexture(GL_TEXTURE_2D, a.uTexture);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uViewFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, xNew.uTexture, 0);
        PrepareFullScreenPass(a.iWidth, a.iHeight);
        glUseProgram(m_uDecodeProgram);
        glUniform1i(glGetUniformLocation(m_uDecodeProgram, "uTexels"), 8);
        glUniform1i(glGetUniformLocation(m_uDecodeProgram, "uTlut"), 9);
        glUniform1i(glGetUniformLocation(m_uDecodeProgram, "uEntries"), iEntries);
        glUniform1i(glGetUniformLocation(m_uDecodeProgram, "uView"), int(o.eFormat));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        a.xViews.emplace(uKey, xNew.uTexture);
        glActiveTexture(GL_TEXTURE0 + (&o - m_xState.axTexMaps));
        return xNew.uTexture;
    }

    void PrepareFullScreenPass(int iWidth, int iHeight)
    {
        glViewport(0, 0, iWidth, iHeight);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_COLOR_LOGIC_OP);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBindVertexArray(m_uVao);
    }

    // ---- draws ----

    void Draw(DrawCall& rxCall)
    {
        bool bLines = false, bPoints = false;
        PrimitiveIndices(rxCall.ePrimitive, static_cast<uint32_t>(rxCall.axVertices.size()), m_auIndices, bLines,
                         bPoints);
        if (m_auIndices.empty())
        {
            return;
        }
        m_axVertices.resize(rxCall.axVertices.size());
        for (size_t i = 0; i < rxCall.axVertices.size(); ++i)
        {
            const Vertex& v = rxCall.axVertices[i];
            GLVertex& g = m_axVertices[i];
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
        // Textures the stages read, and the scale of coordinates given in texels.
        uint8_t uBound = 0;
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
            if (!(uBound & (1u << uMap)) && BindTexture(uMap))
            {
                uBound |= uint8_t(1u << uMap);
            }
            if (uCoord < kTexCoords && m_xState.axTexGens[uCoord].bManualScale)
            {
                afTexScale[uMap][0] = 1.0f / afTexSize[uMap][0];
                afTexScale[uMap][1] = 1.0f / afTexSize[uMap][1];
            }
        }
        const Program& xProgram = GetProgram(uBound);
        glUseProgram(xProgram.uProgram);
        SetUniforms(xProgram, afTexScale, afTexSize);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uEfbFbo);
        SetFixedState();
        glBindVertexArray(m_uVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_axVertices.size() * sizeof(GLVertex)), m_axVertices.data(),
                     GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_auIndices.size() * 4), m_auIndices.data(), GL_STREAM_DRAW);
        glDrawElements(bLines ? GL_LINES : bPoints ? GL_POINTS : GL_TRIANGLES, GLsizei(m_auIndices.size()),
                       GL_UNSIGNED_INT, nullptr);
    }

    // ---- copies ----

    void ClearRect(int x, int y, int w, int h)
    {
        const State& s = m_xState;
        glBindFramebuffer(GL_FRAMEBUFFER, m_uEfbFbo);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, kEfbHeight - y - h, w, h);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(s.xCopyClear.r / 255.0f, s.xCopyClear.g / 255.0f, s.xCopyClear.b / 255.0f, 1.0f);
        glClearDepth(double(s.uCopyClearZ & 0xFFFFFF) / double(0xFFFFFF));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void CopyDisp(const void* pXfb, bool bClear)
    {
        const State& s = m_xState;
        const int x = s.auDispCopySrc[0], y = s.auDispCopySrc[1];
        const int w = std::min<int>(s.auDispCopySrc[2], kEfbWidth), h = std::min<int>(s.auDispCopySrc[3], kEfbHeight);
        if (w <= 0 || h <= 0)
        {
            return;
        }
        const int iLines = std::clamp(int(std::lround(h * s.fDispCopyYScale)), 1, 1024);
        const int iWidth = std::clamp<int>(s.auDispCopyDst[0] ? s.auDispCopyDst[0] : w, 1, 1024);
        Xfb& rx = m_xXfbs[pXfb];
        if (rx.uTexture == 0 || rx.iWidth != std::min(iWidth, w) || rx.iHeight != iLines)
        {
            if (rx.uTexture == 0)
            {
                glGenTextures(1, &rx.uTexture);
                glGenFramebuffers(1, &rx.uFbo);
            }
            rx.iWidth = std::min(iWidth, w);
            rx.iHeight = iLines;
            glBindTexture(GL_TEXTURE_2D, rx.uTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rx.iWidth, rx.iHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, rx.uFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rx.uTexture, 0);
        }
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uEfbFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, rx.uFbo);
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
                ClearRect(x, y, w, h);
            }
            return;
        }
        // The reference path: read the pixels back and encode them on the CPU.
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

    static void DropViews(Alias& a)
    {
        for (auto& rx : a.xViews)
        {
            glDeleteTextures(1, &rx.second);
        }
        a.xViews.clear();
    }

    void DropAlias(const uint8_t* pDest)
    {
        auto it = m_xAliases.find(pDest);
        if (it != m_xAliases.end())
        {
            DropViews(it->second);
            glDeleteFramebuffers(1, &it->second.uFbo);
            glDeleteTextures(1, &it->second.uTexture);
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
        if (a.uTexture == 0)
        {
            glGenTextures(1, &a.uTexture);
            glGenFramebuffers(1, &a.uFbo);
        }
        if (a.iWidth != iWidth || a.iHeight != iHeight || a.eFormat != s.eTexCopyFormat)
        {
            glBindTexture(GL_TEXTURE_2D, a.uTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(eInternal), iWidth, iHeight, 0, eFormat, eType, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, a.uFbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, a.uTexture, 0);
        }
        a.iWidth = iWidth;
        a.iHeight = iHeight;
        a.eFormat = s.eTexCopyFormat;
        a.uBytes = Console::TPL::CopyByteSize(s.eTexCopyFormat, uint32_t(w), uint32_t(h), bBox);
        DropViews(a);
        glBindFramebuffer(GL_FRAMEBUFFER, a.uFbo);
        PrepareFullScreenPass(iWidth, iHeight);
        glActiveTexture(GL_TEXTURE8);
        glBindTexture(GL_TEXTURE_2D, m_uEfbColour);
        glActiveTexture(GL_TEXTURE9);
        glBindTexture(GL_TEXTURE_2D, m_uEfbDepth);
        glUseProgram(m_uEncodeProgram);
        glUniform1i(glGetUniformLocation(m_uEncodeProgram, "uColour"), 8);
        glUniform1i(glGetUniformLocation(m_uEncodeProgram, "uDepth"), 9);
        glUniform2i(glGetUniformLocation(m_uEncodeProgram, "uOrigin"), x, y);
        glUniform1i(glGetUniformLocation(m_uEncodeProgram, "uEfbHeight"), kEfbHeight);
        glUniform1i(glGetUniformLocation(m_uEncodeProgram, "uMode"), iMode);
        glUniform1i(glGetUniformLocation(m_uEncodeProgram, "uBox"), bBox ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glActiveTexture(GL_TEXTURE0);
        return true;
    }

    void Present(const void* pXfb)
    {
#if defined(DOSK_HAVE_SDL2)
        if (m_pxWindow == nullptr)
        {
            return;
        }
        int iWidth = 0, iHeight = 0;
        SDL_GL_GetDrawableSize(m_pxWindow, &iWidth, &iHeight);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        auto it = m_xXfbs.find(pXfb);
        if (it != m_xXfbs.end() && iWidth > 0 && iHeight > 0)
        {
            // 4:3, centred, as large as the window allows.
            int w = iWidth, h = iWidth * 3 / 4;
            if (h > iHeight)
            {
                h = iHeight;
                w = iHeight * 4 / 3;
            }
            const int x0 = (iWidth - w) / 2, y0 = (iHeight - h) / 2;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second.uFbo);
            glBlitFramebuffer(0, 0, it->second.iWidth, it->second.iHeight, x0, y0, x0 + w, y0 + h,
                              GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
        SDL_GL_SwapWindow(m_pxWindow);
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
    GLuint m_uEfbFbo = 0, m_uEfbColour = 0, m_uEfbDepth = 0;
    GLuint m_uVao = 0, m_uVbo = 0, m_uEbo = 0;
    std::unordered_map<std::string, Program> m_xPrograms;
    std::unordered_map<const void*, Xfb> m_xXfbs;
    std::unordered_map<uint64_t, CachedTexture> m_xTextures;
    std::unordered_map<const uint8_t*, Alias> m_xAliases;
    GLuint m_uEncodeProgram = 0, m_uDecodeProgram = 0, m_uTlutTexture = 0, m_uViewFbo = 0;
    std::vector<GLVertex> m_axVertices;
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

bool HostDisplayAvailable()
{
#if defined(DOSK_HAVE_SDL2)
    const char* szX = std::getenv("DISPLAY");
    const char* szWayland = std::getenv("WAYLAND_DISPLAY");
    if ((szX == nullptr || *szX == '\0') && (szWayland == nullptr || *szWayland == '\0'))
    {
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        return false;
    }
    // When the display named cannot be reached SDL goes on to drivers with no
    // screen of their own (the console's frame buffer, an offscreen one):
    // only a window system counts as a display.
    const char* szDriver = SDL_GetCurrentVideoDriver();
    const bool bWindowSystem =
        szDriver != nullptr && (std::strcmp(szDriver, "x11") == 0 || std::strcmp(szDriver, "wayland") == 0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return bWindowSystem;
#else
    return false;
#endif
}
} // namespace Console::GX
