/*
 * Sorts translucent shapes into a tree and checks which of them wait for the two translucent
 * passes. Items drawn by a full queue's flush, and opaque ones, must not appear in it.
 */
#include "game/render/Dosk_SortedRender.h"

#include <gtest/gtest.h>

#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Shape_Instance.h"
#include "engine/render/Orvan_SortedRender.h"
#include "game/render/Dosk_SpecialFX.h"

namespace
{
// Counts a subtree by recursion; an empty one gives 0, so a null list is fine.
int TreeSize(const Orvan_SortedRenderItem* p)
{
    return p == nullptr ? 0 : 1 + TreeSize(p->m_pxLeft) + TreeSize(p->m_pxRight);
}
} // namespace

TEST(DoskSortedRender, OnlyTranslucentItemsAfterTheLastFlushWaitForTheirPasses)
{
    Orvan_Camera::SetCameraIndex(0);
    Orvan_Shape_Instance xOpaque, xTranslucent;
    xTranslucent.m_fOpacity = 0.5f;
    Dosk_SortedRender::BeginFrame();
    Orvan_SortedRender::Start();
    // These MAX_QUEUE items are gone by the end. Of the three added after them one is opaque,
    // which leaves the 2 counted below.
    for (u32 i = 0; i < Orvan_SortedRender::MAX_QUEUE; ++i)
        Orvan_SortedRender::AddShape(&xTranslucent, 1); // these are drawn by the flush
    Orvan_SortedRender::AddShape(&xTranslucent, 1);
    Orvan_SortedRender::AddShape(&xOpaque, 1);
    Orvan_SortedRender::AddShape(&xTranslucent, 1);

    // The late pass writes 1 and the early pass 0, so a surviving 7 shows that neither ran.
    Dosk_SortedRender::s_pxTranslucentRenderList = nullptr;
    Dosk_SpecialFX::s_uTranslucentPass = 7;
    Dosk_SortedRender::RenderTranslucentEntitiesEarly();
    EXPECT_EQ(Dosk_SpecialFX::s_uTranslucentPass, 7u) << "nothing while collecting";

    Dosk_SortedRender::End();
    EXPECT_FALSE(Orvan_SortedRender::m_bActive);
    EXPECT_EQ(TreeSize(Dosk_SortedRender::s_pxTranslucentRenderList), 2);
    Dosk_SortedRender::RenderTranslucentEntitiesLate();
    EXPECT_EQ(Dosk_SpecialFX::s_uTranslucentPass, 1u);
    Dosk_SortedRender::RenderTranslucentEntitiesEarly();
    EXPECT_EQ(Dosk_SpecialFX::s_uTranslucentPass, 0u);
    Dosk_SortedRender::EndFrame();
    EXPECT_EQ(Dosk_SortedRender::s_pxTranslucentRenderList, nullptr);
}
