/*
 * Decodes level-wide messages and passes each on to the game core, the profile, the menus, the
 * score system or the characters. MessageHandler picks the case by type, and a case that reads a
 * payload first checks its length, then takes big-endian values from it by byte offset. Nothing is
 * remembered here between messages: the effects live in the systems called. Wins, fails and
 * checkpoint saves and loads are only requested from Dosk_Game_Core.
 */
#include "game/core/Dosk_Server.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/frontend/Dosk_Score_System.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"
#include "game/objects/Dosk_ServerEntity_Interactive.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Given to SetUnderHumanControl in place of a player's GUID when the player leaves the character.
constexpr u32 AI_CONTROL = 999;

// Neither reader checks the length, so HasData must already have covered the offset plus 4 bytes:
// offset 16 needs a payload of 20.
u32 Word(const Orvan_Message* pxMessage, u32 uOffset) { return Orvan_BE_ReadU32(pxMessage->GetData() + uOffset); }
f32 Float(const Orvan_Message* pxMessage, u32 uOffset) { return Orvan_BE_ReadF32(pxMessage->GetData() + uOffset); }

// A destroyed entity can still be in its list, so the test is made here and the callbacks need not
// repeat it.
template <class T, class F> void ForEachLive(Orvan_Hashed_List<T>& rxList, F&& f)
{
    rxList.ForEach([&](T* p) {
        if (!p->IsDestroyed())
            f(p);
    });
}

void HandlePlayerConnection(u32 uPlayerGUID)
{
    // During initialisation and checkpoint loading the connection is handled quietly. The flag
    // takes part in finding the character and, inverted, is the last argument of
    // SetUnderHumanControl. If no character is found, the connection changes nothing.
    const bool bQuiet = Dosk_Game_Core::IsInitialising() || Dosk_Game_Core::IsLoadingCheckpointData();
    if (Dosk_ServerEntity_Player* pxPlayer =
            Dosk_ServerEntity_Player::FindPlayerForNewNetworkPlayerGUID(uPlayerGUID, bQuiet))
        pxPlayer->SetUnderHumanControl(uPlayerGUID, nullptr, !bQuiet);
}

void HandlePlayerDisconnection(u32 uPlayerGUID)
{
    // A player who controlled no character leaves nothing to hand back.
    if (Dosk_ServerEntity_Player* pxPlayer = Dosk_ServerEntity_Player::FindPlayerControlledBy(uPlayerGUID))
        pxPlayer->SetUnderHumanControl(AI_CONTROL, nullptr, false);
}

void HandleUpgrades(const Orvan_Message* pxMessage)
{
    // The payload is five words, 20 bytes in all. The upgrades are stored before the characters
    // are touched, because the Dorb control below is chosen from them and the players are
    // refreshed last.
    Dosk_PlayerUpgrades::SetAllFlags(Word(pxMessage, 0));
    Dosk_PlayerUpgrades::SetTruneMobLevel(Word(pxMessage, 4));
    Dosk_PlayerUpgrades::SetPimmSlingshotLevel(Word(pxMessage, 8));
    Dosk_PlayerUpgrades::SetPimmGlideLevel(Word(pxMessage, 12));
    Dosk_PlayerUpgrades::SetYelaSaxaphoneStunLevel(Word(pxMessage, 16));
    // The control becomes 1 when the ball is permitted and 3 when it is not. Message 0x800D sets
    // the same control from its first word.
    Dosk_ServerEntity_Dorb::SetDorbballToggleControlForAllDorbs(Dosk_PlayerUpgrades::IsDorbballPermitted() ? 1 : 3);
    // The radius is a static member, so one assignment serves every Trune.
    Dosk_ServerEntity_Trune::s_fMobRecruitRadius = Dosk_ServerEntity_Trune::RecruitRadiusForMobLevel();
    ForEachLive(Dosk_ServerEntity_Player::s_xList, [](Dosk_ServerEntity_Player* p) { p->RefreshFromUpgrades(); });
}

