#include "engine/entity/Orvan_ServerEntity_Activatable.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_Stream.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_ActivatableWithPosition> Orvan_ServerEntity_ActivatableWithPosition::s_xList(16);

namespace
{
constexpr u32 PLACE_BYTES = 4 + 12 + 36;
}

Orvan_ServerEntity_Activatable::Orvan_ServerEntity_Activatable(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetNeverUpdateClient();
}

Orvan_ServerEntity_Activatable::Orvan_ServerEntity_Activatable(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_Entity_Server(uGUID)
{
    SetNeverUpdateClient();
    m_bPartRead = ParseChunkBuffer(rpcBuffer, &m_bActive, this);
    SetNeverUpdates(!m_bActive);
}

void Orvan_ServerEntity_Activatable::SetActive(bool bActive)
{
    m_bActive = bActive;
    SetNeverUpdates(!bActive);
}

bool Orvan_ServerEntity_Activatable::ParseChunkBuffer(const char*& rpcBuffer, bool* pbActive,
                                                      Orvan_Entity_Server* pxServer)
{
    const u32 uGUID = pxServer ? pxServer->GetGUID() : Orvan_Entity::NO_GUID;
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, 4))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "activatable part cut short");
        return false;
    }
    const i32 iVersion = Orvan_BE_ReadI32(rpcBuffer);
    // Version 1: the derived class reads the same word as its own version.
    if (iVersion == 1)
        return true;
    const char* pcAt = rpcBuffer + 4;
    if (iVersion >= 3)
    {
        const char* pcServerPart = pcAt;
        if (pxServer)
            pxServer->Orvan_Entity_Server::InitialiseFromChunkBuffer(pcAt);
        else
            Orvan_Entity_Server::SkipDataInChunkBuffer(pcAt);
        // The server part is never empty: a cursor that stayed did not fit.
        if (pcAt == pcServerPart)
        {
            Orvan_Chunk_Entity::RefuseRecord(uGUID, "event table overruns its record");
            return false;
        }
    }
    if (!Orvan_Chunk_Entity::HasBytes(pcAt, 4))
    {
        Orvan_Chunk_Entity::RefuseRecord(uGUID, "activatable part cut short");
        return false;
    }
    if (pbActive)
        *pbActive = Orvan_BE_ReadU32(pcAt) != 0;
    rpcBuffer = pcAt + 4;
    return true;
}

void Orvan_ServerEntity_Activatable::InitialiseFromChunkBuffer(const char*& rpcBuffer)
{
    ParseChunkBuffer(rpcBuffer, &m_bActive, this);
    SetActive(m_bActive);
}

unsigned int Orvan_ServerEntity_Activatable::GetChunkBufferSize()
{
    return Orvan_Entity_Server::GetChunkBufferSize() + 8;
}

void Orvan_ServerEntity_Activatable::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_BE_WriteU32(rpcBuffer, CHUNK_VERSION);
    rpcBuffer += 4;
    Orvan_Entity_Server::FillInChunkBuffer(rpcBuffer);
    Orvan_BE_WriteU32(rpcBuffer, m_bActive ? 1 : 0);
    rpcBuffer += 4;
}

void Orvan_ServerEntity_Activatable::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << static_cast<int>(CHUNK_VERSION);
    Orvan_Entity_Server::WriteToChunkStream(rxStream);
    rxStream << static_cast<unsigned int>(m_bActive ? 1 : 0);
}

void Orvan_ServerEntity_Activatable::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    int iVersion = 0;
    unsigned int uActive = m_bActive ? 1 : 0;
    rxStream >> iVersion;
    Orvan_Entity_Server::ReadFromChunkStream(rxStream);
    rxStream >> uActive;
    const bool bActive = uActive != 0;
    if (bActive && !m_bActive)
        OnActivation();
    else if (!bActive && m_bActive)
        OnDeactivation();
    SetActive(bActive);
}

bool Orvan_ServerEntity_Activatable::HandleMessage(const Orvan_Message* pxMessage)
{
    return Orvan_Activatable_HandleControlMessage(*this, pxMessage, [this](bool bActive) { SetActive(bActive); });
}

void Orvan_ServerEntity_Activatable::OnActivation() { SetActive(true); }

void Orvan_ServerEntity_Activatable::OnDeactivation() { SetActive(false); }

void Orvan_ServerEntity_Activatable::OnDestruction()
{
    SetAsDestroyed();
    SetActive(false);
}

// --- With position ----------------------------------------------------------------

Orvan_ServerEntity_ActivatableWithPosition::Orvan_ServerEntity_ActivatableWithPosition(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    s_xList.Insert(this);
}

Orvan_ServerEntity_ActivatableWithPosition::Orvan_ServerEntity_ActivatableWithPosition(unsigned int uGUID,
                                                                                       const char*& rpcBuffer)
    : Orvan_ServerEntity_Activatable(uGUID, rpcBuffer)
{
    s_xList.Insert(this);
    if (m_bPartRead)
        m_bPartRead = ReadPlace(rpcBuffer);
}

Orvan_ServerEntity_ActivatableWithPosition::~Orvan_ServerEntity_ActivatableWithPosition() { s_xList.Remove(this); }

bool Orvan_ServerEntity_ActivatableWithPosition::ReadPlace(const char*& rpcBuffer)
{
    if (!Orvan_Chunk_Entity::HasBytes(rpcBuffer, PLACE_BYTES))
    {
        Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "place cut short");
        return false;
    }
    const char* p = rpcBuffer + 4;
    m_xPosition = {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8)};
    for (int i = 0; i < 9; ++i)
        m_xOrientation[i] = Orvan_BE_ReadF32(p + 12 + 4 * i);
    rpcBuffer += PLACE_BYTES;
    return true;
}

void Orvan_ServerEntity_ActivatableWithPosition::InitialiseFromChunkBuffer(const char*& rpcBuffer)
{
    Orvan_ServerEntity_Activatable::InitialiseFromChunkBuffer(rpcBuffer);
    ReadPlace(rpcBuffer);
}

unsigned int Orvan_ServerEntity_ActivatableWithPosition::GetChunkBufferSize()
{
    return Orvan_ServerEntity_Activatable::GetChunkBufferSize() + PLACE_BYTES;
}

void Orvan_ServerEntity_ActivatableWithPosition::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_ServerEntity_Activatable::FillInChunkBuffer(rpcBuffer);
    Orvan_BE_WriteU32(rpcBuffer, 0);
    Orvan_BE_WriteF32(rpcBuffer + 4, m_xPosition.x);
    Orvan_BE_WriteF32(rpcBuffer + 8, m_xPosition.y);
    Orvan_BE_WriteF32(rpcBuffer + 12, m_xPosition.z);
    for (int i = 0; i < 9; ++i)
        Orvan_BE_WriteF32(rpcBuffer + 16 + 4 * i, m_xOrientation[i]);
    rpcBuffer += PLACE_BYTES;
}

void Orvan_ServerEntity_ActivatableWithPosition::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_ServerEntity_Activatable::WriteToChunkStream(rxStream);
    rxStream << 0 << m_xPosition << m_xOrientation;
}

void Orvan_ServerEntity_ActivatableWithPosition::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_ServerEntity_Activatable::ReadFromChunkStream(rxStream);
    int iUnused = 0;
    rxStream >> iUnused >> m_xPosition >> m_xOrientation;
}
