/*
 * Drives the entity system through whole updates and single calls, and checks the order of
 * updates, the destroy list, guids, message delivery, line of sight queries and the event part of
 * an entity's record. Server and client halves are separate objects that may share a guid. The
 * halves write to g_asLog as they run: S and a name for a server update, C for a client update, ~
 * for a deletion, so one comparison checks both what ran and in which order. Destroying a half
 * only marks and queues it; the flush, which Update also performs, deletes it.
 */
#include "engine/cutscene/Orvan_ClientEntity_CutsceneController.h"
#include "engine/entity/Orvan_ClientEntity_LookAtTrigger.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_LOS.h"
#include "game/core/Dosk_ProjectHooks.h"
#include "tests/engine/entity/EntityTestSupport.h"

using namespace EntityTest;
using Strings = std::vector<std::string>;

namespace
{
class EntitySystem : public Fixture
{
};

// Copy of the log without the entries that start with cPrefix. Dropping 'S' leaves the deletions
// when no client half has updated.
Strings Without(const Strings& asLog, char cPrefix)
{
    Strings asOut;
    for (const std::string& s : asLog)
        if (s[0] != cPrefix)
            asOut.push_back(s);
    return asOut;
}
} // namespace

TEST_F(EntitySystem, UpdatesByAscendingClassificationNewestFirstServersBeforeClients)
{
    new Server(5000, 20, "A");
    new Server(5001, 20, "B");
    new Server(5002, 5, "F");
    new Client(5000, 20, "a");
    new Client(5001, 5, "b");
    Frame();
    // F leads with class 5; A and B share class 20, where the newer B goes first. The clients
    // follow by the same rule, although b has a lower class than A and B.
    EXPECT_EQ(g_asLog, (Strings{"SF", "SB", "SA", "Cb", "Ca"}));
}

TEST_F(EntitySystem, ServerHalvesUpdateOnlyOnAServer)
{
    new Server(5000, 20, "A");
    new Client(5000, 20, "a");
    // Without a server message handler the program does not count as a server, and Update passes
    // over the server halves.
    Orvan_Network::s_pfnProject_ServerMessageHandler = nullptr;
    Orvan_Entity_System::Update();
    EXPECT_EQ(g_asLog, (Strings{"Ca"}));
}

TEST_F(EntitySystem, EntityDestroyedDuringTheWalkIsSkippedAndDeletedAtTheFlush)
{
    Server* pxA = new Server(5000, 20, "A");
    Server* pxB = new Server(5001, 20, "B");
    // B updates first (newest first) and destroys A, which must not update.
    pxB->m_fnOnUpdate = [pxA] { pxA->SetAsDestroyed(); };
    Orvan_Entity_System::Update();
    // A is missing as an update but present as a deletion: the mark takes effect at once, the
    // delete waits until the walk is over.
    EXPECT_EQ(g_asLog, (Strings{"SB", "~A"}));
    EXPECT_EQ(Orvan_Entity_Server::s_xList.Find(5000), nullptr);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.Find(5001), pxB);
}

TEST_F(EntitySystem, SeventeenDestroysInOneFrameDeleteAllSeventeen)
{
    for (u32 i = 0; i < 17; ++i)
        (new Server(6000 + i, 7, std::to_string(i)))->SetAsDestroyed();
    Orvan_Entity_System::Update();
    EXPECT_EQ(Without(g_asLog, 'S').size(), 17u);
    EXPECT_TRUE(Orvan_Entity_Server::s_xList.GetHashed().IsEmpty());
    EXPECT_EQ(Orvan_Entity_System::GetDestroyListLength(), 0u);
}

