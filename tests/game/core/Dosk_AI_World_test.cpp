// The AI's view of the game: the game's actors found and walked through its
// own lists (NPCs as themselves, other actors through views), and the world
// installed for a level and taken away again.
#include "ai/core/Rulk_Project_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_AI_World.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <memory>
#include <vector>

namespace
{
// Gives the tests a player that can be built from a GUID alone. They use it as the actor that is
// not an NPC, so the world has to reach it through a view.
class Player : public Dosk_ServerEntity_Player
{
public:
    // The two other bases are virtual ones, so this most derived class must initialise them
    // itself; the GUID passed on by Dosk_ServerEntity_Player would not reach them.
    explicit Player(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
          Dosk_ServerEntity_Player(uGUID, CLASS_YELA)
    {
    }
};

class AIWorld : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Dosk_AI_World::InstallForLevel();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of setup: the world, the actors, then the base
        // fixture. Resetting an empty pointer does nothing, so a test may have released its actor
        // already.
        Dosk_AI_World::Uninstall();
        m_pxNPC.reset();
        m_pxPlayer.reset();
        ActorTest::Fixture::TearDown();
    }
    // Takes the walk as a member pointer, so one helper serves the player, NPC and buddy walks.
    // The GUIDs come back in the order visited.
    static std::vector<u32> Walked(void (Rulk_Project_World::*pfnWalk)(const Rulk_Project_World::Visitor&) const)
    {
        std::vector<u32> x;
        (Rulk_Project_World::Get().*pfnWalk)([&](Rulk_Project_Actor* p) {
            x.push_back(p->GetGUID());
            return true;
        });
        return x;
    }

    std::unique_ptr<Dosk_ServerActor_NPC> m_pxNPC;
    std::unique_ptr<Player> m_pxPlayer;
};
} // namespace

TEST_F(AIWorld, FindsAndWalksTheGamesActors)
{
    m_pxNPC = std::make_unique<Dosk_ServerActor_NPC>(4000);
    m_pxPlayer = std::make_unique<Player>(100);
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    ASSERT_EQ(&rxWorld, &Dosk_AI_World::Get());
    // The NPC answers for itself; the player through a view of it.
    EXPECT_EQ(rxWorld.FindActor(4000), static_cast<Rulk_Project_Actor*>(m_pxNPC.get()));
    Rulk_Project_Actor* pxPlayer = rxWorld.FindActor(100);
    ASSERT_NE(pxPlayer, nullptr);
    EXPECT_EQ(pxPlayer->GetGUID(), 100u);
    EXPECT_EQ(&pxPlayer->GetBody(), static_cast<Orvan_ServerEntity_PhysicalObject*>(m_pxPlayer.get()));
    EXPECT_EQ(pxPlayer->GetControllingGUID(), m_pxPlayer->GetControllingPlayer());
    EXPECT_EQ(pxPlayer->GetNPCState(), nullptr);
    // Comparing pointers shows that both lookups hand out the same view of the player, not a new
    // one for each call.
    EXPECT_EQ(rxWorld.FindPlayer(100), pxPlayer);
    EXPECT_EQ(rxWorld.FindPlayer(4000), nullptr);
    EXPECT_EQ(rxWorld.FindActor(999), nullptr);
    EXPECT_EQ(Walked(&Rulk_Project_World::WalkPlayers), std::vector<u32>{100});
    EXPECT_EQ(Walked(&Rulk_Project_World::WalkNPCs), std::vector<u32>{4000});
    EXPECT_TRUE(Walked(&Rulk_Project_World::WalkBuddies).empty());
    EXPECT_FALSE(rxWorld.IsBuddy(4000));
    // Gone actors are found no more.
    m_pxPlayer.reset();
    // The view goes with its player, so pxPlayer must not be used from here on.
    EXPECT_EQ(rxWorld.FindActor(100), nullptr);
    EXPECT_TRUE(Walked(&Rulk_Project_World::WalkPlayers).empty());
}

TEST_F(AIWorld, IsTheEmptyWorldOnceUninstalled)
{
    // The NPC stays alive, so the failed lookup below comes from the change of world. TearDown
    // uninstalls a second time, which therefore has to be harmless.
    m_pxNPC = std::make_unique<Dosk_ServerActor_NPC>(4000);
    Dosk_AI_World::Uninstall();
    EXPECT_NE(&Rulk_Project_World::Get(), &Dosk_AI_World::Get());
    EXPECT_EQ(Rulk_Project_World::Get().FindActor(4000), nullptr);
}
