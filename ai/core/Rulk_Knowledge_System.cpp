/*
 * Supplies knowledge records from one shared pool and drives one set of vision, hearing and touch
 * senses. CreateMempool must run before NewRecord can succeed, and ReleaseRecord gives a record
 * back to the pool. In the standard system Initialise makes the senses; blueprint set-up, updates,
 * messages and saved records then reach them until Shutdown destroys them. A sense whose pointer
 * is null is passed over at each of these steps.
 */
#include "ai/core/Rulk_Knowledge_System.h"

#include "ai/core/Rulk_Sense_Hearing.h"
#include "ai/core/Rulk_Sense_Touch.h"
#include "ai/core/Rulk_Sense_Vision.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ResizingMempool* Rulk_Knowledge_System::s_pxKnowledgeMempool = nullptr;
i32 Rulk_Knowledge_System::s_iMempoolPageSize = 8;
u32 Rulk_Knowledge_System::s_uCurrentKnowledgeID = 0;

void Rulk_Knowledge_System::CreateMempool()
{
    if (!s_pxKnowledgeMempool)
        s_pxKnowledgeMempool =
            new (std::nothrow) Orvan_ResizingMempool(static_cast<u32>(s_iMempoolPageSize), sizeof(Rulk_Knowledge));
}

void Rulk_Knowledge_System::DestroyMempool()
{
    // Nulling the pointer makes NewRecord return null and ReleaseRecord do nothing until
    // CreateMempool is called again.
    delete s_pxKnowledgeMempool;
    s_pxKnowledgeMempool = nullptr;
}

Rulk_Knowledge* Rulk_Knowledge_System::NewRecord()
{
    if (!s_pxKnowledgeMempool)
        return nullptr;
    void* pMemory = s_pxKnowledgeMempool->Allocate();
    if (!pMemory)
        return nullptr;
    // The constructor puts the defaults back into memory that may have held an earlier record, for
    // example 999 in uGUID. The counter is raised before use, so ids start at 1, and a failed
    // allocation uses none up.
    Rulk_Knowledge* pxRecord = new (pMemory) Rulk_Knowledge();
    pxRecord->uID = ++s_uCurrentKnowledgeID;
    return pxRecord;
}

void Rulk_Knowledge_System::ReleaseRecord(Rulk_Knowledge* pxRecord)
{
    if (pxRecord && s_pxKnowledgeMempool)
        s_pxKnowledgeMempool->Free(pxRecord);
}

void Rulk_Knowledge_System::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_RecordCodec xCodec = Orvan_RecordCodec::StreamReader(rxStream);
    DescribeRecord(xCodec);
}

void Rulk_Knowledge_System::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_RecordCodec xCodec = Orvan_RecordCodec::StreamWriter(rxStream);
    const_cast<Rulk_Knowledge_System*>(this)->DescribeRecord(xCodec);
}

// The standard system.

void Rulk_Knowledge_System_Standard::InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint)
{
    // The senses exist only after Initialise; called earlier, this configures nothing.
    if (m_pxVision)
        m_pxVision->InitialiseFromBlueprint(rxBlueprint);
    if (m_pxHearing)
        m_pxHearing->InitialiseFromBlueprint(rxBlueprint);
    if (m_pxTouch)
        m_pxTouch->InitialiseFromBlueprint(rxBlueprint);
}

void Rulk_Knowledge_System_Standard::DescribeRecord(Orvan_RecordCodec& c)
{
    Rulk_Sense* const apxSenses[] = {m_pxVision, m_pxHearing, m_pxTouch};
    const i32 iVersion = c.Version(RECORD_VERSION);
    for (Rulk_Sense* pxSense : apxSenses)
    {
        // Nothing is written here to mark a missing sense, so a record must be read with the same
        // senses present as when it was written.
        if (!pxSense)
            continue;
        if (iVersion == 1)
            pxSense->DescribeRecord(c);
        else if (iVersion == 0)
            pxSense->DescribeLibraryRecord(c);
    }
}

void Rulk_Knowledge_System_Standard::Initialise()
{
    // A second Initialise keeps the senses it finds (and what they know).
    if (!m_pxVision)
        m_pxVision = CreateVisionSense();
    if (!m_pxHearing)
        m_pxHearing = CreateHearingSense();
    if (!m_pxTouch)
        m_pxTouch = CreateTouchSense();
}

void Rulk_Knowledge_System_Standard::Update(float fElapsed)
{
    if (m_pxVision)
        m_pxVision->Update(fElapsed);
    if (m_pxHearing)
        m_pxHearing->Update(fElapsed);
    if (m_pxTouch)
        m_pxTouch->Update(fElapsed);
}

void Rulk_Knowledge_System_Standard::Shutdown()
{
    // These are virtual calls, and from the destructor they would no longer reach a derived
    // class's overrides. The versions below null the pointer, so a second Shutdown deletes only
    // null.
    DestroyVisionSense(m_pxVision);
    DestroyHearingSense(m_pxHearing);
    DestroyTouchSense(m_pxTouch);
}

bool Rulk_Knowledge_System_Standard::HandleMessage(const Orvan_Message* pxMessage)
{
    bool bHandled = false;
    // The call stands left of the || so that it is not skipped: when vision returns true, hearing
    // and touch still get the message.
    if (m_pxVision)
        bHandled = m_pxVision->HandleMessage(pxMessage) || bHandled;
    if (m_pxHearing)
        bHandled = m_pxHearing->HandleMessage(pxMessage) || bHandled;
    if (m_pxTouch)
        bHandled = m_pxTouch->HandleMessage(pxMessage) || bHandled;
    return bHandled;
}

// A derived class that makes its sense other than with new must also override DestroyVisionSense,
// which uses delete. The same holds for the hearing and touch pairs.
Rulk_Sense_Vision* Rulk_Knowledge_System_Standard::CreateVisionSense()
{
    return new (std::nothrow) Rulk_Sense_Vision(this);
}

void Rulk_Knowledge_System_Standard::DestroyVisionSense(Rulk_Sense_Vision*& rpxSense)
{
    delete rpxSense;
    rpxSense = nullptr;
}

Rulk_Sense_Hearing* Rulk_Knowledge_System_Standard::CreateHearingSense()
{
    return new (std::nothrow) Rulk_Sense_Hearing(this);
}

void Rulk_Knowledge_System_Standard::DestroyHearingSense(Rulk_Sense_Hearing*& rpxSense)
{
    delete rpxSense;
    rpxSense = nullptr;
}

Rulk_Sense_Touch* Rulk_Knowledge_System_Standard::CreateTouchSense()
{
    return new (std::nothrow) Rulk_Sense_Touch(this);
}

void Rulk_Knowledge_System_Standard::DestroyTouchSense(Rulk_Sense_Touch*& rpxSense)
{
    delete rpxSense;
    rpxSense = nullptr;
}
