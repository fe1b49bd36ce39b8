/*
 * Checks the game's static settings and the record that takes the level timer and death count from
 * Dosk_Game_Core and gives them back. SaveData fills the record and marks it with the top bit of
 * its flags, and LoadData acts only when that bit is set. The tests write to shared statics and do
 * not put them back, so a new test should set the values it reads.
 */
#include "game/core/Dosk_Settings.h"

#include "game/core/Dosk_Game_Core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(DoskSettings, LevelNamesAreCutTo63Characters)
{
    const std::string szLong(100, 'a');
    Dosk_Settings::SetLevelName(szLong.c_str());
    Dosk_Settings::SetPendingLevelName(szLong.c_str());
    EXPECT_EQ(std::string(Dosk_Settings::s_acLevelName), szLong.substr(0, 63));
    EXPECT_EQ(std::string(Dosk_Settings::s_szPendingLevelName), szLong.substr(0, 63));

    // Exactly 63 characters is the longest name kept whole.
    Dosk_Settings::SetLevelName(szLong.substr(0, 63).c_str());
    EXPECT_EQ(std::strlen(Dosk_Settings::s_acLevelName), 63u);
    // A null name empties the stored one.
    Dosk_Settings::SetLevelName(nullptr);
    EXPECT_STREQ(Dosk_Settings::s_acLevelName, "");
}

TEST(DoskSettings, ProfilesAndGameTypes)
{
    EXPECT_EQ(Dosk_Settings::GetPlayerProfile(0), &Dosk_Settings::s_axPlayerProfile[0]);
    EXPECT_EQ(Dosk_Settings::GetPlayerProfile(1), &Dosk_Settings::s_axPlayerProfile[1]);
    EXPECT_EQ(Dosk_Settings::GetPlayerProfile(2), nullptr);

    // Types 5 to 8 count, so 4 and 9 are the nearest that must not.
    for (u32 uType = 0; uType < 10; ++uType)
    {
        Dosk_Settings::s_eGameType = uType;
        EXPECT_EQ(Dosk_Settings::IsVelaMoment(), uType >= 5 && uType <= 8) << uType;
    }
}

namespace
{
void FillEveryField(Dosk_TransitionData& rxData)
{
    // Every value differs from its cleared state, so a field that a clear misses shows up. The top
    // flag bit stays unset.
    rxData.m_uFlags = 0x1234;
    rxData.m_fDorbCalories = rxData.m_fDorbGummiCalories = 1.0f;
    rxData.m_fPimmPower = rxData.m_fDorbPower = rxData.m_fYelaPower = rxData.m_fTrunePower = 2.0f;
    for (u32& ruAmmo : rxData.m_auPimmAmmo)
        ruAmmo = 3;
    for (u32& ruSkin : rxData.m_auTruneMob)
        ruSkin = 4;
    rxData.m_fLevelTimer = 5.0f;
    rxData.m_uDeaths = 6;
}

// Timer and deaths are parameters because SaveData writes them after clearing the rest.
void ExpectCleared(const Dosk_TransitionData& rxData, float fTimer, u32 uDeaths)
{
    EXPECT_EQ(rxData.m_fDorbCalories, 0.0f);
    EXPECT_EQ(rxData.m_fDorbGummiCalories, 0.0f);
    EXPECT_EQ(rxData.m_fPimmPower, 0.0f);
    EXPECT_EQ(rxData.m_fDorbPower, 0.0f);
    EXPECT_EQ(rxData.m_fYelaPower, 0.0f);
    EXPECT_EQ(rxData.m_fTrunePower, 0.0f);
    for (u32 uAmmo : rxData.m_auPimmAmmo)
        EXPECT_EQ(uAmmo, 0u);
    for (u32 uSkin : rxData.m_auTruneMob)
        EXPECT_EQ(uSkin, 0u);
    EXPECT_EQ(rxData.m_fLevelTimer, fTimer);
    EXPECT_EQ(rxData.m_uDeaths, uDeaths);
}
} // namespace

TEST(DoskTransitionData, StartsClearedAndSaveClearsBeforeItWrites)
{
    // Holds only while no earlier test has saved into this shared record.
    EXPECT_FALSE(Dosk_Settings::s_xTransitionData.HoldsData());
    ExpectCleared(Dosk_Settings::s_xTransitionData, 0.0f, 0);

    Dosk_TransitionData xData;
    FillEveryField(xData);
    Dosk_Game_Core::s_fLevelTimer = 42.5f;
    Dosk_Game_Core::s_uNumDeaths = 3;
    xData.SaveData();
    EXPECT_EQ(xData.m_uFlags, 0x80000000u);
    ExpectCleared(xData, 42.5f, 3);

    xData.Clear();
    EXPECT_EQ(xData.m_uFlags, 0u);
    ExpectCleared(xData, 0.0f, 0);
}

TEST(DoskTransitionData, LoadActsOnlyOnARecordThatHoldsData)
{
    Dosk_TransitionData xData;
    FillEveryField(xData);
    // Every bit but the top one is set, which still counts as holding no data, so both nines stay.
    xData.m_uFlags = 0x7FFFFFFF;
    Dosk_Game_Core::s_fLevelTimer = 9.0f;
    Dosk_Game_Core::s_uNumDeaths = 9;
    xData.LoadData();
    EXPECT_EQ(Dosk_Game_Core::s_fLevelTimer, 9.0f);
    EXPECT_EQ(Dosk_Game_Core::s_uNumDeaths, 9u);

    xData.m_uFlags = 0x80000000;
    xData.LoadData();
    EXPECT_EQ(Dosk_Game_Core::s_fLevelTimer, 5.0f);
    EXPECT_EQ(Dosk_Game_Core::s_uNumDeaths, 6u);
}
