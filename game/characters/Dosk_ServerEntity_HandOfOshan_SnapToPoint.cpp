/*
 * Marks places where an object can be snapped and finds the nearest one that will take a given
 * object. Each point carries a free bit and an active bit, and a search considers it only while
 * both are set. Snap clears the free bit and records the object; OnUnsnap finds the point by that
 * object's GUID and frees it again. Both send the point's event messages, which come from its
 * record along with the radius, volumes and accepted GUIDs.
 */
#include "game/characters/Dosk_ServerEntity_HandOfOshan_SnapToPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_HandOfOshan_SnapToPoint> Dosk_ServerEntity_HandOfOshan_SnapToPoint::s_xList(4);
Orvan_Classified_List<Dosk_ServerEntity_HandOfOshan_SnapToPoint>
    Dosk_ServerEntity_HandOfOshan_SnapToPoint::s_xOshanSnapToList;

Dosk_ServerEntity_HandOfOshan_SnapToPoint::Dosk_ServerEntity_HandOfOshan_SnapToPoint(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
    // The nearest-point search and OnUnsnap both walk this second list, so a point missing from it
    // could be neither chosen nor released.
    s_xOshanSnapToList.Insert(this);
    SetNeverUpdates(true);
    SetNeverUpdateClient();
}

Dosk_ServerEntity_HandOfOshan_SnapToPoint::~Dosk_ServerEntity_HandOfOshan_SnapToPoint()
{
    s_xOshanSnapToList.Remove(this);
    s_xList.Remove(this);
}

Dosk_ServerEntity_HandOfOshan_SnapToPoint* Dosk_ServerEntity_HandOfOshan_SnapToPoint::CreateFromChunkBuffer(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_HandOfOshan_SnapToPoint>(uGUID, rxRecord);
}

void Dosk_ServerEntity_HandOfOshan_SnapToPoint::DescribeRecord(Orvan_RecordCodec& c)
{
    const i32 iVersion = c.Version(CHUNK_VERSION);
    if (c.IsReading() && (iVersion < 0 || iVersion > CHUNK_VERSION))
    {
        c.Fail("unknown snap-to point version");
        return;
    }
    // Read into copies: a refused record changes nothing.
    Orvan_Vector_3 xPosition = m_xPosition;
    Orvan_Matrix_3x3 xOrientation = m_xOrientation;
    f32 fRadius = m_fRadius;
    u32 uFlags = m_uFlags;
    u32 uSnapped = m_uSnappedObject;
    Orvan_RecordArray<Event> axEvents;
    c.Vector(xPosition).Matrix(xOrientation);
    if (iVersion >= 1)
    {
        // When writing, this is the count to store; when reading, it is replaced by the stored one
        // before the elements follow.
        i32 iCount = static_cast<i32>(m_auAccepted.Size());
        c.I32(iCount);
        if (iCount < 0)
            c.Fail("negative accepted-object count");
        else
            c.Elements(m_auAccepted, static_cast<u32>(iCount), 4, [](Orvan_RecordCodec& r, u32& u) { r.U32(u); });
    }
    if (iVersion >= 2)
        c.F32(fRadius);
    if (iVersion >= 3)
    {
        // DescribeServerPart works on the local array in both directions, so for writing the live
        // events are lent to it and swapped back afterwards. Without the second swap, saving would
        // strip the point of its events.
        if (!c.IsReading())
            axEvents.Swap(m_axEvents);
        DescribeServerPart(c, axEvents);
        if (!c.IsReading())
            axEvents.Swap(m_axEvents);
    }
    if (iVersion >= 4)
    {
        c.U32(uFlags);
        // Versions 4 and 5 load as active whatever their stored bit says; from version 6 the bit
        // counts. A version 5 record with the bit clear gives an active point, a version 6 one an
        // inactive point.
        if (c.IsReading() && (iVersion == 4 || iVersion == 5))
            uFlags |= FLAG_ACTIVE;
    }
    if (iVersion >= 5)
    {
        Orvan_RecordArray<Orvan_OrientedVolume> axNone;
        // Without the volume bit none are written.
        Orvan_RecordArray<Orvan_OrientedVolume>& raxVolumes =
            (c.IsReading() || (m_uFlags & FLAG_USE_VOLUMES)) ? m_axVolumes : axNone;
        // With the empty stand-by array chosen above, a zero count is still written, which keeps
        // the layout the same for the reader.
        i32 iCount = static_cast<i32>(raxVolumes.Size());
        c.I32(iCount);
        if (iCount < 0)
            c.Fail("negative volume count");
        else
            c.Elements(raxVolumes, static_cast<u32>(iCount), Orvan_OrientedVolume::CHUNK_BYTES,
                       [](Orvan_RecordCodec& r, Orvan_OrientedVolume& v) { r.Box(v.m_xBox).Quat(v.m_xRotation); });
    }
    if (iVersion >= 7)
        c.U32(uSnapped);
    // Writing ends here, and so does a failed read, before the copies reach the members.
    if (!c.IsReading() || !c.Ok())
        return;
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    m_fRadius = fRadius;
    m_uFlags = uFlags;
    m_uSnappedObject = uSnapped;
    // Older records hold no events, so swapping then would replace the present ones with an empty
    // array.
    if (iVersion >= 3)
        m_axEvents.Swap(axEvents);
}

