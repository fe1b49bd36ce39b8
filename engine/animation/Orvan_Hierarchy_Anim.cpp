#include "engine/animation/Orvan_Hierarchy_Anim.h"

#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"

#include <cmath>
#include <new>
#include <utility>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

static constexpr ORVAN_RESOURCE_TYPE ANIMATION_RESOURCE = 2;

Orvan_Hierarchy_Bone_Anim::~Orvan_Hierarchy_Bone_Anim()
{
    delete[] m_pxKeys;
    delete[] m_pxPositions;
}

Orvan_Hierarchy_Anim::~Orvan_Hierarchy_Anim()
{
    Release();
}

void Orvan_Hierarchy_Anim::Release()
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    delete[] m_pxBoneAnims;
    delete[] m_pfMovementScales;
    delete[] m_pxFlagRanges;
    delete[] m_pxSoundKeys;
    delete[] m_pxSounds;
    delete[] m_pxCompressedAnims;
    delete[] m_puPackedRotations;
    delete[] m_puKeyTimes;
    delete[] m_pxPositions;
    delete m_pxBoundingBox;
    m_pxBoneAnims = nullptr;
    m_pfMovementScales = nullptr;
    m_pxFlagRanges = nullptr;
    m_pxSoundKeys = nullptr;
    m_pxSounds = nullptr;
    m_pxCompressedAnims = nullptr;
    m_puPackedRotations = nullptr;
    m_puKeyTimes = nullptr;
    m_pxPositions = nullptr;
    m_pxBoundingBox = nullptr;
}

Orvan_Hierarchy_Anim::Orvan_Hierarchy_Anim(Orvan_Hierarchy_Anim&& rxOther) noexcept
{
    *this = std::move(rxOther);
}

Orvan_Hierarchy_Anim& Orvan_Hierarchy_Anim::operator=(Orvan_Hierarchy_Anim&& o) noexcept
{
    if (this == &o)
        return *this;
    Release();
    m_xName = o.m_xName;
    m_uNameHash = o.m_uNameHash;
    m_uNumBones = o.m_uNumBones;
    m_fDuration = o.m_fDuration;
    m_fMovementSpeed = o.m_fMovementSpeed;
    m_fSecondMovementValue = o.m_fSecondMovementValue;
    m_bDelta = o.m_bDelta;
    m_bRestRelativePositions = o.m_bRestRelativePositions;
    m_bRestRelativeRotations = o.m_bRestRelativeRotations;
    m_pxBoneAnims = std::exchange(o.m_pxBoneAnims, nullptr);
    m_pfMovementScales = std::exchange(o.m_pfMovementScales, nullptr);
    m_uMovementScaleBone = o.m_uMovementScaleBone;
    m_uNumFlagRanges = o.m_uNumFlagRanges;
    m_pxFlagRanges = std::exchange(o.m_pxFlagRanges, nullptr);
    m_uNumSoundKeys = o.m_uNumSoundKeys;
    m_pxSoundKeys = std::exchange(o.m_pxSoundKeys, nullptr);
    m_uNumSounds = o.m_uNumSounds;
    m_pxSounds = std::exchange(o.m_pxSounds, nullptr);
    m_bHasMovementBone = o.m_bHasMovementBone;
    m_pxCompressedAnims = std::exchange(o.m_pxCompressedAnims, nullptr);
    m_uNumPackedKeys = o.m_uNumPackedKeys;
    m_uNumPositions = o.m_uNumPositions;
    m_puPackedRotations = std::exchange(o.m_puPackedRotations, nullptr);
    m_puKeyTimes = std::exchange(o.m_puKeyTimes, nullptr);
    m_pxPositions = std::exchange(o.m_pxPositions, nullptr);
    m_pxBoundingBox = std::exchange(o.m_pxBoundingBox, nullptr);
    m_fBoundingRadius = o.m_fBoundingRadius;
    m_fFraction = o.m_fFraction;
    o.m_xName.Clear();
    o.m_uNameHash = 0;
    o.m_uNumBones = 1;
    o.m_fDuration = o.m_fMovementSpeed = o.m_fSecondMovementValue = 0.0f;
    o.m_bDelta = o.m_bRestRelativePositions = o.m_bRestRelativeRotations = 0;
    o.m_uMovementScaleBone = o.m_uNumFlagRanges = o.m_uNumSoundKeys = o.m_uNumSounds = 0;
    o.m_bHasMovementBone = 0;
    o.m_uNumPackedKeys = o.m_uNumPositions = 0;
    o.m_fBoundingRadius = o.m_fFraction = 0.0f;
    return *this;
}

void Orvan_Hierarchy_Anim::SetBB(const Orvan_Bounding_Box* pxBox)
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    if (pxBox == nullptr)
    {
        delete m_pxBoundingBox;
        m_pxBoundingBox = nullptr;
        m_fBoundingRadius = 0.0f;
        return;
    }
    if (m_pxBoundingBox == nullptr)
        m_pxBoundingBox = new (std::nothrow) Orvan_Bounding_Box;
    if (m_pxBoundingBox == nullptr)
        return;
    *m_pxBoundingBox = *pxBox;
    m_fBoundingRadius = 0.5f * Orvan_Vector_3(pxBox->fMaxX - pxBox->fMinX, pxBox->fMaxY - pxBox->fMinY,
                                              pxBox->fMaxZ - pxBox->fMinZ)
                                   .Length();
}

const Orvan_Hierarchy_Sound* Orvan_Hierarchy_Anim::GetSoundPropertiesFromAnimSoundID(int iID) const
{
    if (m_pxSounds == nullptr)
        return nullptr;
    return GetSoundPropertiesFromAnimSoundIDMain(static_cast<int>(m_uNumSounds), m_pxSounds, iID);
}
