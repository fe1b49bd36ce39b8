/*
 * Runs the network layer inside one process and checks where messages go, who releases them and
 * what is reported on the console. Messages come from a fixed pool, pass through Send or Forward,
 * and are delivered before the call returns to handlers, players and entity halves that record
 * what they got. The tests compare those records and often the pool's count of messages in use,
 * which must be back at zero once the owner has let go. Clock, console and connection state are
 * shared, so a test sets or drains them before relying on them.
 */
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/sound/Orvan_Music_System.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/support/ConsoleCapture.h"

using namespace EntityTest;

namespace
{
// Adds the music system to the shared fixture, because the engine's own client handling of message
// 114 changes the current track.
class Network : public Fixture
{
protected:
    // The music player's slots, without streams.
    void SetUp() override
    {
        // The base comes up first and goes down last, so the music system lives wholly inside the
        // fixture's lifetime.
        Fixture::SetUp();
        Orvan_Music_System::Initialise();
    }
    void TearDown() override
    {
        Orvan_Music_System::Shutdown();
        Fixture::TearDown();
    }
};

// Decimal 32769, as the pool's diagnostic prints it. It is a game type, so client delivery goes on
// to the game's handler.
constexpr u16 GAME_TYPE = 0x8001;
} // namespace

TEST_F(Network, PoolHoldsAThousandMessages)
{
    std::vector<Orvan_Message*> apxHeld;
    for (int i = 0; i < 1000; ++i)
    {
        Orvan_Message* p = Orvan_Network::CreateMessage(GAME_TYPE, 0, 0, nullptr);
        ASSERT_NE(p, nullptr);
        apxHeld.push_back(p);
    }
    // Refused when empty, said once for a run of refusals and again once
    // the pool has had room in between.
    const std::string szEmpty = "Network: the message pool is exhausted (1000 messages in use); message type 32769 not sent";
    // Drops what was printed earlier, so the next read holds only what the two refusals print.
    NewConsoleLines();
    EXPECT_EQ(Orvan_Network::CreateMessage(GAME_TYPE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(Orvan_Network::CreateMessage(GAME_TYPE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{szEmpty});
    Orvan_Network::DestroyMessage(apxHeld.back());
    // Taking the released message fills the pool again, but this success re-arms the diagnostic,
    // so the next refusal is printed anew.
    apxHeld.back() = Orvan_Network::CreateMessage(GAME_TYPE, 0, 0, nullptr);
    EXPECT_NE(apxHeld.back(), nullptr);
    EXPECT_EQ(Orvan_Network::CreateMessage(GAME_TYPE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{szEmpty});
    for (Orvan_Message* p : apxHeld)
        Orvan_Network::DestroyMessage(p);
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), 0u);
}

TEST_F(Network, SharedPayloadBufferGoesToOneMessageAtATime)
{
    // The first message takes the shared buffer; while it is held, the second gets a separate one.
    // Both report owning their data, so OwnsData does not tell the two kinds apart.
    Orvan_Message* pxFirst = Orvan_Network::CreateMessage(GAME_TYPE, 16, 0, nullptr);
    Orvan_Message* pxSecond = Orvan_Network::CreateMessage(GAME_TYPE, 16, 0, nullptr);
    ASSERT_TRUE(pxFirst && pxSecond);
    EXPECT_NE(pxFirst->pData, pxSecond->pData);
    EXPECT_TRUE(pxFirst->OwnsData() && pxSecond->OwnsData());
    void* pShared = pxFirst->pData;
    Orvan_Network::DestroyMessage(pxFirst);
    // 1024 bytes is the largest payload that still goes into the shared buffer, which is free
    // again after pxFirst's release.
    Orvan_Message* pxThird = Orvan_Network::CreateMessage(GAME_TYPE, 1024, 0, nullptr);
    EXPECT_EQ(pxThird->pData, pShared);
    Orvan_Network::DestroyMessage(pxThird);

    // One byte over the limit: the shared buffer is free at this point, yet a separate one is
    // used.
    Orvan_Message* pxLarge = Orvan_Network::CreateMessage(GAME_TYPE, 1025, 0, nullptr);
    EXPECT_NE(pxLarge->pData, pShared);
    // New payloads are zero-filled.
    for (u32 i = 0; i < 1025; ++i)
        ASSERT_EQ(pxLarge->GetData()[i], 0);
    Orvan_Network::DestroyMessage(pxLarge);
    Orvan_Network::DestroyMessage(pxSecond);

    // A given payload is used as it is and never owned.
    u8 aucMine[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Orvan_Message* pxGiven = Orvan_Network::CreateMessage(GAME_TYPE, 8, 0, aucMine);
    EXPECT_EQ(pxGiven->pData, aucMine);
    EXPECT_FALSE(pxGiven->OwnsData());
    Orvan_Network::DestroyMessage(pxGiven);
    // Release neither frees nor clears a borrowed payload.
    EXPECT_EQ(aucMine[0], 1);
}

namespace
{
// Who received a message sent to one routing code.
struct Receivers
{
    // bClientHalf covers only the half whose GUID equals the sender's.
    bool bServerHandler, bClientHandler, bClientHalf, bPlayer1000, bPlayer1001;
    // Lets one EXPECT_EQ compare all five answers; operator<< names them when a row fails.
    bool operator==(const Receivers&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Receivers& r)
{
    return os << "{server " << r.bServerHandler << ", client " << r.bClientHandler << ", half " << r.bClientHalf
              << ", p1000 " << r.bPlayer1000 << ", p1001 " << r.bPlayer1001 << "}";
}
} // namespace

TEST_F(Network, RoutingInTheGamesSetUp)
{
    // Order matters: the table expects the first player built to answer as 1000 and the second as
    // 1001.
    Player xFirst(999);
    Player xSecond(999);
    Client* pxHalf1000 = new Client(1000, 1, "h0");
    Client* pxHalf1001 = new Client(1001, 1, "h1");
    Client* pxHalf200001 = new Client(200001, 1, "hx");
    Server* pxTarget = new Server(5000, 1, "T");

    struct Case
    {
        u32 uDestination;
        u32 uSender;
        Receivers xExpected;
    };
    // Read by code: 0 reaches the server handler, 1 and 8 the client handler, 7 both, 2 the
    // sender's client half, 3 and 4 the sending player, 5 both players, 6 the player who is not
    // the sender, 9 nobody. Codes 10 and 11 are opposites: 10 reaches the client handler for
    // sender 200001 but not for 1000 and 1001, and 11 the other way round.
    const Case axCases[] = {
        {0, 200001, {true, false, false, false, false}},   {1, 200001, {false, true, false, false, false}},
        {2, 200001, {false, false, true, false, false}},   {3, 1000, {false, false, false, true, false}},
        {3, 1001, {false, false, false, false, true}},     {3, 200001, {false, false, false, false, false}},
        {4, 1001, {false, false, false, false, true}},     {4, 200001, {false, false, false, false, false}},
        {5, 200001, {false, false, false, true, true}},    {6, 1000, {false, false, false, false, true}},
        {7, 200001, {true, true, false, false, false}},    {8, 200001, {false, true, false, false, false}},
        {9, 200001, {false, false, false, false, false}},  {10, 1000, {false, false, false, false, false}},
        {10, 1001, {false, false, false, false, false}},   {10, 200001, {false, true, false, false, false}},
        {11, 1000, {false, true, false, false, false}},    {11, 1001, {false, true, false, false, false}},
        {11, 200001, {false, false, false, false, false}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.uDestination << " sender " << c.uSender);
        // A non-empty list counts as received, so leftovers from the row before would pass for
        // deliveries.
        g_axServerHandled.clear();
        g_axClientHandled.clear();
        for (Client* p : {pxHalf1000, pxHalf1001, pxHalf200001})
            p->m_axReceived.clear();
        xFirst.m_axReceived.clear();
        xSecond.m_axReceived.clear();

        // The second argument asks for release after delivery, the third for a time stamp.
        ASSERT_TRUE(Orvan_Network::Send(Make(GAME_TYPE, c.uDestination, c.uSender), true, true));
        const Client* pxSendersHalf = c.uSender == 1000 ? pxHalf1000 : c.uSender == 1001 ? pxHalf1001 : pxHalf200001;
        const Receivers xGot{!g_axServerHandled.empty(), !g_axClientHandled.empty(),
                             !pxSendersHalf->m_axReceived.empty(), !xFirst.m_axReceived.empty(),
                             !xSecond.m_axReceived.empty()};
        EXPECT_EQ(xGot, c.xExpected);
        EXPECT_EQ(Orvan_Network::GetMessagesInUse(), 0u);
    }

    // A GUID above the codes reaches that server half.
    ASSERT_TRUE(Orvan_Network::Send(Make(GAME_TYPE, 5000, 200001), true, true));
    EXPECT_EQ(pxTarget->m_axReceived.size(), 1u);
}

TEST_F(Network, CodesThatReleaseAfterLocalDeliveryWhateverTheCallerAsked)
{
    // Release is not requested, yet nothing stays in use: after Send with one of these codes the
    // caller must not touch or destroy the message. Code 5 below obeys the argument, so pxKept is
    // still the caller's to destroy.
    for (u32 uCode : {7u, 8u, 11u})
    {
        Orvan_Network::Send(Make(GAME_TYPE, uCode, 1000), false, true);
        EXPECT_EQ(Orvan_Network::GetMessagesInUse(), 0u) << "code " << uCode;
    }
    Orvan_Message* pxKept = Make(GAME_TYPE, 5, 1000);
    Orvan_Network::Send(pxKept, false, true);
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), 1u);
    Orvan_Network::DestroyMessage(pxKept);
}

TEST_F(Network, StampOnlyWhenAsked)
{
    Orvan_Timers::s_fServerAbsoluteTime = 12.5f;
    Orvan_Message* pxMessage = Make(GAME_TYPE, 1, 999);
    pxMessage->fTime = 3.0f;
    // Must not release, since the same message goes out again below. Its own time of 3.0 passes
    // through; the second send overwrites it with the server time.
    Orvan_Network::Send(pxMessage, false, false);
    EXPECT_EQ(g_axClientHandled.back().fTime, 3.0f);
    Orvan_Network::Send(pxMessage, true, true);
    EXPECT_EQ(g_axClientHandled.back().fTime, 12.5f);
}

TEST_F(Network, ForwardAndDuplicate)
{
    Orvan_Message* pxSource = Make(GAME_TYPE, 1, 4321, 4);
    Orvan_BE_WriteU32(pxSource->pData, 0xA1B2C3D4u);
    pxSource->UseGuaranteedDelivery();

    // Sender 999 keeps the source's sender, 4321, while 77 below replaces it. Neither call
    // consumes pxSource.
    Orvan_Network::Forward(pxSource, 1, 999, false);
    ASSERT_EQ(g_axClientHandled.size(), 1u);
    // Refers into the record of deliveries, so it is read only before the next Forward adds an
    // entry, which could move the storage.
    const Orvan_Message& rxForwarded = g_axClientHandled[0];
    EXPECT_EQ(rxForwarded.uSender, 4321u);
    EXPECT_TRUE(rxForwarded.IsForwarded());
    EXPECT_TRUE(rxForwarded.IsGuaranteed());

    Orvan_Network::Forward(pxSource, 1, 77, true);
    EXPECT_EQ(g_axClientHandled[1].uSender, 77u);

    // With true the payload is shared and not owned, so the source must outlive this duplicate;
    // false below makes a separate payload with the same bytes.
    Orvan_Message* pxShared = Orvan_Network::DuplicateMessage(pxSource, true);
    EXPECT_EQ(pxShared->pData, pxSource->pData);
    EXPECT_FALSE(pxShared->OwnsData());
    Orvan_Message* pxCopy = Orvan_Network::DuplicateMessage(pxSource, false);
    EXPECT_NE(pxCopy->pData, pxSource->pData);
    EXPECT_EQ(Orvan_BE_ReadU32(pxCopy->pData), 0xA1B2C3D4u);
    EXPECT_EQ(pxCopy->uSender, 4321u);
    Orvan_Network::DestroyMessage(pxShared);
    Orvan_Network::DestroyMessage(pxCopy);
    Orvan_Network::DestroyMessage(pxSource);
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), 0u);
}

