/*
 * Keeps the server-side state of a placed object and passes its visible changes on to the clients.
 * Place and motion live in the physics body, so without one the setters do nothing and the getters
 * give constants. HandleMessage changes state, then forwards or rebuilds the message for the
 * clients. One record description serves loading and saving: DescribeRecord lends the fields to a
 * Record, and ApplyRecord puts them back after a successful read. Waypoint link blocking uses
 * static scratch arrays shared between objects, which InitialiseWaypointLinkBlockCalculations must
 * allocate first and which one calculation must finish with before another starts.
 */
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/render/Orvan_Shape_Instance.h"
#include "engine/render/Orvan_Shape_System.h"

#include <cmath>
#include <cstring>
#include <new>

// Statics of one translation unit are constructed in the order they are defined, so this object
// exists before s_xList below is built and is destroyed after it. Keep it first.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_PhysicalObject> Orvan_ServerEntity_PhysicalObject::s_xList(32);
u16* Orvan_ServerEntity_PhysicalObject::s_pusWaypoints = nullptr;
u32 Orvan_ServerEntity_PhysicalObject::s_uNumWaypointsToInclude = 0;
u16 Orvan_ServerEntity_PhysicalObject::s_usNumWaypoints = 0;
// Null here means the scratch state is not set up; the initialise, shutdown and calculation
// functions test this pointer to find out.
Orvan_ServerEntity_PhysicalObject::Link* Orvan_ServerEntity_PhysicalObject::s_pxLinksToBlock = nullptr;
u8 Orvan_ServerEntity_PhysicalObject::s_ucNumLinksToBlock = 0;

namespace
{
// A link is two 16-bit values, the waypoint and the connection; an event below is likewise an id
// and a block.
constexpr u32 LINK_BYTES_IN_RECORD = 4;
constexpr u32 EVENT_BYTES = 4;

// The rotation of an orientation as a unit quaternion (the identity's when
// the matrix gives none).
Orvan_Quat UnitQuatOf(const Orvan_Matrix_3x3& xMatrix)
{
    Orvan_Quat q;
    q.FromMatrix(xMatrix);
    const float fLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (fLength != 0.0f)
        q = Orvan_Quat(q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength);
    return q;
}

Orvan_Matrix_3x3 MatrixOf(const Orvan_Quat& q)
{
    Orvan_Matrix_3x3 m;
    q.ToMatrix(m);
    return m;
}

// Speed times 100, half away from zero, kept as 16 bits; NaN is 0.
i16 SpeedTimes100(float fSpeed)
{
    const double d = static_cast<double>(fSpeed) * 100.0;
    // NaN compares unequal to itself. It has to be caught here, because both comparisons of the
    // clamp below are false for it and it would reach the integer cast.
    if (!(d == d))
        return 0;
    // The sign is handled apart so that halves round outwards on both sides: 0.125 gives 12.5 and
    // then 13, -0.125 gives -13. A plain floor(d + 0.5) would give -12.
    const double r = d < 0.0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5);
    // Converting a double outside the range of i32 is undefined behaviour, so the value,
    // infinities included, is clamped before the cast.
    const double c = r < -2147483648.0 ? -2147483648.0 : (r > 2147483647.0 ? 2147483647.0 : r);
    // The low 16 bits are kept, not a saturated value: a speed of 400 becomes 40000 and is stored
    // as -25536.
    return static_cast<i16>(static_cast<u16>(static_cast<u32>(static_cast<i32>(c))));
}

Orvan_Vector_3 ReadVector(const u8* p)
{
    return {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8)};
}

Orvan_Quat ReadQuat(const u8* p)
{
    return {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8), Orvan_BE_ReadF32(p + 12)};
}

void WriteVector(u8* p, const Orvan_Vector_3& v)
{
    Orvan_BE_WriteF32(p, v.x);
    Orvan_BE_WriteF32(p + 4, v.y);
    Orvan_BE_WriteF32(p + 8, v.z);
}

void WriteQuat(u8* p, const Orvan_Quat& q)
{
    Orvan_BE_WriteF32(p, q.x);
    Orvan_BE_WriteF32(p + 4, q.y);
    Orvan_BE_WriteF32(p + 8, q.z);
    Orvan_BE_WriteF32(p + 12, q.w);
}

// The shape store's shape of an object that has no skin.
const Orvan_Shape* ShapeOf(u32 uSkinHash, u32 uShapeHash)
{
    // A skin takes precedence over a shape. Callers read null as "no shape objects to collisions",
    // so a skinned object is never excluded by its shape hash.
    return uSkinHash == 0 && uShapeHash != 0 ? Orvan_Shape_System::FindShape(uShapeHash) : nullptr;
}

// A message with room for uBytes, or null (nothing kept) when the network
// cannot give one.
Orvan_Message* CreateSizedMessage(u16 uType, u32 uBytes, u16 uClassification)
{
    // The linking methods call this before they change any state, so a null result lets them
    // return with the object exactly as it was.
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uBytes, uClassification, nullptr);
    if (!pxMessage || !pxMessage->HasData(uBytes))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return nullptr;
    }
    return pxMessage;
}
} // namespace

Orvan_ServerEntity_PhysicalObject::Orvan_ServerEntity_PhysicalObject(unsigned int uGUID, int iBBIndex)
    : Orvan_Entity_Server(uGUID), m_iBBIndex(iBBIndex)
{
    s_xList.Insert(this);
}

Orvan_ServerEntity_PhysicalObject::~Orvan_ServerEntity_PhysicalObject()
{
    s_xList.Remove(this);
    // The body is owned by this object and goes with it.
    Orvan_Physics_Object::Destroy(m_pxPhysicsObject);
    m_pxPhysicsObject = nullptr;
    // The marks in the navigation graph outlive this object, and BlockLinks finds them by walking
    // m_axLinks, so they are removed before the list is cleared.
    if (m_uLinkWord & LINKS_BLOCKED)
        BlockLinks(false);
    m_axLinks.Clear();
}

