/*
 * Stores which character a start point makes, and sets the characters going when a level begins.
 * The record code handles two layouts of the game's own fields, with the game version placed ahead
 * of the engine's part so that the right layout can be chosen after it. CreatePlayers then walks
 * the shared list of start points and wakes the active buddies.
 */
#include "game/objects/Dosk_ServerEntity_StartPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_StartPoint> Dosk_ServerEntity_StartPoint::s_xList(2);

Dosk_ServerEntity_StartPoint::Dosk_ServerEntity_StartPoint(unsigned int uGUID) : Orvan_ServerEntity_StartPoint(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerEntity_StartPoint::~Dosk_ServerEntity_StartPoint() { s_xList.Remove(this); }

Dosk_ServerEntity_StartPoint* Dosk_ServerEntity_StartPoint::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                  Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_StartPoint>(uGUID, rxRecord);
}

void Dosk_ServerEntity_StartPoint::DescribeGamePart(Orvan_RecordCodec& c, u32 uGameVersion, Record& r)
{
    // Any version other than 6 or from 7 up leaves r's three fields as the caller set them.
    if (uGameVersion >= 7)
    {
        c.U16(r.uCharacterIndex).U16(r.uCharacterClass).U32(r.uBlueprint);
        return;
    }
    if (uGameVersion != 6)
        return;
    // Version 6 holds the class as a full word and the index as one flag, so both pass through
    // 32-bit locals.
    u32 uClass = r.uCharacterClass;
    u32 uFlags = r.uCharacterIndex == 0 ? V6_FIRST_CHARACTER : 0;
    c.U32(uClass).U32(uFlags).U32(r.uBlueprint);
    // Only a read copies back. The flag tells index 0 from the rest, so index 3 is written as a
    // clear flag and would read back as 1.
    if (c.IsReading())
    {
        r.uCharacterClass = static_cast<u16>(uClass);
        r.uCharacterIndex = (uFlags & V6_FIRST_CHARACTER) ? 0 : 1;
    }
}

void Dosk_ServerEntity_StartPoint::DescribeGameStartPoint(Orvan_RecordCodec& c, Record& r)
{
    c.U32(r.uGameVersion);
    DescribeStartPoint(c, r.xEngine);
    DescribeGamePart(c, r.uGameVersion, r);
}

void Dosk_ServerEntity_StartPoint::DescribeRecord(Orvan_RecordCodec& c)
{
    u32 uGameVersion = GAME_VERSION;
    c.U32(uGameVersion);
    Orvan_ServerEntity_StartPoint::DescribeRecord(c);
    Record r;
    // Starting from the current members lets a write store them and lets a version without these
    // fields keep them.
    r.uCharacterIndex = m_uCharacterIndex;
    r.uCharacterClass = m_uCharacterClass;
    r.uBlueprint = m_uBlueprint;
    DescribeGamePart(c, uGameVersion, r);
    if (!c.IsReading() || !c.Ok())
        return;
    m_uCharacterIndex = r.uCharacterIndex;
    m_uCharacterClass = r.uCharacterClass;
    m_uBlueprint = r.uBlueprint;
}

void Dosk_ServerEntity_StartPoint::CreatePlayers()
{
    s_xList.ForEach([](Dosk_ServerEntity_StartPoint* pxStart) { Dosk_ServerEntity_Player::CreateAtStartPoint(*pxStart); });
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([](Dosk_ServerActor_NPC* pxBuddy) {
        // Buddies come after the players have been made, and an inactive one is left asleep.
        if (!pxBuddy->IsActive())
            return;
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Orvan_ServerEntity_Activatable::MSG_ACTIVATE, 0, 0, nullptr);
        if (!pxMessage)
            return;
        // The buddy is both sender and destination, so the activation appears to come from itself.
        pxMessage->uDestination = pxBuddy->GetGUID();
        pxMessage->uSender = pxBuddy->GetGUID();
        pxMessage->UseGuaranteedDelivery();
        Orvan_Network::Send(pxMessage, true, true);
    });
}
