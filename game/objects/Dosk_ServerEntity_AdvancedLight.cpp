/*
 * Combines the engine's advanced light with the game's destructible light by calling both parts in
 * a fixed order, engine first, for records, messages and updates. Either way of dying leads to the
 * same immediate destruction.
 */
#include "game/objects/Dosk_ServerEntity_AdvancedLight.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The most derived class has to construct the virtual bases itself, so the GUID is passed to each
// of them here.
Dosk_ServerEntity_AdvancedLight::Dosk_ServerEntity_AdvancedLight(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Orvan_ServerEntity_DestructibleLight(uGUID), Orvan_ServerEntity_AdvancedLight(uGUID),
      Dosk_ServerEntity_DestructibleLight(uGUID)
{
    // Set in the body, after the base constructors have run, so it replaces a classification they
    // may have set.
    SetClassification(Orvan_ServerEntity_AdvancedLight::CLASSIFICATION);
}

Dosk_ServerEntity_AdvancedLight::~Dosk_ServerEntity_AdvancedLight() = default;

Dosk_ServerEntity_AdvancedLight* Dosk_ServerEntity_AdvancedLight::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_AdvancedLight>(uGUID, rxRecord);
}

// Follows the same order as DescribeRecord, so a change to the layout must be made in both.
void Dosk_ServerEntity_AdvancedLight::DescribeGameAdvancedLight(Orvan_RecordCodec& rxRecord, Record& r)
{
    rxRecord.U32(r.uVersion);
    Orvan_ServerEntity_AdvancedLight::DescribeAdvancedPart(rxRecord, r.xAdvanced);
    Orvan_ServerEntity_DestructibleLight::DescribeLightPart(rxRecord, r.xFirstLight);
    Dosk_ServerEntity_DestructibleLight::DescribeGameLight(rxRecord, r.xLight);
}

void Dosk_ServerEntity_AdvancedLight::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // A local copy: a version read from a record is dropped and does not affect how the rest is
    // read.
    u32 uVersion = CHUNK_VERSION;
    rxRecord.U32(uVersion);
    DescribeAdvancedLight(rxRecord);
    Dosk_ServerEntity_DestructibleLight::DescribeRecord(rxRecord);
}

bool Dosk_ServerEntity_AdvancedLight::HandleMessage(const Orvan_Message* pxMessage)
{
    // The game light sees a message only when the engine light returns false.
    return Orvan_ServerEntity_AdvancedLight::HandleMessage(pxMessage) ||
           Dosk_ServerEntity_DestructibleLight::HandleMessage(pxMessage);
}

void Dosk_ServerEntity_AdvancedLight::Update()
{
    Orvan_ServerEntity_AdvancedLight::Update();
    Dosk_ServerEntity_DestructibleLight::Update();
}

void Dosk_ServerEntity_AdvancedLight::MakeClientUpdateMessage() { Orvan_ServerEntity_AdvancedLight::MakeClientUpdateMessage(); }

void Dosk_ServerEntity_AdvancedLight::MakeDead() { SetThisAndClientsAsDestroyed(); }

// The damage details are ignored, so the killing blow makes no difference.
void Dosk_ServerEntity_AdvancedLight::MakeDeadByMessage(const Dosk_Msg_Damage*) { SetThisAndClientsAsDestroyed(); }
