// The HUD: its frame (slots, mini-game pages, gas), the player HUD's shared
// state (counters, houses, notices, subtitles, split screen), the interrupt
// screens and collectible tables, and the reticle and health bars drawn
// with the overlay quad.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_HUD.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/frontend/Dosk_SpecialCharSystem.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/frontend/Dosk_ThoughtBubble.h"
#include "game/npc/Dosk_ClientActor_Buddy.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tools/EntityChunkWriter.h"

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using HUD = Dosk_Player_HUD;
using Sys = Dosk_HUD_System;

// Client half of a player. The class is set on construction, since HUD registration goes by it,
// and SetCharacter writes the character type that the buddy test needs.
class TestPlayer : public Dosk_ClientEntity_Player
{
public:
    explicit TestPlayer(u16 uClass) { SetClassification(uClass); }
    void UpdateCommandData() override {}
    void SetCharacter(u32 uType) { m_eCharacterType = uType; }
};

// Server half of a player. The entity and physical object bases are virtual, so this most derived
// class has to initialise them itself.
class TestServerPlayer : public Dosk_ServerEntity_Player
{
public:
    TestServerPlayer(u32 uGUID, u16 uClass)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Player(uGUID, uClass)
    {
    }
};

// A player whose thought bubble rises from a point the test sets.
class BubblePlayer : public TestPlayer
{
public:
    BubblePlayer() : TestPlayer(0x8008) {}
    // Replaces just the source point. The projection is still the player's own, so camera and
    // split-screen handling are really exercised.
    bool GetThoughtBubbleSourceScreenPosition(Orvan_Vector_2& rxPosition, float& rfDistance) override
    {
        return ProjectThoughtBubbleSource(m_xSource, rxPosition, rfDistance);
    }
    Orvan_Vector_3 m_xSource = {0, 0, 10};
};

// A client buddy or boss whose health, activity and blueprint the test sets.
template <class T> class TestClientActor : public T
{
public:
    // T is a template parameter, so inherited members are reached through this->; without it the
    // compiler would not look them up in the base.
    TestClientActor(u16 uClass, f32 fHealth, u32 uBlueprint = 0)
    {
        this->SetClassification(uClass);
        this->m_fHealth = fHealth;
        this->m_uBlueprintHash = uBlueprint;
    }
    void SetActivity(u32 uFlags) { this->m_uCodeAnimFlags = uFlags; }
    void SetHealth(f32 fHealth) { this->m_fHealth = fHealth; }
};

// Server half of a plain object with class 100. Tests give it a maximum health and pair it with a
// TestClientObject of the same GUID.
class TestObject : public Dosk_ServerEntity_PhysicalObject
{
public:
    explicit TestObject(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_PhysicalObject(uGUID)
    {
        SetClassification(100);
    }
    void MakeClientUpdateMessage() override {}
};

// Client half of an object with a chosen class and health. Its GUID comes from NextClientGuid,
// which a test sets before constructing it.
class TestClientObject : public Dosk_ClientEntity_PhysicalObject
{
public:
    TestClientObject(u16 uClass, f32 fHealth)
    {
        SetClassification(uClass);
        m_fHealth = fHealth;
    }
    void Render() override {}
    void Update() override {}
    void Place(const Orvan_Vector_3& x) { m_xPosition = x; }
};

// One value sent to a GUI element, copied out of the message so that it stays valid after the
// queue moves on.
struct Post
{
    u32 uTarget;
    u32 uSenderType;
    u32 uValue;
};

// The value posts waiting in the GUI's queue, oldest first; the queue is emptied.
std::vector<Post> TakePosts()
{
    std::vector<Post> x;
    // Each call takes one message off the queue until null comes back. Messages of another type
    // than 0x10001 are taken off too and dropped.
    while (const Orvan_Message_GUIMenu_Notify* p = Orvan_GUIMenu_MessagePump::GetNextMessage())
        if (p->uType == 0x10001)
            x.push_back({p->uTargetID, p->uSenderType, p->uValue});
    return x;
}

// An overlay quad as drawn, in screen pixels: its first corner, its size and its colour with alpha
// in the top byte.
struct Rect
{
    f32 x, y, w, h;
    u32 uColour;
};
// Filled by the render observer set in SetUp. That lambda captures nothing, so the list has to
// live outside the fixture. Tests clear it before the draw they want to check.
std::vector<Rect> g_xRects;

std::string Narrow(const Orvan_WChar* psz) { return GuiTest::Narrow(psz); }

bool Exec(const char16_t* pszLine) { return Orvan_CommandConsole::Execute(pszLine, nullptr, nullptr); }
} // namespace

class HUDTest : public ObjectTest::Fixture
{
protected:
    // Most HUD state is static and would carry over from one test to the next, so the settings,
    // clocks and flags that the tests rely on get known values here.
    void SetUp() override
    {
        ObjectTest::Fixture::SetUp();
        Orvan_FileAccess::Initialise();
        Orvan_Font_System::StoreFontDetails(FixedFont_Make());
        GUISys::Initialise();
        Orvan_GUIMenu_MessagePump::Reset();
        Dosk_Settings::Initialise();
        // Cliche and collectible lookups go by the current level name, so each test starts from
        // the same level.
        Dosk_Settings::SetLevelName("envs\\garden");
        Dosk_Settings::s_eGameType = 0;
        Dosk_Settings::s_uNumberOfLocalPlayers = 1;
        Dosk_PlayerUpgrades::Initialise();
        Dosk_Game_Core::s_bRequestInterrupt = false;
        Orvan_Render::s_bCutsceneHasCameraControl = false;
        // Both clocks start at 10 seconds. Times set later in the tests, such as 12, 14 or 10.4,
        // count from here.
        Orvan_Timers::s_fLocalScaledTime = 10.0f;
        Orvan_Timers::s_fLocalUnscaledTime = 10.0f;
        // Expected rectangles are worked out from this size: a bar a tenth of the view wide is 64
        // pixels.
        Orvan_Viewport::Width = 640;
        Orvan_Viewport::Height = 480;
        Dosk_HUD::Initialise();
        Sys::Initialise();
        Sys::BeginLevel();
        HUD::s_bCheckpointLoaded = false;
        HUD::s_bDisableInterruptScreens = false;
        g_xRects.clear();
        Orvan_Overlay_Quad::s_pfnRenderObserver = [](const Orvan_Overlay_Quad& q) {
            // Corner 1 differs from corner 0 in x and corner 2 in y, so the two differences give
            // width and height of an upright quad.
            g_xRects.push_back({q.m_afX[0], q.m_afY[0], q.m_afX[1] - q.m_afX[0], q.m_afY[2] - q.m_afY[0], q.m_uColour});
        };
    }
    // Takes things down in reverse: HUDs first, then the players they point to, then the HUD, GUI,
    // font and file systems.
    void TearDown() override
    {
        // The observer is static and would go on recording in later tests if it were left set.
        Orvan_Overlay_Quad::s_pfnRenderObserver = nullptr;
        // A HUD keeps a pointer to its actor, so it has to go before m_apxPlayers is cleared. Free
        // slots pass null, which is accepted.
        for (Dosk_Generic_HUD* px : Sys::s_apxPlayerSlots)
            Sys::UnregisterHUD(px);
        m_apxPlayers.clear();
        m_apxServers.clear();
        Sys::Shutdown();
        Dosk_HUD::StopHUD();
        Dosk_HUD::Shutdown();
        // Several tests overwrite entries of this static table, one even with null. Putting the
        // defaults back keeps later level lookups right.
        for (unsigned int i = 0; i < Dosk_Menus::NUM_EPISODES; ++i)
            Dosk_Menus::s_apcEpFileNames[i] = Dosk_Menus::DEFAULT_EP_FILE_NAMES[i];
        Orvan_Camera::SetToDefaults();
        GUISys::Shutdown();
        Orvan_Font_System::Shutdown();
        Orvan_FileAccess::Shutdown();
        ObjectTest::Fixture::TearDown();
    }

