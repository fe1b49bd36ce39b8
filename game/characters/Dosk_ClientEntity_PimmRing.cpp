/*
 * Ties one particle effect to a ring's active flag. DescribeRecord fills in place, value and
 * orientation; after that the first Update or an activate message leads to CreateEffect, and a
 * deactivate message or the destructor leads to DestroyEffect. Both helpers go by m_uEffectID,
 * where zero means no effect, so a repeated activate makes no second one.
 */
#include "game/characters/Dosk_ClientEntity_PimmRing.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "game/render/Dosk_PFX_Effect.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_PimmRing> Dosk_ClientEntity_PimmRing::s_xList(16);
const u32 Dosk_ClientEntity_PimmRing::uPIMM_RING_PFX_TEMPLATE = Orvan_GetHashID("pwing_ring_01_E");

Dosk_ClientEntity_PimmRing::Dosk_ClientEntity_PimmRing(unsigned int uGUID) : Orvan_ClientEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ClientEntity_PimmRing::~Dosk_ClientEntity_PimmRing()
{
    s_xList.Remove(this);
    DestroyEffect();
}

Dosk_ClientEntity_PimmRing* Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer(unsigned int uGUID,
                                                                              Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ClientEntity_PimmRing>(uGUID, rxRecord);
}

void Dosk_ClientEntity_PimmRing::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(1);
    Orvan_ClientEntity_Trigger::DescribeRecord(c);
    // The locals start from the present members, so a version 0 record, which has no orientation,
    // leaves m_xOrientation as it was. The ring's own members change only after a read that went
    // through whole.
    Orvan_Vector_3 xPosition = m_xPosition;
    i32 iValue = m_iRingValue;
    Orvan_Matrix_3x3 xOrientation = m_xOrientation;
    c.Vector(xPosition).I32(iValue);
    if (iVersion != 0)
        c.Matrix(xOrientation);
    if (!c.IsReading() || !c.Ok())
        return;
    m_xPosition = xPosition;
    m_iRingValue = iValue;
    m_xOrientation = xOrientation;
}

void Dosk_ClientEntity_PimmRing::CreateEffect()
{
    if (m_uEffectID == 0)
        m_uEffectID = Dosk_PFX_Effect::Create(m_xPosition, m_xOrientation, uPIMM_RING_PFX_TEMPLATE, nullptr, EFFECT_FLAGS);
}

void Dosk_ClientEntity_PimmRing::DestroyEffect()
{
    if (m_uEffectID != 0)
        Orvan_PFX_System::s_xHandler.DestroyEffect(m_uEffectID);
    m_uEffectID = 0;
}

void Dosk_ClientEntity_PimmRing::Update()
{
    // An activate message sets m_bStarted too, so a later first update returns here. A deactivate
    // that comes earlier clears m_bActive instead, and the first update then starts no effect.
    if (m_bStarted)
        return;
    m_bStarted = true;
    if (m_bActive)
        CreateEffect();
}

bool Dosk_ClientEntity_PimmRing::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage != nullptr && pxMessage->uType == Orvan_ServerEntity_Activatable::MSG_ACTIVATE)
    {
        m_bStarted = true;
        m_bActive = true;
        CreateEffect();
        return true;
    }
    if (pxMessage != nullptr && pxMessage->uType == Orvan_ServerEntity_Activatable::MSG_DEACTIVATE)
    {
        m_bActive = false;
        DestroyEffect();
        return true;
    }
    return Orvan_ClientEntity_Trigger::HandleMessage(pxMessage);
}
