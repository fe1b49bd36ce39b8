/*
 * Turns the spine and head of an animated skeleton by two stored sets of angles. The constructors
 * mark the model as posable, the setters or Copy supply the angles, and UpdatePosableBones
 * multiplies the turns into the orientations in the tween store. It turns whatever pose it finds
 * there, so a fresh pose must be written between two calls or the turns add up.
 */
#include "engine/animation/Orvan_Animation_Posable.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Quat Orvan_Quat_Invert(const Orvan_Quat& q)
{
    return q.Conjugate();
}

Orvan_Quat Orvan_Quat_MultiplyByInverse(const Orvan_Quat& a, const Orvan_Quat& b)
{
    return a * b.Conjugate();
}

Orvan_Animation_Posable::Orvan_Animation_Posable(unsigned int uSkinHash) : Orvan_Animation(uSkinHash)
{
    m_bPosable = true;
}

Orvan_Animation_Posable::Orvan_Animation_Posable(const char* pszSkinName) : Orvan_Animation(pszSkinName)
{
    m_bPosable = true;
}

void Orvan_Animation_Posable::ResetAllOrientations()
{
    m_xHipOrientation = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    m_xHeadOrientation = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
}

void Orvan_Animation_Posable::Copy(const Orvan_Animation* pxSource, bool bCopySkin, bool bUnused,
                                   bool bCopyAttachments)
{
    Orvan_Animation::Copy(pxSource, bCopySkin, bUnused, bCopyAttachments);
    // A null or non-posable source leaves this model's angles as they were.
    const Orvan_Animation_Posable* pxPosable =
        pxSource != nullptr && pxSource->m_bPosable ? dynamic_cast<const Orvan_Animation_Posable*>(pxSource) : nullptr;
    if (pxPosable != nullptr)
    {
        m_xHipOrientation = pxPosable->m_xHipOrientation;
        m_xHeadOrientation = pxPosable->m_xHeadOrientation;
    }
}

void Orvan_Animation_Posable::UpdatePosableBones()
{
    const u32* puBones = GetPosableBoneIndexArray();
    if (puBones == nullptr)
        return;
    Orvan_Hierarchy_Tween& rxTween = GetTweenStore();
    const u32 uCount = rxTween.GetNumberOfBones();
    const bool bThreeSpineBones = puBones[4] != NO_BONE;
    for (u32 i = 0; i < BONE_ENTRIES; ++i)
    {
        // One index beyond the skeleton cancels the whole update before a bone has changed.
        // NO_BONE fails this test as well, except in entry 4.
        if (puBones[i] >= uCount && !(i == 4 && !bThreeSpineBones))
            return;
    }
    // Every orientation is read before any bone turns.
    Orvan_Quat axQ[BONE_ENTRIES];
    // A missing entry 4 becomes the identity, which drops out of the head's product below.
    for (u32 i = 0; i < BONE_ENTRIES; ++i)
        axQ[i] = (i == 4 && !bThreeSpineBones) ? Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f)
                                                : rxTween.m_pxBones[puBones[i]].m_xOrientation;

    struct Turn
    {
        u32 uEntry;
        float fShare;
    };
    const Turn axTurns[] = {{2, 0.1f}, {3, 0.3f}, {4, 0.6f}, {6, 1.0f}};
    for (const Turn& rxTurn : axTurns)
    {
        if (rxTurn.uEntry == 4 && !bThreeSpineBones)
            continue;
        const Orvan_Vector_3& xAngles = rxTurn.uEntry == 6 ? m_xHeadOrientation : m_xHipOrientation;
        Orvan_Quat& rxBone = rxTween.m_pxBones[puBones[rxTurn.uEntry]].m_xOrientation;
        // The inverse of the bone's model-space rotation turns the model's
        // axes into the bone's frame.
        Orvan_Quat I = rxBone.Conjugate();
        // For entry 3 the product runs through the conjugates of q3, q2, q1 and q0, the inverse of
        // the chain q0 q1 q2 q3. Taking the ancestors as they were before their turns lets the
        // shares add: a hip y of 0.5 turns three spine bones by 0.05, 0.15 and 0.3.
        for (u32 j = rxTurn.uEntry; j-- > 0;)
            I = I * axQ[j].Conjugate();
        Orvan_Vector_3 xAxisY, xAxisX;
        I.RotateVector(Orvan_Vector_3(0.0f, 1.0f, 0.0f), xAxisY);
        I.RotateVector(Orvan_Vector_3(1.0f, 0.0f, 0.0f), xAxisX);
        Orvan_Quat xTurnY, xTurnX;
        xTurnY.FromRotation(rxTurn.fShare * xAngles.y, xAxisY);
        xTurnX.FromRotation(rxTurn.fShare * xAngles.x, xAxisX);
        rxBone = rxBone * xTurnY * xTurnX;
    }
}
