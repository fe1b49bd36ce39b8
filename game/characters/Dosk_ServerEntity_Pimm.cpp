/*
 * Keeps a table of shots by type for the player entity and supplies the flight path that the rings
 * test. Projectile requests and AddAmmo change the table, the client update and the saved record
 * carry it out, and GetAmmoCount answers from it. Each update first measures the updraft and runs
 * the ring test, then hands over to the player's own update. Message types not dealt with here go
 * on to the player's handler.
 */
#include "game/characters/Dosk_ServerEntity_Pimm.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/characters/Dosk_Pimm_Message.h"
#include "game/characters/Dosk_ServerEntity_PimmRing.h"
#include "game/core/Dosk_Settings.h"
#include "game/objects/Dosk_ServerEntity_Updraft.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Pimm> Dosk_ServerEntity_Pimm::s_xList(4);

// The first two bases are virtual, so the class being made has to construct them itself; what
// Dosk_ServerEntity_Player passes to them is not used for a Pimm.
Dosk_ServerEntity_Pimm::Dosk_ServerEntity_Pimm(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Player(uGUID, CLASS_PIMM)
{
    s_xList.Insert(this);
}

Dosk_ServerEntity_Pimm::~Dosk_ServerEntity_Pimm() { s_xList.Remove(this); }

void Dosk_ServerEntity_Pimm::AddAmmo(u32 uCount, u32 uType)
{
    if (uType >= AMMO_TYPES)
        return;
    // Summed in 64 bits so that a huge uCount cannot wrap to a small number: 95 held and 10 added
    // make 105, stored as 99.
    const u64 uSum = static_cast<u64>(m_auAmmo[uType]) + uCount;
    m_auAmmo[uType] = uSum < MAX_AMMO ? static_cast<u32>(uSum) : MAX_AMMO;
}

u32 Dosk_ServerEntity_Pimm::GetAmmoCount(u32 uType) const
{
    return uType >= FIRST_COUNTED_AMMO && uType <= LAST_COUNTED_AMMO ? m_auAmmo[uType] : UNLIMITED_AMMO;
}

void Dosk_ServerEntity_Pimm::Update()
{
    m_fUpdraft = -Dosk_ServerEntity_Updraft::GetTotalInfluence(GetPosition());
    UpdateLowHealthLine(LINE_LOW_HEALTH);
    UpdateForPimmRings();
    Dosk_ServerEntity_Player::Update();
}

void Dosk_ServerEntity_Pimm::UpdateForPimmRings()
{
    if (Dosk_Settings::s_eGameType != GAME_TYPE_WINGS || !IsActive())
        return;
    if (m_xPreviousPosition.x != 0.0f || m_xPreviousPosition.y != 0.0f || m_xPreviousPosition.z != 0.0f)
        Dosk_ServerEntity_PimmRing::s_xList.ForEach([this](Dosk_ServerEntity_PimmRing* pxRing) {
            if (!pxRing->IsDestroyed())
                pxRing->TestActor(this);
        });
    // Stored only after the walk, because the rings read the old place through
    // GetPreviousRingTestPosition; stored earlier, both ends of the path would be the same point
    // and no ring could be crossed.
    m_xPreviousPosition = GetPosition();
}

bool Dosk_ServerEntity_Pimm::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_PROJECTILE_REQUEST:
        // One shot spent; an empty type is not refused here.
        if (pxMessage->HasData(4))
        {
            const u32 uType = Orvan_BE_ReadU32(pxMessage->GetData());
            // A count at zero stays there, as one more subtraction would wrap the unsigned value.
            if (uType >= FIRST_COUNTED_AMMO && uType <= LAST_COUNTED_AMMO && m_auAmmo[uType] > 0)
                --m_auAmmo[uType];
        }
        return Dosk_ServerEntity_Player::HandleMessage(pxMessage);
    case MSG_FLAK_HIT:
        Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
        return true;
    case MSG_COMMAND:
        // The hero-form byte behind the player's command means nothing here.
        HandlePlayerCommandMessage(pxMessage->GetData(), pxMessage->uDataSize);
        return true;
    default:
        return Dosk_ServerEntity_Player::HandleMessage(pxMessage);
    }
}

void Dosk_ServerEntity_Pimm::MakeClientUpdateMessage()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, Dosk_Message_Pimm_ClientUpdate::SIZE, GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    if (pxMessage->GetData() == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_Message_Pimm_ClientUpdate xUpdate;
    xUpdate.FillIn_Pimm(this);
    xUpdate.Write(pxMessage->GetData());
    // Reached only once the update is written, so a message that could not be made leaves the
    // flags as they were for the next one.
    if (m_pxBrain != nullptr)
        m_pxBrain->ResetCodeAnimFlags();
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

void Dosk_ServerEntity_Pimm::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // The version word is written and read past: there is only one form.
    rxRecord.Version(CHUNK_VERSION);
    Dosk_ServerEntity_Player::DescribeRecord(rxRecord);
    // One pass serves reading and writing: the copy starts from the live counts, and a failed read
    // returns before any of them is replaced.
    u32 auAmmo[AMMO_TYPES];
    for (u32 i = 0; i < AMMO_TYPES; ++i)
        auAmmo[i] = m_auAmmo[i];
    for (u32& ruCount : auAmmo)
        rxRecord.U32(ruCount);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    // A count beyond what a pickup could give is brought back to it.
    for (u32 i = 0; i < AMMO_TYPES; ++i)
        m_auAmmo[i] = auAmmo[i] < MAX_AMMO ? auAmmo[i] : MAX_AMMO;
}
