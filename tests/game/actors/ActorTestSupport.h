/*
 * Lets a test drive an actor and its movement system by hand and then read back what they did. The
 * fixture makes actors under a chosen GUID, gives them a movement system and deletes them when the
 * test ends. A test puts spy moves on that system, builds a start payload, sends it through the
 * system's message handler and then looks at the move log, the spies' counters or the actor's list
 * of plays. The log and the game core's request flags are global, so the fixture resets them
 * before a test runs.
 */
#pragma once
// Support of the actor tests: a client actor that can record the
// animations it is asked to play and whose pose, velocity and readiness the
// test sets; a move that logs what the system asks of it; and move messages.
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/core/Dosk_Game_Core.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace ActorTest
{
// Shared by all spies, so the order of the entries shows the order of calls across moves, such as
// "finish a" and then "start b".
inline std::vector<std::string> g_asMoveLog;

class TestActor : public Dosk_ClientEntity_Actor
{
public:
    struct PlayCall
    {
        u32 uAnim, uFlags;
        float fBlendIn;
        bool bActualHash;
        u32 uPriority;
        bool bRestart, bMain;
        float fBlendOut;
        bool bAnimatedTween;
        float fStart, fEnd, fDuration;
        bool bForceNew;
    };

    // Made under the GUID, with a movement system.
    static TestActor* Make(u32 uGUID)
    {
        // Set before the constructor runs, because the new entity takes its GUID from this static.
        Orvan_Entity_System::NextClientGuid = uGUID;
        TestActor* pxActor = new TestActor();
        pxActor->m_pxMovementSystem = new Dosk_Movement_System(pxActor);
        return pxActor;
    }

    bool CanCurrentlyUseMoves() const override { return m_bCanUseMoves; }
    // The flag answers yes whatever bOnlyBuddyClass asks; with it off the real actor decides.
    bool IsBuddy(bool bOnlyBuddyClass) const override { return m_bBuddyClass || Dosk_ClientEntity_Actor::IsBuddy(bOnlyBuddyClass); }
    float GetShadowPFXScale() const override { return m_fShadowOverride; }
    bool GetAimEuler(Orvan_Euler_3& rxAim) const override
    {
        rxAim = m_xAim;
        return true;
    }
    bool GetHeadEuler(Orvan_Euler_3& rxHead) const override
    {
        // Written even when the answer is false, so a caller has to go by the return value.
        rxHead = m_xHead;
        return m_bHasHead;
    }
    Orvan_AnimationController_Animation* PlayAnim(unsigned int uAnim, unsigned int uFlags, float fBlendIn,
                                                 bool bActualHash, unsigned int uPriority, bool bRestart, bool bMain,
                                                 float fBlendOut, bool bAnimatedTween, float fStart, float fEnd,
                                                 float fDuration, bool bForceNew) override
    {
        // Logged before the real call, so a request that finds no animation still leaves an entry.
        // The caller gets the real result.
        m_axPlays.push_back({uAnim, uFlags, fBlendIn, bActualHash, uPriority, bRestart, bMain, fBlendOut,
                             bAnimatedTween, fStart, fEnd, fDuration, bForceNew});
        return Dosk_ClientEntity_Actor::PlayAnim(uAnim, uFlags, fBlendIn, bActualHash, uPriority, bRestart, bMain,
                                                 fBlendOut, bAnimatedTween, fStart, fEnd, fDuration, bForceNew);
    }

    void SetVelocity(const Orvan_Vector_3& xVelocity) { m_xVelocity = xVelocity; }
    void SetPlace(const Orvan_Vector_3& xPosition) { m_xPosition = xPosition; }
    void SetOri(const Orvan_Matrix_3x3& xOrientation) { m_xOrientation = xOrientation; }
    void SetType(u32 eType) { m_eCharacterType = eType; }
    void SetPhysics(Orvan_Physics_Object* pxObject) { m_pxPhysicsObject = pxObject; }
    void SetTable(Orvan_AnimTable* pxTable) { m_pxAnimTable = pxTable; }
    void SetPage(u32 uPage) { m_uAnimTablePage = uPage; }
    void SetAnimationObject(Orvan_Animation* pxAnimation, u32 uSkin) { m_xShapeInstance.SetAnimation(pxAnimation, uSkin); }
    void SetCodeAnimFlags(u32 uFlags) { m_uCodeAnimFlags = uFlags; }
    void SetHealth(float fHealth) { m_fHealth = fHealth; }

    bool m_bCanUseMoves = true;
    bool m_bBuddyClass = false;
    // A negative value leaves the scale to the skin's box; a value such as 2.0 takes the place of
    // the box's factor.
    float m_fShadowOverride = -1.0f;
    Orvan_Euler_3 m_xAim{0.0f, 0.0f, 0.0f};
    Orvan_Euler_3 m_xHead{0.0f, 0.0f, 0.0f};
    bool m_bHasHead = false;
    std::vector<PlayCall> m_axPlays;
};

class MoveSpy : public Dosk_Move
{
public:
    MoveSpy(Dosk_Movement_System* pxSystem, u32 uHash, std::string sName, u32 uSet = 0, u32 uClear = 0)
        : Dosk_Move(pxSystem, uHash), m_sName(sName)
    {
        // The set bits go on top of the base move's defaults and the clear bits come out last, so
        // a bit given in both ends up clear.
        m_uFlags = (m_uFlags | uSet) & ~uClear;
    }

    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override
    {
        // The question mark sets a query apart from a start in the log. The answer is no until the
        // test sets m_bShouldStart.
        g_asMoveLog.push_back("?" + m_sName);
        return m_bShouldStart;
    }
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override
    {
        g_asMoveLog.push_back("start " + m_sName);
        // A refused start is logged and counted too, but the base move's Start does not run for
        // it.
        ++m_iStarts;
        if (!m_bStartOk)
            return false;
        return Dosk_Move::Start(pxMsg);
    }
    Dosk_Move* Update() override
    {
        // Runs ahead of the base update, so that one sees what the hook changed. The check is
        // needed because calling an empty std::function throws.
        if (m_fnOnUpdate)
            m_fnOnUpdate();
        return Dosk_Move::Update();
    }
    void Abort() override
    {
        g_asMoveLog.push_back("abort " + m_sName);
        ++m_iAborts;
        Dosk_Move::Abort();
    }
    void Finish() override
    {
        g_asMoveLog.push_back("finish " + m_sName);
        ++m_iFinishes;
        Dosk_Move::Finish();
    }
    bool CanBeAborted() const override { return m_bAbortable; }

    void SetAnim(u32 uAnim, u32 uPlayFlags = 0)
    {
        m_uAnim = uAnim;
        m_uAnimPlayFlags = uPlayFlags;
    }

    std::string m_sName;
    bool m_bShouldStart = false;
    bool m_bStartOk = true;
    bool m_bAbortable = false;
    int m_iStarts = 0, m_iAborts = 0, m_iFinishes = 0;
    std::function<void()> m_fnOnUpdate;
};

// A move-start payload: the three words, the direction, the rest zero.
inline std::vector<u8> StartPayload(u32 uHash, bool bEcho = false, bool bForce = false, u32 uSize = 36)
{
    // At least 12 bytes, so that the three words fit while they are written; the resize below then
    // cuts to the size asked. With uSize 8 the result is a payload that lacks its third word.
    std::vector<u8> x(uSize < 12 ? 12 : uSize, 0);
    Dosk_Msg_Move_Start::Write(x.data(), uHash, bEcho, bForce, nullptr);
    x.resize(uSize);
    return x;
}

class Fixture : public ObjectTest::Fixture
{
protected:
    void SetUp() override
    {
        ObjectTest::Fixture::SetUp();
        g_asMoveLog.clear();
        Orvan_Timers::s_fGameTime = 0.25f;
        Orvan_Timers::s_fSmoothedFrameRate = 60.0f;
        ClearGameCoreRequests();
    }
    void TearDown() override
    {
        // The actors go first, while what the base fixture set up for them is still there.
        for (TestActor* pxActor : m_apxActors)
            delete pxActor;
        m_apxActors.clear();
        ClearGameCoreRequests();
        ObjectTest::Fixture::TearDown();
    }
    // A death fail also turns the fades off until the next level.
    static void ClearGameCoreRequests()
    {
        Dosk_Game_Core::s_bRequestPause = false;
        Dosk_Game_Core::s_bRequestDeathFail = false;
        Dosk_Game_Core::SetFadeAvailable(true);
    }

    TestActor* NewActor(u32 uGUID = 3000)
    {
        // The fixture owns the actor, so a test must not delete it. A second actor needs a GUID of
        // its own, or both would have 3000.
        m_apxActors.push_back(TestActor::Make(uGUID));
        return m_apxActors.back();
    }

    // A message of the type with the payload, sent to the system.
    static bool Send(Dosk_Movement_System& rxSystem, u16 uType, const std::vector<u8>& xPayload)
    {
        Orvan_Message* pxMessage =
            Orvan_Network::CreateMessage(uType, static_cast<unsigned int>(xPayload.size()), 0, nullptr);
        for (size_t i = 0; i < xPayload.size(); ++i)
            pxMessage->GetData()[i] = xPayload[i];
        // The message is destroyed right after this call, so its data is good only while the
        // handler runs.
        const bool bTaken = rxSystem.HandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
        return bTaken;
    }

    std::vector<TestActor*> m_apxActors;
};
} // namespace ActorTest
