#pragma once
// Decals: textured triangle strips laid onto world surfaces, kept in a chain
// of vertex buffers and drawn after the world geometry, pulled toward the
// viewer so that they win against the surface under them. The game makes
// none, so the chain stays empty; start-up, resets and drawing still run.
#include "engine/core/Orvan_Types.h"

// What drawing reads of a decal template: its texture slot (-2 keeps the
// current binding).
struct Orvan_Decal_Template
{
    i32 m_iTexture = -2;
};

class Orvan_GX_DecalBuffer
{
public:
    static constexpr u32 MAX_VERTICES = 1024;

    ~Orvan_GX_DecalBuffer() { delete m_pxNext; }
    // This buffer and the chain behind it, for every active camera.
    void Render();

    // Position x, y, z and texture u, v; the strip has n + 2 vertices.
    f32 m_aafVertices[MAX_VERTICES][5] = {};
    u32 m_uTriangles = 0;
    const Orvan_Decal_Template* m_pxTemplate = nullptr;
    Orvan_GX_DecalBuffer* m_pxNext = nullptr;
};

// The head of the chain of decal buffers, null when empty.
extern Orvan_GX_DecalBuffer* g_pxFirstDecalBuffer;

class Orvan_Decal
{
public:
    virtual ~Orvan_Decal() = default;
};

class Orvan_Decal_Handler
{
public:
    ~Orvan_Decal_Handler() { Clear(); }
    void Clear()
    {
        delete m_pxDecal;
        m_pxDecal = nullptr;
    }
    static void Platform_Render();

    Orvan_Decal* m_pxDecal = nullptr;
};

class Orvan_Decal_System
{
public:
    static void Initialise();
    // Also run by checkpoint loads.
    static void Reset();
    static void Shutdown();
    // Under "Render.Enable.Decals".
    static void Render();

    static void Project_SetupTemplates() {}
    static void Platform_Initialise();
    static void Platform_Reset();
    static void Platform_Shutdown();

    static Orvan_Decal_Handler s_xHandler;
};
