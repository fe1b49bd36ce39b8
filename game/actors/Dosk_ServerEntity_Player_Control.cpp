// Who controls a playable character: the start point that makes it, the
// hand-over between a local player and the AI (its buddy NPC stands in the
// world while the AI has it), the control-change message and the player
// switch behind a fade of the first camera.
#include "game/actors/Dosk_ServerEntity_Player.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_ActorBody.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Score_System.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"
#include "game/objects/Dosk_ServerEntity_StartPoint.h"

#include <cmath>

// A file-local object with no later use by name here; what it does happens in its constructor and
// destructor.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Hook that builds a character from a GUID and a class. While it is null, CreateAtStartPoint makes
// nothing and returns null.
Dosk_ServerEntity_Player::CharacterMaker Dosk_ServerEntity_Player::s_pfnMakeCharacter = nullptr;
// The two GUIDs of a running switch. BeginPlayerSwitch fills them, and both the hand-over and
// CancelSwitch put AI_CONTROL back.
u32 Dosk_ServerEntity_Player::s_uSwitchFromGuid = 999;
u32 Dosk_ServerEntity_Player::s_uSwitchToGuid = 999;

namespace
{
typedef Dosk_ServerEntity_Player P;

constexpr u32 DIALOGUE_CHARACTER_SWITCH = 12;

void FadeCamera(unsigned int uCamera, bool bOut, float fTime)
{
    if (bOut)
        Dosk_Game_Core::FadeOut(uCamera, fTime);
    else
        Dosk_Game_Core::FadeIn(uCamera, fTime);
}

// Treats a player already marked destroyed like one that is not found, so callers need a single
// null test. The switch depends on it, because a character can go away during the fade.
P* FindLivePlayer(u32 uGUID)
{
    P* pxPlayer = P::s_xList.FindLive(uGUID);
    return pxPlayer != nullptr && !pxPlayer->IsDestroyed() ? pxPlayer : nullptr;
}

// A message without payload, or with a zeroed one, from a sender to a GUID.
void SendTo(u16 uType, u32 uBytes, u32 uSender, u32 uDestination, void (*pfnFill)(u8*, u32), u32 uValue)
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uBytes, 0, nullptr);
    if (pxMessage == nullptr)
        return;
    // With a payload requested but not provided, pfnFill would write through null, so the message
    // is destroyed instead of sent. A message of 0 bytes skips this test, and its callers pass no
    // pfnFill.
    if (uBytes > 0 && pxMessage->GetData() == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    // The fill functions are lambdas without captures, which lets them convert to a plain function
    // pointer. Their one value therefore has to travel in uValue.
    if (pfnFill != nullptr)
        pfnFill(pxMessage->GetData(), uValue);
    pxMessage->uDestination = uDestination;
    pxMessage->uSender = uSender;
    Orvan_Network::Send(pxMessage, true, true);
}

// The buddy's brain paused (1) or running again (0).
void PauseOtherBuddy(const P* pxFrom, u8 ucPause)
{
    Dosk_ServerActor_NPC *pxSame = nullptr, *pxOther = nullptr;
    P::FindBuddyPointers(pxFrom, pxSame, pxOther);
    // The buddy addressed is the one whose character type differs from that of pxFrom. With no
    // such buddy in the world there is nobody to pause.
    if (pxOther == nullptr)
        return;
    SendTo(P::MSG_AI_PAUSE, 8, pxFrom->GetGUID(), pxOther->GetGUID(), [](u8* p, u32 v) { p[4] = static_cast<u8>(v); },
           ucPause);
}
} // namespace

