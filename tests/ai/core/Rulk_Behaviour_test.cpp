#include "ai/core/Rulk_Behaviour.h"
#include "ai/core/Rulk_Brain.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_asCalls;

// A behaviour that logs its virtual calls and answers as scripted.
class Spy : public Rulk_Behaviour
{
public:
    Spy(const char* pszName, u32 uType = 1000, bool bActivates = true)
        : Rulk_Behaviour(uType), m_sName(pszName), m_bActivates(bActivates)
    {
    }
    bool Activate() override { return Log("Activate"), m_bActivates; }
    void Deactivate() override { Log("Deactivate"); }
    void Pause() override { Log("Pause"); }
    void Unpause() override { Log("Unpause"); }
    void Update(float) override { Log("Update"); }
    void PerFrameUpdate(float) override { Log("PerFrame"); }
    bool HandleMessage(const Orvan_Message*) override { return Log("Message"), m_bTakes; }

    void Log(const char* pszWhat) { g_asCalls.push_back(m_sName + "." + pszWhat); }
    std::string m_sName;
    bool m_bActivates;
    bool m_bTakes = false;
};

std::vector<std::string> Calls()
{
    std::vector<std::string> x;
    x.swap(g_asCalls);
    return x;
}

// Each case starts with an empty log, whatever the cases before it logged.
class BehaviourTree : public ::testing::Test
{
protected:
    void SetUp() override { g_asCalls.clear(); }
};
} // namespace

TEST_F(BehaviourTree, ActivationWalks)
{
    // A parent whose Activate fails leaves its children alone and keeps its
    // active bit; a failing second child still lets the third activate.
    Spy xParent("P"), xA("A"), xB("B", 1000, false), xC("C");
    xParent.LinkChild(&xA);
    xParent.LinkChild(&xB);
    xParent.LinkChild(&xC);
    EXPECT_FALSE(xParent.DoActivate());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"P.Activate", "A.Activate", "B.Activate", "C.Activate"}));
    EXPECT_TRUE(xA.IsActive() && xC.IsActive() && xB.IsActive());
    // Active already: nothing is called again.
    EXPECT_TRUE(xParent.DoActivate());
    EXPECT_TRUE(Calls().empty());

    Spy xFailing("F", 1000, false), xChild("K");
    xFailing.LinkChild(&xChild);
    EXPECT_FALSE(xFailing.DoActivate());
    EXPECT_TRUE(xFailing.IsActive());
    EXPECT_FALSE(xChild.IsActive());
    EXPECT_EQ(Calls(), std::vector<std::string>{"F.Activate"});
}

TEST_F(BehaviourTree, PauseUpdateAndDeactivateOrders)
{
    Spy xParent("P"), xA("A"), xB("B"), xC("C"), xGrandchild("G");
    xParent.LinkChild(&xA);
    xParent.LinkChild(&xB);
    xParent.LinkChild(&xC);
    xA.LinkChild(&xGrandchild);
    ASSERT_TRUE(xParent.DoActivate());
    xB.DoPause();
    Calls();
    // Children first; the paused second child is skipped with its subtree.
    xParent.DoUpdate(0.1f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"G.Update", "A.Update", "C.Update", "P.Update"}));
    xParent.DoPause();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"G.Pause", "A.Pause", "C.Pause", "P.Pause"}));
    // Activating an active behaviour, paused or not, does nothing; unpausing
    // goes top-down and takes the child paused on its own too.
    EXPECT_TRUE(xParent.DoActivate());
    EXPECT_TRUE(Calls().empty());
    xParent.DoUnpause();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"P.Unpause", "A.Unpause", "G.Unpause", "B.Unpause", "C.Unpause"}));
    xParent.DoDeactivate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"G.Deactivate", "A.Deactivate", "B.Deactivate", "C.Deactivate",
                                                 "P.Deactivate"}));
    EXPECT_FALSE(xParent.IsActive() || xB.IsPaused());
}

TEST_F(BehaviourTree, MessagesReachTheWholeActiveSubtree)
{
    Spy xParent("P"), xA("A"), xB("B");
    xParent.LinkChild(&xA);
    xParent.LinkChild(&xB);
    xA.m_bTakes = true;
    Orvan_Message xMessage = {};
    // Inactive and not forced: nobody sees it, also not the children.
    EXPECT_FALSE(xParent.DoHandleMessage(&xMessage, false));
    EXPECT_TRUE(Calls().empty());
    // Forced: the parent first, then every child even after one took it.
    EXPECT_TRUE(xParent.DoHandleMessage(&xMessage, true));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"P.Message", "A.Message", "B.Message"}));
}

TEST_F(BehaviourTree, SearchesAndEdits)
{
    Spy xRoot("R", 1), xA("A", 2), xB("B", 3), xDeep("D", 1000), xDirect("E", 1000);
    xRoot.LinkChild(&xA);
    xRoot.LinkChild(&xB);
    xA.LinkChild(&xDeep);
    EXPECT_EQ(xRoot.GetChildWithType(&xRoot, 1000, false), nullptr);
    EXPECT_EQ(xRoot.GetChildWithType(&xRoot, 1000, true), &xDeep);
    // A direct child wins over a deeper one.
    xRoot.LinkChild(&xDirect);
    EXPECT_EQ(xRoot.GetChildWithType(&xRoot, 1000, true), &xDirect);
    EXPECT_EQ(xRoot.UnlinkChildWithType(&xRoot, 1000, true), &xDirect);
    EXPECT_TRUE(xRoot.UnlinkChild(&xDeep));
    EXPECT_FALSE(xRoot.UnlinkChild(&xDeep));
    EXPECT_EQ(xA.GetFirstChild(), nullptr);
    EXPECT_EQ(xA.GetSiblingWithType(3), &xB);
}

TEST_F(BehaviourTree, RecordKeepsTheTypeAndIdsNeverRepeat)
{
    const u32 uFirst = Rulk_Brain::s_uCurrentBehaviourID + 1;
    Spy xMelee("M", 1000), xGuard("G", 1004);
    EXPECT_EQ(xMelee.GetUniqueID(), uFirst);
    EXPECT_EQ(xGuard.GetUniqueID(), uFirst + 1);
    xMelee.DoActivate();
    xMelee.SetFinished();
    u8 aucBytes[8] = {};
    Orvan_RecordCodec xWriter = Orvan_RecordCodec::Writer(aucBytes, aucBytes + 8);
    xMelee.DescribeRecord(xWriter);
    ASSERT_TRUE(xWriter.Ok());
    EXPECT_EQ(Orvan_BE_ReadI32(aucBytes), 1);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(aucBytes, aucBytes + 8);
    xGuard.DescribeRecord(xReader);
    EXPECT_EQ(xGuard.GetType(), 1004u);
    EXPECT_TRUE(xGuard.IsActive() && xGuard.IsFinished());
    // Another version leaves the flags as they are.
    Orvan_BE_WriteI32(aucBytes, 2);
    Spy xOther("O", 1001);
    Orvan_RecordCodec xOldReader = Orvan_RecordCodec::Reader(aucBytes, aucBytes + 8);
    xOther.DescribeRecord(xOldReader);
    EXPECT_EQ(xOther.GetFlags(), 1001u | Rulk_Behaviour::FLAG_MADE);
}
