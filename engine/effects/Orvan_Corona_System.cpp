/*
 * Keeps the coronas in a handle pool and decides, once a frame, which cameras draw each of them.
 * Render walks the pool and RenderCorona puts every corona through the range, module and view
 * tests per camera, gathering the passes in a bit mask for the platform code. The module test
 * relies on a list stored in the corona, which is recomputed when culling is switched on, when a
 * culled corona moves and when one is copied.
 */
#include "engine/effects/Orvan_Corona_System.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"

#include <algorithm>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Corona_Handler Orvan_Corona_System::s_xHandler;

int Orvan_Corona_Handler::CopyCorona(int iHandle)
{
    if (GetCorona(iHandle) == nullptr)
        return -1;
    const int iCopy = m_xPool.Allocate();
    // Blocks never move: the source is still where it was.
    const Orvan_Corona* pxSource = GetCorona(iHandle);
    Orvan_Corona* pxCopy = GetCorona(iCopy);
    // A failed Allocate ends here too, since its handle finds no corona.
    if (pxCopy == nullptr || pxSource == nullptr)
        return -1;
    pxCopy->m_xPosition = pxSource->m_xPosition;
    pxCopy->m_xDirection = pxSource->m_xDirection;
    // The placed bit comes along, so a copy of a corona already placed this frame is drawn without
    // a SetPosition of its own.
    pxCopy->m_uFlags = pxSource->m_uFlags;
    pxCopy->m_fSize = pxSource->m_fSize;
    pxCopy->m_iTexture = pxSource->m_iTexture;
    std::copy(pxSource->m_afColour, pxSource->m_afColour + 3, pxCopy->m_afColour);
    pxCopy->m_fVolumetricDepthScale = pxSource->m_fVolumetricDepthScale;
    pxCopy->CalculateModuleList();
    return iCopy;
}

// Only the caller's variable becomes -1. Other copies of the handle may later name a different
// corona, because the released place is reused.
void Orvan_Corona_Handler::DestroyCorona(int& riHandle)
{
    if (GetCorona(riHandle) != nullptr)
        m_xPool.Release(riHandle);
    riHandle = -1;
}

void Orvan_Corona_Handler::ForEachCorona(void (*pfnCallback)(Orvan_Corona*))
{
    m_xPool.ForEach([pfnCallback](int, Orvan_Corona& rxCorona) { pfnCallback(&rxCorona); });
}

// ---- drawing ------------------------------------------------------------------

void Orvan_Corona::CalculateModuleList()
{
    Orvan_Module_Handler& rxModules = Orvan_Module_System::s_xHandler;
    // A box of no size, with equal ends on each axis: the modules are tested against the corona's
    // centre and its size plays no part.
    const Orvan_Bounding_Box xPoint(m_xPosition.x, m_xPosition.x, m_xPosition.y, m_xPosition.y, m_xPosition.z,
                                    m_xPosition.z);
    rxModules.TestModuleTree(xPoint, &Orvan_Module_System::CullingListModuleCallback);
    rxModules.FillModuleList(m_ausModules);
}

void Orvan_Corona::SetModuleCulling(bool bOn)
{
    // While the bit is clear SetPosition leaves the list alone, so it may belong to an old place
    // and is rebuilt on the change from off to on.
    if (bOn && !(m_uFlags & FLAG_KEEPS_MODULE_LIST))
        CalculateModuleList();
    SetFlag(FLAG_KEEPS_MODULE_LIST, bOn);
}

