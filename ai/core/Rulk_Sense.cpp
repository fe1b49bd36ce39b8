/*
 * Keeps what the senses notice as knowledge records taken from the knowledge system, and hands
 * each back when it is dropped. Hearing throws its list away and rebuilds it from the sound
 * registry at every update, while touch adds or refreshes a record per contact and lets it age
 * out. Vision has its range and view cone tests and its lookups here. Touch and vision keep their
 * records in a bucketed table that allows destruction during a walk. Sounds are measured from the
 * sense's position and the cone from its facing, so these must be current before an update or a
 * test.
 */
#include "ai/core/Rulk_Sense.h"

#include "ai/core/Rulk_Knowledge_System.h"
#include "ai/core/Rulk_Sense_Hearing.h"
#include "ai/core/Rulk_Sense_Touch.h"
#include "ai/core/Rulk_Sense_Vision.h"
#include "ai/core/Rulk_System.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Rulk_Sense::DescribeLibraryRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(0);
    // The version comes before the value in the record; any version but 0 leaves the scale as it
    // was.
    if (iVersion == 0)
        c.F32(m_fScale);
}

// The record table.

Rulk_Knowledge_Table::~Rulk_Knowledge_Table()
{
    // With the counter at 0, Destroy unlinks and deletes nodes directly; EndWalk then frees any
    // node still marked dead.
    m_uWalkCounter = 0;
    DestroyAll();
    EndWalk();
}

bool Rulk_Knowledge_Table::Insert(Rulk_Knowledge* pxRecord)
{
    Node* pxNode = new (std::nothrow) Node{pxRecord, nullptr, 0};
    if (!pxNode)
        return false;
    // The low two bits of the GUID pick the chain, so 2013 goes to bucket 1. Destroy picks it
    // again from the record, so a record's GUID must not change while it is in the table.
    Node*& rpxHead = m_apxBuckets[pxRecord->uGUID & (BUCKETS - 1)];
    pxNode->pxNext = rpxHead;
    rpxHead = pxNode;
    ++m_uLive;
    return true;
}

Rulk_Knowledge* Rulk_Knowledge_Table::Find(u32 uGUID) const
{
    if (uGUID == 999)
        return nullptr;
    // The dead mark is tested first because a dead node's record has already been released.
    for (Node* p = m_apxBuckets[uGUID & (BUCKETS - 1)]; p; p = p->pxNext)
        if (!p->ucDead && p->pxRecord->uGUID == uGUID)
            return p->pxRecord;
    return nullptr;
}

// The record is released at once in either case; only the node's removal waits for walks to end. A
// record that the table doesn't hold is not released.
void Rulk_Knowledge_Table::Destroy(Rulk_Knowledge* pxRecord)
{
    if (!pxRecord)
        return;
    Node** ppxLink = &m_apxBuckets[pxRecord->uGUID & (BUCKETS - 1)];
    for (; *ppxLink; ppxLink = &(*ppxLink)->pxNext)
    {
        Node* pxNode = *ppxLink;
        if (pxNode->ucDead || pxNode->pxRecord != pxRecord)
            continue;
        --m_uLive;
        if (m_uWalkCounter)
        {
            // A walk may be standing on this node and will read its pxNext, so it stays linked and
            // is only marked.
            pxNode->ucDead = 1;
            ++m_uDead;
        }
        else
        {
            *ppxLink = pxNode->pxNext;
            delete pxNode;
        }
        Rulk_Knowledge_System::ReleaseRecord(pxRecord);
        return;
    }
}

void Rulk_Knowledge_Table::DestroyAll()
{
    for (u32 i = 0; i < BUCKETS; ++i)
    {
        Node* p = m_apxBuckets[i];
        while (p)
        {
            // Read before Destroy, which may delete the node.
            Node* pxNext = p->pxNext;
            if (!p->ucDead)
                Destroy(p->pxRecord);
            p = pxNext;
        }
    }
}

// Nested walks count down one by one: from 2 to 1 nothing is swept, from 1 to 0 the dead nodes go.
// It is const because Walk is, hence the mutable counters and the cast.
void Rulk_Knowledge_Table::EndWalk() const
{
    if (m_uWalkCounter > 0)
        --m_uWalkCounter;
    if (m_uWalkCounter != 0 || m_uDead == 0)
        return;
    Rulk_Knowledge_Table* pxThis = const_cast<Rulk_Knowledge_Table*>(this);
    for (u32 i = 0; i < BUCKETS; ++i)
    {
        // Holding the address of the link lets the head and later nodes be unlinked the same way;
        // after a removal the link already names the next node, so it isn't advanced.
        Node** ppxLink = &pxThis->m_apxBuckets[i];
        while (*ppxLink)
        {
            Node* pxNode = *ppxLink;
            if (pxNode->ucDead)
            {
                *ppxLink = pxNode->pxNext;
                delete pxNode;
            }
            else
                ppxLink = &pxNode->pxNext;
        }
    }
    m_uDead = 0;
}

// Hearing.

