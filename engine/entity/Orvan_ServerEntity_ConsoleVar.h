#pragma once
// The server half of a console-variable entity. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_Chunk_Stream;

class Orvan_ServerEntity_ConsoleVar : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 74;

    explicit Orvan_ServerEntity_ConsoleVar(unsigned int uGUID);
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) override;
};
