#pragma once
// A gamescene attractor node. Only what the game's attraction hook reads
// exists so far: its place, attraction type and range; its factory records
// the call and skips the entity's part of the level data.
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_RecordCodec;

class Orvan_ServerNode_GamesceneAttractor : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 58;

    explicit Orvan_ServerNode_GamesceneAttractor(unsigned int uGUID);

    static Orvan_ServerNode_GamesceneAttractor* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // The game's pulse to what a GUID names, asked first; false lets the
    // attractor look the GUID up among physical objects.
    static bool (*s_pfnProjectAttractServerEntity)(unsigned int, const Orvan_ServerNode_GamesceneAttractor*);

    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    // 0: only targets within range are pulled.
    u32 m_uAttractionType = 0;
    f32 m_fRange = 0.0f;
};
