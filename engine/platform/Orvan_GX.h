#pragma once
// The console layer over the graphics and video libraries: the video mode
// and the two frame buffers, the pacing of the CPU against the GPU and the
// display, the recursive rendering mutex, the reaction to the reset and
// power buttons, and the pipeline services every renderer shares (vertex
// formats, projections, viewport, depth modes, TEV set-ups for one material,
// entity lights, the white texture).
#include <atomic>

#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_Types.h"

namespace Console::GX
{
struct Color;
}
namespace Console::TPL
{
struct Image;
}
class Orvan_Bounding_Box;
class Orvan_TextureAnimationOutput;
class Orvan_Vector_3;

// The video mode the frame cycle configures.
struct Orvan_GX_RenderModeObj
{
    u32 uTvMode;  // bit 0: not interlaced
    u16 uFbWidth; // 640
    u16 uEfbHeight;
    u16 uXfbHeight;
    u16 uViXOrigin;
    u16 uViYOrigin;
    u16 uViWidth;
    u16 uViHeight;
    bool bFieldRendering;
    bool bAntiAliasing;
    u8 aauSamplePattern[12][2];
    u8 auVFilter[7];
};

class Orvan_GX
{
public:
    // Values queued in the draw-sync token ring.
    enum GPU_CALLBACK_TOKEN : u32
    {
        GPU_CALLBACK_END_OF_FRAME = 1,
        GPU_CALLBACK_FRAME_COPIED = 2,
        GPU_CALLBACK_SKIN_CONSUMED = 4,
    };
    static constexpr u32 TOKEN_RING_SIZE = 16384;
    static constexpr u32 TOKEN_RING_MASK = 0x3FFF;
    static constexpr u16 FIRST_FOREIGN_TOKEN = 0x4444;
    static constexpr u32 FRAME_POINTS = 1024;
    static constexpr u32 FRAME_POINT_MASK = 0x3FF;
    static constexpr u32 XFB_BYTES = 640 * 528 * 2;
    // Below this much pending work the end of a frame waits for the screen.
    static constexpr u64 PAUSE_THRESHOLD_BYTES = 4096;

    // ---- frame cycle ----------------------------------------------------

    static void Initialise();
    static void Shutdown();
    static void BeginFrame();
    static void EndFrame();
    static void FlushFrame();
    // True once the warning screen has finished, or while it draws.
    static bool ReadyToDraw();
    static void AddDrawSyncCallback(GPU_CALLBACK_TOKEN eToken);
    static void LockMutex();
    static void UnlockMutex();
    // Acts on the reset and power buttons, once a save under way has ended:
    // the screen goes black and the program is asked to stop, which it then
    // does as by Quit. ReturnToMenu does the same at once.
    static void CheckForRestart();
    static void ReturnToMenu();
    static const Orvan_GX_RenderModeObj* GetRenderModeObject() { return &s_xRenderModeObj; }
    static u32 GetScreenWidth() { return s_xRenderModeObj.uFbWidth; }
    static u32 GetScreenHeight() { return s_xRenderModeObj.uEfbHeight; }
    // Waits until the GPU has run everything recorded so far (before memory
    // it may still read is freed).
    static void SyncGPU();

    // Callbacks of the graphics and video libraries.
    static void DrawSyncCallback(u16 uToken);
    static void RetraceCallback(u32 uRetraceCount);
    static void RetraceCallback2(u32 uRetraceCount);
    // The end of a frame: the copy to the frame buffer, paced.
    static void CopyBuffer();

    static Orvan_GX_RenderModeObj s_xRenderModeObj;
    static void* s_pvFrameBuffer[2];

    // shown <= shown1 <= rendered <= queued at every moment.
    static std::atomic<u32> s_uFramesQueued;
    static std::atomic<u32> s_uFramesRendered;
    static std::atomic<u32> s_uFramesShown1;
    static std::atomic<u32> s_uFramesShown;

    static u32 s_auDrawSyncTokenBuffer[TOKEN_RING_SIZE];
    static std::atomic<u16> s_uDrawSyncTokenCPUCnt;
    static std::atomic<u16> s_uDrawSyncTokenGPUCnt;

    struct FramePoints
    {
        u64 auPoints[FRAME_POINTS];
        std::atomic<u32> uRead;
        std::atomic<u32> uWrite;
    };
    static FramePoints m_FramePoints;