    // Writes the finished chunk file to the test disc and loads it by the same name, so pages pass
    // through the real loader. The result is false if loading fails.
    bool Load(ChunkFileWriter& rxWriter, const char* pszName)
    {
        m_xDisc.Write(pszName, rxWriter.FinishPlainFile());
        return Orvan_ChunkLoading_System::LoadOrvanFile(pszName);
    }
    // A data page of that id holding the objects.
    bool LoadDataPage(u32 uID, std::vector<Object> xChildren, const char* pszFile = "GUIMenu/hudtest.guiBE")
    {
        Object xPage = Page("P" + std::to_string(uID));
        // The HUD finds pages and elements by numeric ID, so the ID matters here and the name is
        // just a readable label.
        xPage.uID = uID;
        xPage.uPageFlags = 16;
        xPage.xChildren = std::move(xChildren);
        ChunkFileWriter x;
        AddPage(x, xPage);
        return Load(x, pszFile);
    }
    // An empty text element of 100 by 20 at the given place. The name is built from the ID, so
    // elements with different IDs also differ in name.
    static Object TextWithID(u32 uID, float x = 0.0f, float y = 0.0f)
    {
        Object xText = Text("T" + std::to_string(uID), u"", x, y, 100, 20);
        xText.uID = uID;
        return xText;
    }
    // A character's client and server halves under that GUID, with a HUD.
    TestPlayer* AddPlayer(u16 uClass, u32 uGUID = 2000)
    {
        // The client constructor picks up its GUID from here, so this must come before it. The
        // server half gets the same GUID directly, which ties the two together.
        Orvan_Entity_System::NextClientGuid = uGUID;
        m_apxPlayers.emplace_back(new TestPlayer(uClass));
        m_apxServers.emplace_back(new TestServerPlayer(uGUID, uClass));
        // The caller gets a plain pointer while the fixture keeps ownership. It stays valid when
        // the vector grows, because just the unique_ptr moves and not the player.
        return m_apxPlayers.back().get();
    }
    static HUD* HUDOf(u16 uClass) { return static_cast<HUD*>(Sys::GetCharacterHUD(uClass)); }

    // Declared as owners: TearDown clears both lists once no HUD refers to a player any more.
    std::vector<std::unique_ptr<TestPlayer>> m_apxPlayers;
    std::vector<std::unique_ptr<TestServerPlayer>> m_apxServers;
    TestDisc m_xDisc;
};

TEST_F(HUDTest, EachPlayableCharacterGetsItsHUDInTheFirstFreeSlot)
{
    // Class 0x8008 is a player class without a HUD of its own, so registration returns null and
    // slot 0 stays free for the loop below.
    TestPlayer* pxStandIn = AddPlayer(0x8008, 2010);
    EXPECT_EQ(Sys::RegisterHUD(pxStandIn), nullptr) << "no HUD for another class";
    EXPECT_EQ(Sys::RegisterHUD(nullptr), nullptr);
    // The classes are not in numeric order, which shows that slots follow the order of
    // registration: 0x800B lands in slot 0 although its number is higher than that of 0x8009 in
    // slot 1.
    const u16 auClasses[] = {0x800B, 0x8009, 0x800D, 0x800A};
    std::vector<Dosk_Generic_HUD*> apxHUDs;
    for (u32 i = 0; i < 4; ++i)
    {
        TestPlayer* px = AddPlayer(auClasses[i], 2000 + i);
        apxHUDs.push_back(Sys::RegisterHUD(px));
        ASSERT_NE(apxHUDs.back(), nullptr);
        EXPECT_EQ(Sys::GetHUDByIndex(i), apxHUDs.back());
        EXPECT_EQ(apxHUDs.back()->GetActor(), px);
    }
    // The slot order gives the class behind each HUD: 0x800B is Yela, 0x8009 Pimm, 0x800D Trune
    // and 0x800A Dorb.
    EXPECT_NE(dynamic_cast<Dosk_Yela_HUD*>(apxHUDs[0]), nullptr);
    EXPECT_NE(dynamic_cast<Dosk_Pimm_HUD*>(apxHUDs[1]), nullptr);
    EXPECT_NE(dynamic_cast<Dosk_Trune_HUD*>(apxHUDs[2]), nullptr);
    EXPECT_NE(dynamic_cast<Dosk_Dorb_HUD*>(apxHUDs[3]), nullptr);
    EXPECT_EQ(Sys::GetCharacterHUD(0x800D), apxHUDs[2]);
    EXPECT_TRUE(Sys::HasHUDForClass(0x800A));
    EXPECT_EQ(Sys::GetHUDByIndex(4), nullptr);
    EXPECT_EQ(Sys::RegisterHUD(AddPlayer(0x8009, 2007)), nullptr) << "a fifth HUD finds every slot taken";
    EXPECT_EQ(HUD::s_uReferences, 4u);

    Sys::UnregisterHUD(apxHUDs[1]);
    EXPECT_EQ(Sys::GetHUDByIndex(1), nullptr);
    EXPECT_FALSE(Sys::HasHUDForClass(0x8009));
    // The last player added is the one refused above. It succeeds now, and takes slot 1 rather
    // than a place at the end.
    Dosk_Generic_HUD* pxAgain = Sys::RegisterHUD(m_apxPlayers.back().get());
    EXPECT_EQ(Sys::GetHUDByIndex(1), pxAgain) << "the freed slot is taken again";
    // Null must be harmless, because TearDown passes every slot to this call whether it is filled
    // or not.
    Sys::UnregisterHUD(nullptr);
}

TEST_F(HUDTest, GasIsPostedOnChangeInTheGasGameOnly)
{
    // The gas bar takes the rounded percentage itself, not hundredths of it.
    struct
    {
        u32 uGameType;
        int iGas;
        int iPlayer;
        bool bWide;
        // The rows depend on their order. 150 is cut to 100 and posted; the second 150 gives 100
        // again and is not posted; -20 becomes 0, a change, and is posted.
        bool bPosted;
        u32 uValue;
    } axCases[] = {
        {5, 150, 0, false, true, 100}, {5, 150, 0, false, false, 0}, {5, -20, 0, false, true, 0},
        {5, 33, 1, false, true, 33},   {5, 50, 0, true, true, 50},   {5, 40, 2, false, false, 0},
        {7, 60, 0, false, false, 0},   {0, 61, 1, false, false, 0},
    };
    const bool bWasWide = Orvan_Camera::s_bIsWidescreen;
    for (const auto& x : axCases)
    {
        Dosk_Settings::s_eGameType = x.uGameType;
        Orvan_Camera::s_bIsWidescreen = x.bWide;
        Dosk_HUD::SetPlayerGas(x.iGas, x.iPlayer);
        // Taking the posts empties the queue, so each row sees what its own call sent and nothing
        // older.
        const std::vector<Post> xPosts = TakePosts();
        ASSERT_EQ(xPosts.size(), x.bPosted ? 1u : 0u) << x.iGas << " type " << x.uGameType;
        if (!x.bPosted)
            continue;
        // There are four bars: one per player for the normal and the widescreen layout. Player
        // index 2 has none, so that row expects no post.
        const u32 uBar = x.iPlayer == 0 ? (x.bWide ? Dosk_HUD::GAS_BAR_PLAYER_1_WIDE : Dosk_HUD::GAS_BAR_PLAYER_1)
                                        : (x.bWide ? Dosk_HUD::GAS_BAR_PLAYER_2_WIDE : Dosk_HUD::GAS_BAR_PLAYER_2);
        EXPECT_EQ(xPosts[0].uTarget, uBar);
        EXPECT_EQ(xPosts[0].uSenderType, 2008u);
        EXPECT_EQ(xPosts[0].uValue, x.uValue) << x.iGas << (x.bWide ? " widescreen" : "");
    }
    // The widescreen flag is static, so the value found at the start is put back.
    Orvan_Camera::s_bIsWidescreen = bWasWide;
}

// Types 5, 7 and 8 count as a Vela moment with one player or two. Of these, 7 and 8 become hot
// seat once there are two players, and 5 does not.
TEST_F(HUDTest, HotSeatNeedsAHotSeatGameAndTwoPlayers)
{
    for (u32 uPlayers : {1u, 2u})
    {
        for (u32 uType : {5u, 7u, 8u})
        {
            Dosk_Settings::s_eGameType = uType;
            Dosk_Settings::s_uNumberOfLocalPlayers = uPlayers;
            Dosk_HUD::Update();
            EXPECT_TRUE(Dosk_HUD::s_bIsVelaMoment);
            EXPECT_EQ(Dosk_HUD::s_bIsHotSeatGame, uPlayers == 2 && uType != 5) << uType << " " << uPlayers;
        }
    }
    Dosk_Settings::s_eGameType = 8;
    // StartHUD runs with type 8 still set, so a page ID of 0 stands for no page even though the
    // type is a Vela moment.
    Dosk_HUD::StartHUD();
    EXPECT_EQ(Dosk_HUD::GetVelaMomentPageID(), 0u) << "type 8 has no page of its own";
}