Orvan_ServerEntity_PhysicalObject* Orvan_ServerEntity_PhysicalObject::FindEntity(unsigned int uGUID)
{
    return uGUID == NO_GUID ? nullptr : s_xList.FindLive(uGUID);
}

void Orvan_ServerEntity_PhysicalObject::SetPhysicsObject(Orvan_Physics_Object* pxObject)
{
    // Setting the current body again must do nothing; otherwise it would be destroyed and the
    // pointer to it kept.
    if (pxObject == m_pxPhysicsObject)
        return;
    Orvan_Physics_Object::Destroy(m_pxPhysicsObject);
    // The new body is taken as it is: its collision object and ignore state are not set here,
    // ResetCollisionObject does that.
    m_pxPhysicsObject = pxObject;
}

const Orvan_Collision_Object* Orvan_ServerEntity_PhysicalObject::GetCollisionObject() const
{
    return m_pxPhysicsObject ? m_pxPhysicsObject->GetCollisionObject() : nullptr;
}

// --- Place and motion -----------------------------------------------------------

const Orvan_Vector_3& Orvan_ServerEntity_PhysicalObject::GetPosition() const
{
    return m_pxPhysicsObject ? m_pxPhysicsObject->GetPosition() : Orvan_Maths::ZeroVector3;
}

const Orvan_Matrix_3x3& Orvan_ServerEntity_PhysicalObject::GetOrientation() const
{
    return m_pxPhysicsObject ? m_pxPhysicsObject->GetOrientation() : Orvan_Maths::IdentityMatrix3x3;
}

const Orvan_Vector_3& Orvan_ServerEntity_PhysicalObject::GetImpulse() const
{
    return m_pxPhysicsObject ? m_pxPhysicsObject->GetLinImpulse() : Orvan_Maths::ZeroVector3;
}

const Orvan_Vector_3& Orvan_ServerEntity_PhysicalObject::GetVelocity() const { return GetImpulse(); }

void Orvan_ServerEntity_PhysicalObject::SetLinImpulse(const Orvan_Vector_3& xImpulse)
{
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->ApplyImpulse(xImpulse, true);
}

void Orvan_ServerEntity_PhysicalObject::SetLinVelocity(const Orvan_Vector_3& xVelocity)
{
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetLinVelocity(xVelocity);
}

// The entity stores no position of its own, so without a body the value is lost and GetPosition
// goes on giving the origin.
void Orvan_ServerEntity_PhysicalObject::SetPosition(const Orvan_Vector_3& xPosition)
{
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetPosition(xPosition);
}

void Orvan_ServerEntity_PhysicalObject::SetOrientation(const Orvan_Matrix_3x3& xOrientation)
{
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetOrientation(xOrientation);
}

void Orvan_ServerEntity_PhysicalObject::InitialisePosition(const Orvan_Vector_3& xPosition)
{
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->TeleportTo(xPosition);
    // The body has already been teleported; this goes through the virtual SetPosition as well, so
    // a derived class that overrides it also sees the starting position.
    SetPosition(xPosition);
}

void Orvan_ServerEntity_PhysicalObject::SetBBIndex(int iBBIndex)
{
    m_iBBIndex = iBBIndex;
    // The collision object is looked up by this index, so the body would keep the one for the old
    // index without this call.
    ResetCollisionObject();
}

bool Orvan_ServerEntity_PhysicalObject::ReadTeleport(const u8* p, Orvan_Vector_3& rxPosition,
                                                     Orvan_Matrix_3x3& rxOrientation)
{
    // All seven floats (28 bytes) are tested before anything is written, so on false both outputs
    // still hold what the caller had in them. The caller must have checked that the payload is
    // TELEPORT_BYTES long.
    for (u32 uOffset = 0; uOffset < TELEPORT_BYTES; uOffset += 4)
        if (!std::isfinite(Orvan_BE_ReadF32(p + uOffset)))
            return false;
    rxPosition = ReadVector(p);
    // The rotation is sent as a quaternion in x, y, z, w order right after the 12 bytes of the
    // position.
    rxOrientation = MatrixOf(ReadQuat(p + 12));
    return true;
}

void Orvan_ServerEntity_PhysicalObject::TeleportTo(const Orvan_Vector_3& xPosition,
                                                   const Orvan_Matrix_3x3& xOrientation, bool bTellClients)
{
    if (m_pxPhysicsObject)
    {
        // The body moves before the message is attempted, so the server's place changes even when
        // no message can be made.
        m_pxPhysicsObject->TeleportTo(xPosition);
        m_pxPhysicsObject->SetOrientation(xOrientation);
    }
    if (!bTellClients)
        return;
    Orvan_Message* pxMessage = CreateSizedMessage(MSG_TELEPORT, TELEPORT_BYTES, GetClassification());
    if (!pxMessage)
        return;
    Orvan_Quat q;
    q.FromMatrix(xOrientation);
    WriteVector(pxMessage->GetData(), xPosition);
    WriteQuat(pxMessage->GetData() + 12, q);
    // Delivery is chosen before the send; the methods here do not touch a message again once it
    // has been passed to SendToClients.
    pxMessage->UseGuaranteedDelivery();
    SendToClients(pxMessage);
}

// --- Messages -----------------------------------------------------------------

