#pragma once
// Line-of-sight queries: the input and output records every ray test takes,
// and the engine's entry points over the environment and the entities.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_LOS_InputData
{
public:
    static constexpr u32 OPTION_ROTATED_BOXES = 0x80000000u;
    static constexpr u32 OPTION_SPHERES_ONLY = 0x40000000u;
    static constexpr u32 OPTION_SCALED_BONE_BOXES = 0x20000000u;
    static constexpr u32 OPTION_TWO_SIDED_FACES = 0x10000000u;
    static constexpr u32 TEST_FOR_EVERYTHING = 0xFFFFFFFFu;
    static constexpr u32 DEFAULT_FLAGS_TO_IGNORE = 8;

    Orvan_LOS_InputData() = default;
    Orvan_LOS_InputData(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, unsigned int uGuidToIgnore,
                        float fMaxFraction)
    {
        Initialise(xStart, xDelta, uGuidToIgnore, fMaxFraction);
    }

    // The ray is start + t * delta, delta a unit direction and the max
    // fraction the ray's length.
    void Initialise(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, unsigned int uGuidToIgnore,
                    float fMaxFraction)
    {
        Initialise(xStart, xDelta, uGuidToIgnore, fMaxFraction, false, DEFAULT_FLAGS_TO_IGNORE);
    }
    void Initialise(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, unsigned int uGuidToIgnore,
                    float fMaxFraction, bool bRotatedBoxes)
    {
        Initialise(xStart, xDelta, uGuidToIgnore, fMaxFraction, bRotatedBoxes, DEFAULT_FLAGS_TO_IGNORE);
    }
    void Initialise(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, unsigned int uGuidToIgnore,
                    float fMaxFraction, bool bRotatedBoxes, unsigned int uPolyFlagsToIgnore)
    {
        m_xStart = xStart;
        m_xDelta = xDelta;
        m_uGuidToIgnore = uGuidToIgnore;
        m_fMaxFraction = fMaxFraction;
        m_uOptions = bRotatedBoxes ? OPTION_ROTATED_BOXES : 0;
        m_uPolyFlagsToIgnore = uPolyFlagsToIgnore;
        m_uPolyFlagsToTestFor = TEST_FOR_EVERYTHING;
    }

    Orvan_Vector_3 m_xStart{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xDelta{0.0f, 0.0f, 0.0f};
    // Read only with OPTION_SCALED_BONE_BOXES.
    Orvan_Vector_3 m_xBoneBoxScale{1.0f, 1.0f, 1.0f};
    u32 m_uGuidToIgnore = 999;
    f32 m_fMaxFraction = 1.0f;
    u32 m_uOptions = 0;
    u32 m_uPolyFlagsToIgnore = DEFAULT_FLAGS_TO_IGNORE;
    // Every value but TEST_FOR_EVERYTHING accepts only environment faces
    // sharing a bit with it.
    u32 m_uPolyFlagsToTestFor = TEST_FOR_EVERYTHING;
};

class Orvan_LOS_OutputData
{
public:
    // Every test writes only for a hit nearer than the fraction.
    f32 m_fFraction = 1.0f;
    u32 m_uGUID = 0;
    i32 m_iBoneIndex = -1;
    i32 m_iAttachmentID = -1;
    u16 m_uFlags = 0;
    u16 m_uMaterial = 0xFFFF;
    Orvan_Vector_3 m_xNormal{0.0f, 0.0f, 0.0f};
    u8 m_ucEnvironmentHit = 0;
    u8 m_ucStartInside = 0;
    // Valid only with the environment-hit byte set.
    u32 m_uFaceID = 0;
};

// The engine's ray queries. Each fills one shared output and returns it: a
// result holds until the next query, so callers copy what they keep.
class Orvan_LOS
{
public:
    static Orvan_LOS_OutputData* TestAgainstEnvironment(const Orvan_LOS_InputData* pxInput);
    static Orvan_LOS_OutputData* TestAgainstEntities(const Orvan_LOS_InputData* pxInput);
    // The environment, then the entities; an entity nearer than any face
    // clears the environment hit.
    static Orvan_LOS_OutputData* TestAgainstEverything(const Orvan_LOS_InputData* pxInput);

    static Orvan_LOS_OutputData s_xData;
    static u32 s_uLOSTestCount;
    // The running query's flag sets, read by the environment's face test.
    static u32 s_uPolyFlagsToIgnore;
    static u32 s_uPolyFlagsToTestFor;

private:
    static void Begin(const Orvan_LOS_InputData* pxInput);
};