    static Orvan_Mutex g_xRenderingMutex;

    static bool s_bFirstFrame;
    static bool s_bSyncEndOfFrame;
    static unsigned int s_uDimmingCount;
    static u32 dbg_u32FrameRateLock;
    static bool dbg_bUsePostVSync;
    static bool dbg_bEnableTrapDV;
    static std::atomic<bool> s_bResetHasBeenPressed;
    static std::atomic<bool> s_bPowerHasBeenPressed;
    static std::atomic<int> s_iDVDCheckResult;
    static std::atomic<bool> s_bDVDCheckComplete;
    static void (*s_pfnVertexFormatSetupCB)();

    // The warning-screen gate. Raised while warning-screen code holds the
    // hardware, and only for the thread running that code: the warning
    // thread's disc read must not let the main thread draw beside it.
    static thread_local int s_bInsideStrapReminder;
    static std::atomic<bool> s_bStrapReminderShown;
    static bool s_bCompletelyDoneStrap;
    static std::atomic<u32> s_uVelaStrapState;
    static bool s_bStrapThreadJoined;
    // One step of the start-up warning screen.
    static void VelaStrapReminderUpdate();
    // The warning screen's language (0 English, 1 French, 4 Spanish) for the
    // console's, and the file of its screen A or B in a language.
    static int GetStrapLanguage();
    static const char* GetStrapFilename(int iLanguage, bool bEurope, bool bScreenB);
    // The grey level a state draws its screen with after that many ms.
    static u8 StrapConstantColour(u32 uState, u32 uElapsedMs);

    // ---- pipeline set-up ------------------------------------------------

    // Declares the engine's vertex formats 0 to 4 and 6, then runs the hook.
    static void InitVertexFormats();
    static void Set3DProjection(bool bThreeD, bool bForce);
    static void SetViewingArea();
    static void ClearZBuffer();
    // Compare 0 less or equal, 1 always, 2 equal; any other sets nothing.
    static void SetZBufferMode(bool bEnable, u32 eCompare, bool bWrite);
    static void InitialiseTevStages(unsigned int uMaterialFlags, unsigned int uFirstStage, unsigned int uTexGenCount,
                                    const Orvan_TextureAnimationOutput* pxAnimation);
    static void SetUpEntityLights(const Orvan_Bounding_Box& xBox, Orvan_Vector_3* pxDirection,
                                  Console::GX::Color* pxColour);
    static void LoadWhiteTexture();
    // The normal matrix of a 3x4 matrix: its 3x3 part's inverse, transposed.
    static void NormalMatrix(const float (*pMtx)[4], float (*pNormal)[3]);
    static bool IsAlphaTextureLoaded() { return s_cTexturesLoaded == 2; }
    // One channel and generator (TEX0, identity), the texture's colour times
    // the vertex colour and the vertex alpha; with 2 stages the alpha is
    // multiplied by the alpha texture's on map 1.
    static void SetupTextureTimesVertexColourStages(u8 uStages);

    static float s_xViewMatrix[3][4];
    static float s_xProjMatrix[4][4];
    static bool s_bThreeD;
    static float s_fCurrentZOffset;
    static int s_iWhiteTextureIndex;
    static unsigned char s_cTexturesLoaded;

    // ---- drawing the HOME button menu asks for -------------------------

    // Clears colour and alpha to black over the whole screen, depth untouched.
    static void Platform_ClearScreen();
    // An orthographic projection over the whole screen's viewport, seen from
    // (0, 0, 800) looking down -z.
    static void Platform_SetOrthographic(f32 fLeft, f32 fRight, f32 fTop, f32 fBottom, f32 fNear, f32 fFar);
    // One quad of the picture (corners and texture coordinates as x, y
    // pairs) at the given alpha, blended over the frame; nothing without
    // texels.
    static void Platform_DrawTexturedQuad(const Console::TPL::Image& rxImage, const f32* pfCorners, const f32* pfUVs,
                                          unsigned char ucAlpha);
    // The console's orthographic matrix.
    static void OrthographicMatrix(f32 fLeft, f32 fRight, f32 fTop, f32 fBottom, f32 fNear, f32 fFar,
                                   float (*pMtx)[4]);
};