// Makes a character through the hook and leaves it deactivated at the start point until a control
// change activates it. A start point with character index 1 gives the GUID FIRST_CHARACTER_GUID +
// 1. A blueprint that can't be found is no failure: the character then goes without one.
Dosk_ServerEntity_Player* Dosk_ServerEntity_Player::CreateAtStartPoint(const Dosk_ServerEntity_StartPoint& rxStart)
{
    const u32 uGUID = FIRST_CHARACTER_GUID + rxStart.GetCharacterIndex();
    Dosk_ServerEntity_Player* pxPlayer =
        s_pfnMakeCharacter != nullptr ? s_pfnMakeCharacter(uGUID, rxStart.GetCharacterClass()) : nullptr;
    if (pxPlayer == nullptr)
        return nullptr;
    pxPlayer->m_uBlueprintHash = rxStart.GetBlueprint();
    Orvan_Blueprint* pxBlueprint = nullptr;
    if (Orvan_Blueprint_System::GetBlueprint(BLUEPRINT_GROUP, rxStart.GetBlueprint(), pxBlueprint) && pxBlueprint)
        pxPlayer->InitialiseFromBlueprint(*pxBlueprint);
    pxPlayer->SetIsTargetable(false);
    // The maximum is read after the blueprint has been applied and then used for both values, so
    // the character starts at full health.
    const float fMaxHealth = pxPlayer->GetMaxHealthPoints();
    pxPlayer->SetMaxHealth(fMaxHealth);
    pxPlayer->SetHealth(fMaxHealth);
    pxPlayer->InitialisePosition(rxStart.GetPosition());
    pxPlayer->SetOrientation(rxStart.GetOrientation());
    pxPlayer->MakeClientUpdateMessage();
    // The deactivation is handed straight to the character from the stack, so it has been handled
    // by the time this method returns.
    Orvan_Message xDeactivate{};
    xDeactivate.uType = MSG_DEACTIVATE;
    xDeactivate.uDestination = uGUID;
    xDeactivate.uSender = uGUID;
    pxPlayer->HandleMessage(&xDeactivate);
    const Orvan_Matrix_3x3& m = rxStart.GetOrientation();
    // The heading normally comes from m[2] and m[8]. When m[5] is 1 or -1 the facing column is
    // vertical and both are 0, so other elements have to supply the heading. For example m[2] = 1
    // with m[8] = 0 gives about 1.571, a quarter turn.
    const float s = -m[5];
    // The start point serves as the respawn place, but is marked as not stored.
    pxPlayer->m_bRespawnLocationStored = 0;
    pxPlayer->m_xRespawnPosition = rxStart.GetPosition();
    pxPlayer->m_fRespawnHeading = s >= 1.0f ? std::atan2(m[1], m[7]) : (s <= -1.0f ? std::atan2(-m[6], m[0]) : std::atan2(m[2], m[8]));
    return pxPlayer;
}

// Sorts the live buddies into the one of the player's own character type and the one of another
// type. Both outputs are written even for a null player, so callers may test them straight away.
// If several buddies fit one output, the last one visited stays.
void Dosk_ServerEntity_Player::FindBuddyPointers(const Dosk_ServerEntity_Player* pxPlayer,
                                                 Dosk_ServerActor_NPC*& rpxSameType, Dosk_ServerActor_NPC*& rpxOtherType)
{
    rpxSameType = rpxOtherType = nullptr;
    if (pxPlayer == nullptr)
        return;
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) {
        if (p->IsDestroyed())
            return;
        if (p->GetCharacterType() == pxPlayer->GetCharacterType())
            rpxSameType = p;
        else
            rpxOtherType = p;
    });
}

