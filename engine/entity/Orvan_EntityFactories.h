#pragma once
// The factories that make entity halves from their records, by class id.
// The engine's own table is built in; the AI library and the game register
// theirs at start-up. A lookup asks the game's rows first, then the
// library's: the engine's table and the rows the AI library adds to it,
// which cover the engine's ids only.
#include "engine/core/Orvan_Types.h"
#include "engine/entity/Orvan_EntityRecord.h"

class Orvan_RecordCodec;

class Orvan_EntityFactories
{
public:
    enum Side
    {
        SERVER,
        CLIENT,
    };
    enum Owner
    {
        // The engine and the AI library: ids up to the last engine class id.
        LIBRARY,
        // The game: its own ids and its subclasses in place of engine classes.
        GAME,
    };
    // Makes the half of that class from the record; what it made (or the
    // null of a refused record) is the factory's own business.
    typedef void (*Factory)(u32 uGUID, u16 uClassId, Orvan_RecordCodec& rxRecord);
    struct Row
    {
        u16 uClassId;
        Factory pfnCreate;
    };

    // Adds rows, replacing an owner's earlier row for the same id.
    static void Register(Owner eOwner, Side eSide, const Row* pxRows, u32 uCount);
    // Takes an owner's rows away again.
    static void Unregister(Owner eOwner, Side eSide, const Row* pxRows, u32 uCount);
    // The factory for the id on that side, null when nobody makes it.
    static Factory Find(Side eSide, u16 uClassId);

    // A factory of the usual kind: a half of class T made with the GUID and
    // filled from the record (Orvan_EntityRecord::Create).
    template <class T> static void Create(u32 uGUID, u16, Orvan_RecordCodec& rxRecord)
    {
        (void)Orvan_EntityRecord::Create<T>(uGUID, rxRecord);
    }
    // A class's own factory of the form (GUID, record), as CreateFromChunkBuffer.
    template <auto pfnCreate> static void Call(u32 uGUID, u16, Orvan_RecordCodec& rxRecord)
    {
        (void)pfnCreate(uGUID, rxRecord);
    }
    // The same for a client class that takes the pending client GUID.
    template <class T> static void CreatePending(u32 uGUID, u16, Orvan_RecordCodec& rxRecord)
    {
        (void)Orvan_EntityRecord::CreatePending<T>(uGUID, rxRecord);
    }
};