TEST_F(HUDTest, CountersShowFlagsLeftCountdownAndBombTimer)
{
    // The countdown is written into a text element, so a page that holds it must be loaded before
    // UpdateCounter can show anything.
    ASSERT_TRUE(LoadDataPage(HUD::PAGE_GLOBAL, {TextWithID(HUD::ELEMENT_COUNTDOWN)}));
    const struct
    {
        u32 uGUID;
        int iType;
        // Flags expected after the setup. A type of 0 or a GUID of 0 leaves every counter off;
        // otherwise the flag at the index of the type is on. The last row also shows that type 4
        // switches off the flag left by type 1.
        bool abOn[5];
    } axSetups[] = {
        {700, 0, {}}, {0, 3, {}}, {700, 1, {false, true}}, {700, 4, {false, false, false, false, true}},
    };
    for (const auto& x : axSetups)
    {
        HUD::SetupHUDTrigger(x.uGUID, x.iType);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(HUD::s_abCounterEnabled[i], x.abOn[i]) << x.uGUID << " type " << x.iType << " flag " << i;
    }

    // The counter finds the trigger by GUID 700. Seven triggers against a total of 20 leave 13 to
    // be shown.
    Orvan_ServerEntity_CountedTrigger xFlags(700);
    for (int i = 0; i < 7; ++i)
        xFlags.OnTrigger();
    HUD::SetupHUDTrigger(700, 1);
    // Throws away what is already queued, so that the single post expected below comes from
    // UpdateCounter.
    TakePosts();
    HUD::UpdateCounter();
    std::vector<Post> xPosts = TakePosts();
    ASSERT_EQ(xPosts.size(), 1u);
    EXPECT_EQ(xPosts[0].uTarget, u32(HUD::ELEMENT_FLAG_COUNT));
    EXPECT_EQ(xPosts[0].uSenderType, 2009u);
    EXPECT_EQ(xPosts[0].uValue, 13u) << "20 flags less the 7 found";

    Orvan_ServerEntity_TimeTrigger xClock(701);
    std::vector<u8> xTime(4);
    // The message carries the time as the bits of a float in big-endian order, so 59.2 seconds is
    // bit-cast before it is written.
    Orvan_BE_WriteU32(xTime.data(), std::bit_cast<u32>(59.2f));
    Deliver(xClock, Orvan_ServerEntity_TimeTrigger::MSG_ADD_TIME, xTime);
    auto* pxText = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(HUD::ELEMENT_COUNTDOWN));
    ASSERT_NE(pxText, nullptr);
    // Both types read the same 59.2 seconds. Type 2 rounds up to whole seconds, giving 60 and so
    // 01:00, while type 3 shows seconds and hundredths.
    for (const auto& [iType, pszShown] : {std::pair{2, "01:00"}, std::pair{3, "59.20"}})
    {
        HUD::SetupHUDTrigger(701, iType);
        HUD::UpdateCounter();
        EXPECT_EQ(Narrow(pxText->GetText()), pszShown) << "type " << iType;
    }
}

TEST_F(HUDTest, HousesFollowTheirMessagesAndHealth)
{
    TestObject xFull(801), xHurt(802);
    xFull.SetMaxHealth(100.0f);
    xFull.SetHealth(100.0f);
    xHurt.SetMaxHealth(100.0f);
    // Builds the 16-byte payload: three house GUIDs and then a flag word, each 32 bits in
    // big-endian order.
    auto Message = [](u32 a, u32 b, u32 c, u32 uFlags) {
        std::vector<u8> x(16);
        const u32 au[4] = {a, b, c, uFlags};
        for (int i = 0; i < 4; ++i)
            Orvan_BE_WriteU32(x.data() + 4 * i, au[i]);
        return x;
    };
    // Bit 31 switches the house display on and registers the three GUIDs of the same message.
    HUD::RegisterHousesWithHUD(Message(801, 802, 999, 1u << 31).data(), 16);
    EXPECT_TRUE(HUD::s_bHouseHUDEnabled);
    // Destructibles are the game's; a physical object stands for none here.
    HUD::UpdateHouseStatusHUD();
    // No entity has GUID 999, and a house that cannot be found gets status 4.
    EXPECT_EQ(HUD::s_auHouseStatus[2], 4u) << "GUID 999";

    // Bit 29 marks a house as destroyed and bit 26 picks the one at index 1, so its neighbours
    // must stay untouched.
    HUD::RegisterHousesWithHUD(Message(0, 0, 0, (1u << 29) | (1u << 26)).data(), 16);
    EXPECT_FALSE(HUD::s_abHouseDestroyed[0]);
    EXPECT_TRUE(HUD::s_abHouseDestroyed[1]);
    EXPECT_FALSE(HUD::s_abHouseDestroyed[2]);
    // Bit 28 with the same house bit takes the destroyed mark away again.
    HUD::RegisterHousesWithHUD(Message(0, 0, 0, (1u << 28) | (1u << 26)).data(), 16);
    EXPECT_FALSE(HUD::s_abHouseDestroyed[1]);
    // A length of 15 is one byte short of the four words, so the message has to be refused before
    // its flags are read.
    HUD::RegisterHousesWithHUD(Message(0, 0, 0, 1u << 29).data(), 15);
    HUD::RegisterHousesWithHUD(nullptr, 16);
    EXPECT_TRUE(HUD::s_bHouseHUDEnabled) << "a short or missing payload changes nothing";
    // Bit 30 switches the whole house display off, the opposite of bit 31.
    HUD::RegisterHousesWithHUD(Message(0, 0, 0, 1u << 30).data(), 16);
    EXPECT_FALSE(HUD::s_bHouseHUDEnabled);
}

TEST_F(HUDTest, NoticesLastThreeSecondsAndASecondOneExtendsThem)
{
    TestPlayer* px = AddPlayer(0x8009);
    HUD* pxHUD = static_cast<HUD*>(Sys::RegisterHUD(px));
    ASSERT_NE(pxHUD, nullptr);
    // Raised at 10 seconds, this notice alone would end at 13.
    HUD::NotifyOfNewObjective();
    Orvan_Timers::s_fLocalScaledTime = 12.0f;
    // The completion notice at 12 seconds also renews the objective notice, so both now run to 15,
    // as does the checkpoint notice.
    HUD::NotifyOfObjectiveComplete();
    HUD::NotifyHUDOfCheckpoint();
    // 14 is past the first end at 13 but before the second at 15, so a notice still visible here
    // proves that the time was extended.
    Orvan_Timers::s_fLocalScaledTime = 14.0f;
    pxHUD->Update();
    EXPECT_TRUE(HUD::s_bObjectiveNotificationVisible) << "held by the second notice";
    EXPECT_TRUE(HUD::s_bObjectiveCompleteVisible);
    EXPECT_TRUE(HUD::s_bCheckpointVisible);
    Orvan_Timers::s_fLocalScaledTime = 15.5f;
    pxHUD->Update();
    EXPECT_FALSE(HUD::s_bObjectiveNotificationVisible);
    EXPECT_FALSE(HUD::s_bObjectiveCompleteVisible);
    EXPECT_FALSE(HUD::s_bCheckpointVisible);

    HUD::NotifyHUDOfCheckpoint();
    // Loading a checkpoint hides the checkpoint notice at once, without waiting for its three
    // seconds or for an Update.
    HUD::NotifyHUDOfCheckpointLoaded(true);
    EXPECT_FALSE(HUD::s_bCheckpointVisible);
    HUD::NotifyOfNewObjective();
    // Opening the objective screen likewise ends the new-objective notice straight away.
    HUD::ObjectiveScreenOpened();
    EXPECT_FALSE(HUD::s_bObjectiveNotificationVisible);
}

TEST_F(HUDTest, HealthAndPowerBarsPostPercentsOfTheMaximum)
{
    TestPlayer* px = AddPlayer(0x800A);
    HUD* pxHUD = static_cast<HUD*>(Sys::RegisterHUD(px));
    ASSERT_NE(pxHUD, nullptr);
    const f32 fMax = m_apxServers.back()->GetMaxHealthPoints();
    // Health is set on the server half and power on the client half, and one Update has to pick up
    // both.
    m_apxServers.back()->SetHealth(fMax * 0.5f);
    px->SetPower(fMax * 0.25f);
    TakePosts();
    pxHUD->Update();
    bool bHealth = false, bPower = false;
    for (const Post& x : TakePosts())
    {
        // These bars take hundredths of a percent: half of the maximum is 5000 and a quarter is
        // 2500. Power is measured against the maximum health.
        if (x.uTarget == Dosk_Dorb_HUD::HEALTH_BAR)
            bHealth = x.uValue == 5000 && x.uSenderType == 2008;
        if (x.uTarget == Dosk_Dorb_HUD::POWER_BAR)
            bPower = x.uValue == 2500;
    }
    EXPECT_TRUE(bHealth);
    EXPECT_TRUE(bPower);
    EXPECT_TRUE(HUD::s_bPlayerHealthBarActive);
    EXPECT_TRUE(HUD::s_bPowerBarVisible);
    EXPECT_TRUE(Dosk_Dorb_HUD::s_xStatics.bHealthActive);
}