// Picks the character that controller uGUID is to get, or null when none fits. Without bTakeAny it
// looks just for one the AI holds; with it, the choice depends on who played what last.
Dosk_ServerEntity_Player* Dosk_ServerEntity_Player::FindPlayerForNewNetworkPlayerGUID(unsigned int uGUID, bool bTakeAny)
{
    // In these two game types a character goes to the current hot-seat player alone: with
    // s_iCurrentHotSeatPlayer at 1, a request for GUID 1001 passes and one for 1000 gets null.
    const bool bHotSeat = Dosk_Settings::s_eGameType == 7 || Dosk_Settings::s_eGameType == 8;
    if (bHotSeat && uGUID != static_cast<unsigned int>(Dosk_Score_System::s_iCurrentHotSeatPlayer) + 1000u)
        return nullptr;
    Dosk_ServerEntity_Player* pxFound = nullptr;
    if (!bTakeAny)
    {
        s_xList.ForEach([&](Dosk_ServerEntity_Player* p) {
            if (pxFound == nullptr && !p->IsDestroyed() && p->GetCharacterType() != 6 &&
                p->m_uControllingPlayer == AI_CONTROL)
                pxFound = p;
        });
        // The first match decides. If that character is active, the answer is null.
        return pxFound != nullptr && !pxFound->IsActive() ? pxFound : nullptr;
    }
    // A single local player who already controls a character gets the same one back, so a repeated
    // request changes nothing.
    if (Dosk_Settings::s_uNumberOfLocalPlayers == 1)
    {
        s_xList.ForEach([&](Dosk_ServerEntity_Player* p) {
            if (pxFound == nullptr && !p->IsDestroyed() && p->GetCharacterType() != 6 && p->m_uControllingPlayer == uGUID)
                pxFound = p;
        });
        if (pxFound != nullptr)
            return pxFound;
    }
    Dosk_ServerEntity_Player* p0 = FindLivePlayer(FIRST_CHARACTER_GUID);
    if (bHotSeat)
        return p0;
    Dosk_ServerEntity_Player* p1 = FindLivePlayer(FIRST_CHARACTER_GUID + 1);
    if (p1 == nullptr)
        return p0;
    if (p0 == nullptr)
        return uGUID == 1000 ? nullptr : p1;
    // Each controller should get back the class it played last, and one match is enough to settle
    // both. If player 0 last played the class of p1, controller 1000 gets p1 and another
    // controller gets p0. With no match, p0 goes to 1000.
    const bool bP1ToFirst = s_uPlayer1LastCharacterType == p0->GetClassification() ||
                            s_uPlayer0LastCharacterType == p1->GetClassification();
    Dosk_ServerEntity_Player* pxFirst = bP1ToFirst ? p1 : p0;
    return uGUID == 1000 ? pxFirst : (pxFirst == p0 ? p1 : p0);
}

// Receives what SetUnderHumanControl sends: the new controller in bytes 0 to 3, big-endian, and
// the take-over flag in byte 4. A message under 4 bytes is ignored, and one of exactly 4 counts as
// no take-over.
void Dosk_ServerEntity_Player::HandleControlChange(const Orvan_Message* pxMessage)
{
    if (!pxMessage->HasData(4))
        return;
    const u8* p = pxMessage->GetData();
    m_uControllingPlayer = Orvan_BE_ReadU32(p);
    const bool bTakeOver = pxMessage->HasData(5) && p[4] != 0;
    Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, GetGUID(), false);
    const u16 uFollowUp = m_uControllingPlayer != AI_CONTROL ? MSG_ACTIVATE : MSG_DEACTIVATE;
    // On a take-over the player carries on from the buddy that stood in for it, so health, damage
    // time and respawn data are copied. Without a buddy of its type it keeps its own values.
    if (uFollowUp == MSG_ACTIVATE && bTakeOver)
    {
        Dosk_ServerActor_NPC *pxSame = nullptr, *pxOther = nullptr;
        FindBuddyPointers(this, pxSame, pxOther);
        if (pxSame != nullptr)
        {
            SetHealth(pxSame->GetHealth());
            m_fLastDamageTime = pxSame->GetLastDamageTime();
            m_xRespawnPosition = pxSame->GetRespawnPosition();
            m_fRespawnHeading = pxSame->GetRespawnOri();
            m_bRespawnLocationStored = pxSame->IsRespawnLocationStored() ? 1 : 0;
        }
        // Worked out again because the health may just have come from the buddy, which can be
        // below DOWNED_HEALTH.
        SetDowned(GetHealth() < DOWNED_HEALTH);
    }
    SendTo(uFollowUp, 0, GetGUID(), GetGUID(), nullptr, 0);
    // FindPlayerForNewNetworkPlayerGUID reads these remembered classes. A change to AI control
    // leaves them alone, so the last choice of a human survives it.
    if (Dosk_Settings::IsVelaMoment())
        return;
    if (m_uControllingPlayer == 1000)
        s_uPlayer0LastCharacterType = GetClassification();
    else if (m_uControllingPlayer != AI_CONTROL)
        s_uPlayer1LastCharacterType = GetClassification();
}

