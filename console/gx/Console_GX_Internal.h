#pragma once
// Inside the graphics layer: the command records, the state they change, the
// vertex loader and the backends that execute them.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_State.h"

#if defined(DOSK_HAVE_SDL2)
#include <SDL.h>
#endif

namespace Console::GX
{
enum class Op : uint16_t
{
    // State.
    SetCopyClear,
    SetCopyFilter,
    SetDispCopySrc,
    SetDispCopyDst,
    SetDispCopyYScale,
    SetDispCopyGamma,
    SetTexCopySrc,
    SetTexCopyDst,
    SetViewport,
    SetScissor,
    SetZMode,
    SetZCompLoc,
    SetZScaleOffset,
    SetBlendMode,
    SetAlphaCompare,
    SetCullMode,
    SetColorUpdate,
    SetAlphaUpdate,
    SetDither,
    SetVtxAttrFmt,
    ClearVtxDesc,
    SetVtxDesc,
    SetArray,
    SetProjection,
    LoadPosMtx,
    LoadNrmMtx,
    SetCurrentMtx,
    LoadTexMtx,
    SetNumTexGens,
    SetTexCoordGen,
    SetTexCoordScale,
    SetTexCoordBias,
    LoadLight,
    SetNumChans,
    SetChanCtrl,
    SetChanAmbColor,
    SetChanMatColor,
    SetNumTevStages,
    SetTevOrder,
    SetTevColorIn,
    SetTevAlphaIn,
    SetTevColorOp,
    SetTevAlphaOp,
    SetTevColor,
    SetTevKColor,
    SetTevKColorSel,
    SetTevKAlphaSel,
    SetTevSwapMode,
    SetTevSwapModeTable,
    SetTevIndirect,
    SetNumIndStages,
    SetIndTexOrder,
    SetIndTexCoordScale,
    SetIndTexMtx,
    LoadTexObj,
    LoadTlut,
    InvalidateVtxCache,
    InvalidateTexAll,
    // Actions.
    Draw,            // u8 primitive, u8 format, u16 count, then the vertex bytes
    CallDisplayList, // pointer, size
    CopyDisp,        // pointer, clear
    CopyTex,         // pointer, clear
    DrawSync,        // u16 token
    PixModeSync,
    HostCall, // std::function<void()>* run by the executing thread
    Present,  // pointer of the frame buffer to show
    SkipDraws, // bool: drop draws and copies until cleared (host frames nobody looks at)
    Count
};

const char* OpName(Op eOp);

// Matrices as records carry them.
struct Matrix34
{
    float af[3][4];
};
struct Matrix44
{
    float af[4][4];
};
struct Matrix33
{
    float af[3][3];
};
struct Matrix23
{
    float af[2][3];
};

// Bytes of one component of a number type, and of one colour of a packing.
inline uint32_t ComponentBytes(uint8_t uType)
{
    return uType <= TYPE_S8 ? 1 : uType <= TYPE_S16 ? 2 : 4;
}

inline uint32_t ColourBytes(uint8_t uType)
{
    return uType == CLR_RGB565 || uType == CLR_RGBA4 ? 2 : uType == CLR_RGB8 || uType == CLR_RGBA6 ? 3 : 4;
}

struct RecordHeader
{
    uint16_t uOp;
    uint16_t uReserved;
    uint32_t uSize; // payload bytes, a multiple of 8
};

// Reads a payload in the order it was written.
class Reader
{
public:
    Reader(const uint8_t* pData, uint32_t uSize) : m_pData(pData), m_uSize(uSize) {}
    template <typename T> T Get()
    {
        T xValue{};
        if (m_uAt + sizeof(T) <= m_uSize)
        {
            std::memcpy(&xValue, m_pData + m_uAt, sizeof(T));
        }
        m_uAt += sizeof(T);
        return xValue;
    }
    const uint8_t* Rest() const { return m_pData + m_uAt; }
    uint32_t RestSize() const { return m_uAt <= m_uSize ? m_uSize - m_uAt : 0; }

private:
    const uint8_t* m_pData;
    uint32_t m_uSize;
    uint32_t m_uAt = 0;
};

// Applies a state record; false for records that are not state.
bool ApplyState(State& rxState, Op eOp, Reader xPayload);

// True for the records before the actions: the state records (ApplyState's)
// and palette loads.
inline bool IsStateOp(Op eOp) { return eOp < Op::Draw; }

// True when two states set draws up alike: all but the copies' settings and
// the vertex description, which draws are decoded with before they are
// drawn. Compared bytewise (so padding may tell two alike states apart:
// they then count as different).
bool SameDrawState(const State& rxA, const State& rxB);

// A draw as the loader hands it to a backend.
struct DrawCall
{
    uint8_t ePrimitive = 0;
    uint8_t uFormat = 0;
    std::vector<Vertex> axVertices;
    bool bFromList = false;
};

// What reading a draw's vertices came to: the bytes they take in their
// stream, and whether they were all read.
struct VertexRead
{
    enum Result : uint8_t
    {
        LOADED,
        NO_POSITION,   // the vertex description has no position (reported)
        CUT_SHORT,     // the stream holds fewer bytes than the vertices take
        INDEX_OUTSIDE, // an index lies past its array: the draw is dropped (reported)
    };
    uint32_t uBytes;
    Result eResult;
};

// Decodes uCount vertices of uFormat from the big-endian stream at pData
// (uSize bytes) onto *paxOut, or (paxOut null) only checks them. Every
// index is checked against the bounds its array was given before anything
// is read there; a draw with one outside adds nothing. Each kind of fault is
// reported once after Init, a draw cut short by its caller.
VertexRead LoadVertices(const State& rxState, uint32_t uFormat, uint32_t uCount, const uint8_t* pData, uint32_t uSize,
                        std::vector<Vertex>* paxOut);
// Makes each kind of vertex fault reported again (at Init).
void ResetVertexReports();

// Decodes an immediate draw record's vertices into *pxCall, or (null) only
// checks them; false when they do not load or there are none.
bool LoadDrawRecord(const State& rxState, Reader xPayload, DrawCall* pxCall);

// Runs a display list, handing each draw to pfnDraw; with no pfnDraw the
// draws are only checked. False (reported) when the list holds an unknown
// command or ends inside one.
bool RunDisplayList(State& rxState, const uint8_t* pList, uint32_t uSize,
                    const std::function<void(DrawCall&)>& pfnDraw);

// Triangle (or line) indices of a primitive over uCount vertices: quads and
// fans become triangles, strips keep each triangle's winding.
void PrimitiveIndices(uint8_t ePrimitive, uint32_t uCount, std::vector<uint32_t>& rauIndices, bool& rbLines,
                      bool& rbPoints);

// A backend executes a run of whole records in order, on whichever thread
// the executor uses.
class BackendImpl
{
public:
    virtual ~BackendImpl() = default;
    // Called on the executing thread before the first and after the last run.
    virtual bool Start() { return true; }
    virtual void Stop() {}
    virtual void Execute(Op eOp, Reader xPayload) = 0;
    // Called when the records at hand are done and more may be a while.
    virtual void Idle() {}
    // True when records run on a worker thread of the backend's own.
    virtual bool Threaded() const { return false; }
    // True when that thread is the display's (a window's backend), which
    // is given Pump every few milliseconds while no records come.
    virtual bool OnTheDisplay() const { return false; }
    virtual void Pump() {}
    // A display copy's pixels (RGBA8, rows top first), on the executing
    // thread; false when the backend keeps none for pXfb.
    virtual bool ReadFrameBuffer(const void* pXfb, std::vector<uint8_t>& rxRGBA, int& riWidth, int& riHeight)
    {
        return false;
    }
    virtual const char* Error() const { return ""; }
};

// The window's display, owned by one thread (Console_GX_Display.cpp):
// SDL's video, the window's events, the window, its GL context and its
// presents. HostDisplayAvailable starts it; the graphics' worker runs on it
// while there is a window (RunOnTheDisplayThread).
bool RunOnTheDisplayThread(std::function<void()> fnJob);
// How long one of its calls on the display may take in the run (a frame
// shown, events taken) before the display counts as not answering.
constexpr int kDisplayAnswerMs = 10000;
// On the display's thread: a stretch of talk with the display, which a
// waiter may give up on once it has outlasted iLimitMs (or a while with a
// stop asked for). A stretch given up never returns from EndTalking: the
// thread stays there for good. They nest.
void BeginTalking(int iLimitMs);
void EndTalking();
// From another thread: whether the display's thread was given up (held by
// the display's loss, or left where the display stopped answering): from
// then on it touches nothing.
bool DisplayThreadGivenUp();
// Gives it up when it has talked past its limit (the display's loss: "does
// not answer", in one line) or a while with a stop asked for; true when it
// is given up, now or before.
bool GiveUpOnTheDisplayIfStuck();
// Waits until fnDone says yes; false when the display's thread was given
// up meanwhile.
bool WaitOnTheDisplayThread(const std::function<bool()>& fnDone);
#if defined(DOSK_HAVE_SDL2)
// On the display's thread: the window made hidden, its GL context made,
// then shown; false (why in rsError) when either cannot be. A display that
// goes meanwhile holds the thread there.
bool MakeTheWindow(const Config& rxConfig, SDL_Window*& rpxWindow, SDL_GLContext& rpContext, std::string& rsError);
void CloseTheWindow(SDL_Window* pxWindow, SDL_GLContext pContext);
// Takes the window's events and answers its requests (the full-screen
// switch): often, whether or not frames come.
void PumpTheWindow();
// The size the window really has (from its events, and its display asked
// after a switch to or from the whole screen); false where there is no
// window, or it is larger than the screen (then it is asked back to the
// screen's size, and nothing is drawn into it meanwhile).
bool TheWindowsSize(int& riWidth, int& riHeight);
#endif

BackendImpl* CreateCaptureBackend();
BackendImpl* CreateNullBackend();
BackendImpl* CreateGLBackend(const Config& xConfig);

// How a TEV program reads the maps bound: through a sampler of a decoded
// RGBA8 texture, or (the maps in uDirect) point-sampled straight from a GPU
// copy's integer texels and decoded as their texture format in the shader.
struct MapReads
{
    uint8_t uBound = 0;
    uint8_t uDirect = 0;
    uint8_t aeFormat[kTexMaps] = {};
    uint8_t aeWrapS[kTexMaps] = {};
    uint8_t aeWrapT[kTexMaps] = {};
};

// The GLSL 330 programs for a state: a key naming everything that changes
// the code (written into rsKey), and the code itself.
void ProgramKey(const State& rxState, const MapReads& rxReads, std::string& rsKey);
std::string VertexShaderSource(const State& rxState);
std::string FragmentShaderSource(const State& rxState, const MapReads& rxReads);

// Whether the alpha compare keeps every fragment, whatever its alpha.
bool AlphaTestAlwaysPasses(const State& rxState);

// The depth range the viewport gives (near, far), clamped as the GL clamps it.
void DepthRange(const State& rxState, float& rfNear, float& rfFar);
// Whether SetZScaleOffset makes every fragment's depth one value (the sky's
// "always at the far plane"): true with that value in rfDepth. Such a depth
// is given by the depth range alone, not written by the program, so that
// fragments behind the scene are still rejected before they are shaded.
bool ConstantDepth(const State& rxState, float& rfDepth);

// Token delivery shared by every backend.
void DeliverToken(uint16_t uToken);
// Runs fn on the thread that executes records, after everything recorded so
// far, and waits for it.
void RunOnBackend(const std::function<void()>& pfnCall);

// Diagnostics of the layer.
void Warn(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
} // namespace Console::GX