TEST_F(HUDTest, SubtitlesNeedTheirElementAndTheOption)
{
    HUD::RenderSubtitles(u"Hello");
    EXPECT_FALSE(HUD::s_bSubtitleVisible) << "no subtitle element";
    ASSERT_TRUE(LoadDataPage(HUD::PAGE_GLOBAL, {TextWithID(HUD::ELEMENT_SUBTITLE)}));
    for (bool bOption : {false, true})
    {
        // With the option off the element exists but nothing is shown, so the two conditions are
        // tested apart.
        Dosk_Menus::s_bSubtitlesOn = bOption;
        HUD::RenderSubtitles(u"Hello");
        EXPECT_EQ(HUD::s_bSubtitleVisible, bOption);
    }
    auto* pxText = static_cast<Orvan_GUIMenu_Element_Text*>(GUISys::FindRootObjectByID(HUD::ELEMENT_SUBTITLE));
    EXPECT_EQ(Narrow(pxText->GetText()), "Hello");
    // The visible flag lasts for one render pass, so a subtitle has to be sent again for each
    // frame in which it should stay up.
    Sys::Render();
    EXPECT_FALSE(HUD::s_bSubtitleVisible) << "the render pass clears it";
    // SetUp does not reset this option, so it is switched off here for the tests that follow.
    Dosk_Menus::s_bSubtitlesOn = false;
}

TEST_F(HUDTest, SplitScreenMovesTheGlobalElementsToTheirAnchorsAndBack)
{
    // Each entry of the list pairs an element with the anchor it moves to. The first pair is
    // complete, while the second element is loaded without its anchor.
    Object xMoved = TextWithID(HUD::s_axGlobalRepositionList[0].uElement, 10, 20);
    Object xAnchor = TextWithID(HUD::s_axGlobalRepositionList[0].uAnchor, 300, 40);
    Object xLonely = TextWithID(HUD::s_axGlobalRepositionList[1].uElement, 5, 6);
    ASSERT_TRUE(LoadDataPage(HUD::PAGE_GLOBAL, {xMoved, xAnchor, xLonely}));
    Orvan_GUIMenu_Root* pxMoved = GUISys::FindRootObjectByID(HUD::s_axGlobalRepositionList[0].uElement);
    Orvan_GUIMenu_Root* pxLonely = GUISys::FindRootObjectByID(HUD::s_axGlobalRepositionList[1].uElement);
    HUD::RepositionGlobalHUDForSplitscreen();
    EXPECT_EQ(pxMoved->GetLocalPos().x, 300.0f);
    EXPECT_EQ(pxMoved->GetLocalPos().y, 40.0f);
    EXPECT_EQ(pxLonely->GetLocalPos().x, 5.0f) << "its anchor is missing";
    // A second call while the elements are already moved must not save their positions again. If
    // it did, the way back would end at 300, 40 instead of 10, 20.
    HUD::RepositionGlobalHUDForSplitscreen();
    HUD::UnrepositionGlobalHUDForSplitscreen();
    EXPECT_EQ(pxMoved->GetLocalPos().x, 10.0f) << "back to its own place, not the anchor's";
    EXPECT_EQ(pxMoved->GetLocalPos().y, 20.0f);
    // The saved positions are given up after the return, and null tells the next split screen to
    // save afresh.
    EXPECT_EQ(HUD::s_pxOriginalElementPositions, nullptr);
}

TEST_F(HUDTest, CollectibleAndClicheTablesAnswerByLevel)
{
    // The arguments are an episode row and a place in it, both from 0. Place 16 and row 16 lie
    // just past the end and give -1.
    EXPECT_EQ(Dosk_Pimm_HUD::GetCollectibleBitIndex(0, 0), 1);
    EXPECT_EQ(Dosk_Pimm_HUD::GetCollectibleBitIndex(3, 16), -1);
    EXPECT_EQ(Dosk_Dorb_HUD::GetCollectibleBitIndex(16, 0), -1);
    // A null level name gives -1, unlike an unknown name, which falls back to row 0 further down.
    EXPECT_EQ(Dosk_Trune_HUD::GetCollectibleBitIndex(nullptr, 0), -1);
    EXPECT_EQ(Dosk_Pimm_HUD::GetNumberOfValidCollectiblesInGame(), 62u);
    EXPECT_EQ(Dosk_Dorb_HUD::GetNumberOfValidCollectiblesInGame(), 55u);
    EXPECT_EQ(Dosk_Yela_HUD::GetNumberOfValidCollectiblesInGame(), 39u);
    EXPECT_EQ(Dosk_Trune_HUD::GetNumberOfValidCollectiblesInGame(), 16u);
    // The numbering has gaps: 44 is a collectible of Yela's and the lower 5 is not, so a range
    // check would not be enough.
    EXPECT_TRUE(Dosk_Yela_HUD::DoesCollectibleExistInGame(44));
    EXPECT_FALSE(Dosk_Yela_HUD::DoesCollectibleExistInGame(5));
    // Cliche 30 is the last valid number; 31 and the negative value are refused.
    EXPECT_TRUE(HUD::IsClicheValid(30));
    EXPECT_FALSE(HUD::IsClicheValid(31));
    EXPECT_FALSE(HUD::IsClicheValid(-1));

    const struct
    {
        const char* pszLevel;
        int iCliches;
    } axLevels[] = {{"envs\\garden", 1}, {"envs\\01_house", 2}, {"envs\\gamehub", 2}, {"envs\\02_tower", 2},
                    {"envs\\nowhere", 0}};
    // The table holds the upper-case code without a folder, while the level is named
    // envs\\02_tower. The match has to ignore both differences.
    Dosk_Menus::s_apcEpFileNames[1] = "02_TOWER";
    for (const auto& x : axLevels)
    {
        Dosk_Settings::SetLevelName(x.pszLevel);
        // An argument of -1 stands for the current level, which is why the level name is set just
        // before.
        EXPECT_EQ(HUD::GetNumberOfCliches(-1), x.iCliches) << x.pszLevel;
    }
    EXPECT_EQ(Dosk_Pimm_HUD::GetCollectibleBitIndex("envs\\02_tower", 2), 3) << "Pimm's episode-2 row";
    EXPECT_EQ(Dosk_Pimm_HUD::GetCollectibleBitIndex("envs\\nowhere", 0), 1) << "an unknown level reads row 0";
    Dosk_Settings::GetPlayerProfile(0)->SetClicheCollected(4, false);
    // The argument is an episode index here and not the current level, which is still the unknown
    // one. Cliche 4 counts towards index 1.
    EXPECT_EQ(HUD::GetNumberOfClichesFound(1), 1);
}

TEST_F(HUDTest, InterruptsOpenTheirPageAndPauseUntilContinued)
{
    ChunkFileWriter x;
    // One file holds the three interrupt pages. Each runs the same init command when it opens, and
    // that command is what asks for the pause.
    for (u32 uPage : {u32(HUD::PAGE_INTERRUPT_CLICHE), u32(HUD::PAGE_INTERRUPT_COLLECTIBLE), u32(HUD::PAGE_INTERRUPT_POWERUP)})
    {
        Object xPage = Page("I" + std::to_string(uPage));
        xPage.uID = uPage;
        xPage.uPageFlags = 16;
        xPage.xInit = {16, "HUD.Global.InterruptInit", ""};
        AddPage(x, xPage);
    }
    ASSERT_TRUE(Load(x, "GUIMenu/Intrpts.guiBE"));
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);

    // Each attempt collects a different cliche, 5, 6 and then 7, so a refusal can't come from the
    // cliche having been collected before.
    HUD::s_bDisableInterruptScreens = true;
    pxProfile->SetClicheCollected(5, true);
    EXPECT_EQ(HUD::s_uNumActiveClicheInterrupts, 0u);
    HUD::s_bDisableInterruptScreens = false;
    // This is the only block left, since the disable flag was cleared on the line before.
    Orvan_Render::s_bCutsceneHasCameraControl = true;
    pxProfile->SetClicheCollected(6, true);
    EXPECT_EQ(HUD::s_uNumActiveClicheInterrupts, 0u) << "not while a cutscene holds the camera";
    Orvan_Render::s_bCutsceneHasCameraControl = false;

    pxProfile->SetClicheCollected(7, true);
    EXPECT_EQ(HUD::s_uNumActiveClicheInterrupts, 1u);
    EXPECT_EQ(HUD::s_uClicheToShow, 7u);
    // Collecting the cliche opens the page, but its init command runs in the GUI update, so the
    // pause request is checked after this call.
    GUISys::Update();
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestInterrupt) << "the page's init command pauses";
    EXPECT_TRUE(Dosk_Game_Core::IsPaused());

    // The prompt waits half a second of unscaled time.
    TestPlayer* px = AddPlayer(0x8009);
    HUD* pxHUD = static_cast<HUD*>(Sys::RegisterHUD(px));
    // Raised at 10.0 on the unscaled clock: 10.4 is too early for the prompt and 10.6 is past the
    // half second. The scaled clock does not move here.
    HUD::DisplayPowerupInterrupt(2);
    Orvan_Timers::s_fLocalUnscaledTime = 10.4f;
    pxHUD->Update();
    EXPECT_FALSE(HUD::s_bInterruptContinueButtonActive);
    Orvan_Timers::s_fLocalUnscaledTime = 10.6f;
    pxHUD->Update();
    EXPECT_TRUE(HUD::s_bInterruptContinueButtonActive);
    // The shutdown command must clear the counts of every interrupt kind and drop the pause
    // request, or the game would stay paused.
    EXPECT_TRUE(Exec(u"HUD.Global.InterruptShutdown"));
    EXPECT_EQ(HUD::s_uNumActiveClicheInterrupts + HUD::s_uNumActivePowerupInterrupts, 0u);
    EXPECT_FALSE(Dosk_Game_Core::s_bRequestInterrupt);
}