void Orvan_ServerEntity_PhysicalObject::SendToClients(Orvan_Message* pxMessage) const
{
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

bool Orvan_ServerEntity_PhysicalObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // The size is not known yet at this point, so a case that reads p checks HasData first. A
    // payload that is too short is dropped but still counts as handled, and true is returned.
    const u8* p = pxMessage->GetData();
    switch (pxMessage->uType)
    {
    case MSG_DESTROY:
        // The event-3 messages go out while the entity is not yet marked as destroyed; keep this
        // order.
        SendMessagesForEvent(3);
        SetThisAndClientsAsDestroyed();
        return true;
    case MSG_ANIMATION:
        if (pxMessage->HasData(ANIMATION_BYTES))
        {
            // Same layout as ChangeAnim writes: hash at 0, second value at 4, flags at 8, two
            // parameters at 12 and 16, end time at 20. The object keeps the hash, flags and end
            // time; the rest just passes through in the copy.
            m_uAnimHash = Orvan_BE_ReadU32(p);
            m_iAnimFlags = Orvan_BE_ReadI32(p + 8);
            m_fAnimTime = 0.0f;
            m_fAnimEndTime = Orvan_BE_ReadF32(p + 20);
            // The clients get a new message carrying this object's classification, with the
            // payload copied byte for byte.
            Orvan_Message* pxCopy =
                Orvan_Network::CreateMessage(MSG_ANIMATION, ANIMATION_BYTES, GetClassification(), nullptr);
            if (pxCopy && pxCopy->HasData(ANIMATION_BYTES))
            {
                std::memcpy(pxCopy->GetData(), p, ANIMATION_BYTES);
                SendToClients(pxCopy);
            }
            else
                Orvan_Network::DestroyMessage(pxCopy);
        }
        return true;
    case MSG_TEXTURE_ANIMATION:
        if (pxMessage->HasData(TEXTURE_ANIMATION_BYTES))
        {
            // The mask says which of the two values count. With 0xC0000000, sequence 3 and speed
            // 1.5, the object stores 3 and 150; with 0x40000000 the sequence stays as it was.
            const u32 uMask = Orvan_BE_ReadU32(p);
            if (uMask & TEXTURE_ANIMATION_SEQUENCE)
                m_ucTextureAnimSequence = static_cast<u8>(Orvan_BE_ReadU32(p + 4));
            if (uMask & TEXTURE_ANIMATION_SPEED)
                m_iTextureAnimSpeed = SpeedTimes100(Orvan_BE_ReadF32(p + 8));
            Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, m_uGUID, false);
        }
        return true;
    case MSG_HIDE:
    case MSG_SHOW:
        // SetPhysicalObjectFlags takes no action of its own for the invisible bit, so the
        // forwarded message is what tells the clients at once.
        SetFlag(FLAG_INVISIBLE, pxMessage->uType == MSG_HIDE);
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, m_uGUID, false);
        return true;
    case MSG_COLLISIONS_ON:
    case MSG_COLLISIONS_OFF:
        SetFlag(FLAG_NO_COLLISIONS, pxMessage->uType == MSG_COLLISIONS_OFF);
        // The no-collisions flag also decides whether the waypoint links are blocked. SetFlag
        // updates the body but not the graph, so the marks are brought into line here.
        UpdateWaypointLinkBlocks(false);
        return true;
    case MSG_LINK_WORD_MARK:
        // Bit 0 of the first byte sets or clears bit 31 and leaves the links-blocked bit alone.
        if (pxMessage->HasData(1))
            m_uLinkWord = (p[0] & 1) ? (m_uLinkWord | LINK_WORD_MARK) : (m_uLinkWord & ~LINK_WORD_MARK);
        return true;
    case MSG_TO_ALL_CLIENTS:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_ALL_CLIENTS, m_uGUID, false);
        return true;
    case MSG_HIDE_FOR_CUTSCENE:
        // This calls the local hook, not HideForCutscene, which would send the same message on to
        // the clients again.
        if (pxMessage->HasData(1))
            HandleHideForCutscene(p[0] != 0);
        return true;
    case MSG_LINK:
    case MSG_LINK_WITH_PHYSICS:
        // The message is not forwarded: LinkToParent builds its own for the clients. Its result is
        // ignored, so a request to an object that already has a parent is dropped and counts as
        // handled.
        if (pxMessage->HasData(LINK_BYTES))
            LinkToParent(Orvan_BE_ReadU32(p), Orvan_BE_ReadU32(p + 4), pxMessage->uType == MSG_LINK_WITH_PHYSICS);
        return true;
    case MSG_LINK_BONE_RELATIVE:
        // Parent at 0, attach value at 4, offset at 8, rotation at 20, together 36 bytes. The
        // argument types pick the overload.
        if (pxMessage->HasData(LINK_BONE_RELATIVE_BYTES))
            LinkToParent(Orvan_BE_ReadU32(p), ReadVector(p + 8), ReadQuat(p + 20), Orvan_BE_ReadU32(p + 4));
        return true;
    case MSG_LINK_STICKY:
        if (pxMessage->HasData(LINK_STICKY_BYTES))
            LinkToParent(Orvan_BE_ReadU32(p), Orvan_BE_ReadU32(p + 4), Orvan_BE_ReadU32(p + 8), ReadVector(p + 12));
        return true;
    case MSG_UNLINK:
        UnlinkFromParent();
        return true;
    case MSG_TELEPORT:
    {
        Orvan_Vector_3 xPosition;
        Orvan_Matrix_3x3 xOrientation;
        if (pxMessage->HasData(TELEPORT_BYTES) && ReadTeleport(p, xPosition, xOrientation))
            TeleportTo(xPosition, xOrientation, true);
        return true;
    }
    default:
        return Orvan_Entity_Server::HandleMessage(pxMessage);
    }
}

void Orvan_ServerEntity_PhysicalObject::Update()
{
    // The time runs on past m_fAnimEndTime; nothing here wraps or stops it.
    if (m_uAnimHash != 0)
        m_fAnimTime += Orvan_Timers::s_fGameTime;
    // Just the parent's position is followed, without offset or rotation. The exact place is
    // worked out by the client, and UnlinkFromParent fetches it from there. An object attached
    // with physics is left to its body.
    if (m_uParentGUID != NO_PARENT && !(m_uPhysicalFlags & FLAG_ATTACHED_WITH_PHYSICS))
    {
        if (Orvan_ServerEntity_PhysicalObject* pxParent = s_xList.Find(m_uParentGUID))
            SetPosition(pxParent->GetPosition());
    }
    Orvan_Entity_Server::Update();
}

