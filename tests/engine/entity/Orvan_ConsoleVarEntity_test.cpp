/*
 * Places entities that register a console variable by name, then changes the variable by message
 * and follows its value, range and owner. The client half registers the variable, or adopts one
 * already there, and applies changes; the server half can track a timer or counter and pass its
 * value on. The helpers look the variable up by name on every call and read through the pointer in
 * the repository's entry, so they see the current storage whoever owns it. The repository is
 * shared static state and has to be shut down after each test, once the entities are gone.
 */
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_ClientEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"

#include <cfloat>
#include <cmath>

using namespace LevelLogicTest;

namespace
{
using Var = Orvan_CommandConsole_VarRepository::Var;
using ClientVar = Orvan_ClientEntity_ConsoleVar;

// Add takes wide text while the records hold narrow text. Both spellings have to lead to the same
// variable for the take-over test to work.
const Orvan_WChar* const SCORE = u"score";

class ConsoleVarEntities : public LogicFixture
{
protected:
    // The repository goes last. Destroying an owner takes its variable out of the repository, so
    // it must still be there for whatever the base tear-down destroys.
    void TearDown() override
    {
        LogicFixture::TearDown();
        Orvan_CommandConsole_VarRepository::Shutdown();
    }
    // Flags 0 make both halves of class 74. The default 999 stands for no tracked entity.
    static void Place(u32 uGUID, i32 iType, const char* pszName, u32 uTracked = 999, u32 uOptions = 0)
    {
        ProcessEntity(0, uGUID, 74, LevelLogicWriter::ConsoleVarBuffer(iType, pszName, uTracked, uOptions));
    }
    static Var* Find(const char* pszName) { return Orvan_CommandConsole_VarRepository::Find(Orvan_GetHashID(pszName)); }
    // The payload is the operation as a word, then the operand. The operand is a float whatever
    // the variable's type is.
    static void Change(u32 uGUID, u32 uOperation, f32 fOperand)
    {
        Post(uGUID, ClientVar::MSG_CHANGE, Bytes().U32(uOperation).F32(fOperand));
    }
    // Find returns null for an unknown name and this does not test for it, so the variable must
    // exist. It must also be an int, as the storage is read without a look at its type; Float has
    // the same rule for floats.
    static int Int(const char* pszName) { return *static_cast<const i32*>(Find(pszName)->m_xData.pValue); }
    static f32 Float(const char* pszName) { return *static_cast<const f32*>(Find(pszName)->m_xData.pValue); }
};
} // namespace

TEST_F(ConsoleVarEntities, RegisterAdoptHandOverRemove)
{
    Place(7000, ClientVar::TYPE_INT, "score");
    Place(7001, ClientVar::TYPE_FLOAT, "score"); // takes the type of the variable it finds
    auto* a = Client<ClientVar>(7000);
    auto* b = Client<ClientVar>(7001);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->OwnsVariable());
    EXPECT_FALSE(b->OwnsVariable());
    EXPECT_EQ(b->GetType(), ClientVar::TYPE_INT);
    const Var* v = Find("score");
    ASSERT_NE(v, nullptr);
    // A variable made by an entity starts with the whole int range, so only the limits of the type
    // itself bound it until somebody narrows them.
    EXPECT_EQ(v->m_xData.xMin.i, INT32_MIN);
    EXPECT_EQ(v->m_xData.xMax.i, INT32_MAX);
    Change(7000, ClientVar::OP_SET, 41.0f);
    EXPECT_EQ(Int("score"), 41);
    // The first goes: the second inherits value and ownership.
    delete a;
    // The lookup is repeated after the hand-over instead of using v again, so the checks see the
    // entry as it stands once its first owner is gone.
    ASSERT_NE(Find("score"), nullptr);
    EXPECT_TRUE(b->OwnsVariable());
    EXPECT_EQ(Int("score"), 41);
    // 41 + 1 gives 42 only if the second entity writes to the variable that kept the first one's
    // value.
    Change(7001, ClientVar::OP_ADD, 1.0f);
    EXPECT_EQ(Int("score"), 42);
    // The last goes: the variable goes with it.
    delete b;
    EXPECT_EQ(Find("score"), nullptr);
}