TEST_F(EntitySystem, DestructorsThatDestroyOrDeleteOthersDuringTheFlush)
{
    Server* pxA = new Server(5000, 3, "A");
    Server* pxB = new Server(5001, 3, "B");
    Server* pxC = new Server(5002, 3, "C");
    // A's destructor destroys B: both go in the same flush.
    pxA->m_fnOnDelete = [pxB] { pxB->SetAsDestroyed(); };
    // C is queued, and deleted outright by D's destructor: it must not be
    // deleted a second time.
    Server* pxD = new Server(5003, 3, "D");
    // The queue is now filled in the order C, D, A; B joins it only during the flush.
    pxC->SetAsDestroyed();
    pxD->m_fnOnDelete = [pxC] { delete pxC; };
    pxD->SetAsDestroyed();
    pxA->SetAsDestroyed();
    // The flush takes the last entry first. A goes and its destructor queues B, which goes next;
    // then D, whose destructor deletes C. C's own queue entry must be gone by then, or it would be
    // deleted twice.
    Orvan_Entity_System::FlushDestroyList();
    EXPECT_EQ(g_asLog, (Strings{"~A", "~B", "~D", "~C"}));
    EXPECT_TRUE(Orvan_Entity_Server::s_xList.GetHashed().IsEmpty());
}

TEST_F(EntitySystem, ClientHalfThatJoinedTwiceLeavesNoEntryBehind)
{
    struct Twice : Orvan_Entity_Client
    {
        Twice() : Orvan_Entity_Client(5000)
        {
            SetClassification(4);
            AddToUpdateableList();
            AddToUpdateableList();
        }
        // One call has to take out both entries. An entry left behind would point to a deleted
        // object at the next walk.
        ~Twice() override { RemoveFromUpdateableList(false); }
    };
    Twice* pxTwice = new Twice;
    pxTwice->SetAsDestroyed();
    Orvan_Entity_System::Update();
    // The deleted half must not be walked again.
    Orvan_Entity_System::Update();
    EXPECT_TRUE(Orvan_Entity_Client::s_xUpdateableList.IsEmpty());
}

TEST_F(EntitySystem, SetAsDestroyedTwiceQueuesOnce)
{
    Server* pxA = new Server(5000, 3, "A");
    pxA->SetAsDestroyed();
    pxA->SetAsDestroyed();
    // A second entry for the same half would have the flush delete it twice.
    EXPECT_EQ(Orvan_Entity_System::GetDestroyListLength(), 1u);
}

TEST_F(EntitySystem, RunTimeGuidsRestartAtEveryReset)
{
    // 999 stands for no guid, so the server half is given the first run-time one. The 5000 below
    // is kept as passed and uses up no run-time guid.
    Server* pxA = new Server(999, 3);
    EXPECT_EQ(pxA->GetGUID(), 200000u);
    EXPECT_EQ((new Server(5000, 3))->GetGUID(), 5000u);
    Orvan_Entity_System::RegisterGameCreatedGuid(250000);
    EXPECT_EQ(Orvan_Entity_System::GetCreatedByGameGuid(), 250001u);
    // Registering a guid below the counter must not pull it back: the next one is 250002, not 101.
    Orvan_Entity_System::RegisterGameCreatedGuid(100);
    EXPECT_EQ(Orvan_Entity_System::GetCreatedByGameGuid(), 250002u);
    Orvan_Entity_System::Reset();
    EXPECT_EQ(Orvan_Entity_System::GetCreatedByGameGuid(), 200000u);
    EXPECT_TRUE(Orvan_Entity_Server::s_xList.GetHashed().IsEmpty());
}

TEST_F(EntitySystem, DefaultClientHalfTakesThePendingGuidOnce)
{
    struct Plain : Orvan_Entity_Client
    {
    };
    Orvan_Entity_System::NextClientGuid = 1234;
    Plain* pxFirst = new Plain;
    EXPECT_EQ(pxFirst->GetGUID(), 1234u);
    EXPECT_EQ(Orvan_Entity_System::NextClientGuid, 999u);
    Plain* pxSecond = new Plain;
    // The pending guid fell back to 999 when the first half took it. Unlike a server half, a
    // client half keeps 999 and is not given a run-time guid.
    EXPECT_EQ(pxSecond->GetGUID(), 999u);
}

