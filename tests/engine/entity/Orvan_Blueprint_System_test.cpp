/*
 * Builds blueprint bodies with the tools' writer, loads them into the blueprint system and checks
 * the parameter values that lookups return. A lookup finds a blueprint by type and name, then
 * searches it and its chain of parents; an override is worked out on the value found further up.
 * The loaded groups are state shared by the whole system and pile up from load to load, so tests
 * that need an empty system shut it down in between. Most tests feed the stream reader directly,
 * and the last goes through a chunk file on a test disc.
 */
#include "engine/entity/Orvan_Blueprint_System.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tests/support/TestDisc.h"
#include "tools/EntityChunkWriter.h"

#include <gtest/gtest.h>

#include <bit>

using namespace EntityChunkWriter;

namespace
{
constexpr u32 TYPE = 0x1111;
constexpr u32 GRAND = 0xA0, PARENT = 0xA1, CHILD = 0xA2;
constexpr u32 P_SPEED = 0x51, P_RANGE = 0x52, P_ONLY_GRAND = 0x53, P_FLAG = 0x54, P_ARRAY = 0x55;

// A value is a type number and one raw word: 0 for integer, 1 for float, 2 for bool. The float
// keeps its bit pattern; a plain conversion would store 1.5 as 1.
Value Int(i32 i) { return {0, static_cast<u32>(i)}; }
Value Float(f32 f) { return {1, std::bit_cast<u32>(f)}; }
Value Bool(bool b) { return {2, b ? 1u : 0u}; }

class Blueprints : public testing::Test
{
protected:
    void SetUp() override { Orvan_Blueprint_System::Initialise(); }
    void TearDown() override { Orvan_Blueprint_System::Shutdown(); }

    // Groups add to those already loaded, so two calls in one test stand for two files loaded one
    // after the other.
    static bool Load(const std::vector<BlueprintGroup>& xGroups)
    {
        const std::vector<u8> xBody = BlueprintBody(xGroups);
        return LoadBody(xBody);
    }
    static bool LoadBody(const std::vector<u8>& xBody)
    {
        Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xBody.data()), static_cast<u32>(xBody.size()));
        return Orvan_Blueprint_System::ReadFromChunkStream(xStream, static_cast<u32>(xBody.size()));
    }
    // The result of the lookup is dropped, so p starts as null and callers test the pointer
    // instead.
    static const Orvan_Blueprint* Get(u32 uName, u32 uType = TYPE)
    {
        Orvan_Blueprint* p = nullptr;
        Orvan_Blueprint_System::GetBlueprint(uType, uName, p);
        return p;
    }
};
} // namespace

// The parent holds a plain value and the child an override: 1 multiplies, 2 adds, 3 replaces. The
// result keeps the parent's type, and halves round away from zero for an integer, so 1.5 times 3
// is 4.5 and gives 5, while 0 - 0.5 gives -1. A bool changes only another bool.
TEST_F(Blueprints, OverridesApplyOverTheParentsValue)
{
    struct Case
    {
        const char* pszName;
        i32 iOverride;
        Value xParent;
        Value xChild;
        bool bFound;
        Value xExpected;
    };
    const Case axCases[] = {
        {"float 1.5 times integer 3 rounds away from zero", 1, Int(3), Float(1.5f), true, Int(5)},
        {"float 1.5 times float 3", 1, Float(3.0f), Float(1.5f), true, Float(4.5f)},
        {"integer times float", 1, Float(2.0f), Int(3), true, Float(6.0f)},
        {"add -0.5 to integer 0", 2, Int(0), Float(-0.5f), true, Int(-1)},
        {"add 0.4 to integer 0", 2, Int(0), Float(0.4f), true, Int(0)},
        {"add integers", 2, Int(7), Int(-2), true, Int(5)},
        {"replace integer by float rounds", 3, Int(1), Float(2.5f), true, Int(3)},
        {"replace float by integer", 3, Float(1.0f), Int(4), true, Float(4.0f)},
        {"replace float by bool changes nothing", 3, Float(2.0f), Bool(true), true, Float(2.0f)},
        {"multiply by bool changes nothing", 1, Int(3), Bool(true), true, Int(3)},
        {"replace bool by bool", 3, Bool(false), Bool(true), true, Bool(true)},
        {"unknown override changes nothing", 9, Int(3), Int(4), true, Int(3)},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // Drops the group of the case before. Loading straight afterwards, with no Initialise in
        // between, has to work.
        Orvan_Blueprint_System::Shutdown();
        ASSERT_TRUE(Load({{TYPE,
                           {{4, PARENT, 0, {{P_SPEED, 0, {c.xParent}}}},
                            {4, CHILD, PARENT, {{P_SPEED, c.iOverride, {c.xChild}}}}}}}));
        const Orvan_Blueprint* pxChild = Get(CHILD);
        ASSERT_NE(pxChild, nullptr);
        Orvan_Value xValue;
        ASSERT_EQ(pxChild->GetParameterValue(P_SPEED, xValue), c.bFound);
        // The type is checked before the value, because the getter used below depends on it.
        EXPECT_EQ(xValue.m_uType, static_cast<u32>(c.xExpected.iType));
        if (c.xExpected.iType == 1)
            EXPECT_FLOAT_EQ(xValue.GetFloat(), std::bit_cast<f32>(c.xExpected.uData));
        else if (c.xExpected.iType == 2)
            EXPECT_EQ(xValue.GetBool(), c.xExpected.uData != 0);
        else
            EXPECT_EQ(xValue.GetInt(), static_cast<i32>(c.xExpected.uData));
        // The computed value stands alone and is not linked to any further values of an array.
        EXPECT_EQ(xValue.m_pxNext, nullptr);
    }
}

