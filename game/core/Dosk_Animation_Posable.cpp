/*
 * Adds the hip and head angles to a character's animated pose by turning a few bones in the tween
 * store. UpdatePosableBones picks a layout by bone count, then walks its table, giving each listed
 * bone its share of the yaw and then of the pitch. The bool arrays mark which lower-numbered bones
 * count as links in a posed bone's chain. Results are written back at once, so a later bone's
 * chain already includes the turns of earlier ones.
 */
#include "game/core/Dosk_Animation_Posable.h"

#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const bool Dosk_Animation_Posable::abDOSK_BONES_NEEDTOMULTIPLY[16] = {
    true, true, false, false, true, true, false, false, true, true, false, false, false, false, false, false};
const Dosk_Animation_Posable::PosingRecord Dosk_Animation_Posable::s_axPosingData[4] = {
    {4, 0.5f}, {5, 0.5f}, {9, 1.0f}, {16, -1.0f}};
const bool Dosk_Animation_Posable::abDOSK_BONES_WIBB_NEEDTOMULTIPLY[9] = {true,  false, false, false, true,
                                                                        false, false, false, false};
const Dosk_Animation_Posable::PosingRecord Dosk_Animation_Posable::s_axWibbPosingData[2] = {{4, 1.0f}, {9, -1.0f}};

void Dosk_Animation_Posable::UpdatePosableBones()
{
    const Orvan_Hierarchy_Skin* pxSkin = GetSkin();
    if (pxSkin == nullptr || pxSkin->GetNumberOfBones() < 9)
        return;
    const bool bSmall = pxSkin->GetNumberOfBones() == 9;
    const PosingRecord* pxTable = bSmall ? s_axWibbPosingData : s_axPosingData;
    const bool* pbChain = bSmall ? abDOSK_BONES_WIBB_NEEDTOMULTIPLY : abDOSK_BONES_NEEDTOMULTIPLY;
    // Bones up to this number take the hip angles and the rest take the head's. With 0, the small
    // layout's bone 4 follows the head and the hip angles go unused.
    const u32 uHipLimit = bSmall ? 0 : 8;
    Orvan_Hierarchy_Tween& rxTween = GetTweenStore();
    const Orvan_Vector_3& xHip = m_xHipOrientation;
    const Orvan_Vector_3& xHead = m_xHeadOrientation;
    // In the main layout a hip yaw of 0.4 gives bones 4 and 5 a turn of 0.2 each, while bone 9
    // takes the whole head angle.
    for (const PosingRecord* r = pxTable; r->fShare != -1.0f; ++r)
    {
        Orvan_Hierarchy_TweenStore_BoneData* pxBone = rxTween.GetBoneData(r->uBone);
        if (pxBone == nullptr)
            continue;
        const bool bHip = r->uBone <= uHipLimit;
        const Orvan_Vector_3& xAngles = bHip ? xHip : xHead;
        // The hip pitch axis is the X axis turned by the full hip yaw, not by the bone's share: at
        // zero yaw it is (1, 0, 0), at a quarter turn (0, 0, -1).
        const Orvan_Vector_3 xPitchAxis =
            bHip ? Orvan_Vector_3(std::cos(xHip.y), 0.0f, -std::sin(xHip.y)) : Orvan_Vector_3(1.0f, 0.0f, 0.0f);
        const struct
        {
            f32 fAngle;
            Orvan_Vector_3 xAxis;
        } axTurns[2] = {{r->fShare * xAngles.y, Orvan_Vector_3(0.0f, 1.0f, 0.0f)}, {r->fShare * xAngles.x, xPitchAxis}};
        for (const auto& t : axTurns)
        {
            if (t.fAngle == 0.0f)
                continue;
            Orvan_Quat q = pxBone->m_xOrientation;
            // The inverse of the bone's model-space turn along its chain.
            Orvan_Quat I = q.Conjugate();
            // Walks down from the nearest link, multiplying by each inverse in turn. For bone 5
            // the marked links are 4, 1 and 0, which gives the inverse of q0 q1 q4 q5 and so takes
            // a model-space axis into the bone's own frame.
            for (int j = static_cast<int>(r->uBone) - 1; j >= 0; --j)
            {
                const Orvan_Hierarchy_TweenStore_BoneData* pxLink = rxTween.GetBoneData(static_cast<u32>(j));
                if (pbChain[j] && pxLink != nullptr)
                    I = Orvan_Quat_MultiplyByInverse(I, pxLink->m_xOrientation);
            }
            Orvan_Vector_3 v;
            I.RotateVector(t.xAxis, v);
            const f32 s = std::sin(0.5f * t.fAngle);
            // Multiplying on the right turns the bone in its own frame, which is why the axis was
            // first brought into that frame.
            q = q * Orvan_Quat(v.x * s, v.y * s, v.z * s, std::cos(0.5f * t.fAngle));
            pxBone->m_xOrientation = q;
        }
    }
}
