#pragma once
// Attractors: shapes that levels place on ladders, ledges, poles, walls and
// wires for the climbing moves to grab. Their data types, the lifecycle
// entry points and the collection round a box exist so far; nothing loads
// attractors from levels yet, so a collection reports none.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;
class Orvan_ProtoSaveBlock;

class Orvan_Attractor_Data
{
public:
    static constexpr u32 FLAG_ENABLED = 0x1;
    virtual ~Orvan_Attractor_Data() = default;

    f32 m_fRadius = 1.0f;
    // The kind: a name hash ("ladder", "ledge", "pole" ...).
    u32 m_uType = 0;
    u32 m_uID = 0;
    u32 m_uFlags = FLAG_ENABLED;
    u32 m_uNumTags = 0;
    const u32* m_puTags = nullptr;
};

struct Orvan_Attractor_Node_Data
{
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
};

class Orvan_Attractor_Compiled : public Orvan_Attractor_Data
{
public:
    virtual void GetNormal(Orvan_Vector_3& rxNormal) const { rxNormal = m_xNormal; }

    // The start (0) and the end (1); the axis runs from start to end.
    Orvan_Attractor_Node_Data m_axNodes[2];
    // The way the attractor's surface faces.
    Orvan_Vector_3 m_xNormal{0.0f, 0.0f, 0.0f};
};

class Orvan_Attractor_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Attractor flag changes from the server side (type 141).
    void HandleMessage(const Orvan_Message* pxMessage);
    // Reports every attractor that could meet the box to the callback.
    void CollectAttractors(const Orvan_Bounding_Box& xBox,
                           void (*pfnCallback)(void* pUser, const Orvan_Attractor_Compiled* pxAttractor), void* pUser);

    // The one instance; null until the system makes it.
    static Orvan_Attractor_System* s_pxInstance;
};

// Chunk "ATRT": attractors. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Attractors : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "ATIG": the attractors' state in a checkpoint. Nothing is saved or
// restored until attractors exist.
class Orvan_Chunk_Attractors_InGame : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47495441;
    static int Create(Orvan_ProtoSaveBlock* pxBlock);
    int Process(const char* pcBody) const;
};