Rulk_Sense_Hearing::~Rulk_Sense_Hearing() { DestroyAllKnowledge(); }

void Rulk_Sense_Hearing::DestroyNode(Orvan_List<Rulk_Knowledge>::Node* pxNode)
{
    // Fetched before Unlink, so that the node need not be touched afterwards.
    Rulk_Knowledge* pxRecord = pxNode->pxData;
    m_xRecords.Unlink(pxNode);
    Rulk_Knowledge_System::ReleaseRecord(pxRecord);
}

void Rulk_Sense_Hearing::DestroyAllKnowledge()
{
    while (Orvan_List<Rulk_Knowledge>::Node* pxNode = m_xRecords.GetHead())
        DestroyNode(pxNode);
}

void Rulk_Sense_Hearing::DestroyKnowledgeByGuid(u32 uGUID)
{
    for (Orvan_List<Rulk_Knowledge>::Node* pxNode = m_xRecords.GetHead(); pxNode;)
    {
        // Saved first, since DestroyNode takes the current node out. The loop goes on after a
        // match because one source may have several sounds.
        Orvan_List<Rulk_Knowledge>::Node* pxNext = pxNode->pxNext;
        if (pxNode->pxData->uGUID == uGUID)
            DestroyNode(pxNode);
        pxNode = pxNext;
    }
}

Rulk_Knowledge* Rulk_Sense_Hearing::GetThreatKnowledgeWithID(u32 uID) const
{
    for (Orvan_List<Rulk_Knowledge>::Node* pxNode = m_xRecords.GetHead(); pxNode; pxNode = pxNode->pxNext)
        if (pxNode->pxData->uID == uID)
            return pxNode->pxData;
    return nullptr;
}

Rulk_Knowledge* Rulk_Sense_Hearing::GetThreatKnowledgeOnGuid(u32 uGUID) const
{
    for (Orvan_List<Rulk_Knowledge>::Node* pxNode = m_xRecords.GetHead(); pxNode; pxNode = pxNode->pxNext)
        if (pxNode->pxData->uGUID == uGUID)
            return pxNode->pxData;
    return nullptr;
}

Rulk_Knowledge* Rulk_Sense_Hearing::AddRecord(u32 uGUID, u32 uClassification, u32 uSubtype,
                                              const Orvan_Vector_3& xPosition)
{
    Rulk_Knowledge* pxRecord = Rulk_Knowledge_System::NewRecord();
    if (!pxRecord)
        return nullptr;
    pxRecord->uGUID = uGUID;
    pxRecord->uClassification = uClassification;
    pxRecord->iSenseType = Rulk_Knowledge::SENSE_HEARING;
    pxRecord->uSubtype = uSubtype;
    pxRecord->xPosition = xPosition;
    // The offset from listener to sound, not normalised; its length is the distance.
    pxRecord->xDirection = xPosition - m_xPosition;
    pxRecord->fDistance = pxRecord->xDirection.Length();
    if (!m_xRecords.PushHead(pxRecord))
    {
        Rulk_Knowledge_System::ReleaseRecord(pxRecord);
        return nullptr;
    }
    return pxRecord;
}

bool Rulk_Sense_Hearing::ShouldCullSound(const Rulk_Sound_Registry::SoundEntry* pxEntry) const
{
    // Sensitivity and scale both stretch the sound's own radius: 10 with 0.5 and 1 gives 5, so a
    // sound 6 away is culled (36 > 25) and one at exactly 5 is kept. Comparing squares spares a
    // square root.
    const float fRadius = pxEntry->fRadius * m_fSensitivity * m_fScale;
    return (pxEntry->xPosition - m_xPosition).LengthSquared() > fRadius * fRadius;
}

void Rulk_Sense_Hearing::Update(float fElapsed)
{
    // Clearing comes before the early returns, so a deaf sense or a missing registry leaves no old
    // sounds behind. Record pointers from the lookups don't outlive this call.
    DestroyAllKnowledge();
    if (m_fSensitivity * m_fScale == 0.0f)
        return;
    const Rulk_Sound_Registry* pxRegistry = Rulk_System::s_pxSoundRegistry;
    if (!pxRegistry)
        return;
    for (Orvan_List<Rulk_Sound_Registry::SoundEntry>::Node* pxNode = pxRegistry->GetEntries().GetHead(); pxNode;
         pxNode = pxNode->pxNext)
    {
        const Rulk_Sound_Registry::SoundEntry* pxEntry = pxNode->pxData;
        if (ShouldCullSound(pxEntry))
            continue;
        AddRecord(pxEntry->uSourceGUID, pxEntry->uSourceClassification, pxEntry->uType, pxEntry->xPosition);
    }
}

// Touch.

f32 Rulk_Sense_Touch::s_fTouchDuration = 2.0f;

