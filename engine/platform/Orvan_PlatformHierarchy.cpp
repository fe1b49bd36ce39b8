// The console half of the hierarchy front: the draw calls into the GX
// renderers, and the texture a skin's mesh draws with.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_GX_HierarchyRenderer.h"
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Material_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// While s_bJustRenderForCurCam is set, the caller's mask is ignored and replaced by the current
// camera's single bit: index 2 gives 1u << 2, or 4.
unsigned int MaskFor(unsigned int uCameraMask)
{
    return Orvan_Hierarchy_System::s_bJustRenderForCurCam ? 1u << Orvan_Camera::GetCameraIndex() : uCameraMask;
}
} // namespace

// The renderer gets the skin's name hash, not the model, so a model without a skin draws nothing.
// The unnamed parameters have no effect here.
void Orvan_Hierarchy_System::Platform_RenderSkin(const Orvan_Animation* pxModel, float, int iTexture,
                                                 unsigned int uCameraMask, unsigned int, const Orvan_Vector_3&, float,
                                                 void*)
{
    if (pxModel == nullptr || pxModel->GetSkin() == nullptr)
        return;
    Orvan_GX_SmoothSkinRenderer::RenderSmoothSkin(pxModel->GetSkin()->GetNameHash(), MaskFor(uCameraMask), iTexture);
}

void Orvan_Hierarchy_System::Platform_RenderHierarchy(const Orvan_Animation* pxModel, unsigned int uCameraMask,
                                                      unsigned int, const Orvan_Vector_3&, float, int, void*)
{
    if (pxModel == nullptr || pxModel->GetSkin() == nullptr)
        return;
    Orvan_GX_HierarchyRenderer::RenderHierarchy(pxModel->GetSkin()->GetNameHash(), MaskFor(uCameraMask));
}

int Orvan_Hierarchy_Skin::Platform_GetTextureIndex() const
{
    // The hash comes from the shared s_pxSkin, not from this object, so the result depends on the
    // skin set there; with none set, the lookup goes ahead with hash 0.
    const unsigned int uHash = Orvan_Hierarchy_System::s_pxSkin ? Orvan_Hierarchy_System::s_pxSkin->GetNameHash() : 0;
    // The record count is this object's own: any smooth records send the lookup to the smooth skin
    // renderer, zero to the hierarchy renderer.
    const int iMaterial = m_uNumSmoothRecords != 0 ? Orvan_GX_SmoothSkinRenderer::GetMaterialIndex(uHash)
                                                   : Orvan_GX_HierarchyRenderer::GetMaterialIndex(uHash);
    return Orvan_Material_System::GetTextureID(iMaterial, 0);
}