TEST_F(Blueprints, LookupsWalkTheParentChain)
{
    // The three generations use versions 2, 3 and 4, so the chain also crosses blueprint versions.
    // The child's P_SPEED is a multiplication with nothing above it to multiply.
    ASSERT_TRUE(Load({{TYPE,
                       {{2, GRAND, 0, {{P_RANGE, 0, {Int(1)}}, {P_ONLY_GRAND, 0, {Int(2)}}}},
                        {3, PARENT, GRAND, {{P_FLAG, 0, {Bool(true)}}}},
                        {4, CHILD, PARENT,
                         {{P_RANGE, 0, {Int(30)}}, {P_ARRAY, 0, {Int(7), Int(8), Int(9)}}, {P_SPEED, 1, {Int(2)}}}},
                        {4, 0xB0, 0xDEAD, {{P_SPEED, 2, {Int(1)}}}}}}}));
    const Orvan_Blueprint* pxChild = Get(CHILD);
    ASSERT_NE(pxChild, nullptr);
    Orvan_Value xValue;
    ASSERT_TRUE(pxChild->GetParameterValue(P_RANGE, xValue));
    EXPECT_EQ(xValue.GetInt(), 30); // the child's, though the grandparent has one
    ASSERT_TRUE(pxChild->GetParameterValue(P_ONLY_GRAND, xValue));
    EXPECT_EQ(xValue.GetInt(), 2);
    ASSERT_TRUE(pxChild->GetParameterValue(P_FLAG, xValue));
    EXPECT_TRUE(xValue.GetBool());
    ASSERT_TRUE(pxChild->GetParameterValue(P_ARRAY, xValue));
    // An array parameter read as a single value gives its first element.
    EXPECT_EQ(xValue.GetInt(), 7);
    // Missing everywhere, and an override whose parents lack the value.
    EXPECT_FALSE(pxChild->GetParameterValue(0x999, xValue));
    // The child does have P_SPEED, but only as a factor. Without a value in PARENT or GRAND the
    // lookup fails and does not return the factor 2.
    EXPECT_FALSE(pxChild->GetParameterValue(P_SPEED, xValue));
    // A parent that names no blueprint ends the chain there.
    const Orvan_Blueprint* pxOrphan = Get(0xB0);
    ASSERT_NE(pxOrphan, nullptr);
    EXPECT_EQ(pxOrphan->m_pxParent, nullptr);
    EXPECT_FALSE(pxOrphan->GetParameterValue(P_SPEED, xValue));
    // The name exists, but type 0 has no group.
    EXPECT_EQ(Get(CHILD, 0), nullptr);
}

// Groups of one type are not merged: the second TYPE group hides the first completely, even the
// names it does not define itself. Type 0x2222 is looked up apart, so its 0xC0 is found.
TEST_F(Blueprints, NewestGroupOfATypeHidesOlderOnesAndParentsStayInTheirGroup)
{
    ASSERT_TRUE(Load({{TYPE, {{4, PARENT, 0, {{P_SPEED, 0, {Int(1)}}}}, {4, 0xC0, 0, {}}}}}));
    ASSERT_TRUE(Load({{TYPE, {{4, CHILD, PARENT, {{P_SPEED, 1, {Int(2)}}}}}}, {0x2222, {{4, 0xC0, 0, {}}}}}));
    EXPECT_EQ(Get(PARENT), nullptr);
    EXPECT_EQ(Get(0xC0), nullptr);
    EXPECT_NE(Get(0xC0, 0x2222), nullptr);
    const Orvan_Blueprint* pxChild = Get(CHILD);
    ASSERT_NE(pxChild, nullptr);
    // The parent lives in the older group only: not linked.
    EXPECT_EQ(pxChild->m_pxParent, nullptr);
}

