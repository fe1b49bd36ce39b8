#pragma once
// Light coronas by integer handle (-1 names none). The store exists for the
// corona attachments and the light entities; coronas are not yet drawn, and
// their world-module lists are not yet computed.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Corona
{
public:
    static constexpr u32 FLAG_KEEPS_MODULE_LIST = 0x01000000u; // bit 24
    static constexpr u32 FLAG_PLACED = 0x20000000u;            // bit 29: placed this frame
    static constexpr u32 FLAG_NEEDS_PLACING = 0x40000000u;     // bit 30: drawn only when placed
    static constexpr u32 FLAG_HIDDEN = 0x80000000u;            // bit 31
    static constexpr u32 FLAG_NO_RANGE_LIMIT = 0x04000000u;    // bit 26: drawn at any distance

    // Recomputes the list of world modules that hold the corona.
    void CalculateModuleList() {}
    // Stores the place (the module list follows a move when kept) and marks
    // it placed since the last draw.
    void SetPosition(const Orvan_Vector_3& xPosition)
    {
        const bool bMoved = !(m_xPosition == xPosition);
        m_xPosition = xPosition;
        if ((m_uFlags & FLAG_KEEPS_MODULE_LIST) && bMoved)
            CalculateModuleList();
        m_uFlags |= FLAG_PLACED;
    }
    void SetFlag(u32 uFlag, bool bSet) { m_uFlags = bSet ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }

    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xDirection{0.0f, 0.0f, 1.0f};
    u32 m_uFlags = 0;
    f32 m_fSize = 1.0f;
    // Slot in the texture table; -1 for none.
    int m_iTexture = -1;
    f32 m_afColour[3] = {1.0f, 1.0f, 1.0f};
};

class Orvan_Corona_Handler
{
public:
    Orvan_Corona_Handler() = default;
    ~Orvan_Corona_Handler();
    Orvan_Corona_Handler(const Orvan_Corona_Handler&) = delete;
    Orvan_Corona_Handler& operator=(const Orvan_Corona_Handler&) = delete;

    // The corona of the handle, or null.
    Orvan_Corona* GetCorona(int iHandle) const;
    // A new corona with the default settings; its handle, or -1.
    int CreateCorona();
    // A new corona with the settings of the handle's; its handle, or -1.
    int CopyCorona(int iHandle);
    // Destroys the handle's corona; the handle becomes -1.
    void DestroyCorona(int& riHandle);
    // Takes the corona into the store; its handle, or -1 (then deleted).
    int AddCorona(Orvan_Corona* pxCorona);
    void DestroyAllCoronas();

private:
    Orvan_TemplateHashTree<Orvan_Corona*> m_xCoronas;
    int m_iNextHandle = 0;
};

class Orvan_Corona_System
{
public:
    static Orvan_Corona_Handler s_xHandler;
};