// The local player index of whoever uses the interactive object that sent
// the message; 0 when any link is missing.
unsigned int TrophyRoomController(u32 uSender)
{
    const Dosk_ServerEntity_Interactive* pxInteractive = Dosk_ServerEntity_Interactive::FindEntity(uSender);
    if (!pxInteractive)
        return 0;
    const Dosk_ClientEntity_Player* pxClient = Dosk_ClientEntity_Player::s_xList.FindLive(pxInteractive->GetUser());
    if (!pxClient)
        return 0;
    const Dosk_Player* pxPlayer = Dosk_Player::s_xList.FindLive(pxClient->GetOwnerGuid());
    // A missing link gives 0, which is also a real local index, so the trophy room still opens and
    // is not refused.
    return pxPlayer ? pxPlayer->GetLocalPlayerIndex() : 0;
}

void OpenTrophyRoom(unsigned int uCharacter, const Orvan_Message* pxMessage)
{
    Dosk_Menus::OpenTrophyRoomMenu(uCharacter, TrophyRoomController(pxMessage->uSender));
}
} // namespace

void Dosk_Server::MessageHandler(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return;
    switch (pxMessage->uType)
    {
    case 0x0060:
        if (pxMessage->HasData(4))
            HandlePlayerConnection(Word(pxMessage, 0));
        break;
    case 0x0061:
        if (pxMessage->HasData(4))
            HandlePlayerDisconnection(Word(pxMessage, 0));
        break;
    case 0x8003:
        // Outside the mini-games a win is dropped once a death fail has been requested; in a
        // mini-game it always goes through.
        if (Dosk_Settings::IsVelaMoment() || !Dosk_Game_Core::IsDeathFailRequested())
            Dosk_Game_Core::RequestWin();
        break;
    // A mini-game fails outright. Elsewhere a death fail already requested takes precedence, and
    // this message then does nothing.
    case 0x8004:
        // In normal play a failure sends the player back to the checkpoint.
        if (Dosk_Settings::IsVelaMoment())
            Dosk_Game_Core::RequestFail();
        else if (!Dosk_Game_Core::IsDeathFailRequested())
            Dosk_Game_Core::RequestCheckpointLoad();
        break;
    case 0x8007:
        // The first word is the respawn GUID for character 2000 and the second for 2001, both set
        // ahead of the save request. A character that is not there is skipped, and the save is
        // still requested.
        if (pxMessage->HasData(8))
        {
            if (Dosk_ServerEntity_Player* pxPlayer = Dosk_ServerEntity_Player::s_xList.FindLive(2000))
                pxPlayer->SetRespawnGuid(Word(pxMessage, 0));
            if (Dosk_ServerEntity_Player* pxPlayer = Dosk_ServerEntity_Player::s_xList.FindLive(2001))
                pxPlayer->SetRespawnGuid(Word(pxMessage, 4));
            Dosk_Game_Core::RequestCheckpointSave();
        }
        break;
    case 0x800D:
        if (pxMessage->HasData(12))
        {
            Dosk_ServerEntity_Dorb::SetDorbballToggleControlForAllDorbs(static_cast<int>(Word(pxMessage, 0)));
            Dosk_ServerEntity_Dorb::SetDorbballSpeedControlForAllDorbs(static_cast<int>(Word(pxMessage, 4)));
            Dosk_ServerEntity_Dorb::SetDorbballCalorieControlForAllDorbs(static_cast<int>(Word(pxMessage, 8)));
        }
        break;
    case 0x800F:
        // The state is changed before the helium is set, in the same order as for 0x801F, which
        // adds an amount up to a cap where this one fills to 1.0.
        ForEachLive(Dosk_ServerEntity_Dorb::s_xList, [](Dosk_ServerEntity_Dorb* p) {
            p->ChangeBallState(DOSK_DORB_HELIUM, true);
            p->SetHelium(1.0f);
        });
        break;
    case 0x8015:
        if (pxMessage->HasData(20))
            HandleUpgrades(pxMessage);
        break;
    case 0x8019:
        // Progress is written to profile 0 alone, here and in the level, tutorial and level time
        // cases below.
        if (pxMessage->HasData(4))
            if (Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0))
                pxProfile->SetClicheCollected(Word(pxMessage, 0), true);
        break;
    case 0x801D:
        if (pxMessage->HasData(4))
            if (Dosk_ServerEntity_DestructibleObject* pxObject =
                    Dosk_ServerEntity_DestructibleObject::FindEntity(Word(pxMessage, 0)))
                pxObject->RecallMobMembers();
        break;
    case 0x801F:
        if (pxMessage->HasData(8))
        {
            // Percentages; the helium rises only while below the cap.
            const f32 fAmount = Float(pxMessage, 0) / 100.0f;
            const f32 fCap = Float(pxMessage, 4) / 100.0f;
            ForEachLive(Dosk_ServerEntity_Dorb::s_xList, [fAmount, fCap](Dosk_ServerEntity_Dorb* p) {
                // The state changes even for a Dorb already at or above the cap; only its helium
                // is left as it was.
                p->ChangeBallState(DOSK_DORB_HELIUM, true);
                // With an amount of 25 and a cap of 80, a Dorb at 0.7 would reach 0.95 and is held
                // at 0.8, while one at 0.9 keeps its 0.9 and is not pulled down.
                if (p->GetHelium() < fCap)
                {
                    const f32 fHelium = p->GetHelium() + fAmount;
                    p->SetHelium(fHelium < fCap ? fHelium : fCap);
                }
            });
        }
        break;
    case 0x8026:
        if (pxMessage->HasData(4))
            Dosk_Score_System::AddScoreToActivePlayer(static_cast<int>(Word(pxMessage, 0)));
        break;
    case 0x8027:
        // Only an empty payload is turned away here; the score system gets the size along with the
        // data.
        if (pxMessage->HasData(1))
            Dosk_Score_System::ProcessMessage(pxMessage->GetData(), pxMessage->uDataSize);
        break;
    case 0x802C:
        if (pxMessage->HasData(4))
            if (Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0))
                pxProfile->CompleteLevel(Word(pxMessage, 0));
        break;
    case 0x802D:
        if (pxMessage->HasData(4))
            if (Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0))
                pxProfile->CompleteTutorial(Word(pxMessage, 0));
        break;
    // These four types read no payload, only the sender. Their numbers do not follow the
    // characters' order: 0x8030 opens character 2, between 0x8035 and 0x8036.
    case 0x8034: OpenTrophyRoom(0, pxMessage); break;
    case 0x8035: OpenTrophyRoom(1, pxMessage); break;
    case 0x8030: OpenTrophyRoom(2, pxMessage); break;
    case 0x8036: OpenTrophyRoom(3, pxMessage); break;
    case 0x8033:
        if (pxMessage->HasData(4))
        {
            const u32 uNpc = Word(pxMessage, 0);
            ForEachLive(Dosk_ServerEntity_Trune::s_xList, [uNpc](Dosk_ServerEntity_Trune* p) { p->ForceMobRecruit(uNpc); });
        }
        break;
    // This is the timer that 0x8038 copies into the profile, so the reset belongs before the
    // stretch being timed.
    case 0x8037: Dosk_Game_Core::SetLevelTimer(0.0f); break;
    case 0x8038:
        if (Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0))
            pxProfile->SetLevelActualTime(Dosk_Game_Core::GetLevelTimer());
        break;
    case 0x803A: Dosk_Menus::EnableVyrFlagMap(); break;
    case 0x8056:
        if (pxMessage->HasData(4))
            Dosk_ServerEntity_InteractionTrigger::Trigger(Word(pxMessage, 0));
        break;
    default: break;
    }
}