TEST_F(HUDTest, PowerUpScreensShowOnceWhereTheyShould)
{
    // This page has no init command, so opening it does not pause the game and the counts can be
    // checked by themselves.
    ASSERT_TRUE(LoadDataPage(HUD::PAGE_INTERRUPT_POWERUP, {}));
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    // The power collection screen belongs to the first episode, so both the table entry and the
    // level name are set to match it.
    Dosk_Menus::s_apcEpFileNames[0] = "01_START";
    Dosk_Settings::SetLevelName("envs\\01_start");
    const u8* pucSeen = pxProfile->GetPowerUpBitField();
    // The first pick-up shows the screen and sets bit 10 in the profile. The second finds the bit
    // set and shows nothing.
    for (int iPickUp = 0; iPickUp < 2; ++iPickUp)
    {
        HUD::DisplayPowerCollectionInterrupt();
        EXPECT_EQ(HUD::s_uNumActivePowerupInterrupts, iPickUp == 0 ? 1u : 0u) << "pick-up " << iPickUp;
        EXPECT_TRUE(Dosk_PlayerProfile::IsBitSet(pucSeen, 10, Dosk_PlayerProfile::POWER_UPS));
        // Closing brings the count back to 0, so the next round shows whether a new interrupt was
        // raised.
        HUD::CloseInterrupts();
    }
    for (int i = 0; i < 2; ++i)
    {
        HUD::DisplayPowerupInterrupt(11);
        EXPECT_EQ(HUD::s_uNumActivePowerupInterrupts, 1u) << "the grapple shows every time";
        HUD::CloseInterrupts();
    }
    // 11 % 11 is 0, so this reads bit 0: showing power-up 11 must not mark power-up 0 as seen.
    EXPECT_FALSE(Dosk_PlayerProfile::IsBitSet(pucSeen, 11 % 11, Dosk_PlayerProfile::POWER_UPS));

    // A health level rise raises power-up 9, unless a checkpoint was loaded.
    TestPlayer* px = AddPlayer(0x800B);
    HUD* pxHUD = static_cast<HUD*>(Sys::RegisterHUD(px));
    HUD::NotifyHUDOfCheckpointLoaded(true);
    // Bit 19 raises the health level, yet the loaded checkpoint keeps the screen away.
    Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::GetAllFlags() | (1u << 19));
    pxHUD->CheckForUpgrades();
    EXPECT_EQ(HUD::s_uNumActivePowerupInterrupts, 0u);
    HUD::NotifyHUDOfCheckpointLoaded(false);
    // Bit 20 is a further rise on top of bit 19, so the second check has a new change to find once
    // the checkpoint flag is cleared.
    Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::GetAllFlags() | (1u << 20));
    pxHUD->CheckForUpgrades();
    EXPECT_EQ(HUD::s_uPowerupToShow, 9u);
    EXPECT_EQ(HUD::s_uNumActivePowerupInterrupts, 1u);
}

TEST_F(HUDTest, FirstCollectibleInterruptsTheRestOnlyCount)
{
    ASSERT_TRUE(LoadDataPage(HUD::PAGE_INTERRUPT_COLLECTIBLE, {}));
    Dosk_Menus::s_apcEpFileNames[1] = "02_TOWER";
    // The level decides which row the collectible is counted in; without the matching name it
    // would be looked up in another episode.
    Dosk_Settings::SetLevelName("envs\\02_tower");
    Sys::RegisterHUD(AddPlayer(0x8009));
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    pxProfile->SetPimmCollected(2, true);
    EXPECT_EQ(HUD::s_uNumActiveCollectibleInterrupts, 1u);
    EXPECT_EQ(HUD::s_uCollectibleToShow, 0u);
    EXPECT_TRUE(HUD::s_bCollectibleHUDActive) << "one player: the global count";
    std::vector<Post> xPosts = TakePosts();
    // Collecting sends other posts as well, so the test looks for the one to the found counter
    // instead of checking the first.
    bool bFound = false;
    for (const Post& x : xPosts)
        bFound |= x.uTarget == HUD::ELEMENT_COLLECTIBLES_FOUND && x.uValue == 1;
    EXPECT_TRUE(bFound);
    HUD::CloseInterrupts();

    // With two players the count moves from the global element to the page of the character that
    // collected the item.
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    pxProfile->SetPimmCollected(3, true);
    EXPECT_EQ(HUD::s_uNumActiveCollectibleInterrupts, 0u) << "not the first";
    EXPECT_TRUE(Dosk_Pimm_HUD::s_xStatics.bShowPlayerCollectible) << "two players: the character's page";
    // Two of Pimm's five in this episode are found by now: number 2 from the first part and number
    // 3 from this one.
    EXPECT_EQ(Dosk_Pimm_HUD::s_xStatics.uNumCollectibles, 2u);
    EXPECT_EQ(Dosk_Pimm_HUD::s_xStatics.uTotalCollectibles, 5u);
    // The count on the character's page goes away by the scaled clock, and 5.5 seconds is past its
    // time.
    Orvan_Timers::s_fLocalScaledTime += 5.5f;
    Dosk_Pimm_HUD::UpdatePlayerCollectible();
    EXPECT_FALSE(Dosk_Pimm_HUD::s_xStatics.bShowPlayerCollectible);
}

TEST_F(HUDTest, HealthBarsShowTheFractionInItsColour)
{
    TestPlayer* pxPlayer = AddPlayer(0x8009);
    HUD* pxHUD = static_cast<HUD*>(Sys::RegisterHUD(pxPlayer));
    ASSERT_NE(pxHUD, nullptr);
    Orvan_Camera::SetToDefaults();
    const struct
    {
        // 80 of 100 fills 0.8 in green; 30 inverted fills 0.7 in yellow; 10 fills 0.1 in red. A
        // maximum of 0 gives an empty bar instead of a division by zero.
        f32 fHealth, fMax;
        bool bInverted;
        f32 fFill;
        u32 uColour;
    } axCases[] = {
        {80, 100, false, 0.8f, 0xFF00FF00}, {30, 100, true, 0.7f, 0xFFFFFF00},
        {10, 100, false, 0.1f, 0xFFFF0000}, {50, 0, false, 0.0f, 0xFFFF0000},
    };
    u32 uGUID = 3000;
    for (const auto& x : axCases)
    {
        TestObject xServer(uGUID);
        xServer.SetMaxHealth(x.fMax);
        xServer.SetTakesDamage(true);
        // The client takes the GUID the server object was just given, and the increment then gives
        // the next case a fresh one.
        Orvan_Entity_System::NextClientGuid = uGUID++;
        TestClientObject xClient(100, x.fHealth);
        xClient.Place(Orvan_Vector_3(0.0f, 2.0f, 10.0f));
        g_xRects.clear();
        Sys::RenderHUDForDestructible(&xClient, x.bInverted);
        // A bar is two quads, first the half-transparent black background and then the fill. The
        // fill is measured against the background's width.
        ASSERT_EQ(g_xRects.size(), 2u) << x.fHealth;
        EXPECT_EQ(g_xRects[0].uColour, 0x80000000u);
        EXPECT_NEAR(g_xRects[1].w, x.fFill * g_xRects[0].w, 0.01f) << x.fHealth;
        EXPECT_EQ(g_xRects[1].uColour, x.uColour) << x.fHealth;
        EXPECT_NEAR(g_xRects[0].w, 64.0f, 0.01f) << "a tenth of the view";
    }

    // Behind the camera: nothing.
    TestObject xServer(3100);
    // This object can take damage and has a valid maximum, so its place behind the camera is the
    // one reason for drawing nothing.
    xServer.SetTakesDamage(true);
    xServer.SetMaxHealth(100);
    Orvan_Entity_System::NextClientGuid = 3100;
    TestClientObject xBehind(100, 50);
    xBehind.Place(Orvan_Vector_3(0.0f, 2.0f, -10.0f));
    g_xRects.clear();
    Sys::RenderHUDForDestructible(&xBehind, false);
    EXPECT_TRUE(g_xRects.empty());

    // While paused, nothing either.
    xBehind.Place(Orvan_Vector_3(0.0f, 2.0f, 10.0f));
    // The object now stands in front of the camera, so the pause alone has to suppress the bar.
    Dosk_Game_Core::s_bRequestInterrupt = true;
    Sys::RenderHUDForDestructible(&xBehind, false);
    EXPECT_TRUE(g_xRects.empty());
    Dosk_Game_Core::s_bRequestInterrupt = false;
}

