/*
 * Keeps the settings of an animated light on the server, moves the light with its parent and
 * passes its state to the clients. Settings arrive through DescribeAdvancedLight, messages 3 and 4
 * then change only the on flag, and Update places the light from the parent's position and the
 * stored offset. Clients get the full settings once, in the creation message they ask for, and
 * afterwards the base light's update with the on bit added. Colours, timings and the marker hash
 * are stored and sent here but not acted on.
 */
#include "engine/effects/Orvan_ServerEntity_AdvancedLight.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_AdvancedLight> Orvan_ServerEntity_AdvancedLight::s_xList(4);

// The bases named first are virtual, so the most derived class has to construct them itself; the
// same calls in the destructible light's constructor are skipped for this object.
Orvan_ServerEntity_AdvancedLight::Orvan_ServerEntity_AdvancedLight(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Orvan_ServerEntity_DestructibleLight(uGUID)
{
    // Replaces the classification the base constructor has just set. The object also stays in the
    // base class's own s_xList.
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
}

Orvan_ServerEntity_AdvancedLight::~Orvan_ServerEntity_AdvancedLight() { s_xList.Remove(this); }

// A colour whose channels all lie within 0 to 1 is taken as such.
static void ScaleUnitColour(f32* pfColour)
{
    // All three channels must be at most 1: (1, 0.5, 0) becomes (255, 127.5, 0), while (2, 1, 0)
    // is left alone.
    if (pfColour[0] <= 1.0f && pfColour[1] <= 1.0f && pfColour[2] <= 1.0f)
        for (int c = 0; c < 3; ++c)
            pfColour[c] *= 255.0f;
}

void Orvan_ServerEntity_AdvancedLight::DescribeAdvancedPart(Orvan_RecordCodec& c, Part& rxPart)
{
    // Reading goes into a copy, so a record that fails midway leaves rxPart untouched. Fields too
    // new for the record's version keep the values rxPart had.
    Part p = rxPart;
    p.iVersion = c.Version(p.iVersion);
    for (f32& f : p.afSettings)
        c.F32(f);
    if (p.iVersion >= 3)
    {
        c.U32(p.uFlags).U32(p.uParentGUID).F32(p.xOffset.x).F32(p.xOffset.y).F32(p.xOffset.z);
        if (c.IsReading())
        {
            ScaleUnitColour(&p.afSettings[COLOUR1_R]);
            ScaleUnitColour(&p.afSettings[COLOUR2_R]);
            // Drops bits outside the four defined flags, so they are not sent on to clients.
            p.uFlags &= ALL_FLAGS;
        }
    }
    if (p.iVersion >= 4)
        c.U32(p.uMarkerHash);
    if (c.IsReading() && c.Ok())
        rxPart = p;
}

void Orvan_ServerEntity_AdvancedLight::DescribeAdvancedLight(Orvan_RecordCodec& rxRecord)
{
    m_xPart.iVersion = CHUNK_VERSION;
    DescribeAdvancedPart(rxRecord, m_xPart);
    // Reading an older record leaves its version in the part. Putting the newest back makes the
    // part describe its current layout.
    m_xPart.iVersion = CHUNK_VERSION;
    DescribeLight(rxRecord);
}

bool Orvan_ServerEntity_AdvancedLight::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_REQUEST_CREATION:
        MakeCreateMessage(pxMessage->uSender);
        return true;
    case 3:
        // Only the flag changes here; clients see it when the next update message carries IsOn.
        m_xPart.uFlags |= FLAG_ON;
        return true;
    case 4:
        m_xPart.uFlags &= ~FLAG_ON;
        return true;
    default:
        return false;
    }
}

void Orvan_ServerEntity_AdvancedLight::Update()
{
    if (m_xPart.uParentGUID == NO_PARENT)
        return;
    // The parent is looked up by GUID on each update and no pointer is kept. While it can't be
    // found the light stays where it last was.
    const Orvan_ServerEntity_PhysicalObject* pxParent = FindEntity(m_xPart.uParentGUID);
    if (!pxParent)
        return;
    Orvan_Vector_3 xOffset = m_xPart.xOffset;
    // Without this flag the offset is added along the world axes, however the parent is turned.
    if (m_xPart.uFlags & FLAG_FOLLOW_ORIENTATION)
        xOffset = pxParent->GetOrientation() * xOffset;
    SetPosition(pxParent->GetPosition() + xOffset);
}

void Orvan_ServerEntity_AdvancedLight::MakeClientUpdateMessage()
{
    Orvan_Message* pxMessage = MakeLightUpdate(MSG_CLIENT_UPDATE, Orvan_Message_DestructibleLight_ClientUpdate::SIZE);
    if (!pxMessage)
        return;
    u8* p = pxMessage->GetData();
    // The base fill leaves this byte alone, so the on bit must be put in after MakeLightUpdate and
    // before sending.
    const u8 ucOn = Orvan_Message_DestructibleLight_ClientUpdate::ON_BIT;
    p[Orvan_Message_DestructibleLight_ClientUpdate::ON_BYTE] =
        static_cast<u8>((p[Orvan_Message_DestructibleLight_ClientUpdate::ON_BYTE] & ~ucOn) | (IsOn() ? ucOn : 0));
    SendLightUpdate(pxMessage);
}

void Orvan_ServerEntity_AdvancedLight::MakeCreateMessage(unsigned int uMachine)
{
    Orvan_Message* pxMessage = MakeLightUpdate(MSG_CREATE, CREATE_SIZE);
    if (!pxMessage)
        return;
    // The 28 settings follow the 124 bytes of the light update and end at 236; the six words after
    // them end at 260, which is CREATE_SIZE.
    u8* q = pxMessage->GetData() + Orvan_Message_DestructibleLight_ClientUpdate::SIZE;
    for (f32 f : m_xPart.afSettings)
        Orvan_BE_WriteF32(q, f), q += 4;
    Orvan_BE_WriteU32(q, m_xPart.uParentGUID);
    Orvan_BE_WriteF32(q + 4, m_xPart.xOffset.x);
    Orvan_BE_WriteF32(q + 8, m_xPart.xOffset.y);
    Orvan_BE_WriteF32(q + 12, m_xPart.xOffset.z);
    Orvan_BE_WriteU32(q + 16, m_xPart.uMarkerHash);
    // The on state travels in this word; the on bit in the update part is not set for a creation
    // message.
    Orvan_BE_WriteU32(q + 20, m_xPart.uFlags);
    pxMessage->uDestination = Orvan_Message::TO_SENDERS_CLIENT;
    pxMessage->uSender = GetGUID();
    Orvan_Network::SendToSpecificMachine(pxMessage, uMachine);
}