// Gives this character to uController, or to the AI when that is AI_CONTROL. Characters and
// buddies are put in place first, then the control changes are sent, then the buddies are switched
// off and on. pxOther is the character being given up; it may be null.
bool Dosk_ServerEntity_Player::SetUnderHumanControl(unsigned int uController, const Dosk_ServerEntity_Player* pxOther,
                                                    bool bTakeOver)
{
    const bool bHuman = uController != AI_CONTROL;
    Dosk_ServerActor_NPC *pxSame = nullptr, *pxOtherType = nullptr;
    FindBuddyPointers(this, pxSame, pxOtherType);
    // For a human, B0 is the buddy this character replaces and B1 the one that will stand in for
    // pxOther. For the AI nothing is replaced, and B1 stands in for this character, which is why
    // pxOther becomes this.
    Dosk_ServerActor_NPC* B0 = bHuman ? pxSame : nullptr;
    Dosk_ServerActor_NPC* B1 = bHuman ? pxOtherType : pxSame;
    if (!bHuman)
        pxOther = this;
    // The places are exchanged crosswise: B1 appears where the character being given up stands,
    // and on a take-over this character appears where B0 stood.
    if (B1 != nullptr && pxOther != nullptr)
        B1->TeleportTo(pxOther->GetPosition(), pxOther->GetOrientation(), true);
    if (B0 != nullptr && bTakeOver)
        TeleportTo(B0->GetPosition(), B0->GetOrientation(), true);

    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_CONTROL_CHANGE, CONTROL_CHANGE_BYTES, 0, nullptr);
    if (pxMessage != nullptr && pxMessage->GetData() != nullptr)
    {
        u8* p = pxMessage->GetData();
        p[4] = bTakeOver ? 1 : 0;
        // The other character is told to go to the AI before this one is given the controller. Its
        // copy carries the take-over byte too, but HandleControlChange looks at that byte just for
        // a human controller.
        if (bHuman && pxOther != nullptr && pxOther != this)
        {
            Orvan_BE_WriteU32(p, AI_CONTROL);
            pxMessage->uDestination = pxOther->GetGUID();
            pxMessage->uSender = GetGUID();
            // The same message is filled again and sent a second time below, so this send passes
            // false where the last one passes true.
            Orvan_Network::Send(pxMessage, false, true);
        }
        Orvan_BE_WriteU32(p, uController);
        pxMessage->uDestination = GetGUID();
        pxMessage->uSender = GetGUID();
        Orvan_Network::Send(pxMessage, true, true);
    }
    else if (pxMessage != nullptr)
        Orvan_Network::DestroyMessage(pxMessage);

    if (B0 != nullptr)
        SendTo(MSG_DEACTIVATE, 0, GetGUID(), B0->GetGUID(), nullptr, 0);
    if (B1 != nullptr && pxOther != nullptr && pxOther->m_uControllingPlayer == AI_CONTROL)
    {
        SendTo(MSG_ACTIVATE, 0, GetGUID(), B1->GetGUID(), nullptr, 0);
        if (bHuman)
        {
            Dosk_ServerEntity_InteractionTrigger::Trigger(15);
            switch (GetClassification())
            {
            case CLASS_PIMM: Dosk_ServerEntity_InteractionTrigger::Trigger(16); break;
            case CLASS_DORB: Dosk_ServerEntity_InteractionTrigger::Trigger(17); break;
            case CLASS_YELA: Dosk_ServerEntity_InteractionTrigger::Trigger(18); break;
            case CLASS_TRUNE: Dosk_ServerEntity_InteractionTrigger::Trigger(19); break;
            default: break;
            }
        }
    }
    if (GetClassification() == CLASS_TRUNE && bHuman)
        SetMobToFollowActor(GetGUID());
    else if (B1 != nullptr && pxOther != nullptr && pxOther->GetClassification() == CLASS_TRUNE)
        SetMobToFollowActor(B1->GetGUID());
    return true;
}

// Sends one message to each live buddy-side NPC in s_xMob that has STATE_IN_MOB set. The GUID to
// follow sits at byte 8 of the 16.
void Dosk_ServerEntity_Player::SetMobToFollowActor(unsigned int uGUID) const
{
    Dosk_ServerActor_NPC::s_xMob.ForEach([&](Dosk_ServerActor_NPC* pxMember) {
        if (pxMember->IsDestroyed() || !(pxMember->GetStateFlags() & STATE_IN_MOB))
            return;
        SendTo(MSG_MOB_FOLLOW, 16, GetGUID(), pxMember->GetGUID(), [](u8* p, u32 v) { Orvan_BE_WriteU32(p + 8, v); },
               uGUID);
    });
}