TEST_F(EntitySystem, ServerHalfCreatedDuringTheWalkWaitsForTheNextFrame)
{
    Server* pxA = new Server(5000, 5, "A");
    // N has class 30 and would sort after A, so a walk that took in new entries would still reach
    // it in this frame.
    pxA->m_fnOnUpdate = [pxA] {
        new Server(5001, 30, "N");
        pxA->m_fnOnUpdate = nullptr;
    };
    Orvan_Entity_System::Update();
    EXPECT_EQ(g_asLog, (Strings{"SA"}));
    g_asLog.clear();
    Orvan_Entity_System::Update();
    EXPECT_EQ(g_asLog, (Strings{"SA", "SN"}));
}

TEST_F(EntitySystem, RemovedAndAddedAgainInOneWalkUpdatesOnce)
{
    Server* pxA = new Server(5000, 5, "A");
    Server* pxB = new Server(5001, 9, "B");
    // B has class 9 and comes after A, so it leaves and rejoins the list before its turn. It was
    // there when the walk began and so still updates in this frame, unlike a newly created half,
    // and only once.
    pxA->m_fnOnUpdate = [pxB] {
        pxB->SetNeverUpdates(true);
        pxB->SetNeverUpdates(false);
    };
    Orvan_Entity_System::Update();
    Orvan_Entity_System::Update();
    EXPECT_EQ(g_asLog, (Strings{"SA", "SB", "SA", "SB"}));
}

TEST_F(EntitySystem, SetNeverUpdatesFalseAddsAtMostOneEntryPerGuid)
{
    new Server(5000, 5, "A");
    Server* pxTwin = new Server(5000, 6, "T");
    pxTwin->SetNeverUpdates(true);
    // A already holds the entry for guid 5000, so the twin is not let back in and only A updates.
    pxTwin->SetNeverUpdates(false);
    Orvan_Entity_System::Update();
    EXPECT_EQ(g_asLog, (Strings{"SA"}));
}

TEST_F(EntitySystem, DestroyMessageToAServerHalfReachesItsClientHalf)
{
    Server* pxServer = new Server(5000, 20, "A");
    Client* pxClient = new Client(5000, 20, "a");
    Orvan_Message* pxMessage = Make(2, 5000, 999);
    ASSERT_TRUE(Orvan_Network::Send(pxMessage, true, true));
    EXPECT_TRUE(pxServer->IsDestroyed());
    ASSERT_EQ(pxClient->m_axReceived.size(), 1u);
    const Orvan_Message& rxToClient = pxClient->m_axReceived[0];
    EXPECT_EQ(rxToClient.uType, 2u);
    EXPECT_EQ(rxToClient.uDestination, 2u);
    // Client halves are found by the sender's guid, so the server half has to send this under its
    // own guid for the message to reach its counterpart.
    EXPECT_EQ(rxToClient.uSender, 5000u);
    EXPECT_TRUE(rxToClient.IsGuaranteed());
    EXPECT_TRUE(pxClient->IsDestroyed());
    Orvan_Entity_System::FlushDestroyList();
    EXPECT_EQ(g_asLog, (Strings{"~a", "~A"}));
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), 0u);
}

TEST_F(EntitySystem, DestroyWithAnEmptyPoolStillDestroysTheServerHalf)
{
    Server* pxServer = new Server(5000, 20, "A");
    Client* pxClient = new Client(5000, 20, "a");
    Orvan_Message xMessage{};
    xMessage.uType = 2;
    std::vector<Orvan_Message*> apxHeld;
    // Takes messages until the pool has none left, so that the server half cannot get one to tell
    // its client half.
    while (Orvan_Message* p = Orvan_Network::CreateMessage(1, 0, 0, nullptr))
        apxHeld.push_back(p);
    // The message lives on the stack, because the pool has nothing left to give.
    EXPECT_TRUE(pxServer->HandleMessage(&xMessage));
    EXPECT_TRUE(pxServer->IsDestroyed());
    // The client half was never told and stays alive; the server half must not wait for that
    // message to go out.
    EXPECT_FALSE(pxClient->IsDestroyed());
    for (Orvan_Message* p : apxHeld)
        Orvan_Network::DestroyMessage(p);
}