TEST_F(HUDTest, ALockedTargetGetsRedBracketsAndABarUnlessABoss)
{
    TestPlayer* pxPlayer = AddPlayer(0x8009);
    HUD* pxHUD = static_cast<HUD*>(Sys::RegisterHUD(pxPlayer));
    Orvan_Camera::SetToDefaults();
    // Class 100 is an ordinary object and 0x8023 a boss. Both get brackets, but the boss gets no
    // small bar above it.
    for (u16 uClass : {u16(100), u16(0x8023)})
    {
        TestObject xServer(3200 + uClass);
        xServer.SetMaxHealth(100);
        xServer.SetTakesDamage(true);
        Orvan_Entity_System::NextClientGuid = 3200 + uClass;
        TestClientObject xTarget(uClass, 100);
        xTarget.Place(Orvan_Vector_3(0.0f, 2.0f, 10.0f));
        // The reticle works from GUIDs: the same one as target and as lock makes the target a
        // locked one.
        pxPlayer->SetTargetGuid(xTarget.GetGUID());
        pxPlayer->SetLockedGuid(xTarget.GetGUID());
        g_xRects.clear();
        pxHUD->RenderTarget();
        // The bar is drawn before the brackets, so an ordinary target has its two quads at 0 and 1
        // and the eight bracket quads start at 2. For a boss they start at 0.
        const size_t uBar = uClass == 100 ? 2 : 0;
        ASSERT_EQ(g_xRects.size(), uBar + 8) << uClass;
        for (size_t i = uBar; i < g_xRects.size(); ++i)
            EXPECT_EQ(g_xRects[i].uColour, 0xFFFF0000u);
        // A locked bracket is 0.005 of the view's width thick: 0.005 times 640 is 3.2 pixels.
        EXPECT_NEAR(g_xRects[uBar].h, 0.005f * 640.0f, 0.01f) << "full thickness";
    }
    // No entity has GUID 999. A target that no longer exists must draw nothing, even while it is
    // still marked as locked.
    pxPlayer->SetTargetGuid(999);
    pxPlayer->SetLockedGuid(999);
    g_xRects.clear();
    pxHUD->RenderTarget();
    EXPECT_TRUE(g_xRects.empty());
}

TEST_F(HUDTest, ButtonGlyphsAndGesturesByCharacter)
{
    using SC = Dosk_SpecialCharSystem;
    // Some characters stand for themselves and others are mapped to another code: 0xE90F finds
    // 0xE813 with gesture 4, and 0xE955 finds 0xE80B without a gesture. Ordinary letters and codes
    // outside the table find nothing.
    const struct
    {
        u16 uCharacter;
        u16 uFound; // 0: none
        u32 uGesture;
    } axCases[] = {
        {0x0041, 0, 0},      {0xE801, 0xE801, 0}, {0xE806, 0xE806, 0}, {0xE90F, 0xE813, 4},
        {0xE955, 0xE80B, 0}, {0xE919, 0, 0},      {0xE815, 0, 0},      {0xE92A, 0xE810, 1},
    };
    for (const auto& x : axCases)
    {
        const SC::SpecialChar* px = SC::Find(x.uCharacter);
        EXPECT_EQ(px ? px->uCode : 0, x.uFound) << std::hex << x.uCharacter;
        if (px)
        {
            EXPECT_EQ(px->uGestureIcon, x.uGesture) << std::hex << x.uCharacter;
        }
    }
    // A gesture takes no room and shows its icon on the HUD; a button without
    // its tile prints as an unknown character.
    const Orvan_Font_Glyph* pxGesture = SC::GetGlyphData(0xE90F, 0, nullptr);
    ASSERT_NE(pxGesture, nullptr);
    EXPECT_EQ(pxGesture->m_fWidth, 0.0f);
    // Asking for the glyph has a side effect: it tells the HUD which gesture icon to show, here 4
    // as in the table above.
    EXPECT_EQ(HUD::s_eGestureToShow, 4u);
    EXPECT_FALSE(SC::PrintChar(nullptr, 0, 0, 1, 0xFFFFFFFF, 0xE90F));
    // No page with button tiles is loaded, so the setup finds none. 0xE801 is known to Find but
    // still has no glyph.
    SC::SetupTileHandles();
    EXPECT_EQ(SC::GetGlyphData(0xE801, 0, nullptr), nullptr);
    EXPECT_EQ(SC::GetGlyphData(u'A', 0, nullptr), nullptr);
}

TEST_F(HUDTest, CollectibleTotalsTakeTheFirstTwoCharactersThatHaveAHUD)
{
    using M = Dosk_Menus;
    // Without a character both sides are empty and their trophies won.
    EXPECT_TRUE(Exec(u"Menu.CollectibleTotal.Setup"));
    EXPECT_EQ(M::s_uCollectibleTotalLeftPlayer, 0u);
    EXPECT_EQ(M::s_uCollectibleTotalRightPlayer, 0u);
    EXPECT_TRUE(M::s_bLeftPlayerCollectibleTrophy);
    EXPECT_TRUE(M::s_bRightPlayerCollectibleTrophy);
    // The setup above has posted values too, and they would come first in the list compared below.
    TakePosts();

    // The entry at index 11 gets the code of the current level, so all counts below are for that
    // episode.
    Dosk_Menus::s_apcEpFileNames[11] = "12_DOCKS";
    Dosk_Settings::SetLevelName("envs\\12_docks");
    // Trune registers first and so holds slot 0, but the left side still goes to Yela. The order
    // of characters decides, not the order of slots.
    Sys::RegisterHUD(AddPlayer(0x800D, 2003));
    Sys::RegisterHUD(AddPlayer(0x800B, 2002));
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    pxProfile->SetYelaCollected(24, false);
    pxProfile->SetClicheCollected(22, false);
    pxProfile->SetLeastDeaths(0);
    Dosk_Game_Core::s_uNumDeaths = 3;
    EXPECT_TRUE(Exec(u"Menu.CollectibleTotal.Setup"));
    EXPECT_EQ(M::s_uCollectibleTotalLeftPlayer, 3u) << "Yela comes before Trune";
    EXPECT_EQ(M::s_uCollectibleTotalRightPlayer, 4u);
    // Just the values are kept, so the comparison below also fixes the order in which the setup
    // posts them.
    std::vector<u32> xValues;
    for (const Post& x : TakePosts())
        xValues.push_back(x.uValue);
    // Found left and right, totals left and right, cliches found and total,
    // deaths and the fewest deaths.
    EXPECT_EQ(xValues, (std::vector<u32>{1, 0, 8, 5, 1, 2, 3, 0}));
    // Neither side is complete, at 1 of 8 and 0 of 5, and nor are the cliches at 1 of 2, so these
    // three trophies are not won.
    EXPECT_FALSE(M::s_bLeftPlayerCollectibleTrophy);
    EXPECT_FALSE(M::s_bRightPlayerCollectibleTrophy);
    EXPECT_FALSE(M::s_bClicheTrophy);
    EXPECT_TRUE(M::s_bLeastDeathsIsSet);
    EXPECT_TRUE(M::s_bDeathsTrophy);
    // The death count is static and SetUp does not reset it.
    Dosk_Game_Core::s_uNumDeaths = 0;

    EXPECT_EQ(M::GetNumberOfCollectiblesInLevel(M::CHARACTER_YELA, 11), 8);
    EXPECT_EQ(M::GetNumberOfCollectiblesFoundInLevel(M::CHARACTER_YELA, 11), 1);
    // No character and an episode index of 16, one past the last, both count as 0 rather than
    // reading outside the tables.
    EXPECT_EQ(M::GetNumberOfCollectiblesInLevel(M::CHARACTER_NONE, 11), 0);
    EXPECT_EQ(M::GetNumberOfCollectiblesInLevel(M::CHARACTER_YELA, 16), 0);
    M::s_apcEpFileNames[3] = nullptr;
    EXPECT_EQ(M::GetNumberOfCollectiblesInLevel(M::CHARACTER_YELA, 3), 0) << "an episode without its level code";
}

TEST_F(HUDTest, InteriorsOpenWithTheirEpisodes)
{
    using M = Dosk_Menus;
    Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    // Levels are counted from 0, so 8 is episode 9.
    pxProfile->CompleteLevel(8);
    M::UpdateInteriorUnlockedFlags();
    EXPECT_EQ(std::vector<bool>(M::s_bInteriorUnlocked, M::s_bInteriorUnlocked + 5),
              (std::vector<bool>{false, false, true, false, false}))
        << "episode 9 opens the third, not the fourth (episode 8)";
    // Together with level 8 these make five levels for the five interiors. Level 7 is episode 8,
    // which opens the fourth.
    for (u32 n : {2u, 4u, 7u, 14u})
        pxProfile->CompleteLevel(n);
    M::UpdateInteriorUnlockedFlags();
    EXPECT_EQ(std::vector<bool>(M::s_bInteriorUnlocked, M::s_bInteriorUnlocked + 5), std::vector<bool>(5, true));
}

