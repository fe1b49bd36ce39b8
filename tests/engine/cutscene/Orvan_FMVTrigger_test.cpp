/*
 * Tests a trigger entity that plays a movie when it is fired. Buffer builds the entity's record,
 * Make creates the entity from it, and the first test posts trigger messages and runs frames to
 * have them handled. The play hook is replaced by one that records names in a global list, so no
 * movie is really played. The second test writes records back and compares the bytes.
 */
#include "engine/cutscene/Orvan_ServerEntity_FMVTrigger.h"

#include "tests/engine/entity/LevelLogicTestSupport.h"

#include <string>

using namespace LevelLogicTest;

namespace
{
constexpr u32 TRIGGER = 7200;
constexpr u16 TRIGGER_BLOCK = 5;

std::vector<std::string> g_xPlayed;

class MovieTriggers : public LogicFixture
{
protected:
    void SetUp() override
    {
        LogicFixture::SetUp();
        // The list outlives each test, so it has to be emptied here.
        g_xPlayed.clear();
        Orvan_ServerEntity_FMVTrigger::Project_PlayFMV = [](const char* pszName, const char* pszFolder, bool bLocalised,
                                                            bool bSkippable) {
            EXPECT_EQ(pszFolder, nullptr);
            EXPECT_TRUE(bLocalised && bSkippable);
            g_xPlayed.push_back(pszName);
        };
    }
    void TearDown() override
    {
        Orvan_ServerEntity_FMVTrigger::Project_PlayFMV = nullptr;
        LogicFixture::TearDown();
    }
    // The trigger's record, the skipped word, the flags and the name's words.
    static std::vector<u8> Buffer(u32 uFlags, const std::vector<u8>& xName)
    {
        Bytes b(EntityChunkWriter::TriggerBuffer(true, 65535, 65535, TRIGGER_BLOCK, 65535, 65535));
        b.U32(0).U32(uFlags).Raw(xName);
        return b.Get();
    }
    static Orvan_ServerEntity_FMVTrigger* Make(u32 uFlags, const std::vector<u8>& xName, u32 uGUID = TRIGGER)
    {
        ProcessEntity(2, uGUID, Orvan_ServerEntity_FMVTrigger::CLASS_ID, Buffer(uFlags, xName));
        // Gives null when the record was refused and no entity was made.
        return Server<Orvan_ServerEntity_FMVTrigger>(uGUID);
    }
};

// Five letters, a terminator and padding up to 8 bytes, as names are stored in whole four-byte
// words.
const std::vector<u8> INTRO = {'i', 'n', 't', 'r', 'o', 0, 0, 0};
const std::vector<u8> NONE = {0x00, 0xFF, 0xFF, 0x00};
} // namespace

TEST_F(MovieTriggers, PlaysItsMovieOnlyWhenFiredAndFlagged)
{
    Orvan_ServerEntity_FMVTrigger* t = Make(Orvan_ServerEntity_FMVTrigger::FLAG_PLAY, INTRO);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetMovieName().GetText(), "intro");
    Frame();
    EXPECT_TRUE(g_xPlayed.empty());
    Post(TRIGGER, Orvan_ServerEntity_Activatable::MSG_TRIGGER);
    Frame();
    EXPECT_EQ(g_xPlayed, std::vector<std::string>{"intro"});
    EXPECT_EQ(Fired(), std::vector<u16>{TRIGGER_BLOCK});

    // Without the play flag the trigger still fires its block 5, but the movie count stays at 1.
    Make(0, INTRO, TRIGGER + 1);
    Post(TRIGGER + 1, Orvan_ServerEntity_Activatable::MSG_TRIGGER);
    Frame();
    EXPECT_EQ(g_xPlayed.size(), 1u);
    EXPECT_EQ(Fired(), std::vector<u16>{TRIGGER_BLOCK});
}

TEST_F(MovieTriggers, RecordsReadBackAndRefuseWhatDoesNotFit)
{
    Orvan_ServerEntity_FMVTrigger* t = Make(Orvan_ServerEntity_FMVTrigger::FLAG_PLAY, INTRO);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Filled(t), Buffer(Orvan_ServerEntity_FMVTrigger::FLAG_PLAY, INTRO));
    // A missing name is saved as the empty string.
    Orvan_ServerEntity_FMVTrigger* u = Make(0, NONE, TRIGGER + 1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->GetMovieName().GetText(), nullptr);
    // The bytes of NONE are not written back; four zero bytes take their place, so this record
    // does not come back byte for byte.
    EXPECT_EQ(Filled(u), Buffer(0, {0, 0, 0, 0}));
    // A name without its terminator runs off the record.
    EXPECT_EQ(Make(0, {'a', 'b', 'c', 'd'}, TRIGGER + 2), nullptr);
}