void Orvan_ServerEntity_PhysicalObject::SetPhysicalObjectFlags(unsigned int uFlags)
{
    // The difference is taken against the old flags before they are overwritten. The skin bit may
    // differ from what the caller asked for, because it always follows m_uSkinHash, but it
    // triggers nothing below.
    const u32 uChanged = m_uPhysicalFlags ^ uFlags;
    m_uPhysicalFlags = m_uSkinHash ? (uFlags | FLAG_HAS_SKIN) : (uFlags & ~FLAG_HAS_SKIN);
    if ((uChanged & FLAG_NO_COLLISIONS) && m_pxPhysicsObject)
    {
        if (m_uPhysicalFlags & FLAG_NO_COLLISIONS)
            m_pxPhysicsObject->SetIgnore(true);
        else
        {
            const Orvan_Shape* pxShape = ShapeOf(m_uSkinHash, m_uShapeHash);
            // Clearing the flag is not enough to bring the body back: an object without a shape,
            // or whose shape has no collision, stays ignored.
            if (!(m_uPhysicalFlags & FLAG_NO_SHAPE) && (!pxShape || !pxShape->HasNoCollision()))
                m_pxPhysicsObject->SetIgnore(false);
        }
    }
    if (uChanged & FLAG_SHAPE_HIDDEN)
    {
        // ForceUpdateMessage is an empty hook here for derived classes, called before the update
        // is made.
        ForceUpdateMessage();
        MakeClientUpdateMessage();
    }
}

void Orvan_ServerEntity_PhysicalObject::ResetCollisionObject()
{
    // Objects of this classification keep the collision object they have, as do the ignore
    // settings of their body.
    if (GetClassification() == CLASSIFICATION_KEEPS_COLLISION || !m_pxPhysicsObject)
        return;
    const Orvan_Shape* pxShape = ShapeOf(m_uSkinHash, m_uShapeHash);
    // This can turn ignoring on but never off. Turning it off is left to SetPhysicalObjectFlags
    // and UnlinkFromParent, so a changed shape or index does not wake an ignored body.
    if ((m_uPhysicalFlags & (FLAG_NO_SHAPE | FLAG_SHAPE_HIDDEN | FLAG_NO_COLLISIONS)) ||
        (pxShape && pxShape->HasNoCollision()))
        m_pxPhysicsObject->SetIgnore(true);
    // With a skin the shape hash is passed as 0, which leaves the index to choose the extents.
    m_pxPhysicsObject->SetCollisionObject(
        Orvan_Dynamic_Extents::GetCollisionObject(m_iBBIndex, m_uSkinHash ? 0 : m_uShapeHash, m_uGUID));
}

// --- Parents --------------------------------------------------------------------

bool Orvan_ServerEntity_PhysicalObject::LinkToParent(unsigned int uParent, unsigned int uAttach, bool bWithPhysics)
{
    // A second link is refused, not replaced; the caller has to unlink first.
    if (m_uParentGUID != NO_PARENT)
        return false;
    Orvan_Message* pxMessage =
        CreateSizedMessage(bWithPhysics ? MSG_LINK_WITH_PHYSICS : MSG_LINK, LINK_BYTES, GetClassification());
    if (!pxMessage)
        return false;
    m_uParentGUID = uParent;
    m_uParentAttachID = uAttach;
    // The flag records which kind of link this is. Update uses it to decide whether to follow the
    // parent, and UnlinkFromParent to decide what to restore.
    SetAttachedWithPhysicsFlag(bWithPhysics);
    if (m_pxPhysicsObject)
    {
        if (!bWithPhysics)
            m_pxPhysicsObject->SetIgnore(true);
        else
        {
            // The type is saved before it is changed, so that UnlinkFromParent can give the body
            // its old behaviour back.
            m_uSavedPhysicsType = m_pxPhysicsObject->GetType();
            m_pxPhysicsObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
            // The body is told to ignore its parent's body. A parent without a body gives -1, the
            // value UnlinkFromParent also uses to clear the setting; if the parent is not found
            // the handle is left alone.
            if (Orvan_ServerEntity_PhysicalObject* pxParent = FindEntity(uParent))
                m_pxPhysicsObject->SetHandleToIgnore(
                    pxParent->m_pxPhysicsObject ? pxParent->m_pxPhysicsObject->GetHandle() : -1);
        }
    }
    Orvan_BE_WriteU32(pxMessage->GetData(), uParent);
    Orvan_BE_WriteU32(pxMessage->GetData() + 4, uAttach);
    pxMessage->UseGuaranteedDelivery();
    SendToClients(pxMessage);
    return true;
}

bool Orvan_ServerEntity_PhysicalObject::LinkToParent(unsigned int uParent, const Orvan_Vector_3& xOffset,
                                                     const Orvan_Quat& xRotation, unsigned int uAttach)
{
    if (m_uParentGUID != NO_PARENT)
        return false;
    Orvan_Message* pxMessage =
        CreateSizedMessage(MSG_LINK_BONE_RELATIVE, LINK_BONE_RELATIVE_BYTES, GetClassification());
    if (!pxMessage)
        return false;
    // The server records just the parent. The attach value, offset and rotation travel in the
    // message for the clients to use.
    m_uParentGUID = uParent;
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetIgnore(true);
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, uParent);
    Orvan_BE_WriteU32(p + 4, uAttach);
    WriteVector(p + 8, xOffset);
    WriteQuat(p + 20, xRotation);
    pxMessage->UseGuaranteedDelivery();
    SendToClients(pxMessage);
    return true;
}