TEST_F(ConsoleVarEntities, CodeTakesOverAndEntitiesAdoptCode)
{
    Place(7000, ClientVar::TYPE_INT, "score");
    // Static because the repository holds a pointer to it until TearDown, which runs after the
    // test body and its locals have ended.
    static int s_iCode = 5;
    Var::Data xData = {&s_iCode, {}, {}, 0};
    xData.xMin.i = 0;
    xData.xMax.i = 10;
    // The name is taken, yet Add succeeds because an entity owns it. Code gets the variable with
    // its own storage and range, and the entity stays on as a mere user.
    EXPECT_TRUE(Orvan_CommandConsole_VarRepository::Add(SCORE, Var::TYPE_INT, xData, Orvan_CommandConsole::REMOVE_AT_RESET, false));
    EXPECT_FALSE(Client<ClientVar>(7000)->OwnsVariable());
    EXPECT_EQ(Int("score"), 5);
    Change(7000, ClientVar::OP_SET, 20.0f); // the code's range now
    // 20 is cut to the upper bound 10 and lands in the code's own variable. With the entity's
    // former full range it would have been stored as 20.
    EXPECT_EQ(s_iCode, 10);
    delete Client<ClientVar>(7000);
    EXPECT_NE(Find("score"), nullptr);
    // An entity naming code's variable copies its value and never removes it.
    Place(7001, ClientVar::TYPE_FLOAT, "score");
    auto* b = Client<ClientVar>(7001);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->OwnsVariable());
    // The record asks for a float, but the variable found is an int and its type wins.
    EXPECT_EQ(b->GetType(), ClientVar::TYPE_INT);
    delete b;
    EXPECT_NE(Find("score"), nullptr);
    // A code registration no entity owns is refused as before.
    EXPECT_FALSE(Orvan_CommandConsole_VarRepository::Add(SCORE, Var::TYPE_INT, xData, Orvan_CommandConsole::REMOVE_AT_RESET, false));
}

TEST_F(ConsoleVarEntities, ChangeArithmetic)
{
    Place(7000, ClientVar::TYPE_INT, "i");
    Place(7001, ClientVar::TYPE_FLOAT, "f");
    Place(7002, ClientVar::TYPE_BOOL, "b");
    struct Case
    {
        u32 uGUID;
        i32 iStart;
        u32 uOperation;
        f32 fOperand;
        f64 dExpected;
    };
    // Int results are rounded with halves going away from zero: 2.5 gives 3, -2.5 gives -3, and 7
    // * 0.5 = 3.5 gives 4. Results beyond the int range stop at its ends, and NaN or the unknown
    // operation 9 leave the value alone. Toggle turns any non-zero value into 0 and 0 into 1. For
    // a bool any non-zero result is true, so 0.5 sets it and true plus 5 is still true.
    const Case axCases[] = {
        {7000, 0, ClientVar::OP_SET, 2.5f, 3},
        {7000, 0, ClientVar::OP_SET, -2.5f, -3},
        {7000, 7, ClientVar::OP_ADD, 0.4f, 7},
        {7000, 7, ClientVar::OP_MULTIPLY, 0.5f, 4},
        {7000, 7, ClientVar::OP_MULTIPLY, 1e30f, INT32_MAX},
        {7000, 7, ClientVar::OP_SET, -1e30f, INT32_MIN},
        {7000, 7, ClientVar::OP_SET, NAN, 7},
        {7000, 7, ClientVar::OP_TOGGLE, 0, 0},
        {7000, 0, ClientVar::OP_TOGGLE, 0, 1},
        {7000, 7, 0x105, 0, 7}, // only the low byte names the operation
        {7000, 7, 9, 100, 7},
        {7001, 2, ClientVar::OP_MULTIPLY, 1.5f, 3},
        {7001, 2, ClientVar::OP_ADD, 0.25f, 2.25},
        {7001, 0, ClientVar::OP_TOGGLE, 0, 1},
        {7002, 0, ClientVar::OP_SET, 0.5f, 1},
        {7002, 1, ClientVar::OP_ADD, 5.0f, 1},
        {7002, 1, ClientVar::OP_TOGGLE, 0, 0},
    };
    for (const Case& c : axCases)
    {
        const char* pszName = c.uGUID == 7000 ? "i" : c.uGUID == 7001 ? "f" : "b";
        void* pValue = Find(pszName)->m_xData.pValue;
        // The start value is written straight into the storage, past the message, so that each
        // case tests one operation only. The pointer carries no type, so the GUID decides how it
        // is used.
        if (c.uGUID == 7000)
            *static_cast<i32*>(pValue) = c.iStart;
        else if (c.uGUID == 7001)
            *static_cast<f32*>(pValue) = static_cast<f32>(c.iStart);
        else
            *static_cast<bool*>(pValue) = c.iStart != 0;
        Change(c.uGUID, c.uOperation, c.fOperand);
        // Compared as f64 because it holds every i32 exactly. INT32_MAX has no exact f32 and would
        // be rounded up.
        const f64 dValue = c.uGUID == 7000   ? static_cast<f64>(Int(pszName))
                           : c.uGUID == 7001 ? static_cast<f64>(Float(pszName))
                                             : (*static_cast<bool*>(pValue) ? 1.0 : 0.0);
        EXPECT_EQ(dValue, c.dExpected) << pszName << " op " << c.uOperation << " " << c.fOperand;
    }
}

