#pragma once
// Rigid hierarchy meshes. Not built yet: resources are refused.

class Orvan_GX_HierarchyRenderer
{
public:
    // Reads a key and a mesh of the chunk's version from the open file; 1 when taken.
    static int AddHierarchy(int, int) { return 0; }
    // Empties the mesh store at a level reset.
    static void Reset() {}
};