bool Orvan_ServerEntity_PhysicalObject::LinkToParent(unsigned int uParent, unsigned int uAttach, unsigned int uSticky,
                                                     const Orvan_Vector_3& xOffset)
{
    if (m_uParentGUID != NO_PARENT)
        return false;
    Orvan_Message* pxMessage = CreateSizedMessage(MSG_LINK_STICKY, LINK_STICKY_BYTES, GetClassification());
    if (!pxMessage)
        return false;
    // As with the bone-relative link, the parent alone is kept here, and the remaining values go
    // out in the 24-byte payload: three words and then the offset at 12.
    m_uParentGUID = uParent;
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetIgnore(true);
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, uParent);
    Orvan_BE_WriteU32(p + 4, uAttach);
    Orvan_BE_WriteU32(p + 8, uSticky);
    WriteVector(p + 12, xOffset);
    pxMessage->UseGuaranteedDelivery();
    SendToClients(pxMessage);
    return true;
}

bool Orvan_ServerEntity_PhysicalObject::UnlinkFromParent()
{
    if (m_uParentGUID == NO_PARENT)
        return false;
    // The message has no payload. It is created before anything changes, so when that fails the
    // object stays linked and the call can be tried again.
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_UNLINK, 0, GetClassification(), nullptr);
    if (!pxMessage)
        return false;
    // The object stays where its parent carried it on the client.
    if (const Orvan_ClientEntity_PhysicalObject* pxClient = Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(m_uGUID))
    {
        // The server followed the parent's bare position, so the true world place is read from the
        // client entity of the same GUID in this process. Without a live one, or without an
        // animation, the body stays where it is.
        if (const Orvan_Animation* pxAnimation = pxClient->GetShapeInstance().GetAnimation())
        {
            SetPosition(pxAnimation->m_xWorldPosition);
            SetOrientation(MatrixOf(pxAnimation->m_xWorldOrientation));
        }
    }
    m_uParentGUID = NO_PARENT;
    m_uParentAttachID = 0;
    // The flag still tells how the object was attached, so it is read here and cleared further
    // down.
    if (!(m_uPhysicalFlags & FLAG_ATTACHED_WITH_PHYSICS))
    {
        if (m_pxPhysicsObject)
            m_pxPhysicsObject->SetIgnore(false);
    }
    else if (m_pxPhysicsObject)
    {
        // Undoes the with-physics link: the saved type returns and the parent's body is no longer
        // ignored.
        m_pxPhysicsObject->ChangeType(static_cast<ORVAN_PHYSICS_OBJECT_TYPE>(m_uSavedPhysicsType));
        m_pxPhysicsObject->SetHandleToIgnore(-1);
    }
    SetAttachedWithPhysicsFlag(false);
    pxMessage->UseGuaranteedDelivery();
    SendToClients(pxMessage);
    return true;
}

// --- Other behaviour ---------------------------------------------------------------

void Orvan_ServerEntity_PhysicalObject::HideForCutscene(bool bHide)
{
    if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_HIDE_FOR_CUTSCENE, 1, GetClassification(), nullptr))
    {
        if (pxMessage->HasData(1))
        {
            pxMessage->GetData()[0] = bHide ? 1 : 0;
            SendToClients(pxMessage);
        }
        else
            Orvan_Network::DestroyMessage(pxMessage);
    }
    // The local hook runs whether or not a message could be sent.
    HandleHideForCutscene(bHide);
}

void Orvan_ServerEntity_PhysicalObject::ChangeAnim(unsigned int uAnimHash, unsigned int uSecond, int iFlags,
                                                   float fParam0, float fParam1, float fEndTime)
{
    // State is stored first, so when no message can be made the animation still reaches the
    // clients' data through FillClientUpdate. The second value and the two parameters are not
    // stored and exist just in the message.
    m_uAnimHash = uAnimHash;
    m_iAnimFlags = iFlags;
    m_fAnimTime = 0.0f;
    m_fAnimEndTime = fEndTime;
    Orvan_Message* pxMessage = CreateSizedMessage(MSG_ANIMATION, ANIMATION_BYTES, GetClassification());
    if (!pxMessage)
        return;
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, uAnimHash);
    Orvan_BE_WriteU32(p + 4, uSecond);
    Orvan_BE_WriteI32(p + 8, iFlags);
    Orvan_BE_WriteF32(p + 12, fParam0);
    Orvan_BE_WriteF32(p + 16, fParam1);
    Orvan_BE_WriteF32(p + 20, fEndTime);
    SendToClients(pxMessage);
}

void Orvan_ServerEntity_PhysicalObject::MakeDead()
{
    m_fHealth = 0.0f;
    SendMessagesForEvent(3);
}

bool Orvan_ServerEntity_PhysicalObject::LOSTest(const Orvan_LOS_InputData* pxInput,
                                                Orvan_LOS_OutputData* pxOutput) const
{
    // An entity can exclude itself from its own test by passing its GUID. Objects without a shape,
    // or flagged to let sight through, never stop a line.
    if (!pxInput || !pxOutput || pxInput->m_uGuidToIgnore == m_uGUID ||
        (m_uPhysicalFlags & (FLAG_NO_SHAPE | FLAG_LOS_PASSES)))
        return false;
    const Orvan_Collision_Object* pxCollision = GetCollisionObject();
    if (!pxCollision || !pxCollision->LOSTest(GetPosition(), GetOrientation(), pxInput, pxOutput))
        return false;
    // Written after a hit is certain, so a miss does not put this entity's GUID in the result.
    pxOutput->m_uGUID = m_uGUID;
    return true;
}

void Orvan_ServerEntity_PhysicalObject::FillClientUpdate(Orvan_Message_PhysicalObject_ClientUpdate& rxUpdate) const
{
    rxUpdate.xRotation.FromMatrix(GetOrientation());
    rxUpdate.xPosition = GetPosition();
    rxUpdate.fHealth = m_fHealth;
    // One field carries either hash, and the skin wins when both are set.
    rxUpdate.uShapeOrSkinHash = m_uSkinHash ? m_uSkinHash : m_uShapeHash;
    rxUpdate.uAnimHash = m_uAnimHash;
    // The flags are sent as 0 when no animation is set, although the member itself starts at 1.
    rxUpdate.iAnimFlags = m_uAnimHash ? m_iAnimFlags : 0;
    rxUpdate.fAnimTime = m_fAnimTime;
    rxUpdate.fAnimEndTime = m_fAnimEndTime;
    rxUpdate.uFlags = m_uPhysicalFlags;
    rxUpdate.uParentGUID = m_uParentGUID;
    rxUpdate.uParentAttachID = m_uParentAttachID;
    rxUpdate.iTextureAnimSpeed = m_iTextureAnimSpeed;
    rxUpdate.ucTextureAnimSequence = m_ucTextureAnimSequence;
}