void Rulk_Sense_Touch::Update(float fElapsed)
{
    // Destroying inside the walk relies on the table's deferred node removal. At the default 2 s,
    // a touch refreshed to age 0 goes on the fourth update of 0.5 s.
    m_xRecords.Walk([&](Rulk_Knowledge* pxRecord) {
        pxRecord->fAge += fElapsed;
        if (pxRecord->fAge >= s_fTouchDuration)
            m_xRecords.Destroy(pxRecord);
        return true;
    });
}

// Touch has no reach to compare: it is either off, when sensitivity or scale is 0, or takes every
// contact.
bool Rulk_Sense_Touch::ShouldCullTouch(Rulk_Knowledge& rxRecord) const { return m_fSensitivity * m_fScale == 0.0f; }

void Rulk_Sense_Touch::NewTouchData(u32 uGUID, u32 uClassification, float fAmount, const Orvan_Vector_3& xPosition,
                                    const Orvan_Vector_3& xDirection, u32 uType)
{
    Rulk_Knowledge* pxRecord = Rulk_Knowledge_System::NewRecord();
    if (!pxRecord)
        return;
    pxRecord->uGUID = uGUID;
    pxRecord->uClassification = uClassification;
    pxRecord->iSenseType = Rulk_Knowledge::SENSE_TOUCH;
    pxRecord->uSubtype = uType;
    pxRecord->xPosition = xPosition;
    pxRecord->xDirection = xDirection;
    pxRecord->fDistance = MeasureTouchDistance(xPosition);
    if (ShouldCullTouch(*pxRecord))
    {
        Rulk_Knowledge_System::ReleaseRecord(pxRecord);
        return;
    }
    // A repeated touch refreshes the record in place and restarts its age, so the new record
    // served only for the test and the distance. Find answers null for 999, so those contacts are
    // always inserted.
    if (Rulk_Knowledge* pxExisting = m_xRecords.Find(uGUID))
    {
        pxExisting->uSubtype = uType;
        pxExisting->fAge = 0.0f;
        pxExisting->xPosition = xPosition;
        pxExisting->xDirection = xDirection;
        pxExisting->fDistance = pxRecord->fDistance;
        Rulk_Knowledge_System::ReleaseRecord(pxRecord);
        return;
    }
    if (!m_xRecords.Insert(pxRecord))
        Rulk_Knowledge_System::ReleaseRecord(pxRecord);
}

Rulk_Knowledge* Rulk_Sense_Touch::GetThreatKnowledgeOnGuid(u32 uGUID) const
{
    return m_xRecords.FindFirst([uGUID](const Rulk_Knowledge& rxRecord) { return rxRecord.uGUID == uGUID; });
}

// An unknown GUID gives null, which Destroy ignores.
void Rulk_Sense_Touch::DestroyKnowledgeByGuid(u32 uGUID) { m_xRecords.Destroy(GetThreatKnowledgeOnGuid(uGUID)); }

// Vision.

bool Rulk_Sense_Vision::ShouldCullOnRange(float fDistance, const Orvan_Vector_3& xOffset) const
{
    return fDistance > m_fRange * m_fScale;
}

bool Rulk_Sense_Vision::ShouldCullOnFOV(float fDistance, const Orvan_Vector_3& xOffset) const
{
    Orvan_Matrix_3x3 M;
    Orvan_Maths::OrientationFromDirection(M, m_xFacing);
    // Dotting the offset with the columns turns it into the viewer's own axes, where z runs
    // forward and y up.
    const Orvan_Vector_3 xLocal(xOffset.Dot(M.GetColumn(0)), xOffset.Dot(M.GetColumn(1)), xOffset.Dot(M.GetColumn(2)));
    return !IsPointInFrustum(xLocal);
}

// The cone widens with z: with a horizontal tangent of 1 and z of 2, x of 3 is outside and x of 2,
// on the edge, is inside. Up and down have separate tangents, so the view may reach further one
// way. The viewer's own point passes.
bool Rulk_Sense_Vision::IsPointInFrustum(const Orvan_Vector_3& p) const
{
    if (p.z < 0.0f)
        return false;
    if (p.x - p.z * m_fHorizontalTangent > 0.0f || -p.x - p.z * m_fHorizontalTangent > 0.0f)
        return false;
    if (p.y >= 0.0f)
        return !(p.y - p.z * m_fUpwardTangent > 0.0f);
    return !(-p.y - p.z * m_fDownwardTangent > 0.0f);
}

Rulk_Knowledge* Rulk_Sense_Vision::GetThreatKnowledgeOnGuid(u32 uGUID) const
{
    return m_xRecords.FindFirst([uGUID](const Rulk_Knowledge& rxRecord) { return rxRecord.uGUID == uGUID; });
}

Rulk_Knowledge* Rulk_Sense_Vision::GetThreatKnowledgeWithID(u32 uID) const
{
    return m_xRecords.FindFirst([uID](const Rulk_Knowledge& rxRecord) { return rxRecord.uID == uID; });
}

void Rulk_Sense_Vision::DestroyKnowledgeByGuid(u32 uGUID) { m_xRecords.Destroy(GetThreatKnowledgeOnGuid(uGUID)); }
