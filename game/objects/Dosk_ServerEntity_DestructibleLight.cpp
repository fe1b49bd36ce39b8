/*
 * Joins the game's physics object and the engine's destructible light into one entity. Records,
 * messages and updates go to the physics object, while the client update goes to the light.
 * DescribeGameLight walks a plain Record and DescribeRecord walks the live entity, and both must
 * keep one field order: version word, light part, physics object.
 */
#include "game/objects/Dosk_ServerEntity_DestructibleLight.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_DestructibleLight::Dosk_ServerEntity_DestructibleLight(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Orvan_ServerEntity_DestructibleLight(uGUID), Dosk_ServerEntity_PhysicsObject(uGUID)
{
    // Runs after every base constructor, so the light's classification is the one that stays.
    SetClassification(Orvan_ServerEntity_DestructibleLight::CLASSIFICATION);
    SetNoCollisionsFlag(true);
}

Dosk_ServerEntity_DestructibleLight::~Dosk_ServerEntity_DestructibleLight() = default;

Dosk_ServerEntity_DestructibleLight* Dosk_ServerEntity_DestructibleLight::CreateFromChunkBuffer(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_DestructibleLight>(uGUID, rxRecord);
}

void Dosk_ServerEntity_DestructibleLight::DescribeGameLight(Orvan_RecordCodec& rxRecord, Record& r)
{
    rxRecord.U32(r.uVersion);
    Orvan_ServerEntity_DestructibleLight::DescribeLightPart(rxRecord, r.xLight);
    Dosk_ServerEntity_PhysicsObject::DescribeGamePhysicsObject(rxRecord, r.xPhysicsObject);
}

void Dosk_ServerEntity_DestructibleLight::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // The word is taken from the record to keep the following fields in step, but its value is
    // then dropped: no field depends on it.
    u32 uVersion = CHUNK_VERSION;
    rxRecord.U32(uVersion);
    DescribeLight(rxRecord);
    Dosk_ServerEntity_PhysicsObject::DescribeRecord(rxRecord);
}

bool Dosk_ServerEntity_DestructibleLight::HandleMessage(const Orvan_Message* pxMessage)
{
    // The base is named because the engine light is a base class too.
    return Dosk_ServerEntity_PhysicsObject::HandleMessage(pxMessage);
}

void Dosk_ServerEntity_DestructibleLight::Update() { Dosk_ServerEntity_PhysicsObject::Update(); }

void Dosk_ServerEntity_DestructibleLight::MakeClientUpdateMessage()
{
    Orvan_ServerEntity_DestructibleLight::MakeClientUpdateMessage();
}
