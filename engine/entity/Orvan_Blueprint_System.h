#pragma once
// Blueprints: named sets of typed parameters, grouped by a type hash, each
// with an optional parent that supplies what it lacks or what its overrides
// scale, offset or replace. Read from BLUE chunks; kept until shutdown.
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

enum Orvan_Blueprint_Override_Type : int
{
    ORVAN_BLUEPRINT_OVERRIDE_NONE = 0,
    ORVAN_BLUEPRINT_OVERRIDE_MULTIPLY = 1,
    ORVAN_BLUEPRINT_OVERRIDE_ADD = 2,
    ORVAN_BLUEPRINT_OVERRIDE_REPLACE = 3,
};

struct Orvan_Value
{
    enum : u32
    {
        TYPE_INTEGER = 0,
        TYPE_FLOAT = 1,
        TYPE_BOOL = 2,
        TYPE_HASH = 3,
    };

    u32 m_uType = TYPE_INTEGER;
    // The four data bytes as one word: i32, f32 bits, bool in the top byte, or hash.
    u32 m_uData = 0;
    // The next value of an array parameter; null in values handed to callers.
    Orvan_Value* m_pxNext = nullptr;

    i32 GetInt() const { return static_cast<i32>(m_uData); }
    f32 GetFloat() const;
    bool GetBool() const { return (m_uData >> 24) != 0; }
    u32 GetHash() const { return m_uData; }
    void SetInt(i32 i);
    void SetFloat(f32 f);
    void SetBool(bool b);
    void SetHash(u32 u);

    // Changes this value in place by the given override value.
    void ApplyOverride(Orvan_Blueprint_Override_Type eType, const Orvan_Value& xBy);
};

class Orvan_Parameter
{
public:
    Orvan_Parameter();
    ~Orvan_Parameter();
    Orvan_Parameter(const Orvan_Parameter&) = delete;
    Orvan_Parameter& operator=(const Orvan_Parameter&) = delete;

    // Returns every value to the pool and takes n zeroed ones, chained in
    // order. False (with fewer values) when the pool runs dry.
    bool SetArraySize(unsigned int n);

    u32 m_uNameHash = 0;
    i32 m_iOverrideType = ORVAN_BLUEPRINT_OVERRIDE_NONE;
    u32 m_uArraySize = 0;
    Orvan_Value* m_pxValues = nullptr;

    static Orvan_ResizingMempool s_xValuePool;
};

class Orvan_Blueprint
{
public:
    Orvan_Blueprint() = default;
    ~Orvan_Blueprint();
    Orvan_Blueprint(const Orvan_Blueprint&) = delete;
    Orvan_Blueprint& operator=(const Orvan_Blueprint&) = delete;

    // True with the value (no next) when this blueprint or its parents hold
    // the parameter; an override needs a parent that holds it.
    bool GetParameterValue(unsigned int uNameHash, Orvan_Value& rxValue) const;

    // False when the stream ends early, the version is unknown or memory runs out.
    bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, u32 uStreamSize);
    static bool ReadParameterFromStream(int iVersion, Orvan_Chunk_Stream& rxStream, u32 uStreamSize,
                                        Orvan_Parameter& rxParameter);
    void EstablishLinkage(unsigned int uTypeHash);

    u32 m_uNameHash = 0;
    u32 m_uParentNameHash = 0;
    const Orvan_Blueprint* m_pxParent = nullptr;
    Orvan_Parameter* m_pxParameters = nullptr;
    i32 m_iParameterCount = 0;

private:
    // Depth guard: a parent chain that loops is cut.
    bool GetParameterValue(unsigned int uNameHash, Orvan_Value& rxValue, u32 uDepth) const;
};

struct Orvan_Blueprint_Group
{
    u32 m_uTypeHash = 0;
    Orvan_Blueprint** m_ppxBlueprints = nullptr;
    i32 m_iCount = 0;
    Orvan_Blueprint_Group* m_pxNext = nullptr;

    ~Orvan_Blueprint_Group();
};

class Orvan_Blueprint_System
{
public:
    static void Initialise();
    static void Shutdown();

    // The first blueprint with the name hash in the newest group of the type.
    static bool GetBlueprint(unsigned int uTypeHash, unsigned int uNameHash, Orvan_Blueprint*& rpxBlueprint);

    // Reads a BLUE body of the given size. A body that breaks off or holds
    // an unknown blueprint version adds no group at all.
    static bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, u32 uStreamSize);

    static Orvan_Blueprint_Group* s_pxBlueprintTypes;
};

// Chunk "BLUE": blueprints.
class Orvan_Chunk_Blueprints : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
