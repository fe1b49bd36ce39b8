#pragma once
// Prebuilt graphics display lists held in the second memory bank: the mesh
// loaders read them from files into blocks and the renderers call them.
#include "engine/core/Orvan_Types.h"

class Orvan_GX_DisplayList
{
public:
    // A write cursor into a list's data.
    class Iterator
    {
    public:
        explicit Iterator(u8* pucCursor = nullptr) : m_pucCursor(pucCursor) {}
        // Reads uBytes from the open file at the cursor and moves past them.
        bool ReadFromFile(int iFile, unsigned int uBytes);
        // With bPad, zero bytes (no-operations) up to the next multiple of 32
        // counted from the list's start; a full 32 when already there.
        void Finalize(Orvan_GX_DisplayList& rxList, bool bPad);
        u8* m_pucCursor;
    };

    u32 m_uSize = 0;
    u8* m_pucData = nullptr;
};

class Orvan_GX_DisplayListBlock
{
public:
    class Iterator
    {
    public:
        explicit Iterator(u8* pucCursor = nullptr) : m_pucCursor(pucCursor) {}
        void Finalize(Orvan_GX_DisplayListBlock&) {}
        u8* m_pucCursor;
    };

    Orvan_GX_DisplayListBlock() = default;
    ~Orvan_GX_DisplayListBlock() { Release(); }
    Orvan_GX_DisplayListBlock(const Orvan_GX_DisplayListBlock&) = delete;
    Orvan_GX_DisplayListBlock& operator=(const Orvan_GX_DisplayListBlock&) = delete;

    // Frees the old data and allocates uSize bytes, 32-byte aligned; with
    // bPad 32 - (uSize mod 32) more (a full 32 when aligned). A failed
    // allocation leaves the block empty.
    void Initialise(unsigned int uSize, bool bPad);
    void Release();

    u32 m_uSize = 0;
    u8* m_pucData = nullptr;
};
