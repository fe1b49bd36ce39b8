#pragma once
// A fixed change that a GUI object makes to one of its drawn values while it
// is drawn in certain states, and the numbering of those values that
// modifiers and animators share.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/gui/Orvan_GUIMenu_Types.h"

class Orvan_Chunk_Stream;

enum Orvan_GUIMenu_ModifyType : u32
{
    GUIMODIFY_POSITION = 1,
    GUIMODIFY_COLOUR = 2,
    GUIMODIFY_TRANSLUCENCY = 3,
    GUIMODIFY_WIDTH = 4,
    GUIMODIFY_HEIGHT = 5,
    GUIMODIFY_TEXT = 6,
    GUIMODIFY_TEXT_X_OFFSET = 7,
    GUIMODIFY_TEXT_Y_OFFSET = 8,
    GUIMODIFY_TEXT_FLAGS = 9,
    GUIMODIFY_TEXT_ID = 10,
    GUIMODIFY_TEXT_SCALE = 11,
    GUIMODIFY_FONT = 12,
    GUIMODIFY_TEXTURE = 13,
    GUIMODIFY_UV_SET = 14,
    GUIMODIFY_ALPHA = 15,
    GUIMODIFY_WIDTH_SCALE = 16,
    GUIMODIFY_HEIGHT_SCALE = 17,
    GUIMODIFY_SCROLL_SPEED = 18,
};

// The colour word handed to the renderer: alpha, red, green, blue from the
// top byte down; each component times 255, rounded half away from zero,
// not clamped.
u32 Orvan_GUIMenu_PackColour(const Orvan_RGBA& xColour);
// The alpha byte times fScale, rounded the same way.
u32 Orvan_GUIMenu_ScaleAlpha(u32 uColour, float fScale);
// Red, green and blue of the word from the colour; alpha kept.
u32 Orvan_GUIMenu_ReplaceRGB(u32 uColour, const Orvan_RGBA& xColour);

class Orvan_GUIMenu_Modifier
{
public:
    enum MODIFIER_TYPE : u32
    {
        MODIFIER_NONE = 0,
        MODIFIER_UINT = 1,
        MODIFIER_INT = 2,
        MODIFIER_FLOAT = 3,
        MODIFIER_COLOUR = 4,
        MODIFIER_VECTOR3 = 5,
        MODIFIER_WIDE_STRING = 6,
        MODIFIER_STRING = 7,
        MODIFIER_UV_SET = 8,
        MODIFIER_TEXTURE_INDEX = 9,
    };

    Orvan_GUIMenu_Modifier() = default;
    ~Orvan_GUIMenu_Modifier() { ReleaseExistingData(); }
    Orvan_GUIMenu_Modifier(const Orvan_GUIMenu_Modifier&) = delete;
    Orvan_GUIMenu_Modifier& operator=(const Orvan_GUIMenu_Modifier& xOther)
    {
        if (&xOther != this)
            Copy(&xOther);
        return *this;
    }

    // 1, or 0 for a record of another version.
    u32 ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    void Copy(const Orvan_GUIMenu_Modifier* pxOther);
    // uChars counts the terminator (strings); otherwise unused.
    void AllocateDataSpace(MODIFIER_TYPE eType, u32 uChars);
    void ReleaseExistingData();

    u32 GetStateFlags() const { return m_uStateFlags; }
    u32 GetModifyType() const { return m_uModifyType; }
    u32 GetDataType() const { return m_uDataType; }
    bool HasData() const { return m_pData != nullptr; }
    // True when the data is of the kind the modify type reads; a modifier
    // whose data is of another kind, or that holds none, is skipped.
    bool HoldsDataForItsType() const;
    // Applies in a render mode.
    bool AppliesIn(u32 uMode) const { return (m_uStateFlags & uMode) != 0; }

    u32 GetUIntData() const;
    i32 GetIntData() const;
    i32 GetTextureIndexData() const { return GetIntData(); }
    f32 GetFloatData() const;
    Orvan_RGBA GetColourData() const;
    Orvan_Vector_3 GetVector3Data() const;
    const Orvan_WChar* GetUnicodeCharStringData() const;
    const char* GetCharStringData() const;
    const f32* GetUVSetData() const;

    // Set by code (tests and run-time objects).
    void Set(u32 uStateFlags, u32 uModifyType) { m_uStateFlags = uStateFlags, m_uModifyType = uModifyType; }
    void SetFloat(f32 f);
    void SetUInt(u32 u);
    void SetInt(i32 i);
    void SetColour(const Orvan_RGBA& x);
    void SetVector3(const Orvan_Vector_3& x);
    void SetUVSet(const f32 af[4]);
    void SetWideString(const Orvan_WChar* psz);
    void SetString(const char* psz);

    static constexpr u32 TEXTURE_FLAGS = 0x30006028;
    // Adds a GUI texture in the current reset group: its index, -1 when
    // refused; indices inside the flag table get the GUI flag word.
    static i32 AddGUITexture(const char* pszName);

private:
    u32 m_uStateFlags = 2;
    u32 m_uModifyType = 0;
    u32 m_uDataType = 0;
    void* m_pData = nullptr;
    u32 m_uDataBytes = 0;
};