TEST_F(HUDTest, TheMapPlacesFlagsAndCharactersInsideItsRectangle)
{
    using M = Dosk_Menus;
    const struct
    {
        // World x from -110 to 75 maps to 69 to 569, and z from 25 down to -108 maps to 106 to
        // 373, so the map's y grows as z falls. The third row is the midpoint of both; the last
        // two lie outside and are held at the corners.
        f32 x, z, fMapX, fMapY;
    } axCases[] = {
        {-110.0f, 25.0f, 69.0f, 106.0f}, {75.0f, -108.0f, 569.0f, 373.0f}, {-17.5f, -41.5f, 319.0f, 239.5f},
        {-500.0f, 900.0f, 69.0f, 106.0f}, {500.0f, -900.0f, 569.0f, 373.0f},
    };
    EXPECT_TRUE(Exec(u"Map.Init"));
    for (const auto& c : axCases)
    {
        f32 x, y;
        M::WorldToMap(c.x, c.z, x, y);
        EXPECT_FLOAT_EQ(x, c.fMapX) << c.x << ", " << c.z;
        EXPECT_FLOAT_EQ(y, c.fMapY) << c.x << ", " << c.z;
    }

    Object xIcon = TextWithID(0x45615F1D);
    ASSERT_TRUE(LoadDataPage(M::PAGE_MAP, {xIcon}));
    TestPlayer* pxPimm = AddPlayer(0x8009);
    // The pose is the midpoint from the table, so the expected map point is 319, 239.5.
    pxPimm->SetPose(Orvan_Vector_3(-17.5f, 0.0f, -41.5f), 0.0f, Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    Orvan_GUIMenu_Root* pxIcon = GUISys::FindRootObjectByID(0x45615F1D);
    M::VYR_MapUpdate();
    EXPECT_EQ(pxIcon->GetLocalPos().x, 0.0f) << "a character nobody controls is not shown";
    // An owner GUID means that somebody controls the character; until then its icon stays where
    // the page put it.
    pxPimm->SetOwnerGuid(1000);
    M::VYR_MapUpdate();
    // The icon's corner is placed 32 pixels left of and above the map point.
    EXPECT_FLOAT_EQ(pxIcon->GetLocalPos().x, 319.0f - 32.0f);
    EXPECT_FLOAT_EQ(pxIcon->GetLocalPos().y, 239.5f - 32.0f);

    EXPECT_TRUE(Exec(u"Map.DeInit"));
    // The character moves to another corner of the map, so an icon that was still being updated
    // would visibly jump.
    pxPimm->SetPose(Orvan_Vector_3(75.0f, 0.0f, 25.0f), 0.0f, Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    M::VYR_MapUpdate();
    EXPECT_FLOAT_EQ(pxIcon->GetLocalPos().x, 319.0f - 32.0f) << "disarmed, nothing moves";
    EXPECT_EQ(M::s_iCollectedFlagCount, 0);
}

TEST_F(HUDTest, ABuddyOfAnotherCharacterShowsItsBarWhileHurtOrBusy)
{
    TestPlayer* px = AddPlayer(0x800A);
    px->SetCharacter(1);
    HUD* pxHUD = static_cast<HUD*>(Sys::RegisterHUD(px));
    ASSERT_NE(pxHUD, nullptr);
    const f32 fMax = m_apxServers.back()->GetMaxHealthPoints();
    std::unique_ptr<Dosk_ServerActor_NPC> pxServerBuddy(new Dosk_ServerActor_NPC(5000));
    // The NPC starts in the list of those that are not buddies. It has to change lists by hand,
    // because the HUD looks for a buddy among s_xBuddies.
    Dosk_ServerActor_NPC::s_xNotBuddies.Remove(pxServerBuddy.get());
    Dosk_ServerActor_NPC::s_xBuddies.Insert(pxServerBuddy.get());
    pxServerBuddy->SetActive(true, false);
    // The client buddy shares GUID 5000 with its server half. The value is cleared right after, so
    // that no later entity gets the same GUID.
    Orvan_Entity_System::NextClientGuid = 5000;
    std::unique_ptr<TestClientActor<Dosk_ClientActor_BuddyPimm>> pxBuddy(
        new TestClientActor<Dosk_ClientActor_BuddyPimm>(Dosk_ClientActor_NPC::CLASSIFICATION, fMax));
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;

    // Health, activity bits: the bar and what the buddy is doing.
    const struct
    {
        // Full health without activity hides the bar; being hurt or busy shows it. Where bits
        // overlap, one state wins: 0x6 has the running bit 0x4 but counts as idle through 0x2, and
        // 0x5 counts as fighting.
        f32 fHealth;
        u32 uActivity;
        bool bShown, bIdle, bFighting, bRunning;
    } axCases[] = {
        {fMax, 0, false, false, false, false},        {fMax * 0.5f, 0, true, false, false, false},
        {fMax, 0x2, true, true, false, false},        {fMax, 0x6, true, true, false, false},
        {fMax, 0x200, true, false, true, false},      {fMax, 0x5, true, false, true, false},
        {fMax, 0x4, true, false, false, true},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.fHealth);
        SCOPED_TRACE(c.uActivity);
        // The clock moves on and the hold time is cleared, so a bar left up by the row before
        // cannot pass for this row's result.
        Orvan_Timers::s_fLocalScaledTime += 1.0f;
        HUD::s_fBuddyStatusTimeoutStart = 0.0f;
        HUD::s_uBuddyFrame = 0;
        pxBuddy->SetHealth(c.fHealth);
        pxBuddy->SetActivity(c.uActivity);
        TakePosts();
        pxHUD->Update();
        EXPECT_TRUE(HUD::s_bPimmIsBuddy);
        EXPECT_EQ(HUD::s_bBuddyHealthBarActive, c.bShown);
        EXPECT_EQ(HUD::s_bBuddyIsIdle, c.bIdle);
        EXPECT_EQ(HUD::s_bBuddyIsFighting, c.bFighting);
        EXPECT_EQ(HUD::s_bBuddyIsRunning, c.bRunning);
        bool bPosted = false;
        for (const Post& x : TakePosts())
            if (x.uTarget == HUD::ELEMENT_BUDDY_HEALTH)
                bPosted = x.uValue == static_cast<u32>(std::lround(c.fHealth / fMax * 100.0f)) * 100u;
        EXPECT_TRUE(bPosted);
    }
    // The last activity keeps the bar up for three seconds.
    pxBuddy->SetActivity(0);
    // After 2.5 seconds the hold of three seconds is still running; one more second makes 3.5 and
    // ends it.
    Orvan_Timers::s_fLocalScaledTime += 2.5f;
    pxHUD->Update();
    EXPECT_TRUE(HUD::s_bBuddyHealthBarActive);
    Orvan_Timers::s_fLocalScaledTime += 1.0f;
    pxHUD->Update();
    EXPECT_FALSE(HUD::s_bBuddyHealthBarActive);
    EXPECT_FALSE(HUD::s_bBuddyIsRunning);

    // Not for the player's own character, with two players or in a cutscene.
    HUD::s_bPimmIsBuddy = true;
    EXPECT_EQ(HUD::FindShownBuddy(2), nullptr);
    EXPECT_FALSE(HUD::s_bPimmIsBuddy);
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    EXPECT_EQ(HUD::FindShownBuddy(1), nullptr);
    Dosk_Settings::s_uNumberOfLocalPlayers = 1;
    Orvan_Render::s_bCutsceneHasCameraControl = true;
    EXPECT_EQ(HUD::FindShownBuddy(1), nullptr);
    Orvan_Render::s_bCutsceneHasCameraControl = false;
    // With every condition back to normal the same buddy is found again, so each null above came
    // from the condition being tested.
    EXPECT_EQ(HUD::FindShownBuddy(1), pxBuddy.get());
    pxServerBuddy->SetActive(false, false);
    EXPECT_EQ(HUD::FindShownBuddy(1), nullptr) << "an inactive buddy";
}

TEST_F(HUDTest, BossBarsShowWhatIsLeftOfEachBoss)
{
    constexpr u32 BEVVY_BLUEPRINT = 0xBE;
    // A blueprint with a single float property of 200, which serves as the boss's maximum health
    // in the second row.
    const std::vector<u8> xBody = EntityChunkWriter::BlueprintBody(
        {{Dosk_ClientEntity_Actor::BLUEPRINT_GROUP,
          {{4, BEVVY_BLUEPRINT, 0, {{0xB735025C, 0, {{1, std::bit_cast<u32>(200.0f)}}}}}}}});
    Orvan_Blueprint_System::Initialise();
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xBody.data()), static_cast<u32>(xBody.size()));
    ASSERT_TRUE(Orvan_Blueprint_System::ReadFromChunkStream(xStream, static_cast<u32>(xBody.size())));
    const struct
    {
        u16 uClass;
        f32 fHealth;
        // Health 50 against the blueprint's 200 is 25 percent; with no blueprint the maximum is
        // 100 and the same health is 50 percent. The 0x8021 boss does not go by health at all.
        u32 uBlueprint;
        bool bBoss;
        u32 uBoss;
        f32 fPercent;
    } axCases[] = {
        {0x8021, 50.0f, 0, true, 1, 99.999f} /* no flap gone */,
        {0x8023, 50.0f, BEVVY_BLUEPRINT, true, 2, 25.0f},
        {0x8023, 50.0f, 0, true, 2, 50.0f} /* no blueprint: out of 100 */,
        {0x8020, 121.0f, 0, true, 3, 20.0f},
        {0x8003, 50.0f, 0, false, 0, 0.0f},
    };
    for (const auto& c : axCases)
    {
        TestClientActor<Dosk_ClientActor_NPC> xNPC(c.uClass, c.fHealth, c.uBlueprint);
        // Both results start at zero, and the last row expects them to be zero still after a class
        // that is no boss.
        u32 uBoss = 0;
        f32 fPercent = 0.0f;
        EXPECT_EQ(HUD::GetBossBar(xNPC, uBoss, fPercent), c.bBoss) << std::hex << c.uClass;
        EXPECT_EQ(uBoss, c.uBoss);
        EXPECT_NEAR(fPercent, c.fPercent, 1e-3f) << std::hex << c.uClass;
    }
    Orvan_Blueprint_System::Shutdown();
}

