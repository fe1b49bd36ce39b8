#pragma once
// Sorted rendering: while collecting, shape instances and animated models
// that ask to be drawn are queued with a sort key, then built into a binary
// tree by key and drawn in key order: opaque objects grouped by texture and
// kind, translucent ones from the farthest to the nearest.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Animation;
class Orvan_Shape_Instance;

class Orvan_SortedRenderItem
{
public:
    enum : u32
    {
        TYPE_SHAPE = 0,
        TYPE_SMOOTH_SKIN = 1,
        TYPE_RIGID_HIERARCHY = 2,
    };
    // Translucent keys have the top bit set.
    static constexpr u32 TRANSLUCENT_KEY_BIT = 0x80000000u;

    // The left subtree, the item, then the right subtree.
    void RenderRecursive() const;
    // Shapes before smooth skins before rigid hierarchies among opaque items.
    u32 Platform_GetSortBias() const { return m_uType; }
    void Render() const;

    u32 m_uType = TYPE_SHAPE;
    u32 m_uSortKey = 0;
    Orvan_SortedRenderItem* m_pxLeft = nullptr;
    Orvan_SortedRenderItem* m_pxRight = nullptr;
};

class Orvan_SortedRenderItem_Shape : public Orvan_SortedRenderItem
{
public:
    Orvan_Shape_Instance* m_pxInstance = nullptr;
    u32 m_uCameraMask = 0;
};

class Orvan_SortedRenderItem_Animation : public Orvan_SortedRenderItem
{
public:
    // Hands the stored arguments back to the hierarchy system.
    void Render() const;

    Orvan_Animation* m_pxAnimation = nullptr;
    Orvan_Vector_3 m_xPosition;
    Orvan_Matrix_3x3 m_xOrientation;
    u32 m_uCameraMask = 0;
    u32 m_uValue = 0;
    Orvan_Vector_3 m_xVector;
    f32 m_fAmount = 0.0f;
};

class Orvan_SortedRender
{
public:
    static constexpr u32 MAX_QUEUE = 300;
    static constexpr u32 STORAGE_BYTES = 16384;
    // What each item takes of the storage (its size on the console), so
    // that the queue flushes at the same items everywhere.
    static constexpr u32 SHAPE_ITEM_BYTES = 24;
    static constexpr u32 ANIMATION_ITEM_BYTES = 92;

    // Starts collecting with an empty queue; true.
    static bool Start();
    static void AddShape(Orvan_Shape_Instance* pxInstance, unsigned int uCameraMask);
    static void AddAnimation(Orvan_Animation* pxAnimation, const Orvan_Vector_3& xPosition,
                             const Orvan_Matrix_3x3& xOrientation, unsigned int uCameraMask, unsigned int uValue,
                             const Orvan_Vector_3& xVector, float fAmount);
    // Stops collecting and draws everything queued as one tree.
    static void End();

    // The sort key of a translucent object at fDistance from the camera.
    static u32 TranslucentKey(f32 fDistance);
    // Inserts the queue's item i below the root by key, equal keys spread
    // by the bits of i.
    static void InsertInTree(Orvan_SortedRenderItem* pxRoot, Orvan_SortedRenderItem* pxItem, u32 uQueueIndex);

    static bool m_bActive;
    static Orvan_SortedRenderItem* s_apxRenderQueue[MAX_QUEUE];
    static int s_iQueueSize;
    static u32 s_uStorageUsed;
    // Overflow flushes since start-up.
    static u32 s_uFlushes;

private:
    static void Empty();
    static bool MakeRoom(u32 uBytes);
    static Orvan_SortedRenderItem_Shape* NewShapeItem();
    static Orvan_SortedRenderItem_Animation* NewAnimationItem();
    static void Queue(Orvan_SortedRenderItem* pxItem, u32 uBytes);
};
