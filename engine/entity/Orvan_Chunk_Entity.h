#pragma once
// The level's entity chunk: one ENTI chunk per placed entity, a header that
// names the GUID and class id, then the class's chunk buffer. Creates the
// server half and, for a few classes, the client half, through the factories
// registered for the class id (the game's before the engine's table, see
// Orvan_EntityFactories). ENTT carries editor data only.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Entity_Server;
class Orvan_ProtoSaveBlock;
class Orvan_RecordCodec;

class Orvan_Chunk_Entity : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x49544E45;
    static constexpr u32 HEADER_LENGTH = 24;
    static constexpr u32 FLAG_NO_SERVER_HALF = 1;
    static constexpr u32 FLAG_NO_CLIENT_HALF = 2;
    // Engine class ids run up to this one; the game's start at 0x8000.
    static constexpr u16 LAST_ENGINE_CLASS_ID = 76;

    u32 GetGUID() const { return m_auExtra[0]; }
    u16 GetClassId() const { return static_cast<u16>(m_auExtra[1] >> 16); }

    // Reads the body into temporary memory and creates from it.
    int Process(int iFile) const;
    // Creates the halves from this header and the body behind it (m_uSize
    // - 24 bytes). Returns 1 whatever was created; 0 only for a header
    // smaller than itself.
    int Process(const char* pcBody) const;

    // Writes a live server half into a save block; 0 when nothing was written.
    static int Create(Orvan_Entity_Server* pxEntity, Orvan_ProtoSaveBlock& rxBlock);

private:
    // Runs the factory of the class id on that side (Orvan_EntityFactories).
    void CreateHalf(int iSide, Orvan_RecordCodec& rxRecord) const;
};

// Chunk "ENTT": an entity's editor data, not read.
class Orvan_Chunk_Entity_ToolsData : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