TEST_F(EntitySystem, ClientCreateEntityTable)
{
    // One row per message from a sender without a client half: whether delivery counts as handled,
    // and whether it makes a half. The two differ: type 2 is handled but creates nothing, while
    // type 500 is not handled at all.
    struct Case
    {
        u16 uType;
        u16 uClassification;
        bool bHandled;
        bool bCreates;
    };
    // Types 3 and 4 of any class are taken first by the game's creation hook.
    const Case axCases[] = {
        {2, 0, true, false},    {3, 10, true, false},   {4, 33, true, false},   {3, 11, true, false},
        {27, 0, true, false},   {28, 0, true, false},   {91, 35, true, true},   {91, 36, false, false},
        {99, 0, true, true},    {100, 0, true, true},   {102, 0, true, false},  {106, 0, true, false},
        {108, 0, true, false},  {127, 33, true, false}, {127, 34, false, false}, {500, 0, false, false},
    };
    // Has to come before the loop, since the rows of types 3 and 4 rely on the installed hook.
    Dosk_ProjectHooks::Install();
    u32 uSender = 7000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.uType << " classification " << c.uClassification);
        Orvan_Message xMessage{};
        xMessage.uType = c.uType;
        xMessage.uClassification = c.uClassification;
        xMessage.uDestination = 2;
        // A new sender for each row, so that Find below can only return a half made by that row.
        xMessage.uSender = ++uSender;
        EXPECT_EQ(Orvan_Entity_System::DeliverMessageToClientEntity(&xMessage), c.bHandled);
        Orvan_Entity_Client* pxMade = Orvan_Entity_Client::s_xList.Find(uSender);
        EXPECT_EQ(pxMade != nullptr, c.bCreates);
        if (pxMade && c.uType == 91)
        {
            EXPECT_NE(dynamic_cast<Orvan_ClientEntity_LookAtTrigger*>(pxMade), nullptr);
        }
        if (pxMade && c.uType != 91)
        {
            EXPECT_NE(dynamic_cast<Orvan_ClientEntity_CutsceneController*>(pxMade), nullptr);
        }
        // A guid left pending would be taken by the next client half built without one.
        EXPECT_EQ(Orvan_Entity_System::NextClientGuid, 999u);
    }
}

TEST_F(EntitySystem, DestroyedClientHalfDropsButCountsAsDelivered)
{
    Client* pxClient = new Client(5000, 20, "a");
    pxClient->SetAsDestroyed();
    Orvan_Message xMessage{};
    xMessage.uType = 500;
    xMessage.uSender = 5000;
    // The half stays in the list until the flush and swallows the message. True keeps the sender
    // from being treated as unknown, which could create a second half.
    EXPECT_TRUE(Orvan_Entity_System::DeliverMessageToClientEntity(&xMessage));
    EXPECT_TRUE(pxClient->m_axReceived.empty());
}

TEST_F(EntitySystem, NoClientHalfIsCreatedWhileEveryEntityIsDeleted)
{
    Server* pxServer = new Server(5000, 20, "A");
    // Starts as true so that the test also fails if the destructor hook never runs.
    bool bDelivered = true;
    pxServer->m_fnOnDelete = [&bDelivered] {
        Orvan_Message xMessage{};
        // Type 99 creates a client half at other times, as the table test shows; here it must be
        // refused, or a new half would appear in the middle of the reset.
        xMessage.uType = 99;
        xMessage.uSender = 8000;
        bDelivered = Orvan_Entity_System::DeliverMessageToClientEntity(&xMessage);
    };
    Orvan_Entity_System::Reset();
    EXPECT_FALSE(bDelivered);
    EXPECT_EQ(Orvan_Entity_Client::s_xList.Find(8000), nullptr);
}

TEST_F(EntitySystem, ResetAlsoDeletesHalvesThatNeverGotAClassification)
{
    // Class 0 means no classification yet: these halves are in no update list, so the update logs
    // nothing, but Reset must still find them.
    Server* pxA = new Server(5000, 0, "A");
    new Client(5000, 0, "a");
    Orvan_Entity_System::Update();
    EXPECT_TRUE(g_asLog.empty());
    (void)pxA;
    Orvan_Entity_System::Reset();
    EXPECT_EQ(g_asLog, (Strings{"~a", "~A"}));
}

