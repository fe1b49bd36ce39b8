#pragma once
// The console's store of static shape meshes. Nothing fills it on this
// console, so shapes draw no triangles: drawing returns at once and no shape
// has a material.
class Orvan_GX_ShapeRenderer
{
public:
    static void RenderShape(unsigned int, unsigned int, float) {}
    static int GetShapeMaterial(unsigned int) { return -1; }
    static void Reset() {}
};
