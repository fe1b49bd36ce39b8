/*
 * Keeps a hashed list of its live instances, joined in the constructor and left in the destructor,
 * and tests each frame whether a player is close. Update picks one active player, compares
 * positions axis by axis, and on a hit sends the level event and creates the pickup effect before
 * the NPC base update runs. Loading goes through the record helper, which is handed this class as
 * the type to create.
 */
#include "game/npc/Dosk_ServerActor_Parachute.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/render/Dosk_PFX_Effect.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerActor_Parachute> Dosk_ServerActor_Parachute::s_xList(32);
const u32 Dosk_ServerActor_Parachute::uPARACHUTE_COLLECT_PFX_TEMPLATE = Orvan_GetHashID("pwing_crate_pickup_E");

Dosk_ServerActor_Parachute::Dosk_ServerActor_Parachute(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
}

Dosk_ServerActor_Parachute::~Dosk_ServerActor_Parachute() { s_xList.Remove(this); }

Dosk_ServerActor_Parachute* Dosk_ServerActor_Parachute::CreateFromChunkBuffer(unsigned int uGUID,
                                                                              Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerActor_Parachute>(uGUID, rxRecord);
}

void Dosk_ServerActor_Parachute::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    u32 uVersion = 0;
    rxRecord.U32(uVersion);
    Dosk_ServerActor_NPC::DescribeRecord(rxRecord);
}

void Dosk_ServerActor_Parachute::Update()
{
    const Dosk_ClientEntity_Player* pxPlayer = nullptr;
    // The null test keeps the first active player met; later ones are visited but ignored. With no
    // active player the whole proximity step is skipped.
    Dosk_ClientEntity_Player::s_xList.ForEach([&pxPlayer](Dosk_ClientEntity_Player* p) {
        if (pxPlayer == nullptr && p->IsActive())
            pxPlayer = p;
    });
    if (pxPlayer != nullptr)
    {
        const Orvan_Vector_3 xHere = GetPosition();
        const Orvan_Vector_3 d = pxPlayer->GetPlayerPosition() - xHere;
        // This is a box and not a sphere: an offset of (2.9, 2.9, 2.9) passes although it is about
        // 5.02 away.
        if (std::fabs(d.x) <= REACH && std::fabs(d.y) <= REACH && std::fabs(d.z) <= REACH)
        {
            SendMessagesForEvent(EVENT_PLAYER_NEAR);
            Dosk_PFX_Effect::Create(xHere - Orvan_Vector_3(EFFECT_OFFSET, 0.0f, 0.0f),
                                    Orvan_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f),
                                    uPARACHUTE_COLLECT_PFX_TEMPLATE, nullptr, 15);
        }
    }
    Dosk_ServerActor_NPC::Update();
}
