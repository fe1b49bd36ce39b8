#pragma once
// Shards: bursts of loose textured triangles (the pieces of a broken pane),
// each with per-corner velocities, a life and a rest timer. An effect fades
// with the life of its first shard and goes once its last shard has
// expired. The game makes none; the system's update and drawing still run.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

template <typename T>
class Orvan_TrackingHandlePool;
class Orvan_ResizingMempool;

struct Orvan_Shard
{
    f32 m_fLife = 0.0f;
    Orvan_Vector_3 m_axPositions[3];
    Orvan_Vector_3 m_axVelocities[3];
    // While above 0 the velocities are left alone.
    f32 m_fRestTimer = 0.0f;
    f32 m_afU[3] = {};
    f32 m_afV[3] = {};
    // Edges 0-1, 1-2, 2-0.
    f32 m_afEdgeRestLengths[3] = {};

    // One velocity step of dt seconds. Corners are not moved.
    void StepVelocities(float dt);
};

class Orvan_Shard_Effect
{
public:
    static constexpr u32 MAX_SHARDS = 64;
    static constexpr u32 FLAG_FINISHED = 0x1;

    ~Orvan_Shard_Effect();
    // A shard from the pool with these corners; false when the effect is
    // full or the pool is out of memory.
    bool AddShard(const Orvan_Vector_3 (&axPositions)[3], const Orvan_Vector_3 (&axVelocities)[3],
                  const float (&afU)[3], const float (&afV)[3], float fLife);
    void Update();
    // Draws for the cameras that see the shards' bounding sphere.
    void Render();
    void Platform_Render(unsigned int uCameraMask);
    // The vertex colour: red, green, blue at the top, the alpha faded.
    u32 VertexColour() const;

    u32 m_uFlags = 0;
    // x min, x max, y min, y max, z min, z max.
    f32 m_afBounds[6] = {};
    f32 m_fFadeLife = 0.0f;
    f32 m_fAccumulatedTime = 0.0f;
    Orvan_Shard* m_apxShards[MAX_SHARDS] = {};
    i32 m_iShardCount = 0;
    // Alpha in the top byte, then red, green, blue.
    u32 m_uColour = 0xFFFFFFFFu;
    // -2 leaves the current binding.
    i32 m_iTexture = -2;
    // 0 opaque, 1 gone.
    f32 m_fFade = 0.0f;
    i32 m_iHandle = -1;
};

class Orvan_Shard_System
{
public:
    static constexpr u32 SHARDS_PER_NODE = 64;
    static constexpr u32 EFFECTS_PER_BLOCK = 8;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();
    static void Render();
    // A finished effect gives its handle back and is not drawn.
    static void RenderCallback(Orvan_Shard_Effect* pxEffect);
    static void DeallocateShard(Orvan_Shard* pxShard);

    // A new, empty effect's handle; -1 when none can be had.
    static int CreateEffect(u32 uColour, int iTexture, float fFadeLife);
    static Orvan_Shard_Effect* GetEffect(int iHandle);
    static Orvan_Shard* AllocateShard();
    static int GetNumberOfActiveShards() { return s_iNumberOfActiveShards; }

    static void Platform_BeginRender();
    static void Platform_EndRender();

private:
    static Orvan_ResizingMempool* s_pxShardPool;
    static Orvan_TrackingHandlePool<Orvan_Shard_Effect>* s_pxShardEffectList;
    static int s_iNumberOfActiveShards;
};
