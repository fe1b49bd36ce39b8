/*
 * Splits the frame's render queue into an opaque and a translucent tree, draws the first at once
 * and keeps the second for two later passes. RenderEntities must come after BeginFrame and before
 * the early and late translucent calls, since End plants the tree they walk. Both calls walk the
 * same tree and differ only in the pass number they leave in Dosk_SpecialFX.
 */
#include "game/render/Dosk_SortedRender.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/render/Orvan_SortedRender.h"
#include "game/render/Dosk_SpecialFX.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_SortedRenderItem* Dosk_SortedRender::s_pxTranslucentRenderList = nullptr;

void Dosk_SortedRender::BeginFrame() { s_pxTranslucentRenderList = nullptr; }

// Only the root pointer is dropped, so that no later call walks this frame's items; nothing is
// freed.
void Dosk_SortedRender::EndFrame() { s_pxTranslucentRenderList = nullptr; }

void Dosk_SortedRender::RenderEntities()
{
    Orvan_Entity_System::BeginRender();
    Orvan_Entity_System::Render(Orvan_Entity_Renderable::GetRenderableList());
    End();
}

void Dosk_SortedRender::End()
{
    if (!Orvan_SortedRender::m_bActive || Orvan_SortedRender::s_iQueueSize == 0)
        return;
    // RenderTranslucentEntities draws nothing while this is set, so it has to be cleared before
    // the later passes.
    Orvan_SortedRender::m_bActive = false;
    Orvan_SortedRenderItem* pxOpaque = nullptr;
    for (int i = 0; i < Orvan_SortedRender::s_iQueueSize; ++i)
    {
        Orvan_SortedRenderItem* pxItem = Orvan_SortedRender::s_apxRenderQueue[i];
        // A reference to the root pointer itself, so that the assignment below plants the tree in
        // the right place.
        Orvan_SortedRenderItem*& rpxRoot =
            (pxItem->m_uSortKey & Orvan_SortedRenderItem::TRANSLUCENT_KEY_BIT) ? s_pxTranslucentRenderList : pxOpaque;
        if (rpxRoot == nullptr)
        {
            // The first item does not go through InsertInTree, so its links are cleared here; old
            // ones would otherwise be followed when the tree is drawn.
            pxItem->m_pxLeft = pxItem->m_pxRight = nullptr;
            rpxRoot = pxItem;
        }
        else
        {
            Orvan_SortedRender::InsertInTree(rpxRoot, pxItem, static_cast<unsigned int>(i));
        }
    }
    if (pxOpaque != nullptr)
        pxOpaque->RenderRecursive();
}

void Dosk_SortedRender::RenderTranslucentEntities(unsigned int uPass)
{
    if (Orvan_SortedRender::m_bActive || s_pxTranslucentRenderList == nullptr)
        return;
    Dosk_SpecialFX::s_uTranslucentPass = uPass;
    s_pxTranslucentRenderList->RenderRecursive();
}

void Dosk_SortedRender::RenderTranslucentEntitiesEarly() { RenderTranslucentEntities(0); }

void Dosk_SortedRender::RenderTranslucentEntitiesLate() { RenderTranslucentEntities(1); }
