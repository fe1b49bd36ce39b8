#pragma once
// The client half of the bunny: a plain client actor whose one move is its
// attack, with a model of its own for the death animation and its dead
// loop, and a puff of effect when it dies.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Melee_Moves.h"

struct Orvan_Message;
class Orvan_AnimationController_Animation;

class Dosk_ClientActor_Bunny : public Dosk_ClientEntity_Actor
{
public:
    static constexpr u16 CLASSIFICATION = 0x8011;
    static constexpr u16 MSG_DIED = 0x804D;
    // Character type 5 is the bunny's second look.
    static constexpr u32 SECOND_LOOK = 5;
    static constexpr u32 SKIN[2] = {0x5CDC335B, 0x7AAEB084};
    static constexpr u32 ANIM_DEATH = 0x9C282A7E;
    static constexpr u32 ANIM_DEAD_LOOP = 0xF480A638;
    static constexpr u32 ANIM_RUN[2] = {0xCAB4D6CB, 0x529E5074};
    static constexpr u32 ANIM_IDLE_LOOK[2] = {0x8BE64D92, 0x012C0909};
    static constexpr u32 DEATH_EFFECT = 0x316EBA1F;
    // Bunny flags.
    static constexpr u32 BUNNY_PUNCH = 0x80000000u;
    static constexpr u32 BUNNY_DYING = 0x40000000u;
    static constexpr u32 BUNNY_DEAD = 0x20000000u;

    Dosk_ClientActor_Bunny();
    ~Dosk_ClientActor_Bunny() override;

    // The bunny of the first update, its model and its attack.
    static Dosk_ClientActor_Bunny* Create(const Orvan_Message* pxMessage);

    // 4 ends the death; 0x804D starts it.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // While dying or dead the own model is drawn instead.
    void Render() override;
    bool IsPunchRequested() const override { return (m_uBunnyFlags & BUNNY_PUNCH) != 0; }
    void RequestPunch(bool bPunch) override
    {
        m_uBunnyFlags = bPunch ? (m_uBunnyFlags | BUNNY_PUNCH) : (m_uBunnyFlags & ~BUNNY_PUNCH);
    }
    // Run and idle while alive and no move runs.
    void UpdateCodeAnimFlagEvents() override;

    // An animation on the own model, which becomes the current controller.
    void PlayBunnyAnim(unsigned int uAnim, unsigned int uFlags, float fTweenIn, unsigned int uLayer, float fTweenOut,
                       bool bAnimated, float fStartTime, float fEndTime);

    u32 GetBunnyFlags() const { return m_uBunnyFlags; }
    Orvan_Animation* GetOwnModel() const { return m_pxOwnModel; }
    Orvan_AnimationController_Animation* GetBunnyController() const { return m_pxCurrentController; }
    float GetDeadTime() const { return m_fTimer; }
    // 1 for the second look, else 0.
    u32 Look() const { return m_eCharacterType == SECOND_LOOK ? 1 : 0; }

    static Orvan_Hashed_List<Dosk_ClientActor_Bunny> s_xList;

private:
    u32 m_uBunnyFlags = 0;
    Orvan_Animation* m_pxOwnModel = nullptr;
    Orvan_AnimationController_Animation* m_pxCurrentController = nullptr;
    f32 m_fTimer = 0.0f;
};

// The bunny's bite: starts on a punch request.
class Dosk_NPC_Move_BunnyAttack : public Dosk_Move_Melee
{
public:
    static constexpr u32 HASH = 0x0E905B84;
    static constexpr u32 ANIM[2] = {0x1EC78486, 0x598C3E3D};

    explicit Dosk_NPC_Move_BunnyAttack(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
};
