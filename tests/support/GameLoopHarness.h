#pragma once
// The game's frames run as the program runs them, on the demo level with
// its start point: the first local player's character (GUID 2000) stands
// on the floor under the control of local player 1000. A test gives the
// controller a script (Console::PAD format, frames counted from the
// script's start) and runs frames of 1/60 s; nothing is rendered.
#include "console/pad/Console_PAD.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "tests/game/core/GameLevelFixture.h"

#include <map>
#include <string>

class GameLoopHarness : public GameLevel
{
protected:
    static constexpr float FRAME = 1.0f / 60.0f;
    static constexpr u32 CHARACTER = 2000;

    void SetUp() override
    {
        GameLevel::SetUp();
        Console::PAD::ClearScript();
        Orvan_Timers::SetGameTimeScale(1.0f);
        EnterLevel("envs\\LevelA.vela");
    }
    void TearDown() override
    {
        Console::PAD::ClearScript();
        GameLevel::TearDown();
    }

    // The controller's script; "doskpad 1" and the connection are added.
    bool Script(const std::string& szLines)
    {
        const std::string szScript = "doskpad 1\n0 0 connect pod\n" + szLines;
        return Console::PAD::SetScript(szScript.data(), szScript.size(), "harness");
    }
    void Frame()
    {
        Orvan_Timers::s_fGameTime = FRAME;
        Orvan_Timers::s_fFrameTime = FRAME;
        Orvan_Timers::s_fLocalScaledTime += FRAME;
        Orvan_Timers::s_fServerAbsoluteTime += FRAME;
        ++Orvan_Timers::s_uFrameNumber;
        // The input update inside ends the pad's frame.
        Dosk_Game_Core::Update();
        ++m_uFrame;
    }
    void Frames(u32 uCount)
    {
        for (u32 i = 0; i < uCount; ++i)
            Frame();
    }
    // Runs frames until the test holds or the count runs out; whether it held.
    template <class F> bool FramesUntil(u32 uMax, F&& fnHolds)
    {
        for (u32 i = 0; i < uMax; ++i)
        {
            Frame();
            if (fnHolds())
                return true;
        }
        return false;
    }

    static Dosk_ClientEntity_Player* Client() { return Dosk_ClientEntity_Player::s_xList.FindLive(CHARACTER); }
    static Dosk_ServerEntity_Player* Server() { return Dosk_ServerEntity_Player::s_xList.FindLive(CHARACTER); }
    // The running move's hash, 0 for none.
    static u32 MoveHash()
    {
        const Dosk_ClientEntity_Player* pxClient = Client();
        const Dosk_Movement_System* pxSystem = pxClient != nullptr ? pxClient->GetMovementSystem() : nullptr;
        const Dosk_Move* pxMove = pxSystem != nullptr ? pxSystem->GetCurrentMove() : nullptr;
        return pxMove != nullptr ? pxMove->GetHash() : 0;
    }
    static Orvan_Vector_3 BodyPosition() { return Client()->GetPhysicsObject()->GetPosition(); }
    // One update of the HUD alone: the values it posted to elements of the
    // sender type (2008 progress bars, 2009 numbers), the last one each.
    static std::map<u32, u32> UpdateHUD(Dosk_Generic_HUD& rxHUD, u32 uSenderType)
    {
        while (Orvan_GUIMenu_MessagePump::GetNextMessage())
        {
        }
        rxHUD.Update();
        std::map<u32, u32> xPosts;
        while (const Orvan_Message_GUIMenu_Notify* p = Orvan_GUIMenu_MessagePump::GetNextMessage())
            if (p->uType == 0x10001 && p->uSenderType == uSenderType)
                xPosts[p->uTargetID] = p->uValue;
        return xPosts;
    }

    u32 m_uFrame = 0;
};
