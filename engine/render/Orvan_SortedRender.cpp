/*
 * Collects draw requests and draws them in ascending order of a 32-bit key. Start opens the queue,
 * AddShape and AddAnimation fill items from fixed arrays, and End links them into a binary tree
 * and walks it. Opaque items get one entry for all their cameras, keyed by texture; the rest get
 * one entry per camera, keyed so that the farthest comes first. When the storage or the queue is
 * full, the batch is drawn at once and collecting goes on.
 */
#include "engine/render/Orvan_SortedRender.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Material_System.h"
#include "engine/render/Orvan_Shape_Instance.h"
#include "engine/render/Orvan_Shape_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_SortedRender::m_bActive = false;
Orvan_SortedRenderItem* Orvan_SortedRender::s_apxRenderQueue[Orvan_SortedRender::MAX_QUEUE] = {};
int Orvan_SortedRender::s_iQueueSize = 0;
u32 Orvan_SortedRender::s_uStorageUsed = 0;
u32 Orvan_SortedRender::s_uFlushes = 0;

namespace
{
// The storage, kept as typed items; the byte count decides when it is full.
Orvan_SortedRenderItem_Shape s_axShapeItems[Orvan_SortedRender::MAX_QUEUE];
Orvan_SortedRenderItem_Animation
    s_axAnimationItems[Orvan_SortedRender::STORAGE_BYTES / Orvan_SortedRender::ANIMATION_ITEM_BYTES];
u32 s_uShapeItemsUsed = 0;
u32 s_uAnimationItemsUsed = 0;

f32 Distance(const Orvan_Vector_3& a, const Orvan_Vector_3& b)
{
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The cameras in the mask, from the highest down.
template <typename Visit> void ForEachCameraDown(unsigned int uMask, Visit xVisit)
{
    for (int n = Orvan_Camera::s_iNumberOfCameras - 1; n >= 0; --n)
    {
        // The limit on n also keeps the shift inside the mask.
        if (n < Orvan_Camera::MAX_CAMERAS && (uMask & (1u << n)))
            xVisit(static_cast<unsigned int>(n));
    }
}
} // namespace

// Smaller keys hang on the left, so going left, self, right draws in ascending key order.
void Orvan_SortedRenderItem::RenderRecursive() const
{
    if (m_pxLeft != nullptr)
        m_pxLeft->RenderRecursive();
    Render();
    if (m_pxRight != nullptr)
        m_pxRight->RenderRecursive();
}

// The type word picks the cast, so it must match the item's real class. Both skin types take the
// animation path.
void Orvan_SortedRenderItem::Render() const
{
    if (m_uType == TYPE_SHAPE)
    {
        const Orvan_SortedRenderItem_Shape* pxShape = static_cast<const Orvan_SortedRenderItem_Shape*>(this);
        if (pxShape->m_pxInstance != nullptr)
            pxShape->m_pxInstance->Render(pxShape->m_uCameraMask);
        return;
    }
    static_cast<const Orvan_SortedRenderItem_Animation*>(this)->Render();
}

void Orvan_SortedRenderItem_Animation::Render() const
{
    Orvan_Hierarchy_System::Render(m_pxAnimation, m_xPosition, m_xOrientation, m_uCameraMask, m_uValue, m_xVector,
                                   m_fAmount, true);
}

// Only the counters go back to 0. Old items stay in the arrays and are overwritten when they are
// handed out again.
void Orvan_SortedRender::Empty()
{
    s_iQueueSize = 0;
    s_uStorageUsed = 0;
    s_uShapeItemsUsed = 0;
    s_uAnimationItemsUsed = 0;
}

bool Orvan_SortedRender::Start()
{
    m_bActive = true;
    Empty();
    return true;
}

// Must run before an item is taken, since a flush starts both arrays again from index 0. The flush
// also draws all queued items, so callers must finish filling one item before asking for the next.
bool Orvan_SortedRender::MakeRoom(u32 uBytes)
{
    // The byte test keeps the animation array within its size; the queue test does so for the
    // shape array, as each item takes one queue slot.
    if (s_uStorageUsed + uBytes <= STORAGE_BYTES && s_iQueueSize < static_cast<int>(MAX_QUEUE))
        return true;
    // Full: draw what is queued at once, then collect afresh.
    ++s_uFlushes;
    // End switches collecting off, so it is switched on again afterwards. Sorting does not reach
    // across a flush: this batch is drawn before anything added later.
    End();
    m_bActive = true;
    Empty();
    return true;
}

Orvan_SortedRenderItem_Shape* Orvan_SortedRender::NewShapeItem()
{
    MakeRoom(SHAPE_ITEM_BYTES);
    Orvan_SortedRenderItem_Shape* pxItem = &s_axShapeItems[s_uShapeItemsUsed++];
    *pxItem = Orvan_SortedRenderItem_Shape();
    pxItem->m_uType = Orvan_SortedRenderItem::TYPE_SHAPE;
    Queue(pxItem, SHAPE_ITEM_BYTES);
    return pxItem;
}

Orvan_SortedRenderItem_Animation* Orvan_SortedRender::NewAnimationItem()
{
    MakeRoom(ANIMATION_ITEM_BYTES);
    Orvan_SortedRenderItem_Animation* pxItem = &s_axAnimationItems[s_uAnimationItemsUsed++];
    *pxItem = Orvan_SortedRenderItem_Animation();
    Queue(pxItem, ANIMATION_ITEM_BYTES);
    return pxItem;
}

void Orvan_SortedRender::Queue(Orvan_SortedRenderItem* pxItem, u32 uBytes)
{
    s_apxRenderQueue[s_iQueueSize++] = pxItem;
    s_uStorageUsed += uBytes;
}

// Inverting the scaled distance makes far items sort first. A distance of 20 gives 20000 and the
// key 0xFFFFB1DF, while 10 gives 10000 and the larger key 0xFFFFD8EF, so the farther item is drawn
// before the nearer.
u32 Orvan_SortedRender::TranslucentKey(f32 fDistance)
{
    // The cap keeps the scaled value at 2000000000, which fits in 32 bits, so the smallest key is
    // 0x88CA6BFF. A NaN fails the comparison and takes the cap as well.
    const f32 d = fDistance < 2000000.0f ? fDistance : 2000000.0f;
    const f32 k = 1000.0f * d;
    // Rounded half away from zero; a distance is never negative.
    const u32 uK = k > 0.0f ? static_cast<u32>(k + 0.5f) : 0u;
    return ~uK;
}

void Orvan_SortedRender::AddShape(Orvan_Shape_Instance* pxInstance, unsigned int uCameraMask)
{
    if (!m_bActive || pxInstance == nullptr)
        return;
    const Orvan_Shape* pxShape = pxInstance->GetShape();
    // The comparison is exact, so an opacity just below 1 already takes the path with one item per
    // camera. An instance without a shape is judged by its opacity alone.
    const bool bOpaque = pxInstance->m_fOpacity == 1.0f && (pxShape == nullptr || pxShape->Platform_IsOpaque());
    if (bOpaque)
    {
        Orvan_SortedRenderItem_Shape* pxItem = NewShapeItem();
        pxItem->m_pxInstance = pxInstance;
        pxItem->m_uCameraMask = uCameraMask;
        const int iTexture =
            pxShape != nullptr ? Orvan_Material_System::GetTextureID(pxShape->Platform_GetMaterialIdx(), 0) : -1;
        // Adding 1 maps a missing texture, -1, to 0. Texture 6 with a sort bias of 2 gives
        // 0x20007: the bias decides first and items sharing a texture stay together. Opaque items
        // come before translucent ones as long as the bias keeps this key below 0x88CA6BFF.
        pxItem->m_uSortKey = static_cast<u32>(iTexture + 1) | (pxItem->Platform_GetSortBias() << 16);
        return;
    }
    // The distance differs from camera to camera, so each camera gets its own item with a single
    // mask bit.
    ForEachCameraDown(uCameraMask, [&](unsigned int n) {
        Orvan_SortedRenderItem_Shape* pxItem = NewShapeItem();
        pxItem->m_pxInstance = pxInstance;
        pxItem->m_uCameraMask = 1u << n;
        // Selected after the item is taken, because taking it may flush and draw. The distance
        // below is measured from this camera, which stays current afterwards.
        Orvan_Camera::SetCameraIndex(n);
        pxItem->m_uSortKey = TranslucentKey(Distance(pxInstance->GetPosition(), Orvan_Camera::GetPosition()));
    });
}

void Orvan_SortedRender::AddAnimation(Orvan_Animation* pxAnimation, const Orvan_Vector_3& xPosition,
                                      const Orvan_Matrix_3x3& xOrientation, unsigned int uCameraMask,
                                      unsigned int uValue, const Orvan_Vector_3& xVector, float fAmount)
{
    if (!m_bActive || pxAnimation == nullptr)
        return;
    const Orvan_Hierarchy_Skin* pxSkin = pxAnimation->m_pxSkin;
    const bool bOpaque = pxAnimation->m_fAlpha == 1.0f && (pxSkin == nullptr || pxSkin->Platform_IsOpaque());
    const u32 uType = pxSkin != nullptr && pxSkin->Platform_IsSmoothSkin() ? Orvan_SortedRenderItem::TYPE_SMOOTH_SKIN
                                                                          : Orvan_SortedRenderItem::TYPE_RIGID_HIERARCHY;
    // Copies the whole call into the item, because drawing happens later and needs the place and
    // values of this moment. The animation itself is kept as a pointer and must live until the
    // batch is drawn.
    auto Fill = [&](unsigned int uMask) {
        Orvan_SortedRenderItem_Animation* pxItem = NewAnimationItem();
        pxItem->m_uType = uType;
        pxItem->m_pxAnimation = pxAnimation;
        pxItem->m_xPosition = xPosition;
        pxItem->m_xOrientation = xOrientation;
        pxItem->m_uCameraMask = uMask;
        pxItem->m_uValue = uValue;
        pxItem->m_xVector = xVector;
        pxItem->m_fAmount = fAmount;
        return pxItem;
    };
    if (bOpaque)
    {
        Orvan_SortedRenderItem_Animation* pxItem = Fill(uCameraMask);
        const int iTexture = pxSkin != nullptr ? pxSkin->Platform_GetTextureIndex() : -1;
        pxItem->m_uSortKey = static_cast<u32>(iTexture + 1) | (pxItem->Platform_GetSortBias() << 16);
        return;
    }
    ForEachCameraDown(uCameraMask, [&](unsigned int n) {
        // When only the current camera is being rendered, items for the others are left out.
        if (Orvan_Hierarchy_System::s_bJustRenderForCurCam && n != Orvan_Camera::s_uCameraIndex)
            return;
        Orvan_SortedRenderItem_Animation* pxItem = Fill(1u << n);
        Orvan_Camera::SetCameraIndex(n);
        pxItem->m_uSortKey = TranslucentKey(Distance(xPosition, Orvan_Camera::GetPosition()));
    });
}

void Orvan_SortedRender::InsertInTree(Orvan_SortedRenderItem* pxRoot, Orvan_SortedRenderItem* pxItem,
                                      u32 uQueueIndex)
{
    pxItem->m_pxLeft = pxItem->m_pxRight = nullptr;
    Orvan_SortedRenderItem* pxNode = pxRoot;
    u32 c = 0;
    for (;;)
    {
        bool bRight;
        if (pxItem->m_uSortKey != pxNode->m_uSortKey)
        {
            bRight = pxItem->m_uSortKey > pxNode->m_uSortKey;
        }
        else
        {
            // Equal keys are spread by the bits of the queue index, lowest first, so that they do
            // not form one long chain. With all keys equal, item 1 goes right of item 0, item 2
            // left, and item 3 right twice. Items with equal keys are therefore not drawn in queue
            // order.
            bRight = c < 32 && ((uQueueIndex >> c) & 1u) != 0;
            ++c;
        }
        // A reference to the parent's own link, so the assignment below hangs the item in the
        // tree.
        Orvan_SortedRenderItem*& rpxChild = bRight ? pxNode->m_pxRight : pxNode->m_pxLeft;
        if (rpxChild == nullptr)
        {
            rpxChild = pxItem;
            return;
        }
        pxNode = rpxChild;
    }
}

void Orvan_SortedRender::End()
{
    if (!m_bActive || s_iQueueSize == 0)
        return;
    // Cleared before drawing, because a shape item calls Orvan_Shape_Instance::Render, which would
    // queue itself again while this is set.
    m_bActive = false;
    Orvan_SortedRenderItem* pxRoot = s_apxRenderQueue[0];
    // InsertInTree clears the links of the item it inserts, but the root never passes through it.
    // Links from an earlier batch would otherwise survive.
    pxRoot->m_pxLeft = pxRoot->m_pxRight = nullptr;
    for (int i = 1; i < s_iQueueSize; ++i)
        InsertInTree(pxRoot, s_apxRenderQueue[i], static_cast<u32>(i));
    pxRoot->RenderRecursive();
}
