#pragma once
// Writers of the level chunks that wire entities: ENTI (one entity), SMSG
// (static-message blocks) and BLUE (blueprints), into a ChunkFileWriter.
// Tests, fuzz seeds and the demo disc use them.
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Types.h"
#include "engine/entity/Orvan_ServerEntity_Trigger.h"
#include "tools/ChunkFileWriter.h"

#include <bit>
#include <string>
#include <vector>

namespace EntityChunkWriter
{
// One static message as the SMSG record of the newest version writes it.
struct Message
{
    u16 uType = 0;
    u32 uDestination = 0;
    std::vector<u8> xPayload;
    f32 fDelay = 0.0f;
    f32 fProbability = 1.0f;
    u32 uFlags = 0;
};
typedef std::vector<Message> Block;
// A message of a type to an entity, with its payload.
inline Message To(u32 uDestination, u16 uType, std::vector<u8> xPayload = {})
{
    Message x;
    x.uType = uType;
    x.uDestination = uDestination;
    x.xPayload = std::move(xPayload);
    return x;
}
// Adds a block to the level's static blocks; its index, for a trigger.
inline u16 AddBlock(std::vector<Block>& rxBlocks, const Block& xBlock)
{
    rxBlocks.push_back(xBlock);
    return static_cast<u16>(rxBlocks.size() - 1);
}

// The SMSG body of version 6 with a set index (the header is the writer's).
void AddStaticMessages(ChunkFileWriter& rxWriter, u32 uSet, const std::vector<Block>& xBlocks);
// An SMSG chunk of any version word and header flags, for the older layouts.
void AddStaticMessages(ChunkFileWriter& rxWriter, u32 uVersionWord, u32 uHeaderFlags, u32 uSet,
                       const std::vector<Block>& xBlocks);

// An ENTI chunk: flags, GUID, class id, then the class's chunk buffer.
void AddEntity(ChunkFileWriter& rxWriter, u32 uFlags, u32 uGUID, u16 uClassId, const std::vector<u8>& xBuffer);

// Chunk buffers of the engine's activatable and trigger bases (newest
// versions), built through the classes' own record descriptions; the two
// Describe functions write those parts into a record being built.
void DescribeActivatable(Orvan_RecordCodec& rxRecord, bool bActive);
void DescribeTrigger(Orvan_RecordCodec& rxRecord, bool bActive, Orvan_ServerEntity_Trigger::Blocks xBlocks);
std::vector<u8> ActivatablePart(bool bActive);
std::vector<u8> TriggerBuffer(bool bActive, u16 uActivation, u16 uDeactivation, u16 uTrigger, u16 uDestruction,
                              u16 uUnTrigger);
// A time trigger (class 1): a trigger with activation and trigger blocks,
// then the duration (also the time left) and its settings.
std::vector<u8> TimeTriggerBuffer(bool bActive, u16 uActivation, u16 uTrigger, f32 fSeconds, u32 uSettings);

// Blueprints.
struct Value
{
    i32 iType = 0; // 0 integer, 1 float, 2 bool, 3 hash
    u32 uData = 0; // the integer, float bits, bool (0/1) or hash
};
struct Parameter
{
    u32 uNameHash = 0;
    i32 iOverride = 0;
    std::vector<Value> xValues;
};
struct Blueprint
{
    i32 iVersion = 4;
    u32 uNameHash = 0;
    u32 uParentNameHash = 0;
    std::vector<Parameter> xParameters;
};
// Shorthands for blueprint values and parameters of one value.
namespace BlueprintValues
{
inline Value Int(i32 i) { return {0, static_cast<u32>(i)}; }
inline Value Float(f32 f) { return {1, std::bit_cast<u32>(f)}; }
inline Value Bool(bool b) { return {2, b ? 1u : 0u}; }
inline Value Hash(const char* psz) { return {3, Orvan_GetHashID(psz)}; }
inline Parameter P(u32 uName, Value x) { return {uName, 0, {x}}; }
inline Parameter P(const char* pszName, Value x) { return P(Orvan_GetHashID(pszName), x); }
} // namespace BlueprintValues
struct BlueprintGroup
{
    u32 uTypeHash = 0;
    std::vector<Blueprint> xBlueprints;
};
// The BLUE body alone (leading 0, groups).
std::vector<u8> BlueprintBody(const std::vector<BlueprintGroup>& xGroups);
void AddBlueprints(ChunkFileWriter& rxWriter, const std::vector<BlueprintGroup>& xGroups);
} // namespace EntityChunkWriter