// Starts the switch that UpdatePlayerSwitch completes on later calls. GUIDs are stored, not
// pointers, so a character destroyed during the fade is simply not found at the hand-over. A null
// character, or the same one twice, starts nothing.
void Dosk_ServerEntity_Player::BeginPlayerSwitch(const Dosk_ServerEntity_Player* pxFrom, const Dosk_ServerEntity_Player* pxTo)
{
    if (pxFrom == nullptr || pxTo == nullptr || pxFrom == pxTo)
        return;
    PauseOtherBuddy(pxFrom, 1);
    // A fade-out already running on camera 0 is used as it is and not restarted.
    if (!Dosk_Game_Core::FadingOut(0))
        FadeCamera(0, true, FADE_OUT_TIME);
    s_ePlayerSwitchState = SWITCH_FADING_OUT;
    s_uSwitchFromGuid = pxFrom->GetGUID();
    s_uSwitchToGuid = pxTo->GetGUID();
}

// A fade time of 0 brings both cameras back without a visible fade.
void Dosk_ServerEntity_Player::CancelSwitch()
{
    FadeCamera(0, false, 0.0f);
    FadeCamera(1, false, 0.0f);
    s_ePlayerSwitchState = SWITCH_IDLE;
    s_uSwitchFromGuid = s_uSwitchToGuid = AI_CONTROL;
}

// Moves on by at most one state a call: fading out, handed over, fading in, idle. A cutscene with
// camera control cuts both fades short, but holds the switch in SWITCH_HANDED_OVER until it ends.
void Dosk_ServerEntity_Player::UpdatePlayerSwitch()
{
    const bool bCutscene = Orvan_Render::GetCutsceneHasCameraControl();
    switch (s_ePlayerSwitchState)
    {
    case SWITCH_IDLE:
        return;
    case SWITCH_FADING_OUT:
    {
        if (!Dosk_Game_Core::FadeFinished(0) && !bCutscene)
            return;
        // Set before the characters are looked up, so the fade-in still follows if one of them has
        // gone and no hand-over takes place.
        s_ePlayerSwitchState = SWITCH_HANDED_OVER;
        Dosk_ServerEntity_Player* pxFrom = FindLivePlayer(s_uSwitchFromGuid);
        Dosk_ServerEntity_Player* pxTo = FindLivePlayer(s_uSwitchToGuid);
        if (pxFrom != nullptr && pxTo != nullptr)
        {
            pxFrom->m_fImmunityTime = 0.0f;
            PauseOtherBuddy(pxFrom, 0);
            // The new character gets the controller that pxFrom has now, and true makes it take
            // over its buddy's place and health.
            pxTo->SetUnderHumanControl(pxFrom->m_uControllingPlayer, pxFrom, true);
            pxTo->PlayDialogueEvent(DIALOGUE_CHARACTER_SWITCH);
        }
        s_uSwitchFromGuid = s_uSwitchToGuid = AI_CONTROL;
        // Clears the fade for the cutscene, which would otherwise play behind a dark camera.
        if (bCutscene)
            FadeCamera(0, false, 0.0f);
        return;
    }
    case SWITCH_HANDED_OVER:
        if (bCutscene)
            return;
        s_ePlayerSwitchState = SWITCH_FADING_IN;
        FadeCamera(0, false, FADE_IN_TIME);
        return;
    case SWITCH_FADING_IN:
        if (Dosk_Game_Core::FadeFinished(0) || bCutscene)
            s_ePlayerSwitchState = SWITCH_IDLE;
        return;
    default:
        CancelSwitch();
        return;
    }
}

void Dosk_ServerEntity_Player::TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                          bool bTellClients)
{
    Dosk_ServerEntity_Actor::TeleportTo(xPosition, xOrientation, bTellClients);
    if (!bTellClients)
        return;
    // After a move that clients are told of, the downed state is matched to the health again. A
    // character below DOWNED_HEALTH also restarts the dazed knockdown, with no direction.
    if (GetHealth() < DOWNED_HEALTH)
    {
        SetDowned(true);
        SendForcedMoveStart(Dosk_ClientEntity_Actor::MOVE_KNOCKDOWN_DAZED, Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    }
    else
        SetDowned(false);
}