TEST_F(Network, DeliveryThatLoopsIsCutWithOneDiagnostic)
{
    // A half that answers every message by sending it to itself again.
    struct Relay : Orvan_Entity_Server
    {
        Relay() : Orvan_Entity_Server(5001) {}
        bool HandleMessage(const Orvan_Message* pxMessage) override
        {
            ++iSeen;
            // Delivery is nested: this call enters HandleMessage again before it returns, so the
            // depth grows by one with each message.
            Orvan_Network::Forward(pxMessage, 5001, 999, false);
            return true;
        }
        int iSeen = 0;
    };
    Relay* pxRelay = new Relay;
    NewConsoleLines();
    Orvan_Network::Send(Make(GAME_TYPE, 5001, 999), true, true);
    // The message is handled at MAX_SEND_DEPTH levels and the next send is cut. As the levels
    // unwind, each message goes back to the pool.
    EXPECT_EQ(pxRelay->iSeen, static_cast<int>(Orvan_Network::MAX_SEND_DEPTH));
    EXPECT_EQ(NewConsoleLines().size(), 1u);
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), 0u);
}

TEST_F(Network, ClientHandlerReadsPayloadsOnlyWhenLongEnough)
{
    // Music: fade at 0, track at 4, flag at 5, level at 6.
    Orvan_Message* pxPlay = Make(114, 1, 999, 7);
    Orvan_BE_WriteF32(pxPlay->pData, 0.5f);
    pxPlay->GetData()[4] = 3;
    Orvan_Network::Send(pxPlay, true, true);
    EXPECT_EQ(Orvan_Music_System::GetCurrentTrack(), 3u);

    // Six bytes stop short of the level at offset 6. The track byte is not set to 3 here, so
    // obeying this message would change the track.
    Orvan_Message* pxShort = Make(114, 1, 999, 6);
    Orvan_Network::Send(pxShort, true, true);
    EXPECT_EQ(Orvan_Music_System::GetCurrentTrack(), 3u);

    // Full length with the track byte left at 0, which stops the music.
    Orvan_Message* pxStop = Make(114, 1, 999, 7);
    Orvan_Network::Send(pxStop, true, true);
    EXPECT_EQ(Orvan_Music_System::GetCurrentTrack(), 0u);

    // Four bytes are enough to set the client ID, here to 1010, and to mark the GUIDs as valid.
    Orvan_Message* pxGuids = Make(95, 1, 999, 4);
    Orvan_BE_WriteU32(pxGuids->pData, 1010);
    Orvan_Network::Send(pxGuids, true, true);
    EXPECT_EQ(Orvan_Network::GetClientID(), 1010u);
    EXPECT_TRUE(Orvan_Network::s_bReceivedValidClientGuids);

    // Four bytes still close the connection but leave the reason at 0; the reason sits at offset
    // 4, so it takes eight bytes to deliver one.
    Orvan_Message* pxGone = Make(97, 1, 999, 4);
    Orvan_Network::Send(pxGone, true, true);
    EXPECT_FALSE(Orvan_Network::s_bConnectionOkay);
    EXPECT_EQ(Orvan_Network::s_eReasonForDisconnection, 0u);
    Orvan_Message* pxReason = Make(97, 1, 999, 8);
    Orvan_BE_WriteU32(pxReason->GetData() + 4, 6);
    Orvan_Network::Send(pxReason, true, true);
    EXPECT_EQ(Orvan_Network::s_eReasonForDisconnection, 6u);

    // Engine types never reach the game's handler.
    EXPECT_TRUE(g_axClientHandled.empty());
}