TEST_F(EntitySystem, MessagesToServerHalvesAndPlayers)
{
    Server* pxServer = new Server(5000, 20, "A");
    // Players passed 999 get guids from a range of their own that starts at 1000.
    Player xFirst(999);
    Player xSecond(999);
    EXPECT_EQ(xFirst.GetGUID(), 1000u);
    EXPECT_EQ(xSecond.GetGUID(), 1001u);

    Orvan_Message xMessage{};
    xMessage.uType = 500;
    xMessage.uDestination = 5000;
    EXPECT_TRUE(Orvan_Entity_System::DeliverMessageToServerEntity(&xMessage));
    EXPECT_EQ(pxServer->m_axReceived.size(), 1u);
    xMessage.uDestination = 5001;
    EXPECT_FALSE(Orvan_Entity_System::DeliverMessageToServerEntity(&xMessage));
    pxServer->SetAsDestroyed();
    xMessage.uDestination = 5000;
    // A destroyed server half counts as not delivered, where a destroyed client half counts as
    // delivered.
    EXPECT_FALSE(Orvan_Entity_System::DeliverMessageToServerEntity(&xMessage));

    // The sender is the second player, so only the first gets the message.
    xMessage.uSender = 1001;
    EXPECT_TRUE(Orvan_Entity_System::DeliverMessageToOtherPlayers(&xMessage));
    EXPECT_EQ(xFirst.m_axReceived.size(), 1u);
    EXPECT_TRUE(xSecond.m_axReceived.empty());
}

TEST_F(EntitySystem, GameHookTakesServerMessagesFirst)
{
    Server* pxServer = new Server(5000, 20, "A");
    // The hook is asked first and true ends the delivery. No entity has guid 2030, so only the
    // hook can account for that success; for 5000 it returns false and the normal lookup goes on.
    Orvan_Entity_System::s_pfnProjectDeliverMessageToServerEntity = [](const Orvan_Message* p) {
        return p->uDestination == 2030;
    };
    Orvan_Message xMessage{};
    xMessage.uType = 500;
    xMessage.uDestination = 2030;
    EXPECT_TRUE(Orvan_Entity_System::DeliverMessageToServerEntity(&xMessage));
    xMessage.uDestination = 5000;
    EXPECT_TRUE(Orvan_Entity_System::DeliverMessageToServerEntity(&xMessage));
    EXPECT_EQ(pxServer->m_axReceived.size(), 1u);
    // The hook is static and would otherwise stay in place for the tests that follow.
    Orvan_Entity_System::s_pfnProjectDeliverMessageToServerEntity = nullptr;
}

namespace
{
// Reports a hit on every query and counts the queries, which shows which entities were asked.
class Seen : public Orvan_Entity_Renderable
{
public:
    void Render() override {}
    bool LOSTest(const Orvan_LOS_InputData*, Orvan_LOS_OutputData* pxOutput) override
    {
        pxOutput->m_uGUID = GetGUID();
        ++m_iTests;
        return true;
    }
    int m_iTests = 0;
};
} // namespace

TEST_F(EntitySystem, FindEntityInLOSSkipsOnlyTheExcludedGuid)
{
    Orvan_Entity_System::NextClientGuid = 5000;
    Seen* pxA = new Seen;
    pxA->SetClassification(4);
    Orvan_Entity_System::NextClientGuid = 5001;
    Seen* pxB = new Seen;
    pxB->SetClassification(4);
    Orvan_LOS_InputData xInput;
    Orvan_LOS_OutputData xOutput;
    xInput.Initialise({0, 0, 0}, {0, 0, 1}, 5000, 1.0f);
    Orvan_Entity_System::FindEntityInLOS(&xInput, &xOutput);
    EXPECT_EQ(pxA->m_iTests, 0);
    EXPECT_EQ(pxB->m_iTests, 1);
    // 999 excludes nobody. Both are asked although both report a hit, so the search does not end
    // at the first one.
    xInput.Initialise({0, 0, 0}, {0, 0, 1}, 999, 1.0f);
    Orvan_Entity_System::FindEntityInLOS(&xInput, &xOutput);
    EXPECT_EQ(pxA->m_iTests, 1);
    EXPECT_EQ(pxB->m_iTests, 2);
    Orvan_Entity_System::FindEntityInLOS(nullptr, &xOutput);
}