TEST_F(HUDTest, AControlledPlayersThoughtBubblePlacesItsPageElementsWhereTheCameraSeesIt)
{
    using TB = Dosk_ThoughtBubble;
    std::vector<Object> xElements;
    // The page gets each bubble of the first player's set but just one picture, number 2, so a
    // missing picture is covered as well.
    for (u32 i = 0; i < TB::BUBBLES; ++i)
    {
        xElements.push_back(Image("B" + std::to_string(i), 0, 0, 1, 1));
        xElements.back().uID = TB::BUBBLE_IDS[0][i];
    }
    xElements.push_back(Image("Picture2", 0, 0, 200, 50));
    xElements.back().uID = TB::IMAGE_IDS[0][2];
    ASSERT_TRUE(LoadDataPage(TB::PAGE_IDS[0], xElements, "GUIMenu/tbubbles.guiBE"));
    // The sizes are measured once and then kept. Clearing the flag makes the call below read them
    // from this page.
    TB::s_bImageDimensionsSet = false;
    TB::InitialiseImageDimensions();
    EXPECT_EQ(TB::s_xThoughtBubble_Image_Sizes[2].x, 200.0f);
    EXPECT_EQ(TB::s_xThoughtBubble_Image_Sizes[1].x, 0.0f) << "a picture without its element";
    const auto Element = [](u32 uID) { return GUISys::FindRootObjectByID(uID); };
    const auto Size = [](Orvan_GUIMenu_Root* px) {
        const Orvan_GUIMenu_Dims d = static_cast<Orvan_GUIMenu_Element_Base*>(px)->GetDims();
        return std::make_pair(d.fWidth, d.fHeight);
    };

    // The camera at the origin looking along +z sees the source at the
    // screen's centre.
    Orvan_Camera::SetToDefaults();
    Orvan_Camera::SetPosition({0, 0, 0});
    Orvan_Camera::SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    Orvan_Entity_System::NextClientGuid = 2020;
    std::unique_ptr<BubblePlayer> pxPlayer(new BubblePlayer());
    // Owner 1000 puts the player under control; bubbles are placed on the page for a controlled
    // player.
    ASSERT_TRUE(Deliver(*pxPlayer, BubblePlayer::MSG_CONTROL_CHANGE, ObjectTest::Payload().U32(1000).U32(0)));
    // The first byte switches the bubble on and the last word picks picture 2, the one that was
    // loaded.
    ASSERT_TRUE(Deliver(*pxPlayer, BubblePlayer::MSG_THOUGHT_BUBBLE, ObjectTest::Payload().U8(1).U8(0).U8(0).U8(0).U32(2)));
    Orvan_Timers::s_fGameTime = 0.1f;
    // The bubbles open one after another over several renders, and eight are enough for the three
    // of them.
    for (int i = 0; i < 8; ++i)
        pxPlayer->Render();
    EXPECT_EQ(TB::s_iBubbleCount[0], 3);
    Orvan_GUIMenu_Root* pxFirst = Element(TB::BUBBLE_IDS[0][0]);
    // The source projects to the centre at 320, 240. The bubble is 10 high, so its top is at 230.
    EXPECT_EQ(pxFirst->GetLocalPos(), Orvan_Vector_3(320, 230, 0)) << "its lower edge on the source";
    EXPECT_EQ(Size(pxFirst), std::make_pair(10.0f, 10.0f));
    Orvan_GUIMenu_Root* pxLargest = Element(TB::BUBBLE_IDS[0][2]);
    EXPECT_EQ(Size(pxLargest), std::make_pair(100.0f, 100.0f));
    EXPECT_LT(pxLargest->GetLocalPos().y, 230.0f - 100.0f) << "risen above the others";
    // The picture fitted by width, shrunk to 80 percent, centred in the bubble.
    Orvan_GUIMenu_Root* pxPicture = Element(TB::IMAGE_IDS[0][2]);
    // The 200 by 50 picture is fitted to the bubble's width of 100, giving 100 by 25, and 80
    // percent of that is 80 by 20.
    EXPECT_EQ(Size(pxPicture), std::make_pair(80.0f, 20.0f));
    // Centring leaves half of the spare room on each side: (100 - 80) / 2 is 10 and (100 - 20) / 2
    // is 40.
    EXPECT_EQ(pxPicture->GetLocalPos(), pxLargest->GetLocalPos() + Orvan_Vector_3(10, 40, 0));

    // An interrupt screen hides it: the page reads no bubbles.
    HUD::s_uNumActivePowerupInterrupts = 1;
    pxPlayer->Render();
    EXPECT_EQ(TB::s_iBubbleCount[0], 0);
    HUD::s_uNumActivePowerupInterrupts = 0;
    // So does the pause menu, for as long as it is up.
    Dosk_Menus::s_bPauseMenuOn = true;
    pxPlayer->Render();
    EXPECT_EQ(TB::s_iBubbleCount[0], 0);
    Dosk_Menus::s_bPauseMenuOn = false;
    pxPlayer->Render();
    // One render brings back the three bubbles together, so hiding them did not start the opening
    // over again.
    EXPECT_EQ(TB::s_iBubbleCount[0], 3);

    // In the right-hand view of a split screen the source moves right by a
    // thirty-second of the view's width.
    Orvan_Camera::SetViewingArea(0.5f, 1.0f, 0.5f, 0.0f);
    pxPlayer->Render();
    EXPECT_EQ(pxFirst->GetLocalPos(), Orvan_Vector_3(490, 230, 0));
    Orvan_Camera::SetViewingArea(1.0f, 1.0f, 0.0f, 0.0f);

    // Level with the camera, beside it, the character is out of view (its
    // projection would land on the centre): the bubbles close one by one.
    pxPlayer->m_xSource = {3, 0, 0};
    Orvan_Vector_2 xAt(0, 0);
    float fDistance = 0.0f;
    // Depth 0 and a depth slightly behind the camera are refused, while half a unit in front is
    // accepted.
    EXPECT_FALSE(pxPlayer->ProjectThoughtBubbleSource({3, 0, 0}, xAt, fDistance));
    EXPECT_FALSE(pxPlayer->ProjectThoughtBubbleSource({0, 0.0f, -0.005f}, xAt, fDistance));
    EXPECT_TRUE(pxPlayer->ProjectThoughtBubbleSource({0, 0, 0.5f}, xAt, fDistance));
    pxPlayer->Render();
    // The first render out of view still shows three, and by the third the count is down to two,
    // so closing takes several renders just as opening did.
    EXPECT_EQ(TB::s_iBubbleCount[0], 3);
    pxPlayer->Render();
    pxPlayer->Render();
    EXPECT_EQ(TB::s_iBubbleCount[0], 2) << "the smallest went first";
    for (int i = 0; i < 6; ++i)
        pxPlayer->Render();
    EXPECT_EQ(TB::s_iBubbleCount[0], 0);
    // The game time is static, so it goes back to zero for the tests that follow.
    Orvan_Timers::s_fGameTime = 0.0f;
}
