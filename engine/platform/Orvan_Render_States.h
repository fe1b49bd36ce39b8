#pragma once
// The render-state cache: the last value of every render state the engine
// sets through it. Set* always programs the graphics hardware and stores the
// value (SetTextureIndex alone compares first); Request* programs only on a
// change. One object, Orvan_Render::CurrentStates; only the thread that holds
// the rendering mutex uses it.
#include "engine/core/Orvan_Types.h"

// Blend equations: 0 opaque, 1 alpha blending, 2 to 9 the other blends of
// the table in the implementation; above 9 stored only.
enum ORVAN_TRANSLUCENCY_MODE : u32
{
    ORVAN_TRANSLUCENCY_NONE = 0,
    ORVAN_TRANSLUCENCY_ALPHA = 1,
    ORVAN_TRANSLUCENCY_SUBTRACTIVE = 2,
    ORVAN_TRANSLUCENCY_MULTIPLY = 3,
    ORVAN_TRANSLUCENCY_MULTIPLY_2X = 4,
    ORVAN_TRANSLUCENCY_ADDITIVE = 5,
    ORVAN_TRANSLUCENCY_INVERSE_MULTIPLY = 6,
    ORVAN_TRANSLUCENCY_INVISIBLE = 7,
    ORVAN_TRANSLUCENCY_DESTINATION_ALPHA = 8,
    ORVAN_TRANSLUCENCY_MULTIPLY_ADD = 9,
};

// 0 less or equal, 1 always, 2 equal; others stored and program nothing.
enum ORVAN_ZBUFFERCMP_ID : u32
{
    ORVAN_ZBUFFERCMP_LESSEQUAL = 0,
    ORVAN_ZBUFFERCMP_ALWAYS = 1,
    ORVAN_ZBUFFERCMP_EQUAL = 2,
};

// 0 none, 1 back faces, 2 front faces; any other value culls nothing.
enum ORVAN_CULLMODE_ID : u32
{
    ORVAN_CULLMODE_NONE = 0,
    ORVAN_CULLMODE_BACK = 1,
    ORVAN_CULLMODE_FRONT = 2,
};

enum ORVAN_TEXTUREOP_ID : u32
{
    ORVAN_TEXTUREOP_MODULATE = 0,
};

class Orvan_Render_States
{
public:
    static constexpr int NUM_STAGES = 4;
    // A stage marked stale binds on its next request whatever it holds.
    static constexpr int STALE_TEXTURE = -2;

    void SetTextureIndex(int iStage, int iSlot);
    void SetWireFrameMode(bool) {}
    void SetDitheringMode(bool bOn);
    void SetZBufferEnabled(bool bOn);
    void SetZBufferCompareMode(ORVAN_ZBUFFERCMP_ID eCompare);
    void SetZBufferWriteEnabled(bool bOn);
    void SetAlphaBlending(bool bOn) { m_bAlphaBlending = bOn; }
    void SetTranslucencyMode(ORVAN_TRANSLUCENCY_MODE eMode);
    void SetTextureOpMode(ORVAN_TEXTUREOP_ID) {}
    // Reads the reference from m_uAlphaTestReference.
    void SetAlphaTest(bool bOn);
    void SetDynamicLights(bool) {}
    void SetCullMode(ORVAN_CULLMODE_ID eMode);

    void RequestTextureIndex(int iStage, int iSlot);
    void RequestTranslucencyMode(ORVAN_TRANSLUCENCY_MODE eMode);
    void RequestZBufferWriteEnabled(bool bOn);
    void RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_ID eCompare);
    void RequestZBufferEnabled(bool bOn);
    void RequestCullMode(ORVAN_CULLMODE_ID eMode);
    void RequestAlphaTest(bool bOn, int iReference);

    // Every state set unconditionally, in the fixed order, then the stored
    // alpha reference becomes 10 (the test was applied with the old one).
    void Prime();

    // A stage outside 0 to 3 has no record: it reads as stale.
    int GetTextureIndex(int iStage) const
    {
        return iStage >= 0 && iStage < NUM_STAGES ? m_aiTextureIndex[iStage] : STALE_TEXTURE;
    }

    int m_aiTextureIndex[NUM_STAGES] = {};
    bool m_bDithering = false;
    bool m_bZBufferEnabled = false;
    ORVAN_ZBUFFERCMP_ID m_eZBufferCompare = ORVAN_ZBUFFERCMP_LESSEQUAL;
    bool m_bZBufferWrite = false;
    bool m_bAlphaBlending = false;
    ORVAN_TRANSLUCENCY_MODE m_eTranslucencyMode = ORVAN_TRANSLUCENCY_NONE;
    bool m_bAlphaTest = false;
    ORVAN_CULLMODE_ID m_eCullMode = ORVAN_CULLMODE_NONE;
    u32 m_uAlphaTestReference = 0;

private:
    void ApplyZBufferMode() const;
};
