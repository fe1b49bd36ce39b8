#pragma once
// The top behaviour of an AI-run buddy (type 1006): follows the player a
// human controls, faces them while standing by, fights whoever strikes or
// shoots it or that player to the end, wherever the fight leads, and
// threats that come near them (melee or ranged by distance and line of
// sight), dodges, lies down while downed and hands itself over to a grunt
// manager while the level gives it a guard zone.
#include "ai/core/Rulk_Project_Behaviour.h"

class Rulk_Project_Actor;
struct Rulk_Knowledge;

class Rulk_Project_Behaviour_BuddyAI : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1006;
    static constexpr float COMBAT_RANGE_SQ = 169.0f;
    static constexpr float PLAYER_RANGE_SQ = 225.0f;
    enum : u32
    {
        STATE_NONE = 0,
        STATE_DOWNED = 1,
        STATE_FOLLOWING = 2,
        STATE_MELEE = 3,
        STATE_RANGED = 4,
        STATE_DODGING = 5,
    };

    explicit Rulk_Project_Behaviour_BuddyAI(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    bool Activate() override;
    void Deactivate() override;
    void Pause() override;
    void PerFrameUpdate(float fDt) override;
    void Update(float fDt) override;
    void ResetState() override;

    // A threat worth leaving the player for: the one who struck or shot it
    // or the player (as touch knows them) wherever it stands, else one seen
    // or heard near the player. rpxThreat is the record looked at last.
    bool CanEnterCombat(const Rulk_Project_Actor* pxPlayer, const Rulk_Knowledge*& rpxThreat) const;
    bool CreateFollowPlayerBehaviour(const Rulk_Project_Actor* pxPlayer);
    // The first player a human controls.
    static Rulk_Project_Actor* FindHumanPlayer();

    u32 GetState() const { return m_uState; }
    i32 GetLoggedState() const override { return static_cast<i32>(m_uState); }

private:
    bool ClearLineTo(const Orvan_Vector_3& xPoint) const;
    // Touch knows the GUID: it struck or shot this character or the
    // player's, or was struck by it, a few seconds ago at most. Such a foe
    // is fought however far from the player the fight leads.
    bool IsTouchedBy(u32 uGUID) const;
    // Touch knows the GUID's actor as one who struck or shot this character
    // or the player's.
    bool IsStruckBy(u32 uGUID) const;
    // The foe it fights to the end while it can: alive, standing, in play
    // and hostile; null otherwise.
    const Rulk_Project_Actor* FindFoe() const;
    void ReturnToFollowing(const Rulk_Project_Actor* pxPlayer);
    // Leaves following for a melee or ranged fight with the actor.
    void Engage(const Rulk_Project_Actor& rxFoe);

    u32 m_uState = STATE_NONE;
    // Who struck or shot it or the player and is fought for it, however far
    // the player goes (999: no one). A fight that fails to reach it is
    // given up once it has not struck for the touch's memory.
    u32 m_uFoe = 999;
    f32 m_fNearRangeSq = 0.0f;
    f32 m_fFarRangeSq = 0.0f;
    // Seconds since the distance to the player was last logged.
    f32 m_fSinceShown = SHOW_INTERVAL;
    static constexpr f32 SHOW_INTERVAL = 1.0f;
};