namespace
{
class Solid : public Orvan_ServerEntity_PhysicalObject
{
public:
    // Orvan_Entity_Server is a virtual base, so the most derived class has to construct it and
    // pass the guid itself.
    explicit Solid(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0) {}
    bool LOSTest(const Orvan_LOS_InputData*, Orvan_LOS_OutputData*) const override
    {
        ++m_iTests;
        return false;
    }
    mutable int m_iTests = 0;
};
} // namespace

TEST_F(EntitySystem, FindEntityInLOSWithoutClientHalvesAsksPhysicalObjects)
{
    Solid* pxSolid = new Solid(5000);
    // Without a client message handler there are no client halves to ask, so the query goes to the
    // server's physical objects.
    Orvan_Network::s_pfnProject_ClientMessageHandler = nullptr;
    Orvan_LOS_InputData xInput;
    Orvan_LOS_OutputData xOutput;
    xInput.Initialise({0, 0, 0}, {0, 0, 1}, 999, 1.0f);
    Orvan_Entity_System::FindEntityInLOS(&xInput, &xOutput);
    EXPECT_EQ(pxSolid->m_iTests, 1);
}

TEST_F(EntitySystem, ServerPartOfTheChunkBuffer)
{
    // Three events: 3 -> block 4, 3 -> none, 7 -> block 9.
    const u8 aucPart[] = {0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 0, 4, 0, 3, 0xFF, 0xFF, 0, 7, 0, 9};
    Server* pxA = new Server(5000, 3);
    const char* pcAt = reinterpret_cast<const char*>(aucPart);
    // The cursor is passed by reference and moves past what was read: 8 bytes up to and including
    // the count, then 3 events of 4 bytes, 20 in all. Numbers are big-endian.
    EXPECT_TRUE(pxA->InitialiseFromChunkBuffer(pcAt, pcAt + sizeof(aucPart)));
    EXPECT_EQ(pcAt, reinterpret_cast<const char*>(aucPart) + 20);
    ASSERT_EQ(pxA->GetEventCount(), 3);
    EXPECT_EQ(pxA->GetEvents()[1].uBlock, 65535u);
    EXPECT_EQ(pxA->GetChunkBufferSize(), 20u);

    char acOut[20];
    char* pcOut = acOut;
    pxA->FillInChunkBuffer(pcOut);
    EXPECT_EQ(pcOut, acOut + 20);
    EXPECT_EQ(0, std::memcmp(acOut, aucPart, 20));

    // A count that overruns the chunk leaves the entity as it was.
    const u8 aucBad[] = {0, 0, 0, 0, 0, 0, 0, 9, 0, 3, 0, 4};
    pcAt = reinterpret_cast<const char*>(aucBad);
    // A count of 9 needs 8 + 36 = 44 bytes, and only 12 are there. The count is checked before
    // anything is stored, so the cursor and the three old events stay as they were.
    EXPECT_FALSE(pxA->InitialiseFromChunkBuffer(pcAt, pcAt + sizeof(aucBad)));
    EXPECT_EQ(pcAt, reinterpret_cast<const char*>(aucBad));
    EXPECT_EQ(pxA->GetEventCount(), 3);

    // A count of 0 keeps no events.
    const u8 aucNone[] = {0, 0, 0, 0, 0, 0, 0, 0};
    pcAt = reinterpret_cast<const char*>(aucNone);
    EXPECT_TRUE(pxA->InitialiseFromChunkBuffer(pcAt, pcAt + sizeof(aucNone)));
    EXPECT_EQ(pxA->GetEventCount(), 0);
}
