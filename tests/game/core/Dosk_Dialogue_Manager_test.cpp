// The game's reaction lines: event names by character, level and action with
// the level-independent fallback, the level's announcers, the one priority
// slot, the range test, and a line on its way from a character's server half
// to its client half.
#include "game/core/Dosk_Dialogue_Manager.h"
#include "game/core/Dosk_Episodes.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "engine/core/Orvan_Endian.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Settings.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/support/TestDisc.h"
#include "tools/DialogueWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace DialogueWriter;
using DM = Dosk_Dialogue_Manager;

namespace
{
// A client player that a test can place anywhere. Its command update is empty, so no input is read
// for it during a frame, and SetPlace writes the position directly.
class NearPlayer : public Dosk_ClientEntity_Player
{
public:
    void UpdateCommandData() override {}
    void SetPlace(const Orvan_Vector_3& p) { m_xPosition = p; }
    // Under a local player's control, or none.
    void Own(u32 uPlayer) { m_uOwnerGuid = uPlayer; }
};

// The level name and the dialogue manager's slot are static state shared by all tests, so the
// fixture saves the name, resets the manager at both ends and owns the players it creates.
class DialogueManager : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Orvan_FileAccess::Initialise();
        Orvan_Dialogue_System::Initialise();
        // The name must be saved before SetLevel overwrites the shared buffer, or TearDown would
        // restore the test's own level.
        std::strcpy(m_acSavedLevel, Dosk_Settings::s_acLevelName);
        SetLevel("envs\\04_FAC_a.vela");
        // The reset has to follow SetLevel, because character lookups use the level code picked up
        // here and not the name as it later changes.
        DM::ResetForNewLevel();
    }
    // Runs in the reverse order of SetUp. The manager goes first because its slot holds a handle
    // to a playback of the dialogue system, and the players are deleted before the base fixture is
    // torn down.
    void TearDown() override
    {
        DM::Shutdown();
        DM::ResetForNewLevel();
        for (NearPlayer* p : m_apxPlayers)
            delete p;
        Orvan_Dialogue_System::Shutdown();
        Orvan_FileAccess::Shutdown();
        std::strcpy(Dosk_Settings::s_acLevelName, m_acSavedLevel);
        ActorTest::Fixture::TearDown();
    }
    // Changes the name only. Character lookups follow it after the next ResetForNewLevel, while
    // the announcer lookups see it at once.
    static void SetLevel(const char* pszName) { std::strcpy(Dosk_Settings::s_acLevelName, pszName); }
    // Events of one long silent line each, by name and priority.
    void Store(const std::vector<std::pair<std::string, i8>>& xEvents)
    {
        // Every event points at the same line, so events differ only in name and priority. The
        // duration of 100 keeps a line playing until a test stops or replaces it, which the slot
        // checks rely on.
        ChunkFileWriter w;
        Line l;
        l.xName = "line";
        l.fDuration = 100.0f;
        l.xSubtitle = u"Oi";
        AddLine(w, l);
        for (const auto& [xName, cPriority] : xEvents)
        {
            Event e;
            e.xName = xName;
            e.cPriority = cPriority;
            e.xEntries.push_back({"line"});
            AddEvent(w, e);
        }
        // The file is written to the test disc and loaded under the same name; after that the
        // events can be found by the hash of their names.
        m_xDisc.Write("dlg.orvBE", w.FinishPlainFile());
        Orvan_ChunkLoading_System::LoadOrvanFile("dlg.orvBE");
    }
    NearPlayer* NewPlayer(u32 uGUID, const Orvan_Vector_3& xAt)
    {
        // The GUID is handed over through a static, so it has to be set before the constructor
        // runs.
        Orvan_Entity_System::NextClientGuid = uGUID;
        m_apxPlayers.push_back(new NearPlayer());
        m_apxPlayers.back()->SetPlace(xAt);
        return m_apxPlayers.back();
    }
    static u32 H(const char* psz) { return Orvan_GetHashID(psz); }

    TestDisc m_xDisc;
    // Sized from the source buffer, so any name that fits there fits here too.
    char m_acSavedLevel[sizeof(Dosk_Settings::s_acLevelName)] = {};
    std::vector<NearPlayer*> m_apxPlayers;
};
} // namespace

