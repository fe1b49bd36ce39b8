#pragma once
// The game's save chunks as bytes, any version, from plain values laid out
// field by field: the upgrades ("gulp"), the game statistics ("tats"), the
// save header ("dhsl") and the two player profiles with the options
// ("rplp"). Each result is the whole chunk, its 16-byte header included.
#include "engine/core/Orvan_Types.h"

#include <string>
#include <vector>

namespace SaveChunkWriter
{
std::vector<u8> Upgrades(u32 uVersion, u32 uFlags, u32 uTruneMob, u32 uPimmSlingshot, u32 uPimmGlide, u32 uYelaStun);
// Version 1 stops after the deaths.
std::vector<u8> GameStats(u32 uVersion, f32 fTimer, u32 uDeaths, u32 uTriggerGUID, i32 iCounterType);

struct Header
{
    u8 aucTime[8] = {};
    std::u16string xName = u"Player 1";
    f32 fPercentage = 0.0f;
    std::string xLevel = "envs\\e01";
    bool bReturnsToCheckpoint = true;
};
std::vector<u8> SaveHeader(u32 uVersion, const Header& rxHeader);

struct Pad
{
    bool bVibrate = true, bInvertX = false, bInvertY = false;
    f32 fSensiX = 0.5f, fSensiY = 0.5f;
};
struct Options
{
    f32 fBrightness = 0.5f, fSfx = 1.0f, fMusic = 1.0f, fVoice = 1.0f;
    bool bAutosave = true, bSubtitles = false;
    f32 fOffsetX = 0.5f, fOffsetY = 0.5f;
    Pad axPads[2];
    bool bReplaying = false;
};
struct Profile
{
    std::u16string xName = u"Player 1";
    u8 aucDorb[9] = {}, aucTrune[4] = {}, aucPimm[10] = {}, aucYela[7] = {}, aucCliches[5] = {};
    u32 uLevels = 0, uTutorials = 0, uLastLevel = 999;
    u8 aucPowerUps[2] = {};
    u32 uVelaMoment = 0;
    i32 aiDeaths[17];
    f32 afBest[17];
    Profile();
};
// Both records with the fields their version holds; the options go into
// both.
std::vector<u8> PlayerProfile(u32 uVersion, const Profile& rxFirst, const Profile& rxSecond, const Options& rxOptions);
} // namespace SaveChunkWriter
