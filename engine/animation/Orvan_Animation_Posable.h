#pragma once
// A model whose spine and head turn on top of the animated pose, so that a
// character can look and aim. After the controllers have blended the whole
// skeleton, the chosen bones turn about the model's Y axis and then its X
// axis: the spine shares the hip angles from its lowest bone upward (10, 30
// and 60 per cent), the head takes the head angles whole.
#include "engine/animation/Orvan_Animation.h"

// The conjugate (-x, -y, -z, w).
Orvan_Quat Orvan_Quat_Invert(const Orvan_Quat& q);
// a times the conjugate of b.
Orvan_Quat Orvan_Quat_MultiplyByInverse(const Orvan_Quat& a, const Orvan_Quat& b);

class Orvan_Animation_Posable : public Orvan_Animation
{
public:
    // Entries of the posable bone index array: one chain from the root side
    // to the head, each entry's bone the parent of the next one's.
    static constexpr u32 BONE_ENTRIES = 7;
    static constexpr u32 NO_BONE = 0xFFFFFFFFu; // entry 4 on a two-bone spine

    explicit Orvan_Animation_Posable(unsigned int uSkinHash);
    explicit Orvan_Animation_Posable(const char* pszSkinName);
    ~Orvan_Animation_Posable() override = default;

    void Copy(const Orvan_Animation* pxSource, bool bCopySkin, bool bUnused, bool bCopyAttachments) override;
    // Seven bone indices, or null for no posed bones.
    virtual const u32* GetPosableBoneIndexArray() const = 0;
    void UpdatePosableBones() override;

    void ResetAllOrientations();
    // Radians: x about the model's X axis, y about its Y axis; z unused.
    const Orvan_Vector_3& GetHipOrient() const { return m_xHipOrientation; }
    const Orvan_Vector_3& GetHeadOrient() const { return m_xHeadOrientation; }
    void SetHipOrient(const Orvan_Vector_3& xOrientation) { m_xHipOrientation = xOrientation; }
    void SetHeadOrient(const Orvan_Vector_3& xOrientation) { m_xHeadOrientation = xOrientation; }

    Orvan_Vector_3 m_xHipOrientation{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xHeadOrientation{0.0f, 0.0f, 0.0f};
};