namespace
{
// 75 squared, compared with squared distances to spare the square root. A corona at exactly 75
// units is already out of range.
constexpr float CORONA_RANGE_SQUARED = 5625.0f;

// Whether the current camera sees a module that holds the corona.
bool InVisibleModule(Orvan_Corona& rxCorona, unsigned int uCamera)
{
    Orvan_Module_Handler& rxModules = Orvan_Module_System::s_xHandler;
    const Orvan_Vector_3& p = rxCorona.m_xPosition;
    // An empty list means no module was kept for the corona, so its position is tested directly,
    // with m_iVisibleModule as the cache.
    if (rxCorona.m_ausModules[0] == 0xFFFF)
        return rxModules.DoesBBIntersectVisibleModule(Orvan_Bounding_Box(p.x, p.x, p.y, p.y, p.z, p.z),
                                                      &rxCorona.m_iVisibleModule);
    const u8* pucVisible = rxModules.GetVisibleFlags();
    if (!pucVisible)
        return false;
    const int iModules = rxModules.GetModuleCount();
    for (u16 usModule : rxCorona.m_ausModules)
    {
        if (usModule == 0xFFFF)
            break;
        // Each module has one byte of flags with a bit per camera: camera 2 tests the value 4.
        // Numbers beyond the current module count are passed over.
        if (usModule < iModules && (pucVisible[usModule] & (1u << uCamera)))
            return true;
    }
    return false;
}

} // namespace

bool Orvan_Corona_System::SphereInView(const Orvan_Vector_3& xCentre, float r)
{
    const Orvan_CameraData& c = *Orvan_Camera::s_pxCurrentCamera;
    const Orvan_Vector_3 d = xCentre - c.m_xPosition;
    const Orvan_Matrix_3x3& m = c.m_xOrientation;
    const float x = d.Dot(m.GetRight()), y = d.Dot(m.GetUp()), z = d.Dot(m.GetForward());
    // Half the width and height of the view at depth z. The distance to a slanted side is (x - z
    // tan) cos, so comparing with r means comparing x - z tan with r sec. With a tangent of 1,
    // depth 10 and radius 1, x may reach about 11.41.
    const float fSideH = z * c.m_fTanHalfHorizontalFOV, fSideV = fSideH * c.m_fOneOverAspect;
    return z + r >= 0.0f && x - fSideH <= r * c.m_fSecHalfHorizontalFOV &&
           -x - fSideH <= r * c.m_fSecHalfHorizontalFOV && y - fSideV <= r * c.m_fSecHalfVerticalFOV &&
           -y - fSideV <= r * c.m_fSecHalfVerticalFOV;
}

float Orvan_Corona_System::GetDefaultVolumetricDepthScale() { return 0.0f; }

void Orvan_Corona_System::Render()
{
    if (!Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_CORONAS])
        return;
    Platform_RenderStart();
    s_xHandler.ForEachCorona(&RenderCorona);
    Platform_RenderEnd();
}

void Orvan_Corona_System::RenderCorona(Orvan_Corona* pxCorona)
{
    Orvan_Corona& c = *pxCorona;
    if ((c.m_uFlags & Orvan_Corona::FLAG_NEEDS_PLACING) && !(c.m_uFlags & Orvan_Corona::FLAG_PLACED))
        return;
    // Cleared before the hidden test, so a corona that is placed while hidden does not appear at
    // that old place when it is shown later.
    c.m_uFlags &= ~Orvan_Corona::FLAG_PLACED;
    if (c.m_uFlags & Orvan_Corona::FLAG_HIDDEN)
        return;
    unsigned int uMask = 0;
    const int iCameras = std::min(Orvan_Camera::GetNumberOfCameras(), static_cast<int>(Orvan_Camera::MAX_CAMERAS));
    for (int i = 0; i < iCameras; ++i)
    {
        const unsigned int uCamera = static_cast<unsigned int>(i);
        // The tests below read the current camera, so it has to be selected first. The last camera
        // tried stays selected after the loop.
        Orvan_Camera::SetCameraIndex(uCamera);
        if (!(c.m_uFlags & Orvan_Corona::FLAG_NO_RANGE_LIMIT) &&
            (c.m_xPosition - Orvan_Camera::GetPosition()).LengthSquared() >= CORONA_RANGE_SQUARED)
            continue;
        if ((c.m_uFlags & Orvan_Corona::FLAG_KEEPS_MODULE_LIST) && !InVisibleModule(c, uCamera))
            continue;
        if (SphereInView(c.m_xPosition, c.m_fSize))
            uMask |= 1u << uCamera;
    }
    // Drawn in one call for all cameras that passed: cameras 0 and 2 give a mask of 5.
    if (uMask != 0)
        Platform_RenderCorona(pxCorona, uMask);
}