// --- Record ---------------------------------------------------------------------

void Orvan_ServerEntity_PhysicalObject::DescribePhysicalObject(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    // A save always holds the newest form, whatever its version word says.
    const bool bStream = rxRecord.IsStreamForm();
    // This local value steers the layout; r.iVersion keeps the word that was read.
    const i32 iVersion = bStream ? CHUNK_VERSION : r.iVersion;
    // From 15 the events are part of the server part. Older layouts hold them after the fixed
    // fields, which is why they are described again further down.
    if (iVersion >= 15)
        DescribeServerPart(rxRecord, r.axEvents);
    // Outside 9 to 16 no object fields are described, and ApplyRecord uses the same range to leave
    // them alone.
    if (iVersion < 9 || iVersion > 16)
        return;
    // The codec call takes an unsigned value; the cast there and back keeps the bits, so -1
    // travels as 0xFFFF.
    u16 uSpeed = static_cast<u16>(r.iTextureAnimSpeed);
    rxRecord.Vector(r.xPosition).Quat(r.xOrientation).F32(r.fHealth);
    rxRecord.U32(r.uShapeHash).U32(r.uSkinHash).U32(r.uAnimHash).U32(r.uAnimExtra).I32(r.iAnimFlags);
    rxRecord.I32(r.iBBIndex).U32(r.uLinkWord).U32(r.uFlags).F32(r.fAnimTime).U16(uSpeed).U8(r.ucTextureAnimSequence);
    r.iTextureAnimSpeed = static_cast<i16>(uSpeed);
    // MAX_LINKS is 255, so a calculated list always fits in this byte. When reading, the codec
    // replaces the value with the stored count.
    u8 ucLinks = static_cast<u8>(r.axLinks.Size());
    if (iVersion >= 13)
        rxRecord.U8(ucLinks);
    else
        rxRecord.Pad(1);
    // The fields up to the link count make 72 bytes: 32 for place and health, 20 for hashes and
    // animation, 16 for index, words and time, 4 for speed, sequence and count. The end time makes
    // it 76.
    if (iVersion >= 14)
        rxRecord.F32(r.fAnimEndTime);
    if (iVersion == 11)
        rxRecord.Pad(12);
    if (iVersion < 15)
        rxRecord.Array(r.axEvents, EVENT_BYTES, [](Orvan_RecordCodec& c, Event& e) { c.U16(e.uEventId).U16(e.uBlock); });
    if (iVersion < 13)
        return;
    if (bStream)
        rxRecord.PadToAlignment(4);
    rxRecord.Elements(r.axLinks, ucLinks, LINK_BYTES_IN_RECORD,
                      [](Orvan_RecordCodec& c, Link& l) { c.U16(l.uWaypoint).U16(l.uConnection); });
}

void Orvan_ServerEntity_PhysicalObject::LendTo(Record& r) const
{
    // Filling the record with the current values first is what lets a field that an old version
    // lacks keep its value after reading. The version and the two lists are not set here;
    // DescribeRecord swaps the lists in.
    r.xPosition = GetPosition();
    r.xOrientation = UnitQuatOf(GetOrientation());
    r.fHealth = m_fHealth;
    r.uShapeHash = m_uShapeHash;
    r.uSkinHash = m_uSkinHash;
    r.uAnimHash = m_uAnimHash;
    r.uAnimExtra = m_uAnimExtra;
    r.iAnimFlags = m_iAnimFlags;
    r.iBBIndex = m_iBBIndex;
    r.uLinkWord = m_uLinkWord;
    r.uFlags = m_uPhysicalFlags;
    r.fAnimTime = m_fAnimTime;
    r.iTextureAnimSpeed = m_iTextureAnimSpeed;
    r.ucTextureAnimSequence = m_ucTextureAnimSequence;
    r.fAnimEndTime = m_fAnimEndTime;
}

void Orvan_ServerEntity_PhysicalObject::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Record r;
    LendTo(r);
    // The lists are swapped, not copied, so until they are swapped back the object itself holds
    // empty ones.
    r.axEvents.Swap(m_axEvents);
    r.axLinks.Swap(m_axLinks);
    DescribePhysicalObject(rxRecord, r);
    // When writing there is nothing to apply, and after a failed read the object's fields must not
    // be set from a partial record. Either way the borrowed lists go back.
    if (!rxRecord.IsReading() || !rxRecord.Ok())
    {
        m_axEvents.Swap(r.axEvents);
        m_axLinks.Swap(r.axLinks);
        return;
    }
    // Links marked under the list being replaced would stay marked for good.
    if (m_uLinkWord & LINKS_BLOCKED)
    {
        m_axLinks.Swap(r.axLinks);
        BlockLinks(false);
        m_axLinks.Swap(r.axLinks);
    }
    m_axEvents.Swap(r.axEvents);
    ApplyRecord(r, rxRecord.IsStreamForm());
}