TEST_F(Blueprints, BadBodiesLoadNothing)
{
    const std::vector<BlueprintGroup> xGood = {{TYPE, {{3, PARENT, 0, {{P_ARRAY, 0, {Int(1), Float(2), Bool(1)}}}}}},
                                               {0x2222, {{4, CHILD, 0, {{P_SPEED, 0, {{3, 0x77}}}}}}}};
    const std::vector<u8> xBody = BlueprintBody(xGood);
    // Proves the uncut body loads, so the failures below come from the damage alone. The system is
    // then emptied, or the check for no groups could not hold.
    ASSERT_TRUE(LoadBody(xBody));
    Orvan_Blueprint_System::Shutdown();

    // Every cut leaves the system without a group.
    for (size_t n = 0; n < xBody.size(); ++n)
    {
        // Many cuts fall in the second group, after the first has been read whole. That finished
        // group must be dropped as well, so a load is all or nothing.
        EXPECT_FALSE(LoadBody(std::vector<u8>(xBody.begin(), xBody.begin() + static_cast<long>(n)))) << n;
        ASSERT_EQ(Orvan_Blueprint_System::s_pxBlueprintTypes, nullptr) << n;
    }
    // A leading word other than 0, a count larger than the body.
    std::vector<u8> xBad = xBody;
    // Byte 3 is the low byte of the first big-endian word, which turns from 0 into 1.
    xBad[3] = 1;
    EXPECT_FALSE(LoadBody(xBad));
    xBad = xBody;
    // Byte 4 is the top byte of the next word, so the count rises above two thousand million. It
    // must be refused before any memory or loop depends on it.
    xBad[4] = 0x7F;
    EXPECT_FALSE(LoadBody(xBad));
    EXPECT_EQ(Orvan_Blueprint_System::s_pxBlueprintTypes, nullptr);
}

TEST_F(Blueprints, AnUnknownBlueprintVersionReadsNoParameters)
{
    // Its parameters read nothing, so the blueprint after it reads on.
    ASSERT_TRUE(Load({{TYPE, {{5, PARENT, 0, {}}, {4, CHILD, PARENT, {{P_SPEED, 0, {Int(4)}}}}}}}));
    // The blueprint itself is kept and can be found by name; only its parameters are missing.
    const Orvan_Blueprint* pxOld = Get(PARENT);
    ASSERT_NE(pxOld, nullptr);
    Orvan_Value xValue;
    EXPECT_FALSE(pxOld->GetParameterValue(P_SPEED, xValue));
    const Orvan_Blueprint* pxChild = Get(CHILD);
    ASSERT_NE(pxChild, nullptr);
    ASSERT_TRUE(pxChild->GetParameterValue(P_SPEED, xValue));
    EXPECT_EQ(xValue.GetInt(), 4);
}

TEST_F(Blueprints, TheChunkReaderRefusesOtherVersions)
{
    TestDisc xDisc;
    Orvan_FileAccess::Initialise();
    const std::vector<BlueprintGroup> xGroups = {{TYPE, {{4, CHILD, 0, {{P_SPEED, 0, {Int(4)}}}}}}};
    ChunkFileWriter xWriter;
    // Version 1 is refused, but that must not end the load: the chunk behind it is still read and
    // the file as a whole reports success. Each chunk has its own type, so the lookups show which
    // one got in.
    xWriter.AddChunk(Orvan_ChunkID("BLUE"), 1, 0, {}, BlueprintBody({{0x3333, {{4, CHILD, 0, {}}}}}));
    AddBlueprints(xWriter, xGroups);
    xDisc.Write("blue.orv", xWriter.FinishPlainFile());
    EXPECT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile("blue.orv"));
    // File access closes before the checks, so a failed ASSERT cannot leave it open for later
    // tests. The blueprints must not depend on the file once they are loaded.
    Orvan_FileAccess::Shutdown();
    EXPECT_EQ(Get(CHILD, 0x3333), nullptr);
    const Orvan_Blueprint* pxChild = Get(CHILD);
    ASSERT_NE(pxChild, nullptr);
    Orvan_Value xValue;
    ASSERT_TRUE(pxChild->GetParameterValue(P_SPEED, xValue));
    EXPECT_EQ(xValue.GetInt(), 4);
}
