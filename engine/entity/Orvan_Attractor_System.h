#pragma once
// Attractors: capsules round a segment that levels place on ladders, ledges,
// poles, walls and wires for the climbing moves to grab. Fixed attractors
// are found through a box tree; a few ride on a physical object and follow
// it. One system holds them all, loaded from the level's "ATRT" chunk, with
// their flag words saved in checkpoints ("ATIG") and switched by messages.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"

struct Orvan_Message;
class Orvan_Chunk_Stream;
class Orvan_ProtoSaveBlock;

class Orvan_Attractor_Data
{
public:
    static constexpr u32 FLAG_ENABLED = 0x1;
    // Never an attractor's id.
    static constexpr u32 NO_ID = 999;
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
    // Kinds the game grabs.
    static constexpr u32 TYPE_LADDER = 0xBDD14422;
    static constexpr u32 TYPE_LEDGE = 0x06215829;
    static constexpr u32 TYPE_POLE = 0x003497B8;
    static constexpr u32 TYPE_WALL = 0x003791CA;
    static constexpr u32 TYPE_WIRE = 0xC4627051;
    static constexpr u32 TYPE_GRAPPLE = 0x10B5D14F;

    virtual void GetNormal(Orvan_Vector_3& rxNormal) const { rxNormal = m_xNormal; }

    // Inside the capsule: the projection within the axis grown by the
    // tolerance at both ends, the distance at most the radius (the override
    // when above 0).
    bool Contains(const Orvan_Vector_3& xPoint, float fAxisTolerance, float fRadiusOverride) const;
    // The point against the axis; any output may be null. With bClamp the
    // axis parameter stays within [-tolerance, length + tolerance].
    void GetRelativePosition(const Orvan_Vector_3& xPoint, float fAxisTolerance, float* pfAxisParameter,
                             Orvan_Vector_3* pxClosest, float* pfDistance, Orvan_Vector_3* pxOffset,
                             bool bClamp) const;
    float GetAxisLength() const;
    // Unit axis; zero for a zero-length attractor.
    void GetAxisDirection(Orvan_Vector_3& rxDirection) const;
    // The segment's box grown by the radius overlaps the box (touching counts).
    bool CouldIntersect(const Orvan_Bounding_Box& xBox) const;

    // The start (0) and the end (1); the axis runs from start to end.
    Orvan_Attractor_Node_Data m_axNodes[2];
    // The way the attractor's surface faces.
    Orvan_Vector_3 m_xNormal{0.0f, 0.0f, 0.0f};
};

// Carried by a physical object: its end points follow the carrier.
class Orvan_Attractor_EntityRelative : public Orvan_Attractor_Compiled
{
public:
    // The stored normal turned by the carrier's orientation (the stored one
    // when there is no carrier).
    void GetNormal(Orvan_Vector_3& rxNormal) const override;
    // Brings the end points up to date, once per engine frame; false when
    // the carrier was not there this frame.
    bool UpdatePosition();

    u32 m_uEntityGUID = NO_ID;
    Orvan_Vector_3 m_xRelativeStart{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xRelativeEnd{0.0f, 0.0f, 0.0f};
    u32 m_uUpdateFrame = 0xFFFFFFFF;
    bool m_bPositionValid = false;

private:
    // The carrier's place this frame; false without one.
    bool FindCarrier(Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation) const;
};

typedef void (*Orvan_Attractor_Callback)(void* pUser, const Orvan_Attractor_Compiled* pxAttractor);

class Orvan_Attractor_Handler
{
public:
    static constexpr u32 ID_BUCKETS = 32;

    Orvan_Attractor_Handler();
    ~Orvan_Attractor_Handler();
    Orvan_Attractor_Handler(const Orvan_Attractor_Handler&) = delete;
    Orvan_Attractor_Handler& operator=(const Orvan_Attractor_Handler&) = delete;

    // Every enabled attractor near the box: the compiled ones the tree finds,
    // then the carried ones that are placed this frame and could meet it.
    void CollectAttractors(const Orvan_Bounding_Box& xBox, Orvan_Attractor_Callback pfnCallback, void* pUser);
    static void CollectAttractorsBBCallback(unsigned int uLeaf);

    // The attractor with the id (disabled ones too); null for 999 or none.
    Orvan_Attractor_Compiled* FindAttractor(u32 uID) const;

    i32 GetNumCompiled() const { return m_iNumCompiled; }
    i32 GetNumEntityRelative() const { return m_iNumEntityRelative; }
    Orvan_Attractor_Compiled* GetCompiled(i32 i) const { return &m_pxCompiled[i]; }
    Orvan_Attractor_EntityRelative* GetEntityRelative(i32 i) const { return &m_pxEntityRelative[i]; }
    u32 GetNumTags() const { return m_uNumTags; }
    const Orvan_LBAABB_Tree& GetTree() const { return m_xTree; }

    // Drops the level's attractors.
    void Clear();

    static Orvan_Attractor_Handler* s_pxHandlerForCallback;

protected:
    friend class Orvan_Chunk_Attractors;

    struct IDNode
    {
        Orvan_Attractor_Compiled* pxAttractor;
        IDNode* pxNext;
        bool bDead;
    };
    void AddToIDTable(Orvan_Attractor_Compiled* pxAttractor, IDNode* pxNode);

    Orvan_Attractor_Callback m_pfnCallback = nullptr;
    void* m_pCallbackData = nullptr;
    i32 m_iNumCompiled = 0;
    Orvan_Attractor_Compiled* m_pxCompiled = nullptr;
    i32 m_iNumEntityRelative = 0;
    Orvan_Attractor_EntityRelative* m_pxEntityRelative = nullptr;
    Orvan_LBAABB_Tree m_xTree;
    IDNode* m_apxBuckets[ID_BUCKETS] = {};
    // One node per attractor, owned as one block.
    IDNode* m_pxIDNodes = nullptr;
    u32 m_uNumTags = 0;
    u32* m_puTags = nullptr;
};

class Orvan_Attractor_System : public Orvan_Attractor_Handler
{
public:
    static constexpr u16 MSG_FLAGS = 0x8D;

    static void Initialise();
    static void Reset();
    static void Shutdown();

    // Flag changes (type 0x8D): mask, value, count, ids.
    void HandleMessage(const Orvan_Message* pxMessage);

    // The one instance; null until the system makes it.
    static Orvan_Attractor_System* s_pxInstance;
};

// Chunk "ATRT": the level's attractors.
class Orvan_Chunk_Attractors : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x54525441;
    static constexpr u32 OLDEST_VERSION = 3;
    static constexpr u32 NEWEST_VERSION = 6;

    // 1 when read; 0 when refused (version, or a body that does not hold
    // what it announces), the system then unchanged.
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "ATIG": the attractors' flag words in a checkpoint.
class Orvan_Chunk_Attractors_InGame : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47495441;
    static int Create(Orvan_ProtoSaveBlock* pxBlock);
    static int Create(Orvan_Chunk_Stream& rxStream);
    int Process(const char* pcBody) const;
    // 0 for a later version or counts that are not the level's; compiled
    // flags read before a mismatch of the carried count stay.
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
