#pragma once
// Animation tables: grids of animation name hashes (rows by columns) for at
// most two animation states, with optional per-cell flag bytes, kept by
// table name hash. Filled by the table chunks on the loading thread, read by
// the game's actors on the main thread.
#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_TemplateHashTree.h"

class Orvan_AnimTable
{
public:
    static constexpr u32 MAX_STATES = 2;

    Orvan_AnimTable() = default;
    ~Orvan_AnimTable();
    Orvan_AnimTable(const Orvan_AnimTable&) = delete;
    Orvan_AnimTable& operator=(const Orvan_AnimTable&) = delete;

    // The cell's animation hash; 0 outside the grid or for a state not loaded.
    u32 GetAnimHash(u32 uState, u32 uRow, u32 uColumn) const;
    // The cell's flags; the default flags without flag bytes or outside them.
    u8 GetAnimFlags(u32 uState, u32 uRow, u32 uColumn) const;
    // Frees every state's grid and flags (the table stays filed, empty).
    void Release();

    u32 m_uNameHash = 0;
    u32** m_appuStates[MAX_STATES] = {nullptr, nullptr}; // per state: rows of columns
    u8** m_ppucStateFlags = nullptr;                       // null, or per state null or rows * columns bytes
    u32 m_uNumStates = 0; // 1 + the highest state with a grid
    u32 m_uRows = 0;
    u32 m_uColumns = 0;

    static u8 s_xDefaultAnimFlags;
};

class Orvan_AnimTable_Handler
{
public:
    Orvan_AnimTable_Handler() = default;
    ~Orvan_AnimTable_Handler();
    Orvan_AnimTable_Handler(const Orvan_AnimTable_Handler&) = delete;
    Orvan_AnimTable_Handler& operator=(const Orvan_AnimTable_Handler&) = delete;

    // A new empty table, or null when the hash is taken.
    Orvan_AnimTable* AddNewTable(unsigned int uHash, unsigned int uRows, unsigned int uColumns);
    Orvan_AnimTable* GetTableByHash(unsigned int uHash) const;
    void ReleaseAll();
    u32 GetCount() const;
    Orvan_Mutex& GetMutex() { return m_xMutex; }

private:
    mutable Orvan_Mutex m_xMutex;
    Orvan_TemplateHashTree<Orvan_AnimTable> m_xTables;
};

class Orvan_AnimTable_System
{
public:
    static void Initialise() {}
    static void Reset();
    static void Shutdown();
    // The state index of a state name hash: the game's answer, with -1 read as 0.
    static unsigned int ConvertHashToAnimState(unsigned int uHash);
    static int Project_ConvertHashToAnimState(unsigned int uHash);
    // Installed by the game; answers 0 for every hash until then.
    static int (*s_pfnProjectConvertHashToAnimState)(unsigned int);

    static Orvan_AnimTable_Handler s_xHandler;
};
