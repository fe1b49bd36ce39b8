/*
 * Checks how instances enter the static render queue and in which order that queue is drawn.
 * AddShape makes one item for an opaque instance and one for each camera in the mask for a
 * translucent one, each with a sort key. DrawOrder then builds the same kind of tree from the
 * queue and reads the order off it without drawing. Items are added only between Start and the end
 * of collecting.
 */
#include "engine/render/Orvan_SortedRender.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Shape_Instance.h"

namespace
{
class SortedRender : public testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_Camera::SetNumberOfCameras(2);
        for (unsigned int i = 0; i < 2; ++i)
        {
            // Both cameras stand at the origin, so an instance's distance is simply its x until a
            // test moves a camera.
            Orvan_Camera::SetCameraIndex(i);
            Orvan_Camera::SetPosition({0, 0, 0});
        }
        Orvan_Camera::SetCameraIndex(0);
        Orvan_SortedRender::Start();
    }
    void TearDown() override
    {
        // Collecting is switched off directly, which leaves the queued items undrawn.
        Orvan_SortedRender::m_bActive = false;
        Orvan_Camera::SetNumberOfCameras(1);
    }

    // An instance at (x, 0, 0) with the given opacity.
    Orvan_Shape_Instance& Instance(f32 x, f32 fOpacity)
    {
        // Each instance is allocated on its own, so the references handed out stay valid when the
        // vector grows.
        m_axInstances.push_back(std::make_unique<Orvan_Shape_Instance>());
        Orvan_Shape_Instance& r = *m_axInstances.back();
        r.SetNewPosAndOri({x, 0, 0}, Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
        r.m_fOpacity = fOpacity;
        return r;
    }
    static const Orvan_SortedRenderItem_Shape& Item(int i)
    {
        // The cast holds because the tests that use it queue nothing but shapes.
        return *static_cast<const Orvan_SortedRenderItem_Shape*>(Orvan_SortedRender::s_apxRenderQueue[i]);
    }
    // The queue built into one tree, then walked in order (the drawing order).
    static std::vector<int> DrawOrder()
    {
        std::vector<Orvan_SortedRenderItem*> xQueue(Orvan_SortedRender::s_apxRenderQueue,
                                                    Orvan_SortedRender::s_apxRenderQueue + Orvan_SortedRender::s_iQueueSize);
        // The root is never inserted itself, so its links are cleared here. Links left from an
        // earlier build would lead into the old tree.
        xQueue[0]->m_pxLeft = xQueue[0]->m_pxRight = nullptr;
        for (size_t i = 1; i < xQueue.size(); ++i)
            Orvan_SortedRender::InsertInTree(xQueue[0], xQueue[i], static_cast<u32>(i));
        std::vector<int> xOrder;
        // The lambda is handed to itself so that it can recurse. Left, node, right gives ascending
        // keys, and each pointer is turned back into its queue index by a search.
        auto Walk = [&](auto&& self, const Orvan_SortedRenderItem* p) -> void {
            if (p == nullptr)
                return;
            self(self, p->m_pxLeft);
            for (size_t i = 0; i < xQueue.size(); ++i)
                if (xQueue[i] == p)
                    xOrder.push_back(static_cast<int>(i));
            self(self, p->m_pxRight);
        };
        Walk(Walk, xQueue[0]);
        return xOrder;
    }

    std::vector<std::unique_ptr<Orvan_Shape_Instance>> m_axInstances;
};
} // namespace

TEST_F(SortedRender, OpaqueObjectsQueueOnceForAllCameras)
{
    Orvan_SortedRender::AddShape(&Instance(0, 1.0f), 3);
    ASSERT_EQ(Orvan_SortedRender::s_iQueueSize, 1);
    EXPECT_EQ(Item(0).m_uCameraMask, 3u);
    EXPECT_EQ(Item(0).m_uSortKey, 0u) << "no texture, a shape";
    EXPECT_EQ(Orvan_SortedRender::s_uStorageUsed, Orvan_SortedRender::SHAPE_ITEM_BYTES);

    Orvan_SortedRender::m_bActive = false;
    Instance(0, 1.0f).Render(1);
    EXPECT_EQ(Orvan_SortedRender::s_iQueueSize, 1) << "nothing is queued while not collecting";
}

