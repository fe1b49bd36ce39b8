#pragma once
// The game's sorted rendering: opaque entities drawn at once in key order,
// translucent ones kept in a second tree and drawn back to front twice,
// before and after the outline pass.
class Orvan_SortedRenderItem;

class Dosk_SortedRender
{
public:
    static void BeginFrame();
    static void EndFrame();
    // Collects the renderable entities, draws the opaque tree and keeps the translucent one.
    static void RenderEntities();
    static void End();
    static void RenderTranslucentEntitiesEarly();
    static void RenderTranslucentEntitiesLate();

    static Orvan_SortedRenderItem* s_pxTranslucentRenderList;

private:
    static void RenderTranslucentEntities(unsigned int uPass);
};
