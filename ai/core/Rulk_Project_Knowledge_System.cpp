#include "ai/core/Rulk_Project_Knowledge_System.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_World.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Rulk_Project_Knowledge_System::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iGameVersion = c.Version(1);
    Rulk_Knowledge_System_Standard::DescribeRecord(c);
    if (!c.IsReading() || iGameVersion != 0)
        return;
    if (m_pxGameHearing)
        m_pxGameHearing->DescribeRecord(c);
    if (m_pxGameTouch)
        m_pxGameTouch->DescribeRecord(c);
    if (m_pxGameVision)
        m_pxGameVision->DescribeRecord(c);
}

void Rulk_Project_Knowledge_System::Initialise()
{
    Rulk_Knowledge_System_Standard::Initialise();
    m_pxGameVision = static_cast<Rulk_Project_Sense_Vision*>(m_pxVision);
    m_pxGameHearing = static_cast<Rulk_Project_Sense_Hearing*>(m_pxHearing);
    m_pxGameTouch = static_cast<Rulk_Project_Sense_Touch*>(m_pxTouch);
}

void Rulk_Project_Knowledge_System::Shutdown()
{
    Rulk_Knowledge_System_Standard::Shutdown();
    m_pxGameVision = nullptr;
    m_pxGameHearing = nullptr;
    m_pxGameTouch = nullptr;
}

void Rulk_Project_Knowledge_System::Update(float fElapsed)
{
    const Rulk_Project_Actor* pxActor = m_pxBrain->GetActor();
    const Orvan_Vector_3 xPosition = pxActor->GetPosition();
    const Orvan_Vector_3 xFacing = pxActor->GetOrientation().GetForward();
    Rulk_Sense* const apxSenses[] = {m_pxGameHearing, m_pxGameTouch, m_pxGameVision};
    for (Rulk_Sense* pxSense : apxSenses)
    {
        if (!pxSense)
            continue;
        pxSense->SetPosition(xPosition);
        pxSense->SetFacing(xFacing);
    }
    Rulk_Knowledge_System_Standard::Update(fElapsed);
}

Rulk_Sense_Vision* Rulk_Project_Knowledge_System::CreateVisionSense()
{
    return new (std::nothrow) Rulk_Project_Sense_Vision(this);
}

Rulk_Sense_Hearing* Rulk_Project_Knowledge_System::CreateHearingSense()
{
    return new (std::nothrow) Rulk_Project_Sense_Hearing(this);
}

Rulk_Sense_Touch* Rulk_Project_Knowledge_System::CreateTouchSense()
{
    return new (std::nothrow) Rulk_Project_Sense_Touch(this);
}

void Rulk_Project_Knowledge_System::CreateTouchKnowledge(u32 uGUID, u32 uClassification, float fAmount,
                                                         const Orvan_Vector_3& xPosition,
                                                         const Orvan_Vector_3& xDirection, u32 uType)
{
    if (m_pxGameTouch)
        m_pxGameTouch->NewTouchData(uGUID, uClassification, fAmount, xPosition, xDirection, uType);
}

void Rulk_Project_Knowledge_System::DestroyKnowledgeByGuid(u32 uGUID)
{
    if (m_pxGameVision)
        m_pxGameVision->DestroyKnowledgeByGuid(uGUID);
    if (m_pxGameHearing)
        m_pxGameHearing->DestroyKnowledgeByGuid(uGUID);
    if (m_pxGameTouch)
        m_pxGameTouch->DestroyKnowledgeByGuid(uGUID);
}

void Rulk_Project_Knowledge_System::DestroyAllKnowledge()
{
    if (m_pxVision)
        m_pxVision->DestroyAllKnowledge();
    if (m_pxHearing)
        m_pxHearing->DestroyAllKnowledge();
    if (m_pxTouch)
        m_pxTouch->DestroyAllKnowledge();
}

const Rulk_Project_Actor* Rulk_Project_Knowledge_System::GetInformedHostile(const Orvan_Message* pxMessage,
                                                                            i32 iSense) const
{
    if (!pxMessage->HasData(8) || Orvan_BE_ReadI32(pxMessage->GetData() + 4) != iSense)
        return nullptr;
    const u32 uTarget = Orvan_BE_ReadU32(pxMessage->GetData());
    const Rulk_Project_Actor* pxTarget = uTarget == 999 ? nullptr : Rulk_Project_World::Get().FindActor(uTarget);
    const Rulk_Project_Actor* pxOwner = m_pxBrain->GetActor();
    if (!pxTarget || !pxOwner || !pxOwner->IsHostileTowards(pxTarget->GetAllegiance()))
        return nullptr;
    return pxTarget;
}
