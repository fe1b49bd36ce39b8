#include "tools/DemoDiscLevel2.h"

#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDisc.h"
#include "tools/DemoDiscFrontEndParts.h"
#include "tools/DemoDiscWorld.h"
#include "tools/EntityChunkWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/ObjectChunkWriter.h"

#include <algorithm>

const char* const DEMO_LEVEL2_NAME = "01_FAR2";
const char* const DEMO_LEVEL2_FILE = "envs\\01_FAR2.vela";
const char* const DEMO_FINALE_NAME = "16_FINA";
const char* const DEMO_FINALE_FILE = "envs\\16_FINA.vela";
const char* const DEMO_HUB_FILE = "envs\\01_House.vela";

namespace
{
using namespace DemoLevelKit;
using EntityChunkWriter::Message;

// Tags of the outline pass, each surface its own.
enum : u8
{
    TAG_STONES = 96, // to 100, a pair each
    TAG_RAMP = 106,
    TAG_DECK = 108,
    TAG_PILLARS = 110,
    TAG_END_PAD = 114,
    TAG_HUB_EPISODE_PAD = 116,
    TAG_HUB_FINALE_PAD = 118,
};

// The game server's messages: the level's episode complete in the profile
// (its index), the level timer started afresh.
constexpr u16 MSG_LEVEL_COMPLETED = 0x802C;
constexpr u16 MSG_RESET_LEVEL_TIMER = 0x8037;

Message ToServer(u16 uType, std::vector<u8> xPayload = {})
{
    Message x;
    x.uType = uType;
    x.uDestination = 0;
    x.xPayload = std::move(xPayload);
    return x;
}

// Dusk: teal stones, violet bricks, a sky gone red and purple.
DemoDiscLook Dusk()
{
    DemoDiscLook x;
    x.ucStoneRow = 3;
    x.ucBrickRow = 2;
    const float afStone[3] = {0.7f, 0.95f, 0.95f}, afBrick[3] = {0.75f, 0.7f, 1.35f}, afSky[3] = {1.45f, 0.75f, 0.85f};
    std::copy(afStone, afStone + 3, x.afStoneTint);
    std::copy(afBrick, afBrick + 3, x.afBrickTint);
    std::copy(afSky, afSky + 3, x.afSkyTint);
    return x;
}

// The ground, the walls seven units high around it and the ground of the
// finale's stage (the same boxes, smaller).
void AddCourt(Level& rxLevel, float fHalfWidth, float fNear, float fFar)
{
    const float WALL = 7.0f, w = fHalfWidth;
    for (const DemoDiscBox& b : {Box({-w, 0, fNear}, {w, 1, fFar}, DEMO_DISC_TAG_FLOOR),
                                 Box({w, -WALL, fNear - 1}, {w + 1, 1, fFar + 1}, DEMO_DISC_TAG_WALL, DEMO_DISC_BRICK),
                                 Box({-w - 1, -WALL, fNear - 1}, {-w, 1, fFar + 1}, DEMO_DISC_TAG_WALL, DEMO_DISC_BRICK),
                                 Box({-w, -WALL, fFar}, {w, 1, fFar + 1}, DEMO_DISC_TAG_WALL, DEMO_DISC_BRICK),
                                 Box({-w, -WALL, fNear - 1}, {w, 1, fNear}, DEMO_DISC_TAG_WALL, DEMO_DISC_BRICK)})
        rxLevel.xBoxes.push_back(b);
}

// Stepping stones towards -x, one after another each a jump above the
// last; a ramp of planks towards +x up to a deck; two pillars before the
// end pad.
void AddCourse(Level& rxLevel)
{
    for (int i = 0; i < 3; ++i)
    {
        const float z = 6.0f + 4.0f * static_cast<float>(i);
        rxLevel.xBoxes.push_back(Box({-9, -1.0f - static_cast<float>(i), z}, {-5, 0, z + 4},
                                     static_cast<u8>(TAG_STONES + 2 * i), DEMO_DISC_BRICK,
                                     i == 2 ? DEMO_DISC_WOOD : DEMO_DISC_STONE));
    }
    DemoDiscBox xRamp = Box({5, -1.5f, 8}, {9, 0, 16}, TAG_RAMP, DEMO_DISC_WOOD, DEMO_DISC_WOOD);
    xRamp.eRamp = DEMO_DISC_RISING_TO_PLUS_Z;
    rxLevel.xBoxes.push_back(xRamp);
    rxLevel.xBoxes.push_back(Box({5, -1.5f, 16}, {9, 0, 22}, TAG_DECK, DEMO_DISC_BRICK, DEMO_DISC_WOOD));
    for (float x : {-4.0f, 3.0f})
        rxLevel.xBoxes.push_back(Box({x, -3.5f, 29}, {x + 1, 0, 30}, TAG_PILLARS, DEMO_DISC_BRICK, DEMO_DISC_METAL));
}

// The end pad ends episode 1: complete in the profile, and won (the
// episode-complete page, whose Continue leads on to the house hub).
void AddEnd(Level& rxLevel)
{
    AddPad(rxLevel, DEMO_LEVEL2_END, DEMO_LEVEL2_END_X, DEMO_LEVEL2_END_Z, TAG_END_PAD,
           {ToServer(MSG_LEVEL_COMPLETED, LevelLogicWriter::Bytes().U32(0)), ToServer(DEMO_DISC_LEVEL_WON_MESSAGE)});
}

// What both levels hold beside their own entities: the world, the player,
// the pickups' models, light, footsteps and the win's chime.
std::vector<u8> MakeLevel(Level& rxLevel, const char* pszModule, bool bTrueColour, u32 uStartGUID,
                          const std::vector<StaticLight>& xLights, float fSampleZ)
{
    ChunkFileWriter xWriter;
    Begin(xWriter, At(DEMO_LEVEL2_START));
    DemoDisc_AddBoxWorld(xWriter, pszModule, rxLevel.xBoxes, bTrueColour, Dusk());
    AttractorWriter::AddAttractors(xWriter, rxLevel.xAttractors);
    EntityChunkWriter::AddStaticMessages(xWriter, 0, rxLevel.xBlocks);
    AddPlayer(xWriter, bTrueColour, uStartGUID, At(DEMO_LEVEL2_START));
    AddPickupModels(xWriter, bTrueColour);
    // A dim blue ambient under a rose light and a violet one.
    AddStaticLights(xWriter, 30.0f, xLights);
    AddLightSamples(xWriter, fSampleZ, {190, 170, 200}, {220, 160, 170}, {160, 160, 230});
    DemoDisc_AddSurfaceSounds(xWriter);
    DemoDisc_AddWinSound(xWriter);
    rxLevel.WriteEntities(xWriter);
    return Finish(xWriter);
}
} // namespace

