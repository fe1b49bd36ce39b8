#pragma once
// The store of static shape meshes. Nothing fills it on this console, so it
// holds nothing to draw or free.
class Orvan_GX_ShapeRenderer
{
public:
    static void Reset() {}
};
