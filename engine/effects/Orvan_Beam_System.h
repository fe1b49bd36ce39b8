#pragma once
// Beams: glowing textured strips between two points that face the camera,
// from a pool of 64. A beam's life runs from 1 to 0 while its colours and
// radius blend from their start to their end values and its ends travel
// along it. Callers keep a beam's id; every call with an id that names no
// live beam does nothing.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

struct Orvan_Message;

// 23 four-byte words, the layout the beam request message carries.
struct Orvan_Beam_Template
{
    static constexpr u32 SIZE = 92;

    f32 m_fStartRadius = 0.0f;
    f32 m_fEndRadius = 0.0f;
    f32 m_fNearSpeed = 0.0f;
    f32 m_fFarSpeed = 0.0f;
    f32 m_fLifeRate = 0.0f;
    u32 m_uTileHash = 0;
    i32 m_iTileHandle = -1;
    Orvan_RGBA m_xNearStart{0, 0, 0, 0};
    Orvan_RGBA m_xFarStart{0, 0, 0, 0};
    Orvan_RGBA m_xNearEnd{0, 0, 0, 0};
    Orvan_RGBA m_xFarEnd{0, 0, 0, 0};

    // From SIZE big-endian bytes.
    void Read(const u8* pucData);
};

class Orvan_Beam
{
public:
    static constexpr u32 FLAG_HOLD = 0x40000000u;
    // Additive (source alpha, one); the grapple beam switches to 1, alpha
    // blending.
    static constexpr u32 DEFAULT_TRANSLUCENCY_MODE = 5;

    void CalcCurColours(Orvan_RGBA* pxNear, Orvan_RGBA* pxFar) const;
    void CalcCurRadii(float* pfNear, float* pfFar) const;
    Orvan_Vector_3 CalcCurFarPos() const { return m_xStart + m_xDirection * m_fLength; }
    // Start, direction (normalised unless the ends meet) and length.
    void SetPositions(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xEnd);

    const Orvan_Beam_Template* m_pxTemplate = nullptr;
    u32 m_uID = 0;
    f32 m_fNearRadiusScale = 1.0f;
    f32 m_fFarRadiusScale = 1.0f;
    f32 m_fSpeedScale = 1.0f;
    f32 m_fNearAlphaScale = 1.0f;
    f32 m_fFarAlphaScale = 1.0f;
    f32 m_fLife = 1.0f;
    f32 m_fLifeRate = 0.0f;
    // Time for the next update instead of the frame step; negative: none.
    f32 m_fTimeSlice = -1.0f;
    u32 m_uTranslucencyMode = DEFAULT_TRANSLUCENCY_MODE;
    Orvan_Vector_3 m_xStart;
    Orvan_Vector_3 m_xDirection;
    f32 m_fLength = 0.0f;
    u32 m_uFlags = 0;
};

class Orvan_Beam_System
{
public:
    static constexpr u32 MAX_BEAMS = 64;
    static constexpr u16 MESSAGE_TYPE = 113;
    static constexpr u32 MESSAGE_SIZE = 120;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Looks up each template's tile by its hash (-1 when not loaded).
    static void SetupTemplates(Orvan_Beam_Template* pxTemplates, unsigned int uCount);
    // Null when the pool is full, the template has no tile, or the ends are
    // closer than 0.001. The beam keeps a pointer to the template.
    static Orvan_Beam* CreateBeam(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xEnd,
                                  const Orvan_Beam_Template& rxTemplate);
    static void DeallocateBeam(unsigned int uID);
    static Orvan_Beam* GetBeamByID(unsigned int uID);
    // Slices given before the next update add up; that update uses them in
    // place of the frame step.
    static void SetTimesliceForBeam(unsigned int uID, float fTime);
    // Message 113: a beam from the payload's ends and template, with the
    // life-rate override when above 0.
    static void HandleMessage(const Orvan_Message* pxMessage);
    static void Update();
    static void Render();

    static unsigned int GetNumActiveBeams() { return s_uNumActiveBeams; }
    static Orvan_Beam* GetActiveBeam(unsigned int uIndex)
    {
        return uIndex < s_uNumActiveBeams ? s_apxBeamPtrs[uIndex] : nullptr;
    }

    static void Project_Initialise() {}
    static void Project_Reset() {}
    static void Project_Shutdown() {}
    static void Platform_Initialise() {}
    // Forgets the beams' texture slot (the texture table goes with it).
    static void Platform_Shutdown();
    static void Platform_RenderStart();
    static void Platform_Render();
    static void Platform_RenderEnd();
    static void RenderBeam(const Orvan_Beam* pxBeam);

    static i32 s_iTiledTextureTextureID;

private:
    static void ResetPool();
    static void RemoveAt(unsigned int uIndex);
    static int FindLive(unsigned int uID);

    static Orvan_Beam s_axBeams[MAX_BEAMS];
    static Orvan_Beam* s_apxBeamPtrs[MAX_BEAMS];
    static unsigned int s_uNumActiveBeams;
    static unsigned int s_uNextBeamID;
    // Templates of message beams, owned by the pool entry that uses them
    // (the message's payload is gone after it is handled).
    static Orvan_Beam_Template s_axMessageTemplates[MAX_BEAMS];
};