TEST_F(DialogueManager, TheLevelsEventFirstThenTheGlobalOne)
{
    // The gaps matter as much as the entries: Pimm has a global event only, Yela has one for tow
    // but no global one, and Trune has none. Reporter and Tannoy share an action so that their
    // order can be checked.
    Store({{"Dorb_eps_fac_taunt", 100}, {"Dorb_global_taunt", 100}, {"Pimm_global_taunt", 100},
           {"Yela_eps_tow_taunt", 100}, {"Reporter_eps_tow_lowcalories", 100}, {"Tannoy_eps_tow_lowcalories", 100}});
    struct Case
    {
        const char* pszLevel;
        const char* pszCharacter;
        const char* pszExpected; // null: none
    };
    // Folder, extension, slash style and letter case of the level name make no difference. Yela in
    // 04_FAC has neither a fac event nor a global one, so the lookup ends empty; Dorb in an
    // unknown or unnamed level still gets the global event.
    const Case axCases[] = {
        {"envs\\04_FAC_a.vela", "Dorb", "Dorb_eps_fac_taunt"},
        {"envs/04_fac_b.vela", "Pimm", "Pimm_global_taunt"},
        {"04_FAC", "Yela", nullptr},
        {"envs\\02_tow.vela", "Yela", "Yela_eps_tow_taunt"},
        {"envs\\unknown.vela", "Dorb", "Dorb_global_taunt"},
        {"", "Dorb", "Dorb_global_taunt"},
        {"envs\\02_tow.vela", "Trune", nullptr},
    };
    for (const Case& c : axCases)
    {
        SetLevel(c.pszLevel);
        DM::ResetForNewLevel();
        // A hash of 0 is the answer for no event.
        EXPECT_EQ(DM::FindDialogueEventHashForCharacterAction(c.pszCharacter, "taunt"),
                  c.pszExpected ? H(c.pszExpected) : 0u)
            << c.pszLevel << " " << c.pszCharacter;
    }

    // An episode's row begins with the episode's level-file code in use.
    Dosk_Episodes::s_apcCodes[1] = "02_XYZ";
    // With the code replaced, 02_xyz_b selects the tow events. 02_tow no longer matches an
    // episode, and Yela has no global taunt to fall back on, so it gives 0.
    for (const auto& [pszLevel, uExpected] :
         {std::pair{"envs\\02_xyz_b.vela", H("Yela_eps_tow_taunt")}, std::pair{"envs\\02_tow.vela", 0u}})
    {
        SetLevel(pszLevel);
        DM::ResetForNewLevel();
        EXPECT_EQ(DM::FindDialogueEventHashForCharacterAction("Yela", "taunt"), uExpected) << pszLevel;
    }
    // The code table is static as well, so the original entry is put back before the checks below
    // use 02_tow again.
    Dosk_Episodes::s_apcCodes[1] = Dosk_Episodes::NAMES[1].pszCode;

    // The level's code stays until the next level starts.
    SetLevel("envs\\04_FAC_a.vela");
    DM::ResetForNewLevel();
    EXPECT_EQ(DM::FindDialogueEventHashForCharacterAction("Dorb", "taunt"), H("Dorb_eps_fac_taunt"));
    SetLevel("envs\\02_tow.vela");
    EXPECT_EQ(DM::FindDialogueEventHashForCharacterAction("Yela", "taunt"), 0u) << "still the first level's code";
    DM::ResetForNewLevel();
    EXPECT_EQ(DM::FindDialogueEventHashForCharacterAction("Yela", "taunt"), H("Yela_eps_tow_taunt"));

    // Announcers are the level's, taken in order, named exactly.
    EXPECT_EQ(DM::FindDialogueEventHashForAnnouncerAction("lowcalories"), H("Reporter_eps_tow_lowcalories"));
    EXPECT_EQ(DM::FindDialogueEventHashForAnnouncerAction("taunt"), 0u);
    EXPECT_TRUE(DM::IsAnnouncer("Reporter"));
    EXPECT_FALSE(DM::IsAnnouncer("reporter"));
    EXPECT_FALSE(DM::IsAnnouncer(nullptr));
    // No reset follows here, yet the announcer is already gone: unlike character lookups, these go
    // by the current level name.
    SetLevel("envs\\01_far.vela");
    EXPECT_FALSE(DM::IsAnnouncer("Reporter")) << "the first episode has no announcer";
    EXPECT_EQ(DM::FindDialogueEventHashForAnnouncerAction("lowcalories"), 0u);
}

