// The demo's figures as the engine plays them.
#include "tools/DemoCharacter.h"

#include "engine/animation/Orvan_AnimationController.h"
#include "tests/engine/animation/AnimationTestSupport.h"

#include <set>

namespace
{
using DemoFigure = AnimationTest;

// The frames of one play of the animation, at 60 a second and starting a
// fraction of a frame in, that raise the flag.
int FramesRaising(u32 uAnimHash, float fSeconds, u32 uFlag, float fPhase)
{
    Orvan_AnimationController_Animation xLeaf(1, 1, 0, uAnimHash);
    const float fStep = 1.0f / (60.0f * fSeconds);
    int iFrames = 0;
    for (float t = fPhase * fStep; t < 1.0f; t += fStep)
    {
        xLeaf.SetParametricTimer(t, false);
        xLeaf.SetParametricTimer(std::min(t + fStep, 1.0f), true);
        iFrames += (xLeaf.GetFlagsForLastFrame() & uFlag) != 0;
    }
    return iFrames;
}

// A blow lands on each frame that raises its flag: the player's on 0x100,
// an enemy's on 0x20. Every blow of the hero's and of an enemy's table
// lands once per play, whatever fraction of a frame the play starts on.
TEST_F(DemoFigure, EachBlowLandsOnExactlyOneFrame)
{
    DemoCharacterLook xEnemy;
    xEnemy.xSkin = "chars\\demo\\someone";
    xEnemy.bEnemy = true;
    const struct
    {
        DemoCharacterLook xLook;
        u32 uBlow;
    } axFigures[] = {{DemoCharacterLook(), 0x100}, {xEnemy, 0x20}};
    for (const auto& f : axFigures)
    {
        int iBlows = 0;
        std::set<std::string> xSeen;
        for (const DemoCharacterAnim& a : DemoCharacter_Anims(f.xLook))
        {
            if (!xSeen.insert(a.xName).second)
                continue;
            HierarchyWriter::Anim x;
            x.xName = a.xName;
            x.fDuration = a.fSeconds;
            x.xTracks = {{{{{0, 0, 0, 1}, 0.0f}}, true, {{0, 0, 0}}}};
            x.xFlagRanges = a.xFlags;
            ASSERT_EQ(AddAnimChunk(x), 1) << a.xName;
            int iRanges = 0;
            for (const HierarchyWriter::FlagRange& r : a.xFlags)
                iRanges += (r.uFlags & f.uBlow) != 0;
            if (iRanges == 0)
                continue;
            iBlows += iRanges;
            for (float fPhase : {0.0f, 0.3f, 0.5f, 0.9f})
                EXPECT_EQ(FramesRaising(Orvan_GetHashID(a.xName.c_str()), a.fSeconds, f.uBlow, fPhase), iRanges)
                    << a.xName << " starting " << fPhase << " of a frame in";
        }
        EXPECT_GT(iBlows, 0) << f.xLook.xSkin;
    }
}
} // namespace