bool Dosk_ServerEntity_HandOfOshan_SnapToPoint::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case Orvan_ServerEntity_Activatable::MSG_ACTIVATE:
        SetFlag(FLAG_ACTIVE, true);
        return true;
    case Orvan_ServerEntity_Activatable::MSG_DEACTIVATE:
        SetFlag(FLAG_ACTIVE, false);
        return true;
    default:
        return false;
    }
}

bool Dosk_ServerEntity_HandOfOshan_SnapToPoint::Accepts(const Orvan_Vector_3& xPosition, unsigned int uGUID,
                                                        float& rfDistanceSquared) const
{
    // Both bits must be set: a point that is active but occupied is refused, as is a free but
    // inactive one.
    if ((m_uFlags & (FLAG_FREE | FLAG_ACTIVE)) != (FLAG_FREE | FLAG_ACTIVE))
        return false;
    // An empty list puts no limit on the object; otherwise its GUID must be listed.
    if (m_auAccepted.Size() != 0)
    {
        bool bListed = false;
        for (u32 u : m_auAccepted)
            bListed = bListed || u == uGUID;
        if (!bListed)
            return false;
    }
    // Set before either shape is tested, because the caller ranks volume points by it too. It is
    // measured to the point's position, not to the volume.
    rfDistanceSquared = (m_xPosition - xPosition).LengthSquared();
    if (!(m_uFlags & FLAG_USE_VOLUMES))
        return rfDistanceSquared - m_fRadius * m_fRadius <= 0.0f;
    // One containing volume is enough, and the radius plays no part here.
    for (const Orvan_OrientedVolume& rxVolume : m_axVolumes)
        if (rxVolume.Contains(xPosition))
            return true;
    return false;
}

Dosk_ServerEntity_HandOfOshan_SnapToPoint* Dosk_ServerEntity_HandOfOshan_SnapToPoint::GetDistanceSquaredAndNearestSnapToPosition(
    const Orvan_Vector_3& xPosition, float& rfDistanceSquared, unsigned int uGUID)
{
    // A squared distance cannot be negative, so -1 marks that nothing has been found and is what
    // the caller gets along with null.
    rfDistanceSquared = -1.0f;
    Dosk_ServerEntity_HandOfOshan_SnapToPoint* pxResult = nullptr;
    s_xOshanSnapToList.Walk([&](Dosk_ServerEntity_HandOfOshan_SnapToPoint* p) {
        float d = 0.0f;
        if (p->IsDestroyed() || !p->Accepts(xPosition, uGUID, d))
            return;
        // Only a strictly smaller distance replaces the result, so the first point walked wins a
        // tie. With 9, 4 and 4 the second point is returned.
        if (d < rfDistanceSquared || rfDistanceSquared == -1.0f)
        {
            rfDistanceSquared = d;
            pxResult = p;
        }
    });
    return pxResult;
}

bool Dosk_ServerEntity_HandOfOshan_SnapToPoint::OnUnsnap(unsigned int uGUID)
{
    // Released points hold NO_OBJECT, so searching for it could match one of them and send its
    // unsnap event again.
    if (uGUID == NO_OBJECT)
        return false;
    Dosk_ServerEntity_HandOfOshan_SnapToPoint* pxFound = nullptr;
    s_xOshanSnapToList.Walk([&](Dosk_ServerEntity_HandOfOshan_SnapToPoint* p) {
        // The walk is not cut short; the test on pxFound keeps the first match.
        if (!pxFound && !p->IsDestroyed() && p->m_uSnappedObject == uGUID)
            pxFound = p;
    });
    if (!pxFound)
        return false;
    pxFound->SetFlag(FLAG_FREE, true);
    // Sent while the point still records the object but already counts as free; the GUID is
    // cleared only afterwards.
    pxFound->SendMessagesForEvent(EVENT_UNSNAP);
    pxFound->m_uSnappedObject = NO_OBJECT;
    return true;
}

void Dosk_ServerEntity_HandOfOshan_SnapToPoint::Snap(unsigned int uGUID, int iEvent)
{
    // Accepts is not asked here, so the caller must have chosen a suitable point; any GUID already
    // recorded is overwritten. Object and free bit are both set before the event goes out.
    m_uSnappedObject = uGUID;
    SetFlag(FLAG_FREE, false);
    SendMessagesForEvent(iEvent);
}