TEST_F(ConsoleVarEntities, RangesAndTheChangedFlag)
{
    Place(7000, ClientVar::TYPE_FLOAT, "f");
    Var* v = Find("f");
    // The bounds are set in the repository's entry, not on the entity, and the next change already
    // obeys them: 20 is stored as 10.
    v->m_xData.xMin.f = 0.0f;
    v->m_xData.xMax.f = 10.0f;
    bool bChanged = false;
    v->m_pbChanged = &bChanged;
    Change(7000, ClientVar::OP_SET, 20.0f);
    EXPECT_EQ(Float("f"), 10.0f);
    EXPECT_TRUE(bChanged);
    // A change only raises the flag, so it is lowered by hand before each check.
    bChanged = false;
    Change(7000, ClientVar::OP_SET, 10.0f); // equal: nothing stored
    EXPECT_FALSE(bChanged);
    Change(7000, ClientVar::OP_SET, 1.0f);
    bChanged = false;
    Change(7000, ClientVar::OP_ADD, 1e-9f); // 1 + 1e-9 is 1 as a float: nothing stored
    EXPECT_FALSE(bChanged);
    EXPECT_EQ(Float("f"), 1.0f);
    // A read-only variable ignores the message without any error, and the 1 from before stays.
    v->m_bReadOnly = 1;
    Change(7000, ClientVar::OP_SET, 5.0f);
    EXPECT_EQ(Float("f"), 1.0f);
}

TEST_F(ConsoleVarEntities, TracksTimersAndCounters)
{
    ProcessEntity(2, 8000, 1, EntityChunkWriter::TimeTriggerBuffer(true, 65535, 65535, 4.0f, 0));
    ProcessEntity(2, 8001, 13, LevelLogicWriter::CountedTriggerBuffer(true, {}, 0, {}));
    Place(7000, ClientVar::TYPE_FLOAT, "left", 8000, 0);
    // Two variables follow the same timer, and the option alone decides whether one shows the time
    // left or the time gone by.
    Place(7001, ClientVar::TYPE_FLOAT, "elapsed", 8000, Orvan_ServerEntity_ConsoleVar::OPTION_ELAPSED_TIME);
    Place(7002, ClientVar::TYPE_INT, "count", 8001, 0);
    // Each Frame moves the timer on by this much. After two frames the 4 second timer has 2 gone
    // and 2 left, so both variables read 2; the third frame takes the elapsed one to 3.
    Orvan_Timers::s_fGameTime = 1.0f;
    Frame();
    Frame();
    // Servers update in ascending classification: the timer runs before the variables.
    EXPECT_EQ(Float("left"), 2.0f);
    EXPECT_EQ(Float("elapsed"), 2.0f);
    // The counter has no thresholds and fires nothing. The variable picks up the new count during
    // the next Frame.
    Post(8001, Orvan_ServerEntity_CountedTrigger::MSG_SET, Bytes().I32(3));
    Frame();
    EXPECT_EQ(Int("count"), 3);
    EXPECT_EQ(Float("elapsed"), 3.0f);
}