TEST_F(Network, UnknownMachineDiagnosticAtMostOncePerFiveMinutes)
{
    NewConsoleLines();
    // The silence lasts 300000 ms and must be exceeded, not just reached: 600001 - 300001 = 300000
    // prints nothing, while 600002 gives 300001 and prints again.
    Orvan_Timers::s_uMilliSecondsSinceStart = 300001;
    Orvan_Network::Send(Make(GAME_TYPE, 11, 200001), true, true);
    const std::vector<std::string> asLines = NewConsoleLines();
    ASSERT_EQ(asLines.size(), 3u);
    EXPECT_EQ(asLines[0], "client machine with Guid 200001 does not exist. Known machines (1) have players:-");
    EXPECT_EQ(asLines[1], "0: 1000");
    Orvan_Timers::s_uMilliSecondsSinceStart = 600001;
    Orvan_Network::Send(Make(GAME_TYPE, 11, 200001), true, true);
    EXPECT_TRUE(NewConsoleLines().empty());
    Orvan_Timers::s_uMilliSecondsSinceStart = 600002;
    Orvan_Network::Send(Make(GAME_TYPE, 11, 200001), true, true);
    EXPECT_EQ(NewConsoleLines().size(), 3u);
}

TEST_F(Network, InitialiseListsThePlayersOfTheLocalMachine)
{
    EXPECT_EQ(Orvan_Network::GetMachineForPlayer(1000, false), 0);
    EXPECT_EQ(Orvan_Network::GetMachineForPlayer(1001, false), 0);
    EXPECT_EQ(Orvan_Network::GetMachineForPlayer(1002, false), -1);
    // 1000 and 1001 are taken, so the next GUID is 1002.
    EXPECT_EQ(Orvan_Network::GetNewClientGuid(1), 1002u);
    EXPECT_STREQ(Orvan_Network::GetEntityClassificationDesc(32768), "32768");

    NewConsoleLines();
    // Five players get 1000 to 1004, but a machine holds four, so the last is refused there with
    // one error and still entered in the player table.
    Orvan_Network::Initialise(false, true, GameServerHandler, GameClientHandler, 5, 5, 1, nullptr);
    const std::vector<std::string> asLines = NewConsoleLines();
    ASSERT_EQ(asLines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the line open.
    EXPECT_EQ(asLines[0].rfind(" ERROR: cannot add player 1004 to machine: too many players (4)", 0), 0u);
    EXPECT_EQ(Orvan_Network::s_pxPlayerInfo[4], 1004u);
}

TEST_F(Network, PlayerAnnouncesItselfToTheServer)
{
    // Passing true makes the constructor itself send message 96 to the server.
    Player xPlayer(999, true);
    ASSERT_EQ(g_axServerHandled.size(), 1u);
    EXPECT_EQ(g_axServerHandled[0].uType, 96u);
    EXPECT_TRUE(g_axServerHandled[0].IsGuaranteed());
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), 0u);
}