void Orvan_ServerEntity_PhysicalObject::ApplyRecord(Record& r, bool bStreamForm)
{
    const i32 iVersion = bStreamForm ? CHUNK_VERSION : r.iVersion;
    const bool bRecord = iVersion >= 9 && iVersion <= 16;
    const bool bPlaceFirst = bRecord && iVersion <= 12;
    auto Place = [&]() {
        // The body is teleported, then the virtual setters run, as in InitialisePosition.
        if (m_pxPhysicsObject)
            m_pxPhysicsObject->TeleportTo(r.xPosition);
        SetPosition(r.xPosition);
        SetOrientation(MatrixOf(r.xOrientation));
    };
    // Versions 9 to 12 are placed before flags and collision object are applied, 13 to 16 after
    // them.
    if (bPlaceFirst)
        Place();
    if (bRecord)
    {
        m_fHealth = r.fHealth;
        m_uShapeHash = r.uShapeHash;
        m_uSkinHash = r.uSkinHash;
        m_uAnimHash = r.uAnimHash;
        m_uAnimExtra = r.uAnimExtra;
        m_iAnimFlags = r.iAnimFlags;
        m_uPhysicalFlags = r.uFlags;
        // Version 15 records get the expansion bit derived from the static flag or the
        // classification; other versions are taken as stored.
        if (!bStreamForm && iVersion == 15 &&
            ((m_uPhysicalFlags & FLAG_STATIC) || GetClassification() == CLASSIFICATION_EXPANSION_BLOCKER))
            m_uPhysicalFlags |= FLAG_BLOCK_WAYPOINT_EXPANSION;
        m_iBBIndex = r.iBBIndex;
        // Reads the hashes, flags and index, so it has to come after all of them are assigned.
        ResetCollisionObject();
        // From version 13 the stored blocked bit is dropped. BlockLinks returns early when the bit
        // already matches, so keeping it would leave the loaded links unmarked in the graph.
        m_uLinkWord = bPlaceFirst ? r.uLinkWord : (r.uLinkWord & ~LINKS_BLOCKED);
        m_fAnimTime = r.fAnimTime;
        if (iVersion >= 14)
            m_fAnimEndTime = r.fAnimEndTime;
        m_iTextureAnimSpeed = r.iTextureAnimSpeed;
        m_ucTextureAnimSequence = r.ucTextureAnimSequence;
    }
    // Lists of old versions stay as they were.
    m_axLinks.Swap(r.axLinks);
    if (bRecord && !bPlaceFirst)
        Place();
    // The stream form is always the newest version and needs none of the fix-ups below.
    if (bStreamForm)
    {
        UpdateWaypointLinkBlocks(false);
        return;
    }
    m_uLinkWord &= LINK_WORD_MARK | LINKS_BLOCKED;
    // Moves bits 8 to 23 up to 16 to 31, keeps the low byte and clears bits 8 to 15: 0x00012305
    // becomes 0x01230005.
    if (iVersion < 10)
        m_uPhysicalFlags = ((m_uPhysicalFlags << 8) & 0xFFFF0000u) | (m_uPhysicalFlags & 0xFFu);
    if (iVersion < 7)
        m_uPhysicalFlags |= FLAG_NO_SHADOW;
    if (iVersion < 8)
        m_uPhysicalFlags &= ~FLAG_STATIC;
    // The skin bit, 0x400, lies in the range the shift above clears, so it is set from the skin
    // hash afterwards.
    m_uPhysicalFlags = m_uSkinHash ? (m_uPhysicalFlags | FLAG_HAS_SKIN) : (m_uPhysicalFlags & ~FLAG_HAS_SKIN);
    // Comes last because it decides from the flags, which the fix-ups may just have changed.
    UpdateWaypointLinkBlocks(false);
}

// --- Navigation link blocking ------------------------------------------------------

void Orvan_ServerEntity_PhysicalObject::InitialiseWaypointLinkBlockCalculations(unsigned int uWaypoints)
{
    // A second call keeps the existing arrays and their size; call the shutdown first to get
    // another capacity.
    if (s_pxLinksToBlock)
        return;
    // A u16 count never reaches beyond the 16-bit indices.
    const u32 uCapacity = uWaypoints < 0xFFFFu ? uWaypoints : 0xFFFFu;
    u16* pusWaypoints = new (std::nothrow) u16[uCapacity ? uCapacity : 1];
    Link* pxLinks = new (std::nothrow) Link[MAX_LINKS];
    if (!pusWaypoints || !pxLinks)
    {
        // Both arrays are kept or neither. Deleting a null pointer does nothing, so this also
        // covers the case where one allocation succeeded.
        delete[] pusWaypoints;
        delete[] pxLinks;
        return;
    }
    s_pusWaypoints = pusWaypoints;
    s_pxLinksToBlock = pxLinks;
    s_uNumWaypointsToInclude = uCapacity;
    s_usNumWaypoints = 0;
    s_ucNumLinksToBlock = 0;
}

void Orvan_ServerEntity_PhysicalObject::ShutdownWaypointLinkBlockCalculations()
{
    if (!s_pxLinksToBlock)
        return;
    delete[] s_pusWaypoints;
    delete[] s_pxLinksToBlock;
    s_pusWaypoints = nullptr;
    s_pxLinksToBlock = nullptr;
    s_uNumWaypointsToInclude = 0;
    s_usNumWaypoints = 0;
    s_ucNumLinksToBlock = 0;
}

bool Orvan_ServerEntity_PhysicalObject::WaypointCallback(unsigned short uWaypoint)
{
    // False means the waypoint was not stored, either because there is no scratch array or because
    // it is full.
    if (!s_pusWaypoints || s_usNumWaypoints >= s_uNumWaypointsToInclude)
        return false;
    s_pusWaypoints[s_usNumWaypoints++] = uWaypoint;
    return true;
}