TEST_F(DialogueManager, NamesOfActionsAndCharacters)
{
    EXPECT_STREQ(DM::GetActionString(DOSK_DIALOGUE_ACTION_REACT_COMBAT), "react_combat");
    EXPECT_STREQ(DM::GetActionString(DOSK_DIALOGUE_ACTION_ATTACKED_KNOCKDOWN), "attacked_knockdown");
    EXPECT_STREQ(DM::GetActionString(DOSK_DIALOGUE_ACTION_LOWHEALTH_TRUNE), "lowhealth_trune");
    EXPECT_STREQ(DM::GetActionString(84), "wire_rip");
    // 84 is the last action. Indices off either end give an empty string, whereas character names
    // out of range give null.
    EXPECT_STREQ(DM::GetActionString(85), "");
    EXPECT_STREQ(DM::GetActionString(-1), "");
    // A zero hash maps to the valid entry 0, Nameless, while an unknown hash gives -1, so callers
    // can tell the two apart.
    EXPECT_EQ(DM::GetMappingIndexForChar(0), 0);
    EXPECT_STREQ(DM::GetDialogueQVCharacterName(0), "Nameless");
    const int iDorb = DM::GetMappingIndexForChar(H("chars\\dorb\\dorb"));
    EXPECT_EQ(iDorb, 1);
    EXPECT_STREQ(DM::GetDialogueQVCharacterName(iDorb), "Dorb");
    const char* const apszPlayable[] = {"Dorb", "Pimm", "Yela", "Trune"};
    for (int i = 1; i <= 4; ++i)
        EXPECT_STREQ(DM::GetDialogueQVCharacterName(i), apszPlayable[i - 1]);
    EXPECT_EQ(DM::GetMappingIndexForChar(H("chars\\nobody")), -1);
    EXPECT_EQ(DM::GetDialogueQVCharacterName(-1), nullptr);
    EXPECT_EQ(DM::GetDialogueQVCharacterName(108), nullptr);
}

TEST_F(DialogueManager, OneSlotTakenOverOnlyByHigherPriority)
{
    Store({{"p50", 50}, {"p60", 60}, {"p100", 100}, {"p110", 110}});
    // GUIDs of no client physical object play without the range test.
    constexpr u32 A = 5000, B = 5001;
    struct Step
    {
        const char* pszEvent;
        u32 uGUID;
        bool bInterruptOwn, bDetached;
        bool bStarted;
        u32 uOwner; // the slot's GUID afterwards
    };
    struct Case
    {
        const char* pszWhat;
        std::vector<Step> axSteps;
    };
    // Steps of a case run in order against one slot. In the first, B's p50 only equals A's 50 and
    // is refused, then its p60 wins. In the detached case the slot belongs to DETACHED_GUID, so
    // A's request to interrupt its own line finds no line of its own.
    const Case axCases[] = {
        {"higher priority cuts in below 100",
         {{"p50", A, false, false, true, A}, {"p50", B, false, false, false, A}, {"p60", B, false, false, true, B}}},
        {"100 is never cut in on by another entity",
         {{"p100", A, false, false, true, A}, {"p110", B, false, false, false, A}, {"p110", A, false, false, false, A}}},
        {"its own entity may interrupt it",
         {{"p100", A, false, false, true, A}, {"p50", A, true, false, true, A}}},
        {"a detached line belongs to nobody",
         {{"p100", A, false, true, true, DM::DETACHED_GUID}, {"p100", A, true, false, false, DM::DETACHED_GUID}}},
        {"an unknown event changes nothing",
         {{"p50", A, false, false, true, A}, {"nothing", B, false, false, false, A}}},
    };
    for (const Case& c : axCases)
    {
        // Empties the slot, so a line left by the previous case can't refuse this one's first
        // step.
        DM::Shutdown();
        DM::ResetForNewLevel();
        for (const Step& s : c.axSteps)
        {
            EXPECT_EQ(DM::PlayDialogueEvent(H(s.pszEvent), s.uGUID, s.bInterruptOwn, s.bDetached), s.bStarted)
                << c.pszWhat << ": " << s.pszEvent;
            EXPECT_EQ(DM::s_uEventGuid, s.uOwner) << c.pszWhat << ": " << s.pszEvent;
            // Checked after refused steps too: a refusal must leave the current line running.
            EXPECT_TRUE(Orvan_Dialogue_System::IsPlaying(DM::s_iEventHandle)) << c.pszWhat;
        }
        EXPECT_EQ(DM::IsDialogueEventStillPlaying(A), DM::s_uEventGuid == A) << c.pszWhat;
    }

    // A finished line leaves a stale slot that the next request frees.
    DM::Shutdown();
    DM::ResetForNewLevel();
    ASSERT_TRUE(DM::PlayDialogueEvent(H("p100"), A, false, false));
    // Stops the playback without telling the manager, whose slot still names A at priority 100.
    Orvan_Dialogue_System::StopAll();
    EXPECT_FALSE(DM::IsDialogueEventStillPlaying(A));
    // Priority 50 would lose to a live 100; it starts because the old line is no longer playing.
    EXPECT_TRUE(DM::PlayDialogueEvent(H("p50"), B, false, false));
    EXPECT_EQ(DM::s_uEventGuid, B);
    // A count of 2 would mean the finished playback was still held.
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 1u) << "the stale playback was given back";
}

