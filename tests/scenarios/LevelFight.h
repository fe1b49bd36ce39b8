#pragma once
// The fight in the first level's back right corner as a player fights it,
// for the scenarios that go through it: into the corner, then lock-on and
// punches, steered by what the game logs (Player.ShowStats and
// AI.ShowBehaviours on).
#include "tests/scenarios/Scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace LevelFight
{
// The level named on the command line is up, the warning screen skipped,
// from this frame on.
constexpr uint32_t LEVEL = 420;

// From the start: turns to the right, puts the camera behind and runs deep
// into the corner, then stops there facing the back of the corner.
// A turn to the right (towards +x) from standing at the start, the camera
// put behind, then a run on: frames from uStart.
inline void RunTowardsTheCorner(Scenario& rx, uint32_t uStart)
{
    rx.Stick(uStart + 10, 1.0f, 0.0f).Stick(uStart + 18, 0.0f, 0.0f).Tap(uStart + 19, "Z").Stick(uStart + 40, 0.0f, 1.0f);
}

// The step that stops the run deep in the corner (which wakes the enemies)
// and turns to face the back of the corner, where the grunt comes from.
inline void StopDeepInTheCorner(Scenario& rx, const std::string& szStep = "deep in the corner")
{
    rx.When(
        szStep,
        [](const ScenarioRun& r) {
            float afAt[3] = {};
            return r.LastPlace("Player 2000 ", afAt) && afAt[0] > 8.5f;
        },
        [](Scenario& s, const ScenarioRun&) { s.Stick(0, 1.0f, 0.0f).Stick(5, 0.0f, 0.0f); });
}

inline void IntoTheCorner(Scenario& rx)
{
    RunTowardsTheCorner(rx, LEVEL);
    StopDeepInTheCorner(rx);
}

inline float Apart(const float (&a)[3], const float (&b)[3]) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

// An enemy's last logged health (-1 before it logged any).
inline float LastHealth(const ScenarioRun& r, const std::string& szGuid)
{
    const std::string szKey = "AI " + szGuid + " behaviour 1011 state ";
    const std::size_t u = r.Output().rfind(szKey);
    float fHealth = -1.0f;
    if (u != std::string::npos)
        std::sscanf(r.Output().c_str() + u + szKey.size(), "%*d health %f", &fHealth);
    return fHealth;
}

// The player's target as it last logged it, and whether the lock holds it.
inline std::string Target(const ScenarioRun& r, bool& rbLocked)
{
    const std::string szKey = "Player 2000 target ";
    const std::size_t u = r.Output().rfind(szKey);
    rbLocked = false;
    if (u == std::string::npos)
        return "999";
    const std::size_t uEnd = r.Output().find('\n', u);
    const std::string szLine = r.Output().substr(u + szKey.size(), uEnd - u - szKey.size());
    rbLocked = szLine.find(" locked") != std::string::npos;
    return szLine.substr(0, szLine.find(' '));
}

// A player's way through the corner's fight, looked at every few frames:
// Z held locks on the enemy in front once it comes within 6 units (the
// slinger, which keeps away, only when no other is left); locked, the
// player walks up to it (jumping where it gets stuck, onto the slinger's
// platform) and punches it from close by; when it goes down, Z is let go and
// held again at once, which locks on the next. With none ahead while one
// strikes from the side, a tap of Z and a step bring it ahead. Up to uTicks
// looks.
inline void FightEveryone(Scenario& rx, uint32_t uTicks, std::vector<std::string> axFoes = {"400", "402", "408", "406"})
{
    struct Fighter
    {
        bool bHeld = false;
        uint32_t uHeldAt = 0;
        uint32_t uTurnedAt = 0;
        bool bWalking = false;
        float afFrom[3] = {};
    };
    const auto pxFighter = std::make_shared<Fighter>();
    // Looks go by at once when every foe is down.
    const auto Up = [axFoes](const ScenarioRun& r) {
        std::vector<std::string> axUp;
        for (const std::string& sz : axFoes)
            if (LastHealth(r, sz) != 0.0f)
                axUp.push_back(sz);
        return axUp;
    };
    for (uint32_t k = 0; k < uTicks; ++k)
        rx.When(
            "look " + std::to_string(k),
            [Up](const ScenarioRun& r) { return Up(r).empty() || r.Frame() >= r.LastStepFrame() + 8; },
            [pxFighter, Up](Scenario& s, const ScenarioRun& r) {
                Fighter& f = *pxFighter;
                std::vector<std::string> axUp = Up(r);
                if (axUp.empty())
                {
                    if (f.bHeld)
                        s.Release(0, "Z");
                    f.bHeld = false;
                    return;
                }
                float afMe[3] = {}, afIt[3] = {};
                bool bLocked = false;
                const std::string szTarget = Target(r, bLocked);
                const bool bTargetUp = std::find(axUp.begin(), axUp.end(), szTarget) != axUp.end();
                if (!r.LastPlace("Player 2000 ", afMe))
                    return;
                if (!f.bHeld)
                {
                    const bool bNear = bTargetUp && r.LastPlace("AI " + szTarget + " ", afIt) && Apart(afMe, afIt) < 6.0f;
                    if ((bNear && szTarget != "406") || (axUp.size() == 1 && szTarget == "406"))
                    {
                        s.Press(0, "Z").Stick(0, 0.0f, 0.0f);
                        f.bHeld = true;
                        f.uHeldAt = r.Frame();
                    }
                    else if (!bTargetUp && r.Frame() >= f.uTurnedAt + 60)
                    {
                        // Nothing ahead to lock on while one is at hand, its
                        // blows turning the hero to it: the camera put
                        // behind the hero, a step on brings it ahead.
                        for (const std::string& sz : axUp)
                            if (sz != "406" && r.LastPlace("AI " + sz + " ", afIt) && Apart(afMe, afIt) < 3.0f)
                            {
                                s.Tap(0, "Z").Stick(8, 0.0f, 1.0f).Stick(12, 0.0f, 0.0f);
                                f.uTurnedAt = r.Frame();
                                break;
                            }
                    }
                    return;
                }
                if (!bLocked || !bTargetUp)
                {
                    if (bLocked)
                    {
                        // Down: let go, and lock on the next at once.
                        s.Release(0, "Z").Press(4, "Z").Stick(0, 0.0f, 0.0f);
                        f.uHeldAt = r.Frame() + 4;
                    }
                    else if (r.Frame() >= f.uHeldAt + 30)
                    {
                        s.Release(0, "Z").Stick(0, 0.0f, 0.0f);
                        f.bHeld = false;
                    }
                    return;
                }
                if (!r.LastPlace("AI " + szTarget + " ", afIt))
                    return;
                if (Apart(afMe, afIt) > 2.0f)
                {
                    s.Stick(0, 0.0f, 1.0f);
                    if (f.bWalking && Apart(afMe, f.afFrom) < 0.05f)
                        s.Tap(0, "A");
                    f.bWalking = true;
                    std::copy(afMe, afMe + 3, f.afFrom);
                    return;
                }
                f.bWalking = false;
                s.Stick(0, 0.0f, 0.0f).Tap(0, "B");
            });
}
} // namespace LevelFight
