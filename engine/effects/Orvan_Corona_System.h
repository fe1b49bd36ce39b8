#pragma once
// Light coronas by integer handle (-1 names none), for the corona
// attachments and the light entities: camera-facing additive flares that
// brighten when they face the camera, hidden beyond 75 units, outside the
// view or in modules the camera does not see.
#include "engine/core/Orvan_TrackingHandlePool.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Corona
{
public:
    static constexpr u32 FLAG_KEEPS_MODULE_LIST = 0x01000000u; // bit 24
    static constexpr u32 FLAG_PLACED = 0x20000000u;            // bit 29: placed this frame
    static constexpr u32 FLAG_NEEDS_PLACING = 0x40000000u;     // bit 30: drawn only when placed
    static constexpr u32 FLAG_HIDDEN = 0x80000000u;            // bit 31
    static constexpr u32 FLAG_NO_RANGE_LIMIT = 0x04000000u;    // bit 26: drawn at any distance

    // Recomputes the list of world modules that hold the corona (none kept
    // when more than four do).
    void CalculateModuleList();
    // Bit 24: drawn only where a module holding it is visible.
    void SetModuleCulling(bool bOn);
    // Stores the place (the module list follows a move when kept) and marks
    // it placed since the last draw.
    void SetPosition(const Orvan_Vector_3& xPosition)
    {
        const bool bMoved = !(m_xPosition == xPosition);
        m_xPosition = xPosition;
        if ((m_uFlags & FLAG_KEEPS_MODULE_LIST) && bMoved)
            CalculateModuleList();
        m_uFlags |= FLAG_PLACED;
    }
    void SetFlag(u32 uFlag, bool bSet) { m_uFlags = bSet ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }

    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xDirection{0.0f, 0.0f, 1.0f};
    u32 m_uFlags = 0;
    f32 m_fSize = 1.0f;
    // Slot in the texture table; -1 for none.
    int m_iTexture = -1;
    f32 m_afColour[3] = {1.0f, 1.0f, 1.0f};
    // Kept and copied; nothing draws with it.
    f32 m_fVolumetricDepthScale = 0.0f;
    // Modules holding the position; 0xFFFF ends the list, first 0xFFFF: none.
    u16 m_ausModules[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // The bounding-box module test's cache.
    int m_iVisibleModule = -1;
};

// Coronas in blocks of 16 that never move: a handle is its block's base
// plus the corona's place in the block, and a released place is the next to
// be taken again, so handles stay small however many come and go.
class Orvan_Corona_Handler
{
public:
    static constexpr u32 BLOCK_SIZE = 16;

    Orvan_Corona_Handler() = default;
    Orvan_Corona_Handler(const Orvan_Corona_Handler&) = delete;
    Orvan_Corona_Handler& operator=(const Orvan_Corona_Handler&) = delete;

    // The corona of the handle, or null.
    Orvan_Corona* GetCorona(int iHandle) const { return m_xPool.GetPointer(iHandle); }
    // A new corona with the default settings; its handle, or -1.
    int CreateCorona() { return m_xPool.Allocate(); }
    // A new corona with the settings of the handle's; its handle, or -1
    // (and nothing taken) when the handle names no corona.
    int CopyCorona(int iHandle);
    // Destroys the handle's corona; the handle becomes -1.
    void DestroyCorona(int& riHandle);
    // Frees every block: handles held anywhere go stale.
    void DestroyAllCoronas() { m_xPool.Clear(); }
    // Every live corona, newest block first.
    void ForEachCorona(void (*pfnCallback)(Orvan_Corona*));

private:
    // Lookups cache the last handle found.
    mutable Orvan_TrackingHandlePool<Orvan_Corona> m_xPool{BLOCK_SIZE};
};

class Orvan_Corona_System
{
public:
    static void Initialise() {}
    // Every corona goes; handles held anywhere go stale.
    static void Reset() { s_xHandler.DestroyAllCoronas(); }
    static void Shutdown() { s_xHandler.DestroyAllCoronas(); }
    // Once a frame in the 3D effect phase, when "Render.Enable.Coronas" is on.
    static void Render();
    // Clears the placed bit, then draws for the cameras that pass the range,
    // module and view tests.
    static void RenderCorona(Orvan_Corona* pxCorona);
    static float GetDefaultVolumetricDepthScale();
    // A sphere against the current camera's view cone: in front of the eye
    // and within the four sides (shards use the same test).
    static bool SphereInView(const Orvan_Vector_3& xCentre, float fRadius);
    static void Platform_RenderStart();
    static void Platform_RenderEnd();
    static void Platform_RenderCorona(const Orvan_Corona* pxCorona, unsigned int uCameraMask);
    // The flare's vertex colour seen from a camera at the position: the
    // colour times 64 to 255 as it turns to face the camera, alpha 255.
    static u32 ColourWord(const Orvan_Corona& rxCorona, const Orvan_Vector_3& xCamera);

    static Orvan_Corona_Handler s_xHandler;
};
