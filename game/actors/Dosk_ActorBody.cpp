/*
 * Creates or converts an actor's physics body, works out where its collision box would lie at a
 * given position, and sends move-start messages for an entity. The functions keep no state of
 * their own: each works on the body or GUID it is given. A conversion reads motion and placement
 * from the body before changing its type and puts them back afterwards, so that order matters. A
 * message is filled in and addressed completely before it is handed to the network.
 */
#include "game/actors/Dosk_ActorBody.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_Moves.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_Object* Dosk_ChangeActorBodyType(Orvan_Physics_Object* pxBody, int iType, bool bKeepMomentum,
                                               unsigned int uGUID)
{
    if (iType < int(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR) || iType > int(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED))
        return pxBody;
    const ORVAN_PHYSICS_OBJECT_TYPE eType = static_cast<ORVAN_PHYSICS_OBJECT_TYPE>(iType);
    // Without a body, one is created with fixed defaults at the origin, unrotated. bKeepMomentum
    // plays no part here, and null is returned if creation fails.
    if (pxBody == nullptr)
    {
        pxBody = Orvan_Physics_Object::Create(eType);
        if (pxBody == nullptr)
            return nullptr;
        pxBody->SetAssociatedEntityGuid(uGUID);
        pxBody->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_BOX);
        pxBody->SetFriction(0.0f);
        pxBody->SetGravityScale(3.0f);
        pxBody->SetActorsShouldSlideOffMe(true);
        pxBody->SetPosition(Orvan_Vector_3(0.0f, 0.0f, 0.0f));
        pxBody->SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
        return pxBody;
    }
    // The motion stays zero for a body that is neither actor nor dynamic, so the impulse below
    // then adds nothing. The angular velocity is fetched only because GetVelocities asks for it;
    // spin is not carried over.
    Orvan_Vector_3 xMotion(0.0f, 0.0f, 0.0f), xAngular;
    if (pxBody->GetType() == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR)
        pxBody->GetActorJumpVelocity(xMotion);
    else if (pxBody->GetType() == ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC)
        pxBody->GetVelocities(xMotion, xAngular);
    // Taken before ChangeType and set again after it, so the body keeps its place whatever the
    // change does to its transform.
    const Orvan_Vector_3 xPosition = pxBody->GetPosition();
    const Orvan_Matrix_3x3 xOrientation = pxBody->GetOrientation();
    pxBody->ChangeType(eType);
    pxBody->SetPosition(xPosition);
    pxBody->SetOrientation(xOrientation);
    if (bKeepMomentum &&
        (eType == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR || eType == ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC))
        pxBody->ApplyImpulse(xMotion, true);
    return pxBody;
}

bool Dosk_GetCollisionBoxAt(const Orvan_Physics_Object* pxBody, const Orvan_Vector_3& p, Orvan_Bounding_Box& rxOut)
{
    if (pxBody == nullptr || pxBody->GetCollisionObject() == nullptr)
        return false;
    const Orvan_Bounding_Box& b = pxBody->GetCollisionObject()->GetBoundingBox();
    // The box is shifted, not rotated: an x range of -0.5 to 0.5 with p.x = 10 becomes 9.5 to
    // 10.5. On a false return rxOut is left untouched.
    rxOut = Orvan_Bounding_Box(b.fMinX + p.x, b.fMaxX + p.x, b.fMinY + p.y, b.fMaxY + p.y, b.fMinZ + p.z, b.fMaxZ + p.z);
    return true;
}

void Dosk_SendMoveStart(unsigned int uGUID, u32 uMoveHash, bool bForce)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Dosk_Msg_Move_Start::TYPE_START, Dosk_Msg_Move_Start::SIZE,
                                                            0, nullptr);
    if (pxMessage == nullptr)
        return;
    // A message without a data block can't be written to, so it is destroyed here instead of being
    // sent.
    if (pxMessage->GetData() == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_Msg_Move_Start::Write(pxMessage->GetData(), uMoveHash, false, bForce, nullptr);
    pxMessage->uDestination = Orvan_Message::TO_SENDERS_CLIENT;
    pxMessage->uSender = uGUID;
    pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}
