/*
 * Stores a lamp's light settings, reads and writes them as a versioned record, and packs them into
 * the network update. The payload is built in two layers, the physical object's state and then the
 * light's fields, and the static readers take the same offsets apart again. MakeLightUpdate and
 * SendLightUpdate are split so that a derived light can add its own bytes between them. The fill,
 * the readers and the size constants describe one layout and must change together.
 */
#include "engine/effects/Orvan_ServerEntity_DestructibleLight.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_DestructibleLight> Orvan_ServerEntity_DestructibleLight::s_xList(4);

// The light class also has a method called Update, but before :: only types and namespaces are
// looked up, so inside its methods the name still means this typedef.
typedef Orvan_Message_DestructibleLight_ClientUpdate Update;

void Update::FillDestructibleLight(u8* p, const Orvan_ServerEntity_DestructibleLight& rxLight)
{
    Orvan_Message_PhysicalObject_ClientUpdate xObject;
    rxLight.FillClientUpdate(xObject);
    xObject.Write(p);
    const Orvan_ServerEntity_DestructibleLight::Settings& s = rxLight.GetLightSettings();
    // The order here is the wire order. Twelve floats from byte 68 end at 116, the texture fills
    // 116 to 119, and the flags take byte 120.
    const f32 afFields[] = {s.fRange, s.afColour[0], s.afColour[1], s.afColour[2], s.fBrightness,
                            s.xBox.fMinX, s.xBox.fMaxX, s.xBox.fMinY, s.xBox.fMaxY, s.xBox.fMinZ, s.xBox.fMaxZ,
                            s.fCoronaSize};
    u8* q = p + Orvan_Message_PhysicalObject_ClientUpdate::SIZE;
    for (f32 f : afFields)
        Orvan_BE_WriteF32(q, f), q += 4;
    Orvan_BE_WriteU32(q, s.uCoronaTexture);
    // The four flags sit in the top bits, so one byte carries them: 0x90000000 is sent as 0x90.
    p[FLAG_BYTE] = static_cast<u8>((s.uFlags & Orvan_ServerEntity_DestructibleLight::LIGHT_FLAGS) >> 24);
}

f32 Update::Range(const u8* p) { return Orvan_BE_ReadF32(p + 68); }
void Update::Colour(const u8* p, f32 afColour[3])
{
    for (int c = 0; c < 3; ++c)
        afColour[c] = Orvan_BE_ReadF32(p + 72 + 4 * c);
}
f32 Update::Brightness(const u8* p) { return Orvan_BE_ReadF32(p + 84); }
Orvan_Bounding_Box Update::Box(const u8* p)
{
    return {Orvan_BE_ReadF32(p + 88),  Orvan_BE_ReadF32(p + 92),  Orvan_BE_ReadF32(p + 96),
            Orvan_BE_ReadF32(p + 100), Orvan_BE_ReadF32(p + 104), Orvan_BE_ReadF32(p + 108)};
}
f32 Update::CoronaSize(const u8* p) { return Orvan_BE_ReadF32(p + 112); }
u32 Update::CoronaTexture(const u8* p) { return Orvan_BE_ReadU32(p + 116); }

Orvan_ServerEntity_DestructibleLight::Orvan_ServerEntity_DestructibleLight(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID)
{
    SetClassification(CLASSIFICATION);
    // Adds to the flags the base constructors set instead of replacing them.
    SetPhysicalObjectFlags(GetPhysicalObjectFlags() | PHYSICAL_FLAG_LIGHT);
    SetHealth(1.0f);
    s_xList.Insert(this);
    SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, true);
    // The body may be missing after setup, hence the test.
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetIgnore(true);
}

Orvan_ServerEntity_DestructibleLight::~Orvan_ServerEntity_DestructibleLight() { s_xList.Remove(this); }

void Orvan_ServerEntity_DestructibleLight::DescribeLightPart(Orvan_RecordCodec& c, Settings& s)
{
    const i32 iVersion = c.Version(s.iVersion);
    // With another version nothing after the version number is read or written, and the settings
    // stay as they were.
    if (iVersion != 4 && iVersion != 5)
        return;
    // The flags go through a local so that the held value is still there to merge with when a
    // version 4 record is read.
    u32 uFlags = s.uFlags;
    c.F32(s.afColour[0]).F32(s.afColour[1]).F32(s.afColour[2]).F32(s.fRange).F32(s.fBrightness).Box(s.xBox);
    c.F32(s.fCoronaSize).U32(s.uCoronaTexture).U32(uFlags);
    if (!c.IsReading())
        return;
    // Version 4 knows nothing of the world-lighting bit.
    if (iVersion == 4)
        uFlags = (uFlags & ~FLAG_NO_WORLD_LIGHTING) | (s.uFlags & FLAG_NO_WORLD_LIGHTING);
    s.uFlags = uFlags;
}

void Orvan_ServerEntity_DestructibleLight::DescribeLight(Orvan_RecordCodec& rxRecord)
{
    // Works on a copy, since DescribeLightPart writes fields as it reads them; a failed read then
    // leaves the light as it was.
    Settings xLight = m_xLight;
    xLight.iVersion = CHUNK_VERSION;
    DescribeLightPart(rxRecord, xLight);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    xLight.iVersion = CHUNK_VERSION;
    m_xLight = xLight;
    // Runs after each good read, so a lamp with neither shape nor skin never collides, and one
    // with either does.
    SetNoCollisionsFlag(GetShapeHash() == 0 && GetSkinHash() == 0);
}

// The caller owns the message and must send it. uSize has to be at least the 124 bytes of the
// light update, because the fill does not check it.
Orvan_Message* Orvan_ServerEntity_DestructibleLight::MakeLightUpdate(u16 uType, u32 uSize) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uSize, GetClassification(), nullptr);
    if (!pxMessage || !pxMessage->HasData(uSize))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return nullptr;
    }
    // Clears the bytes the fill skips, 121 to 123, and whatever a longer message holds beyond 124
    // until its maker writes them.
    std::memset(pxMessage->GetData(), 0, uSize);
    Update::FillDestructibleLight(pxMessage->GetData(), *this);
    return pxMessage;
}

void Orvan_ServerEntity_DestructibleLight::SendLightUpdate(Orvan_Message* pxMessage) const
{
    // Reads the health back from the payload, so the choice matches what is really sent. Only
    // exactly 0 counts; 0.01 goes the ordinary way.
    if (Orvan_BE_ReadF32(pxMessage->GetData() + 28) == 0.0f)
        pxMessage->UseGuaranteedDelivery();
    SendToClients(pxMessage);
}

void Orvan_ServerEntity_DestructibleLight::MakeClientUpdateMessage()
{
    if (Orvan_Message* pxMessage = MakeLightUpdate(MSG_CLIENT_UPDATE, Update::SIZE))
        SendLightUpdate(pxMessage);
}