TEST_F(SortedRender, TranslucentObjectsQueueOncePerCameraFarthestFirst)
{
    Orvan_Shape_Instance& rxNear = Instance(5.0f, 0.5f);
    Orvan_Shape_Instance& rxFar = Instance(12.5f, 0.5f);
    Orvan_SortedRender::AddShape(&rxNear, 1);
    Orvan_SortedRender::AddShape(&rxFar, 1);
    ASSERT_EQ(Orvan_SortedRender::s_iQueueSize, 2);
    // The key is the distance in thousandths with its bits inverted. 12.5 becomes ~12500, which is
    // less than ~5000, so the farther instance comes first in ascending order.
    EXPECT_EQ(Item(0).m_uSortKey, ~5000u);
    EXPECT_EQ(Item(1).m_uSortKey, ~12500u);
    EXPECT_EQ(DrawOrder(), (std::vector<int>{1, 0}));

    // Both cameras: the highest first, one bit each; camera 0 is left current.
    Orvan_Camera::SetCameraIndex(1);
    // From here the instance at the origin is 10 away from camera 1 and 0 away from camera 0,
    // hence ~10000 and ~0. Its opacity of 0 does not keep it out of the queue.
    Orvan_Camera::SetPosition({10, 0, 0});
    Orvan_SortedRender::AddShape(&Instance(0, 0.0f), 3);
    ASSERT_EQ(Orvan_SortedRender::s_iQueueSize, 4);
    EXPECT_EQ(Item(2).m_uCameraMask, 2u);
    EXPECT_EQ(Item(2).m_uSortKey, ~10000u);
    EXPECT_EQ(Item(3).m_uCameraMask, 1u);
    EXPECT_EQ(Item(3).m_uSortKey, ~0u);
    EXPECT_EQ(Orvan_Camera::GetCameraIndex(), 0u);

    // 1e9 in thousandths would not fit into 32 bits.
    EXPECT_EQ(Orvan_SortedRender::TranslucentKey(1e9f), ~2000000000u) << "distances are capped";
}

TEST_F(SortedRender, KeysOrderByTextureThenKindAndTiesSpreadByQueueIndex)
{
    // Shapes with textures 7, -1 and 7, then a rigid hierarchy with texture 0.
    Orvan_SortedRenderItem_Shape axItems[4];
    // The low part is the texture index plus one, so no texture gives 0 and texture 7 gives 8. The
    // kind stands above it at bit 16 and outweighs any of these textures.
    const u32 auKeys[4] = {8, 0, 8, (Orvan_SortedRenderItem::TYPE_RIGID_HIERARCHY << 16) | 1};
    // The queue is filled by hand with items on the stack, so it is not collecting meanwhile and
    // is emptied again at the end.
    Orvan_SortedRender::m_bActive = false;
    Orvan_SortedRender::s_iQueueSize = 4;
    for (int i = 0; i < 4; ++i)
    {
        axItems[i].m_uSortKey = auKeys[i];
        Orvan_SortedRender::s_apxRenderQueue[i] = &axItems[i];
    }
    EXPECT_EQ(DrawOrder(), (std::vector<int>{1, 2, 0, 3}));

    // Equal keys: queue index bits pick the side at each equal node met.
    for (auto& rxItem : axItems)
        rxItem.m_uSortKey = 5;
    // The lowest bit is used first, 0 for left and 1 for right. Item 1 goes right of item 0, item
    // 2 (binary 10) goes left, and item 3 (binary 11) goes right twice, below item 1.
    EXPECT_EQ(DrawOrder(), (std::vector<int>{2, 0, 1, 3}));
    Orvan_SortedRender::s_iQueueSize = 0;
}

TEST_F(SortedRender, AFullQueueDrawsWhatItHoldsAndCollectsAfresh)
{
    Orvan_Shape_Instance& rxShape = Instance(1.0f, 0.5f);
    // The counter is static and runs on from test to test, so only its change is compared.
    const u32 uFlushes = Orvan_SortedRender::s_uFlushes;
    for (u32 i = 0; i < Orvan_SortedRender::MAX_QUEUE; ++i)
        Orvan_SortedRender::AddShape(&rxShape, 1);
    EXPECT_EQ(Orvan_SortedRender::s_iQueueSize, static_cast<int>(Orvan_SortedRender::MAX_QUEUE));
    EXPECT_EQ(Orvan_SortedRender::s_uFlushes, uFlushes);
    // A queue that is exactly full is not flushed yet. One more shape draws it, starts again and
    // becomes the first item of the new queue.
    Orvan_SortedRender::AddShape(&rxShape, 1);
    EXPECT_EQ(Orvan_SortedRender::s_uFlushes, uFlushes + 1);
    EXPECT_TRUE(Orvan_SortedRender::m_bActive);
    EXPECT_EQ(Orvan_SortedRender::s_iQueueSize, 1);
    EXPECT_EQ(Orvan_SortedRender::s_uStorageUsed, Orvan_SortedRender::SHAPE_ITEM_BYTES);
}
