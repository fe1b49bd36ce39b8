/*
 * Checks the static stores that file animations, skins and animation tables by hash. Loading a
 * name twice hands back the first asset, a reset empties the stores, and a table hash is accepted
 * once. Two tests swap a static hook function and must put the saved one back, because later tests
 * use the same pointer.
 */
#include "tests/engine/animation/AnimationTestSupport.h"

namespace
{
using Stores = AnimationTest;

Orvan_Animation_Handler& Handler() { return Orvan_Animation_System::s_xHandler; }
Orvan_AnimTable_Handler& Tables() { return Orvan_AnimTable_System::s_xHandler; }

Orvan_Hierarchy_Skin* NoSkin() { return nullptr; }
int AnswerMinusOne(unsigned int) { return -1; }
int AnswerOne(unsigned int) { return 1; }
int AnswerMinusTwo(unsigned int) { return -2; }
} // namespace

TEST_F(Stores, ASecondLoadOfANameKeepsTheFirstAsset)
{
    Orvan_Hierarchy_Anim* pxFirst = nullptr;
    ASSERT_TRUE(Handler().NewAnimation("chars\\bob\\walk", pxFirst));
    // Marks the first asset, so that the check below can tell that the second load did not
    // reinitialise it.
    pxFirst->m_fDuration = 2.0f;
    Orvan_Hierarchy_Anim* pxSecond = nullptr;
    // The hash folds letter case and the direction of separators.
    EXPECT_FALSE(Handler().NewAnimation("CHARS/Bob/Walk", pxSecond));
    EXPECT_EQ(pxSecond, pxFirst);
    EXPECT_EQ(pxSecond->m_fDuration, 2.0f);
    EXPECT_EQ(Handler().GetNumberOfAnimations(), 1u);
    EXPECT_EQ(Handler().GetAnimationByHash(Orvan_GetHashID("chars\\bob\\walk")), pxFirst);

    Orvan_Hierarchy_Skin* pxSkin = MakeSkin("chars\\bob\\skin");
    Orvan_Hierarchy_Skin* pxAgain = nullptr;
    EXPECT_FALSE(Handler().NewSkin("Chars/Bob/SKIN", pxAgain));
    EXPECT_EQ(pxAgain, pxSkin);
    // The text keeps the spelling of the first load, although lookups ignore case.
    EXPECT_STREQ(pxSkin->GetName().GetText(), "chars\\bob\\skin");
    EXPECT_EQ(pxSkin->GetNameHash(), Orvan_GetHashID("chars\\bob\\skin"));
    EXPECT_EQ(Handler().GetSkin("CHARS\\BOB\\SKIN"), pxSkin);
    EXPECT_EQ(Handler().GetSkinByHash(Orvan_GetHashID("other")), nullptr);
}

TEST_F(Stores, ResetEmptiesAllThreeStores)
{
    Orvan_Hierarchy_Anim* pxAnim = nullptr;
    ASSERT_TRUE(Handler().NewAnimation("a", pxAnim));
    MakeSkin("s");
    Orvan_AnimTable* pxTable = Tables().AddNewTable(77, 2, 3);
    ASSERT_NE(pxTable, nullptr);
    // A loaded grid is freed with its table.
    pxTable->m_appuStates[0] = new u32*[2]{new u32[3]{1, 2, 3}, new u32[3]{4, 5, 6}};
    // A new table has no states, so the count is set by hand. State 0, row 1, column 2 is then the
    // last number of the second row, 6.
    pxTable->m_uNumStates = 1;
    EXPECT_EQ(pxTable->GetAnimHash(0, 1, 2), 6u);

    Orvan_Animation_System::Reset();
    EXPECT_EQ(Handler().GetNumberOfAnimations(), 0u);
    EXPECT_EQ(Handler().GetNumberOfSkins(), 0u);
    EXPECT_EQ(Handler().GetSkin("s"), nullptr);
    EXPECT_EQ(Tables().GetTableByHash(77), nullptr);
    // The names can be loaded again.
    EXPECT_TRUE(Handler().NewAnimation("a", pxAnim));
}

TEST_F(Stores, ATableHashIsAddedOnce)
{
    Orvan_AnimTable* pxTable = Tables().AddNewTable(5, 2, 4);
    ASSERT_NE(pxTable, nullptr);
    EXPECT_EQ(pxTable->m_uNumStates, 0u);
    // Unlike a repeated animation or skin, a repeated table hash gives null and not the existing
    // table, and the new size of 9 by 9 is ignored.
    EXPECT_EQ(Tables().AddNewTable(5, 9, 9), nullptr);
    EXPECT_EQ(Tables().GetTableByHash(5), pxTable);
    EXPECT_EQ(pxTable->m_uRows, 2u);
    EXPECT_EQ(pxTable->m_uColumns, 4u);
    // No grid or flags yet: nothing and the default flags.
    EXPECT_EQ(pxTable->GetAnimHash(0, 0, 0), 0u);
    EXPECT_EQ(pxTable->GetAnimFlags(1, 5, 5), Orvan_AnimTable::s_xDefaultAnimFlags);
}

TEST_F(Stores, TheStateHookAnswersWithMinusOneReadAsZero)
{
    struct Case
    {
        int (*pfnHook)(unsigned int);
        unsigned int uExpected;
    };
    // Just -1 is turned into 0. Another negative answer passes through as unsigned, so -2 becomes
    // 0xFFFFFFFE.
    const Case axCases[] = {{nullptr, 0u}, {AnswerMinusOne, 0u}, {AnswerOne, 1u}, {AnswerMinusTwo, 0xFFFFFFFEu}};
    int (*pfnSaved)(unsigned int) = Orvan_AnimTable_System::s_pfnProjectConvertHashToAnimState;
    EXPECT_EQ(Orvan_AnimTable_System::ConvertHashToAnimState(0x1234), 0u);
    for (const Case& c : axCases)
    {
        Orvan_AnimTable_System::s_pfnProjectConvertHashToAnimState = c.pfnHook;
        EXPECT_EQ(Orvan_AnimTable_System::ConvertHashToAnimState(0x1234), c.uExpected);
    }
    // The checks above are EXPECTs, which do not leave the function on failure, so this line is
    // reached either way.
    Orvan_AnimTable_System::s_pfnProjectConvertHashToAnimState = pfnSaved;
}

TEST_F(Stores, ASkinTheGameCannotMakeIsNotFiled)
{
    Orvan_Hierarchy_Skin* (*pfnSaved)() = Orvan_Hierarchy_System::s_pfnProjectAllocateSkin;
    Orvan_Hierarchy_System::s_pfnProjectAllocateSkin = NoSkin;
    // Starts as a non-null value that is never dereferenced, so the null check proves that NewSkin
    // writes its output even when it fails.
    Orvan_Hierarchy_Skin* pxSkin = reinterpret_cast<Orvan_Hierarchy_Skin*>(1);
    EXPECT_FALSE(Handler().NewSkin("s", pxSkin));
    EXPECT_EQ(pxSkin, nullptr);
    EXPECT_EQ(Handler().GetNumberOfSkins(), 0u);
    Orvan_Hierarchy_System::s_pfnProjectAllocateSkin = pfnSaved;
    // With the allocator back, the same name can be made: the failed attempt left no entry behind.
    EXPECT_NE(MakeSkin("s"), nullptr);
}