TEST_F(ConsoleVarEntities, ExternalNetworkThrottlesOnlyTimes)
{
    ProcessEntity(2, 8000, 1, EntityChunkWriter::TimeTriggerBuffer(true, 65535, 65535, 100.0f, 0));
    Place(7000, ClientVar::TYPE_FLOAT, "left", 8000, 0);
    Orvan_ServerEntity_ConsoleVar* s = Server<Orvan_ServerEntity_ConsoleVar>(7000);
    ASSERT_NE(s, nullptr);
    // Set only after the last ASSERT. A failed ASSERT leaves the test at once and would skip the
    // line that switches this static flag off again.
    Orvan_Network::s_bExternalNetworkActive = true;
    Orvan_Timers::s_fServerAbsoluteTime = 1.0f;
    s->SetData(5.0f, true);
    EXPECT_EQ(Float("left"), 5.0f);
    Orvan_Timers::s_fServerAbsoluteTime = 1.05f;
    // Only 0.05 s have passed since the 5 went out, so a value marked as a time is dropped and the
    // variable keeps the 5.
    s->SetData(6.0f, true);
    EXPECT_EQ(Float("left"), 5.0f);
    // Not marked as a time, so it goes through at the very same moment. The int 7 reaches the
    // float variable as 7.0.
    s->SetData(7);
    EXPECT_EQ(Float("left"), 7.0f);
    Orvan_Timers::s_fServerAbsoluteTime = 1.2f;
    // 0.2 s after the first time value, the next one is let through again.
    s->SetData(6.0f, true);
    EXPECT_EQ(Float("left"), 6.0f);
    Orvan_Network::s_bExternalNetworkActive = false;
}

TEST_F(ConsoleVarEntities, RecordsWriteBackAndBadOnesAreRefused)
{
    const std::vector<u8> x = LevelLogicWriter::ConsoleVarBuffer(ClientVar::TYPE_INT, "lives", 8000, 1);
    ProcessEntity(0, 7000, 74, x);
    Orvan_ServerEntity_ConsoleVar* s = Server<Orvan_ServerEntity_ConsoleVar>(7000);
    ASSERT_NE(s, nullptr);
    // This test places no entity 8000. The GUID is kept as it stands in the record and written
    // back unchanged.
    EXPECT_EQ(s->GetTrackedEntity(), 8000u);
    EXPECT_EQ(Streamed(s), x);
    // Older versions: no tracking (0), no name or type (-1).
    ProcessEntity(0, 7001, 74, Bytes().I32(0).U32(0).U32(0).I32(1).U32(3).Raw({'h', 'p', 0, 0}));
    ASSERT_NE(Client<ClientVar>(7001), nullptr);
    // The length 3 in the record counts the terminating zero, and the text is padded to four
    // bytes: "hp" takes up 'h', 'p', 0, 0.
    EXPECT_STREQ(Client<ClientVar>(7001)->GetName(), "hp");
    EXPECT_EQ(Server<Orvan_ServerEntity_ConsoleVar>(7001)->GetTrackedEntity(), 999u);
    ProcessEntity(0, 7002, 74, Bytes().I32(-1).U32(0).U32(0));
    ASSERT_NE(Client<ClientVar>(7002), nullptr);
    EXPECT_EQ(Client<ClientVar>(7002)->GetType(), ClientVar::TYPE_NONE);
    // A name longer than its record, or than any console name, makes nothing.
    for (u32 uLength : {12u, 100000u})
    {
        // Only four bytes of text follow either length. Both halves must refuse the record, since
        // a lone half would have no partner.
        ProcessEntity(0, 7003, 74, Bytes().I32(1).U32(0).U32(0).I32(1).U32(uLength).Raw({'a', 0, 0, 0}));
        EXPECT_EQ(Server<Orvan_ServerEntity_ConsoleVar>(7003), nullptr);
        EXPECT_EQ(Client<ClientVar>(7003), nullptr);
    }
}