const std::vector<DemoLevelKit::Pickup>& DemoLevel2_Pickups()
{
    // The episode's collectables are all in the first level: power orbs here.
    static const std::vector<Pickup> s_xPickups = {
        {DOSK_PICKUP_POWER_SMALL, {0.0f, -0.5f, 5.0f}},
        {DOSK_PICKUP_FOOD, {2.5f, -0.5f, 9.0f}},
        {DOSK_PICKUP_POWER_SMALL, {0.0f, -0.5f, 14.0f}},
        {DOSK_PICKUP_POWER_SMALL, {0.0f, -0.5f, 22.0f}},
        // Rewards on the highest stone and on the deck.
        {DOSK_PICKUP_POWER_SMALL, {-7.0f, -3.5f, 16.0f}},
        {DOSK_PICKUP_POWER_SMALL, {7.0f, -2.0f, 19.0f}},
    };
    return s_xPickups;
}

std::vector<u8> DemoLevel2_Make(bool bTrueColour)
{
    Level xLevel;
    AddCourt(xLevel, 10.0f, -6.0f, 38.0f);
    AddCourse(xLevel);
    AddEnd(xLevel);
    AddPickups(xLevel, DemoLevel2_Pickups(), DEMO_LEVEL2_FIRST_PICKUP);
    return MakeLevel(xLevel, "level2", bTrueColour, DEMO_LEVEL2_START_POINT,
                     {{{-7.0f, -6.0f, 14.0f}, {255.0f, 150.0f, 170.0f}}, {{6.0f, -6.0f, 30.0f}, {170.0f, 140.0f, 255.0f}}},
                     16.0f);
}

std::vector<u8> DemoFinale_Make(bool bTrueColour)
{
    // The stage, and the win a second in: the game server's level-won message.
    Level xLevel;
    AddCourt(xLevel, 8.0f, -6.0f, 18.0f);
    Message xWon;
    xWon.uType = DEMO_DISC_LEVEL_WON_MESSAGE;
    xWon.uDestination = 0;
    xLevel.Add(DEMO_FINALE_WIN_TIMER, 1,
               EntityChunkWriter::TimeTriggerBuffer(true, 65535, xLevel.Block({xWon}), DEMO_FINALE_WIN_SECONDS, 0));
    return MakeLevel(xLevel, "finale", bTrueColour, DEMO_FINALE_START_POINT,
                     {{{0.0f, -5.0f, 8.0f}, {255.0f, 190.0f, 150.0f}}}, 6.0f);
}

std::vector<u8> DemoHub_Make(bool bTrueColour)
{
    // A room, a pad into episode 1 ahead (its clock starts at its first
    // level) and one to the finale behind the start.
    Level xLevel;
    AddCourt(xLevel, 8.0f, -4.0f, 12.0f);
    AddTransitionPad(xLevel, DEMO_HUB_EPISODE_PAD, DEMO_HUB_EPISODE_TRANSITION, DEMO_HUB_EPISODE_X, DEMO_HUB_EPISODE_Z,
                     TAG_HUB_EPISODE_PAD, "01_FAR", {ToServer(MSG_RESET_LEVEL_TIMER)});
    AddTransitionPad(xLevel, DEMO_HUB_FINALE_PAD, DEMO_HUB_FINALE_TRANSITION, DEMO_HUB_FINALE_X, DEMO_HUB_FINALE_Z,
                     TAG_HUB_FINALE_PAD, DEMO_FINALE_NAME);
    return MakeLevel(xLevel, "hub", bTrueColour, DEMO_HUB_START_POINT, {{{0.0f, -5.0f, 4.0f}, {255.0f, 220.0f, 180.0f}}},
                     4.0f);
}

std::vector<u8> DemoLevel2_MakeTexts(bool bFrench)
{
    ChunkFileWriter x;
    DemoDiscFrontEnd::AddTexts(x, bFrench);
    return x.FinishPlainFile();
}

bool DemoLevel2_Write(const std::string& xRoot, bool bTrueColour)
{
    const std::vector<u8> xEnglish = DemoLevel2_MakeTexts(false), xFrench = DemoLevel2_MakeTexts(true);
    return WriteLevel(xRoot, DEMO_LEVEL2_FILE, DemoLevel2_Make(bTrueColour), xEnglish, xFrench) &&
           WriteLevel(xRoot, DEMO_FINALE_FILE, DemoFinale_Make(bTrueColour), xEnglish, xFrench) &&
           WriteLevel(xRoot, DEMO_HUB_FILE, DemoHub_Make(bTrueColour), xEnglish, xFrench);
}