void Orvan_ServerEntity_PhysicalObject::TestForBlockedLinks()
{
    // Works on the waypoints WaypointCallback has collected, so that step must come first. The
    // result replaces the shared list of links; the object's own list and the graph are not
    // changed.
    s_ucNumLinksToBlock = 0;
    Orvan_NavigationGraph* pxGraph = Orvan_NavigationGraph::Get();
    if (!pxGraph || !s_pxLinksToBlock || !m_pxPhysicsObject)
        return;
    const Orvan_Bounding_Box& rxBox = m_pxPhysicsObject->GetBoundingBox();
    auto Collected = [](u16 uWaypoint) {
        for (u16 i = 0; i < s_usNumWaypoints; ++i)
            if (s_pusWaypoints[i] == uWaypoint)
                return true;
        return false;
    };
    for (u16 w = 0; w < s_usNumWaypoints; ++w)
    {
        const u16 uA = s_pusWaypoints[w];
        Orvan_Vector_3 xA;
        u8 ucConnections = 0;
        if (!pxGraph->GetWaypoint(uA, xA, ucConnections))
            continue;
        for (u16 j = 0; j < ucConnections; ++j)
        {
            u16 uB = 0;
            Orvan_Vector_3 xB;
            u8 ucBConnections = 0;
            if (!pxGraph->GetConnectionTarget(uA, j, uB) || !pxGraph->GetWaypoint(uB, xB, ucBConnections))
                continue;
            const Orvan_Vector_3 d = xB - xA;
            const float fLength = d.Length();
            // Written as a negation so that NaN is skipped as well as zero; dividing by either
            // would give a useless direction.
            if (!(fLength > 0.0f))
                continue;
            const Orvan_Vector_3 u = d * (1.0f / fLength);
            bool bBlocked = false;
            // Four parallel rays start at the first waypoint and at 0.5, 1.0 and 1.5 below it in
            // y, so a box that misses the line between the waypoints can still block the link.
            for (float h = 0.0f; h < 1.99f && !bBlocked; h += 0.5f)
            {
                float t = 0.0f;
                bBlocked = Orvan_Maths::RayIntersectsBoundingBox(Orvan_Vector_3(xA.x, xA.y - h, xA.z), u, rxBox, &t,
                                                                 nullptr, nullptr, nullptr) &&
                           t <= fLength;
            }
            if (!bBlocked)
                continue;
            // Links beyond 255 are dropped; the test also keeps the 8-bit count from wrapping to
            // 0.
            if (s_ucNumLinksToBlock < MAX_LINKS)
                s_pxLinksToBlock[s_ucNumLinksToBlock++] = {uA, j};
            // A collected target gets its own pass through the outer loop, where its link back is
            // tested. Adding it here too would list it twice.
            if (Collected(uB))
                continue;
            // The target lies outside the collected set, so its connection back to the first
            // waypoint is looked up and added here; otherwise the way would stay open in that
            // direction.
            for (u16 k = 0; k < ucBConnections; ++k)
            {
                u16 uBack = 0;
                if (pxGraph->GetConnectionTarget(uB, k, uBack) && uBack == uA)
                {
                    if (s_ucNumLinksToBlock < MAX_LINKS)
                        s_pxLinksToBlock[s_ucNumLinksToBlock++] = {uB, k};
                    break;
                }
            }
        }
    }
}

bool Orvan_ServerEntity_PhysicalObject::CalculateWaypointLinkBlocks(bool bForce)
{
    if (!s_pxLinksToBlock)
        return false;
    if (!(m_uPhysicalFlags & FLAG_BLOCK_WAYPOINT_LINKS))
    {
        if (m_axLinks.Empty())
            return false;
        // The list goes, but marks in the graph stay. BlockLinks can undo just the links still
        // listed, so unblock before a recalculation that may change the list.
        m_axLinks.Clear();
        return true;
    }
    // An existing list is kept unless the caller forces a new one. An empty list is always
    // calculated again.
    if (!m_axLinks.Empty() && !bForce)
        return false;
    Orvan_RecordArray<Link> axOld;
    // Holds the old list for the comparison at the end and leaves the member empty for the new
    // one.
    axOld.Swap(m_axLinks);
    s_usNumWaypoints = 0;
    s_ucNumLinksToBlock = 0;
    Orvan_NavigationGraph* pxGraph = Orvan_NavigationGraph::Get();
    // Without a graph or a body nothing is collected, and the new list ends up empty.
    if (pxGraph && m_pxPhysicsObject)
        pxGraph->TestWaypointsInBB(m_pxPhysicsObject->GetBoundingBox(), WaypointCallback);
    TestForBlockedLinks();
    if (s_ucNumLinksToBlock && m_axLinks.Allocate(s_ucNumLinksToBlock))
        for (u32 i = 0; i < s_ucNumLinksToBlock; ++i)
            m_axLinks[i] = s_pxLinksToBlock[i];
    if (axOld.Size() != m_axLinks.Size())
        return true;
    // Links are compared position by position, so the same links in a different order count as a
    // change.
    for (u32 i = 0; i < axOld.Size(); ++i)
        if (!(axOld[i] == m_axLinks[i]))
            return true;
    return false;
}

void Orvan_ServerEntity_PhysicalObject::BlockLinks(bool bBlock)
{
    // The bit remembers whether this object's links are marked, so repeated calls do not mark or
    // unmark them twice.
    if (bBlock == ((m_uLinkWord & LINKS_BLOCKED) != 0))
        return;
    if (Orvan_NavigationGraph* pxGraph = Orvan_NavigationGraph::Get())
        for (const Link& rxLink : m_axLinks)
            pxGraph->MarkConnectionAsBlocked(rxLink, bBlock);
    // The bit changes even when there is no graph to mark.
    m_uLinkWord = bBlock ? (m_uLinkWord | LINKS_BLOCKED) : (m_uLinkWord & ~LINKS_BLOCKED);
}

void Orvan_ServerEntity_PhysicalObject::UpdateWaypointLinkBlocks(bool bUnblock)
{
    // Flags 0x200 block and 0x204 unblock, because an object without collisions does not stand in
    // the way. BlockLinks ignores a state that already holds, so this can be called after any flag
    // change.
    BlockLinks(!bUnblock && (m_uPhysicalFlags & FLAG_BLOCK_WAYPOINT_LINKS) &&
               !(m_uPhysicalFlags & FLAG_NO_COLLISIONS));
}
