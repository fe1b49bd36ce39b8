#include "engine/entity/Orvan_ClientEntity_StartPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_ServerEntity_StartPoint.h"
#include "engine/files/Orvan_Chunk_StreamReader.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_StartPoint> Orvan_ClientEntity_StartPoint::s_xList(4);

namespace
{
constexpr u32 EVENT_BYTES = 4;
}

Orvan_ClientEntity_StartPoint::Orvan_ClientEntity_StartPoint(unsigned int uGUID) : Orvan_Entity_Client(uGUID)
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
}

Orvan_ClientEntity_StartPoint::~Orvan_ClientEntity_StartPoint() { s_xList.Remove(this); }

Orvan_ClientEntity_StartPoint* Orvan_ClientEntity_StartPoint::Create(unsigned int uGUID, Orvan_Chunk_Stream& rxStream)
{
    Orvan_ClientEntity_StartPoint* pxPoint = new (std::nothrow) Orvan_ClientEntity_StartPoint(uGUID);
    if (pxPoint && !pxPoint->ReadFromChunkStream(rxStream))
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "start point record cut short");
    return pxPoint;
}

bool Orvan_ClientEntity_StartPoint::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Chunk_StreamReader xReader(rxStream);
    i32 iVersion = -1;
    xReader >> iVersion;
    if (xReader.Ok() && iVersion >= 1)
    {
        // The server half's part: its word, its event count and the events.
        u32 uWord = 0, uEvents = 0;
        xReader >> uWord >> uEvents;
        if (xReader.Ok())
            xReader.Skip(static_cast<u64>(uEvents) * EVENT_BYTES);
    }
    if (!xReader.Ok())
        return false;
    if (iVersion > 1)
        return true;
    Orvan_Vector_3 xPosition = m_xPosition;
    Orvan_Matrix_3x3 xOrientation = m_xOrientation;
    u32 uFlags = m_uStartFlags;
    xReader >> xPosition >> xOrientation >> uFlags;
    if (!xReader.Ok())
        return false;
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    m_uStartFlags = uFlags;
    return true;
}

bool Orvan_ClientEntity_StartPoint::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (pxMessage->uType == Orvan_ServerEntity_StartPoint::MSG_ENABLE)
        m_uStartFlags |= FLAG_ENABLED;
    else if (pxMessage->uType == Orvan_ServerEntity_StartPoint::MSG_DISABLE)
        m_uStartFlags &= ~FLAG_ENABLED;
    else
        return false;
    return true;
}
