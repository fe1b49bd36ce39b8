#pragma once
// The game's knowledge system: it makes the game's three senses, sets them
// on the NPC's pose before each update, and forgets or tells by GUID.
#include "ai/core/Rulk_Knowledge_System.h"

class Orvan_Message;
class Orvan_Vector_3;
class Rulk_Project_Actor;
class Rulk_Project_Brain;
class Rulk_Project_Sense_Hearing;
class Rulk_Project_Sense_Touch;
class Rulk_Project_Sense_Vision;

class Rulk_Project_Knowledge_System : public Rulk_Knowledge_System_Standard
{
public:
    explicit Rulk_Project_Knowledge_System(Rulk_Project_Brain* pxBrain) : m_pxBrain(pxBrain) {}

    // Game version 1 around the standard record; a game version-0 record
    // carries one more record per sense (hearing, touch, vision).
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void Initialise() override;
    // Puts the senses on the actor's pose, then the standard update.
    void Update(float fElapsed) override;
    void Shutdown() override;

    Rulk_Sense_Vision* CreateVisionSense() override;
    Rulk_Sense_Hearing* CreateHearingSense() override;
    Rulk_Sense_Touch* CreateTouchSense() override;

    void CreateTouchKnowledge(u32 uGUID, u32 uClassification, float fAmount, const Orvan_Vector_3& xPosition,
                              const Orvan_Vector_3& xDirection, u32 uType);
    // Vision's record, every hearing record and touch's record of the GUID.
    void DestroyKnowledgeByGuid(u32 uGUID);
    void DestroyAllKnowledge();

    Rulk_Project_Brain* GetBrain() const { return m_pxBrain; }
    // The actor an ally's "inform allies" message names for the sense, when
    // it is hostile to this brain's actor; null otherwise.
    const Rulk_Project_Actor* GetInformedHostile(const Orvan_Message* pxMessage, i32 iSense) const;
    // The "see the players" message: each player, then each buddy, of the
    // four meta GUIDs (absent ones as null).
    template <class Fn>
    static void ForEachPlayerThenBuddy(Fn fnVisit);
    Rulk_Project_Sense_Vision* GetGameVision() const { return m_pxGameVision; }
    Rulk_Project_Sense_Hearing* GetGameHearing() const { return m_pxGameHearing; }
    Rulk_Project_Sense_Touch* GetGameTouch() const { return m_pxGameTouch; }

private:
    Rulk_Project_Brain* m_pxBrain;
    Rulk_Project_Sense_Hearing* m_pxGameHearing = nullptr;
    Rulk_Project_Sense_Touch* m_pxGameTouch = nullptr;
    Rulk_Project_Sense_Vision* m_pxGameVision = nullptr;
};

#include "ai/core/Rulk_Project_World.h"

template <class Fn>
void Rulk_Project_Knowledge_System::ForEachPlayerThenBuddy(Fn fnVisit)
{
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    for (u32 uMeta = 2010; uMeta <= 2013; ++uMeta)
        fnVisit(rxWorld.FindPlayerForMetaGUID(uMeta));
    for (u32 uMeta = 2010; uMeta <= 2013; ++uMeta)
        fnVisit(rxWorld.FindBuddyForMetaGUID(uMeta));
}