TEST_F(DialogueManager, ACharacterSpeaksOnlyWithAPlayerWithinThirtyUnits)
{
    Store({{"p50", 50}, {"p60", 60}});
    ActorTest::TestActor* pxSpeaker = NewActor(3000);
    pxSpeaker->SetPlace({0.0f, 0.0f, 0.0f});
    // 30.5 units from the speaker, just past the limit of 30.
    NearPlayer* pxPlayer = NewPlayer(2000, {30.5f, 0.0f, 0.0f});

    EXPECT_FALSE(DM::PlayDialogueEvent(H("p50"), 3000, false, false)) << "too far";
    EXPECT_EQ(DM::s_iEventHandle, -1);
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 0u);

    EXPECT_TRUE(DM::PlayDialogueEvent(H("p50"), 999, false, false)) << "999 skips the test";
    pxPlayer->SetPlace({0.0f, 0.0f, 29.5f});
    // The distance is 59.9 - 29.5 = 30.4, again too far. As p60 outranks the p50 now playing, that
    // line is cut off before the range test fails, which leaves nothing playing.
    pxSpeaker->SetPlace({0.0f, 0.0f, 59.9f});
    EXPECT_FALSE(DM::PlayDialogueEvent(H("p60"), 3000, false, false));
    EXPECT_EQ(DM::s_iEventHandle, -1) << "the line it cut in on has stopped and the slot is free";
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 0u);

    // Now 58.0 - 29.5 = 28.5, within range.
    pxSpeaker->SetPlace({0.0f, 0.0f, 58.0f});
    EXPECT_TRUE(DM::PlayDialogueEvent(H("p60"), 3000, false, false));
    EXPECT_EQ(Orvan_Dialogue_System::s_pxPlaybackObjectList[DM::s_iEventHandle].m_uSpeaker, 3000u)
        << "the character speaks its line";
}

namespace
{
// The server half of a character. The two Orvan bases are virtual, so this most derived class has
// to initialise them itself with the GUID.
class Speaker : public Dosk_ServerEntity_Actor
{
public:
    explicit Speaker(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Actor(uGUID)
    {
    }
    void SetDialogueName(int iIndex) { m_iDialogueNameIndex = iIndex; }
};

// The events of the dialogue messages the client side's own handler is given.
std::vector<u32> s_auClientHandlerLines;
// The handler is a plain function pointer and can't capture anything, hence the vector outside it.
// The size is checked before the big-endian event hash is read from the first four bytes.
void RecordClientHandlerLine(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType == Dosk_ClientEntity_Actor::MSG_DIALOGUE_EVENT && pxMessage->HasData(4))
        s_auClientHandlerLines.push_back(Orvan_BE_ReadU32(pxMessage->GetData()));
}
} // namespace

