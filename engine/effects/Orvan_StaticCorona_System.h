#pragma once
// Static coronas: the level's records (the CRNA chunk), each with its corona
// in the corona store while its texture is set.
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"

#include <vector>

class Orvan_Chunk_Stream;

class Orvan_StaticCorona
{
public:
    static constexpr u32 FLAG_NOT_LOADED = 0x00000001u;

    // Makes the record's corona match the record: none while the texture is
    // -1, else made when missing and given the record's values.
    void UpdateCorona();

    f32 m_afColour[3] = {1.0f, 1.0f, 1.0f};
    f32 m_fSize = 0.5f;
    int m_iTexture = -1;
    f32 m_fVolumetricDepthScale = 0.0f;
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xDirection{0.0f, 0.0f, 1.0f};
    // Bit 0: not loaded; bits 31, 30, 29, 28: the corona's 28, 26, 25, 24.
    u32 m_uFlags = 0x80000001u;
    int m_iCorona = -1;
};

class Orvan_StaticCorona_Handler
{
public:
    // n more records with the new-record values.
    bool IncreaseAllocation(int iCount);
    // n more records marked loaded; the index of the first.
    int AllocateOnLoad(int iCount);
    // The loaded record at the index, or null.
    Orvan_StaticCorona* GetCorona(int iIndex);
    // Destroys every record's corona and frees the records.
    void Clear();
    int GetCount() const { return static_cast<int>(m_xRecords.size()); }

private:
    std::vector<Orvan_StaticCorona> m_xRecords;
    int m_iHandedOut = 0;
};

class Orvan_StaticCorona_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    static Orvan_StaticCorona_Handler s_xHandler;
};

// Chunk "CRNA": static coronas, versions 0 to 4; a second chunk appends.
class Orvan_Chunk_Corona : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
