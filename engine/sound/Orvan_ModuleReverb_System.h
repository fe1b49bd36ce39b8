#pragma once
// Module reverb: a reverb type for each module of the level and a default,
// from the level's MRVB chunk. The sound system asks for the type at each
// listener.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;
class Orvan_Vector_3;

class Orvan_ModuleReverb_Handler
{
public:
    ~Orvan_ModuleReverb_Handler() { delete[] m_piModuleReverbTypes; }
    // Frees any table (the default type goes back to 0) and makes one of
    // iCount entries, each -1.
    void AllocateModuleData(int iCount);
    void FreeModuleData();
    // Nothing without a table or for a module outside it.
    void SetModuleReverbType(int iModule, int iType);

    i32 m_iDefaultReverbType = 0;
    i32 m_iModuleCount = 0;
    i32* m_piModuleReverbTypes = nullptr;
};

class Orvan_ModuleReverb_System
{
public:
    static void Initialise() {}
    static void Reset();
    static void Shutdown();
    // The reverb type that applies at a position; null for a null position.
    static const i32* GetReverbSettings(const Orvan_Vector_3* pxPosition);

    static Orvan_ModuleReverb_Handler s_xHandler;
};

// Chunk "MRVB": a default reverb type, then one per module of the level.
class Orvan_Chunk_ModuleReverb : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 24;
    u32 GetEntryCount() const { return m_auExtra[0]; }
    i32 GetDefaultReverbType() const { return static_cast<i32>(m_auExtra[1]); }
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
