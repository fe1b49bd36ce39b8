#pragma once
// The factories of entity classes that are not built yet record each call
// here and skip the class's part of the chunk buffer or stream, so that a
// level naming them loads and what it asked for can be seen.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Orvan_EntityFactoryLog
{
public:
    static constexpr u32 CAPACITY = 64;

    struct Call
    {
        const char* pszFactory;
        u32 uGUID;
        u32 uClassId;
    };

    // Records the call (the oldest calls give way when the log is full).
    static void Record(const char* pszFactory, u32 uGUID, u32 uClassId = 0);
    // When the codec reads: records, then reads the record to its end.
    static void RecordAndSkip(const char* pszFactory, u32 uGUID, Orvan_RecordCodec& rxRecord, u32 uClassId = 0);

    static u32 GetCount();
    // Call i, 0 the oldest kept.
    static const Call& GetCall(u32 i);
    static void Clear();
};
