#pragma once
// The game's knowledge system: it makes the game's three senses, sets them
// on the NPC's pose before each update, and forgets or tells by GUID.
#include "ai/core/Rulk_Knowledge_System.h"
#include "engine/core/Orvan_Vector.h"

struct Orvan_Message;
class Orvan_Vector_3;
class Rulk_Project_Actor;
class Rulk_Project_Brain;
class Rulk_Project_Sense_Hearing;
class Rulk_Project_Sense_Touch;
class Rulk_Project_Sense_Vision;

class Rulk_Project_Knowledge_System : public Rulk_Knowledge_System_Standard
{
public:
    static constexpr u16 MSG_SEE_PLAYERS = 0x8029;
    static constexpr u16 MSG_INFORM_ALLIES = 0x804B;

    // The nearest record of a live actor in play and in action other than
    // the excluded one (999 excludes nobody), of the records offered in turn;
    // the first of equals. With no owner actor there is none.
    class ClosestThreat
    {
    public:
        ClosestThreat(const Rulk_Project_Knowledge_System& rxOwner, u32 uExcludeGUID);
        void Offer(Rulk_Knowledge* pxRecord);
        Rulk_Knowledge* Get() const { return m_pxBest; }

    private:
        const Rulk_Project_Actor* m_pxOwner;
        Orvan_Vector_3 m_xOwner = {0.0f, 0.0f, 0.0f};
        u32 m_uExcludeGUID;
        Rulk_Knowledge* m_pxBest = nullptr;
        float m_fBest = 1.0e30f;
    };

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

    // The touch, and with bStruckBy the strike noted on its record.
    void CreateTouchKnowledge(u32 uGUID, u32 uClassification, float fAmount, const Orvan_Vector_3& xPosition,
                              const Orvan_Vector_3& xDirection, u32 uType, bool bStruckBy);
    // Vision's record, every hearing record and touch's record of the GUID.
    void DestroyKnowledgeByGuid(u32 uGUID);
    void DestroyAllKnowledge();

    Rulk_Project_Brain* GetBrain() const { return m_pxBrain; }
    // The actor an ally's "inform allies" message names for the sense, when
    // it is in play and hostile to this brain's actor; null otherwise.
    const Rulk_Project_Actor* GetInformedHostile(const Orvan_Message* pxMessage, i32 iSense) const;
    // A sense's "see the players" message (every player and buddy in play)
    // and its "inform allies" message (the named hostile actor) go to fnAdd;
    // both are taken whatever they add. Other messages are not taken.
    template <class Fn>
    bool TakeSeeOrInformMessage(const Orvan_Message* pxMessage, i32 iSense, Fn fnAdd) const;
    // The "see the players" message: each player, then each buddy, of the
    // four meta GUIDs (absent ones as null).
    template <class Fn>
    static void ForEachPlayerThenBuddy(Fn fnVisit);
    Rulk_Project_Sense_Vision* GetGameVision() const { return m_pxGameVision; }
    Rulk_Project_Sense_Hearing* GetGameHearing() const { return m_pxGameHearing; }
    Rulk_Project_Sense_Touch* GetGameTouch() const { return m_pxGameTouch; }
    // The nearest threat that vision knows, else hearing (neither excluding
    // anyone), else, with bByTouch, touch; null when none knows one.
    Rulk_Knowledge* GetClosestThreat(bool bByTouch) const;
    // Whom to fight first: the nearest of those who struck or shot the NPC
    // (or whom it struck), as touch knows them, unless one it sees or hears
    // stands at hand nearer. Null when touch knows no one or when that one
    // at hand goes first.
    Rulk_Knowledge* GetToucherFirst() const;
    // What an attack goes for: the target its manager chose, while a sense
    // knows it and it is alive and in play; else the one who struck first
    // (with bByTouch), else the nearest threat (GetClosestThreat).
    Rulk_Knowledge* GetThreatToFight(u32 uTargetGUID, bool bByTouch) const;
    // The nearest of those who struck or shot the NPC, as touch knows them,
    // when the target did not (the two are not trading blows) and, while the
    // target is locked, when it stands at hand or nearer than the target;
    // null otherwise (the target stays).
    Rulk_Knowledge* GetToucherInsteadOf(u32 uTargetGUID, bool bLocked) const;
    // Within this reach one seen or heard goes before one who struck or shot
    // from farther off.
    static constexpr float AT_HAND = 3.0f;

private:
    Rulk_Project_Brain* m_pxBrain;
    Rulk_Project_Sense_Hearing* m_pxGameHearing = nullptr;
    Rulk_Project_Sense_Touch* m_pxGameTouch = nullptr;
    Rulk_Project_Sense_Vision* m_pxGameVision = nullptr;
};

#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_World.h"
#include "engine/entity/Orvan_Message.h"

template <class Fn>
void Rulk_Project_Knowledge_System::ForEachPlayerThenBuddy(Fn fnVisit)
{
    const Rulk_Project_World& rxWorld = Rulk_Project_World::Get();
    for (u32 uMeta = 2010; uMeta <= 2013; ++uMeta)
        fnVisit(rxWorld.FindPlayerForMetaGUID(uMeta));
    for (u32 uMeta = 2010; uMeta <= 2013; ++uMeta)
        fnVisit(rxWorld.FindBuddyForMetaGUID(uMeta));
}

template <class Fn>
bool Rulk_Project_Knowledge_System::TakeSeeOrInformMessage(const Orvan_Message* pxMessage, i32 iSense, Fn fnAdd) const
{
    if (pxMessage->uType == MSG_SEE_PLAYERS)
    {
        ForEachPlayerThenBuddy([&](const Rulk_Project_Actor* pxActor) {
            if (pxActor && pxActor->IsInPlay())
                fnAdd(pxActor);
        });
        return true;
    }
    if (pxMessage->uType != MSG_INFORM_ALLIES)
        return false;
    if (const Rulk_Project_Actor* pxTarget = GetInformedHostile(pxMessage, iSense))
        fnAdd(pxTarget);
    return true;
}