TEST_F(DialogueManager, ACharactersLineTravelsToItsClientHalfWhichTalks)
{
    Store({{"Dorb_global_react_combat", 100}, {"Reporter_eps_tow_lowcalories", 100}, {"Ranger_eps_for_lowcalories", 100}});
    // Both halves carry GUID 4000, which is how the server's message finds the client actor.
    Speaker xServer(4000);
    xServer.SetDialogueName(DM::GetMappingIndexForChar(H("chars\\dorb\\dorb")));
    ActorTest::TestActor* pxClient = NewActor(4000);
    pxClient->SetPlace({0.0f, 0.0f, 0.0f});
    NearPlayer* pxPlayer = NewPlayer(2000, {3.0f, 0.0f, 0.0f});

    xServer.PlayDialogueEvent(DOSK_DIALOGUE_ACTION_REACT_COMBAT);
    // Messages are handled during a frame, so results can't be checked before it.
    Frame();
    // 999 is the owner left in an empty slot.
    EXPECT_EQ(DM::s_uEventGuid, 999u) << "an inactive character says nothing";
    xServer.SetActive(true, false);
    xServer.PlayDialogueEvent(DOSK_DIALOGUE_ACTION_REACT_COMBAT);
    Frame();
    EXPECT_EQ(DM::s_uEventGuid, 4000u);
    EXPECT_TRUE(DM::IsDialogueEventStillPlaying(4000));
    bool bTalking = false;
    // Other animations may have been played as well, so the whole record is searched.
    for (const auto& c : pxClient->m_axPlays)
        bTalking = bTalking || c.uAnim == Dosk_ClientEntity_Actor::ANIM_TALK;
    EXPECT_TRUE(bTalking) << "the talking animation starts with the line";

    // The announcer speaks through the client side's own handler.
    SetLevel("envs\\02_tow.vela");
    DM::ResetForNewLevel();
    s_auClientHandlerLines.clear();
    const Orvan_Network::MessageHandler pfnSaved = Orvan_Network::s_pfnProject_ClientMessageHandler;
    Orvan_Network::s_pfnProject_ClientMessageHandler = RecordClientHandlerLine;
    xServer.PlayAnnouncedDialogueEvent(DOSK_DIALOGUE_ACTION_LOWCALORIES);
    // No announcer has a taunt event, so this call must send nothing, and the list below holds one
    // hash and not two.
    xServer.PlayAnnouncedDialogueEvent(DOSK_DIALOGUE_ACTION_TAUNT);
    Frame();
    // Restored so that later frames reach the real handler again.
    Orvan_Network::s_pfnProject_ClientMessageHandler = pfnSaved;
    EXPECT_EQ(s_auClientHandlerLines, std::vector<u32>{H("Reporter_eps_tow_lowcalories")}) << "none for no event";

    // In the eleventh episode the warnings keep quiet while a player looks
    // through the default camera.
    SetLevel("envs\\11_FOR_b.vela");
    DM::ResetForNewLevel();
    pxPlayer->GetGameCamera()->SetDefaultCameraOrient(0.0f, 0.0f);
    // Without an active default camera the controlled case below would prove nothing, so the test
    // stops here if it is off.
    ASSERT_TRUE(pxPlayer->GetGameCamera()->IsDefaultCameraActive());
    struct Case
    {
        bool bControlled;
        size_t uLines;
    };
    for (const Case& c : {Case{true, 0}, Case{false, 1}})
    {
        // Owner 0 puts the player under a local player's control and 999 under none. The same
        // camera silences the Ranger's line in the first pass and has no effect in the second.
        pxPlayer->Own(c.bControlled ? 0 : 999);
        s_auClientHandlerLines.clear();
        Orvan_Network::s_pfnProject_ClientMessageHandler = RecordClientHandlerLine;
        xServer.PlayAnnouncedDialogueEvent(DOSK_DIALOGUE_ACTION_LOWCALORIES);
        Frame();
        Orvan_Network::s_pfnProject_ClientMessageHandler = pfnSaved;
        EXPECT_EQ(s_auClientHandlerLines.size(), c.uLines) << c.bControlled;
    }
}
