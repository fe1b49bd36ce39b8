#include "engine/animation/Orvan_Hierarchy_Tween.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hierarchy_Tween::~Orvan_Hierarchy_Tween()
{
    delete[] m_pxBones;
}

bool Orvan_Hierarchy_Tween::SetNumberOfBones(u32 uCount)
{
    if (uCount == GetNumberOfBones())
        return true;
    if (uCount > MAX_BONES)
        return false;
    Orvan_Hierarchy_TweenStore_BoneData* pxBones = nullptr;
    if (uCount != 0)
    {
        pxBones = new (std::nothrow) Orvan_Hierarchy_TweenStore_BoneData[uCount];
        if (pxBones == nullptr)
            return false;
    }
    delete[] m_pxBones;
    m_pxBones = pxBones;
    m_uState = uCount << 16;
    return true;
}

Orvan_Hierarchy_TweenStore_BoneData* Orvan_Hierarchy_Tween::GetBoneData(unsigned int uBone)
{
    return uBone < GetNumberOfBones() ? &m_pxBones[uBone] : nullptr;
}

const Orvan_Hierarchy_TweenStore_BoneData* Orvan_Hierarchy_Tween::GetBoneData(unsigned int uBone) const
{
    return uBone < GetNumberOfBones() ? &m_pxBones[uBone] : nullptr;
}

void Orvan_Hierarchy_Tween::SetPositionDataValid(bool bValid)
{
    m_uState = bValid ? (m_uState | STATE_BONE_DATA_VALID) : (m_uState & ~STATE_BONE_DATA_VALID);
}

void Orvan_Hierarchy_Tween::SetPositionDataInWorldspace(bool bWorld)
{
    m_uState = bWorld ? (m_uState | STATE_WORLD_SPACE) : (m_uState & ~STATE_WORLD_SPACE);
}

void Orvan_Hierarchy_Tween::CopyFrom(const Orvan_Hierarchy_Tween& xOther)
{
    if (this == &xOther || !SetNumberOfBones(xOther.GetNumberOfBones()))
        return;
    m_uState = xOther.m_uState;
    m_xBoundingBox = xOther.m_xBoundingBox;
    for (u32 i = 0; i < GetNumberOfBones(); ++i)
        m_pxBones[i] = xOther.m_pxBones[i];
}
