/*
 * Checks how server halves get their client updates from the entity system, either a budgeted
 * share per call or a whole pass. The first tests fix single rules: the modes, the budget, removal
 * during a pass, destroyed halves and shared GUIDs. The last one runs the same seeded changes and
 * passes on the real system and on a list-based model, and compares every update made and every
 * mode read. A half's mode is 0 while it is updated on each pass, 1 while one more update is due,
 * and -1 when no entry is found for its GUID.
 */
#include "engine/core/Orvan_Timers.h"
#include "tests/engine/entity/EntityTestSupport.h"

#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <random>

using namespace EntityTest;

namespace
{
class ClientUpdates : public Fixture
{
};
} // namespace

TEST_F(ClientUpdates, NewServerHalfUpdatesEveryFrameUntilToldOtherwise)
{
    Server* pxA = new Server(5000, 4);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 1);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 2);
    // Does not drop the entry at once: one last update is still made, and only then does the mode
    // become -1.
    pxA->SetAlwaysUpdateClient(false);
    EXPECT_EQ(pxA->GetClientUpdateMode(), 1);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 3);
    EXPECT_EQ(pxA->GetClientUpdateMode(), -1);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 3);
}

TEST_F(ClientUpdates, RequestClientUpdate)
{
    Server* pxA = new Server(5000, 4);
    // The new half is already updated on each pass, so the request changes nothing and the mode
    // stays 0.
    pxA->RequestClientUpdate();
    EXPECT_EQ(pxA->GetClientUpdateMode(), 0);
    pxA->SetNeverUpdateClient();
    EXPECT_EQ(pxA->GetClientUpdateMode(), -1);
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 0);
    pxA->RequestClientUpdate();
    // The second request finds the entry of the first and sets it to one update again; requests do
    // not add up.
    pxA->RequestClientUpdate();
    Frame();
    Frame();
    EXPECT_EQ(pxA->m_iClientUpdates, 1);
    EXPECT_EQ(pxA->GetClientUpdateMode(), -1);
}

TEST_F(ClientUpdates, BudgetSpreadsAPassOverATenthOfASecond)
{
    std::vector<Server*> apxAll;
    for (u32 i = 0; i < 60; ++i)
        apxAll.push_back(new Server(5000 + i, 4));
    // At 60 frames a second a tenth of a second is 6 frames, so 60 halves make 10 updates per
    // call.
    Orvan_Timers::s_fFrameRate = 60.0f;
    auto Total = [&apxAll] {
        int iTotal = 0;
        for (Server* p : apxAll)
            iTotal += p->m_iClientUpdates;
        return iTotal;
    };
    for (int iCall = 1; iCall <= 6; ++iCall)
    {
        Orvan_Entity_System::GetClientUpdates(false);
        EXPECT_EQ(Total(), 10 * iCall);
    }
    // The pass is over: nothing until it is finished and a new one starts.
    Orvan_Entity_System::GetClientUpdates(false);
    EXPECT_EQ(Total(), 60);
    // The first call only closes the pass that has already run out; the second makes a complete
    // new one, adding 60.
    Orvan_Entity_System::GetClientUpdates(true);
    Orvan_Entity_System::GetClientUpdates(true);
    EXPECT_EQ(Total(), 120);
    for (Server* p : apxAll)
        EXPECT_EQ(p->m_iClientUpdates, 2);
}

TEST_F(ClientUpdates, RemovingTheResumeEntryContinuesAtItsSuccessor)
{
    // Same bucket (GUIDs 32 apart): the newest is visited first.
    Server* pxC = new Server(5000 + 64, 4);
    Server* pxB = new Server(5000 + 32, 4);
    Server* pxA = new Server(5000, 4);
    (void)pxC;
    // While A is visited, B is already noted as the next entry. Its removal has to move that note
    // on to C, or the pass would continue from an entry that is gone.
    pxA->m_fnOnClientUpdate = [pxB] { pxB->SetNeverUpdateClient(); };
    Orvan_Entity_System::GetClientUpdates(true);
    EXPECT_EQ(pxA->m_iClientUpdates, 1);
    EXPECT_EQ(pxB->m_iClientUpdates, 0);
    EXPECT_EQ(pxC->m_iClientUpdates, 1);
}

TEST_F(ClientUpdates, DestroyedEntityIsSkippedButCounted)
{
    Server* pxA = new Server(5000, 4);
    Server* pxB = new Server(5001, 4);
    Orvan_Timers::s_fFrameRate = 10.0f;
    // Two entries at one frame per pass: both in one call.
    pxA->SetAsDestroyed();
    Orvan_Entity_System::GetClientUpdates(false);
    EXPECT_EQ(pxA->m_iClientUpdates, 0);
    EXPECT_EQ(pxB->m_iClientUpdates, 1);
    // Being destroyed does not take the entry out: it is still there in mode 0.
    EXPECT_EQ(pxA->GetClientUpdateMode(), 0);
}

TEST_F(ClientUpdates, HalvesSharingAGuidEachLeaveByTheirOwnEntry)
{
    Server* pxOld = new Server(5000, 4);
    Server* pxNew = new Server(5000, 4);
    // The newer half's entry comes first under this GUID, so a removal by GUID alone would take
    // the wrong one.
    pxOld->SetNeverUpdateClient();
    Frame();
    EXPECT_EQ(pxOld->m_iClientUpdates, 0);
    EXPECT_EQ(pxNew->m_iClientUpdates, 1);
    // With no entry of its own, a half takes the first one filed under its GUID.
    pxOld->SetNeverUpdateClient();
    Frame();
    EXPECT_EQ(pxNew->m_iClientUpdates, 1);
    EXPECT_EQ(pxNew->GetClientUpdateMode(), -1);
}

namespace
{
// The periodic list as the chains it is described by: entries pushed at the
// head of bucket GUID AND 31, a pass from the head of each bucket that keeps
// the successor of the visited entry as its resume entry (null: the head).
class PeriodicModel
{
public:
    struct Half
    {
        u32 uGUID;
        bool bDestroyed = false;
    };

    std::function<void(u32)> m_fnOnUpdate;
    std::map<u32, Half> m_xHalves;

    void Create(u32 uId, u32 uGUID)
    {
        m_xHalves[uId] = Half{uGUID};
        Add(uId);
    }
    // The entry has to go first, because Remove reads the GUID from the half.
    void Delete(u32 uId)
    {
        Remove(uId);
        m_xHalves.erase(uId);
    }
    void Never(u32 uId) { Remove(uId); }
    void Request(u32 uId)
    {
        // Found by GUID and not by id, so a half can change the entry of another one that shares
        // its GUID.
        Entry* p = Find(m_xHalves[uId].uGUID);
        if (p && p->uMode == 0)
            return;
        if (!p)
            p = &Add(uId);
        p->uMode = 1;
        p->uCounter = 1;
    }
    void Always(u32 uId, bool bAlways)
    {
        Entry* p = Find(m_xHalves[uId].uGUID);
        if (!p)
            p = &Add(uId);
        // Turning it off leaves one counted update, just like a request.
        p->uMode = bAlways ? 0 : 1;
        p->uCounter = bAlways ? 0 : 1;
    }
    void Destroy(u32 uId) { m_xHalves[uId].bDestroyed = true; }
    int Mode(u32 uId)
    {
        const Entry* p = Find(m_xHalves[uId].uGUID);
        return p ? static_cast<int>(p->uMode) : -1;
    }
    void Some(f32 fFrameRate)
    {
        // The budget is worked out only when it is 0 and then kept until Finish, even if halves
        // join or leave. A frame rate of 0 gives the whole count and avoids the division. With 2
        // halves at 60 frames, 2 / 6 rounds to 0: nothing is updated and the next call works it
        // out again.
        if (m_uBudget == 0)
        {
            const f32 fFrames = 0.1f * fFrameRate;
            m_uBudget = !(fFrames > 0.0f) ? m_uCount : static_cast<u32>(std::round(static_cast<f32>(m_uCount) / fFrames));
        }
        Pass();
    }
    void Finish()
    {
        // The full count lets one call reach the entries that remain; the position is then reset
        // even if halves created by updates were not reached.
        m_uBudget = m_uCount;
        Pass();
        m_uBucket = 0;
        m_bResume = false;
        m_uBudget = 0;
    }

private:
    struct Entry
    {
        u32 uId;
        // Updates still due; used in mode 1 only.
        u32 uCounter;
        u32 uMode;
    };
    using Bucket = std::list<Entry>;

    Entry& Add(u32 uId)
    {
        ++m_uCount;
        Bucket& rxBucket = m_axBuckets[m_xHalves[uId].uGUID & 31];
        rxBucket.push_front({uId, 0, 0});
        return rxBucket.front();
    }
    Entry* Find(u32 uGUID)
    {
        for (Entry& e : m_axBuckets[uGUID & 31])
            if (m_xHalves[e.uId].uGUID == uGUID)
                return &e;
        return nullptr;
    }
    void Remove(u32 uId)
    {
        const u32 uGUID = m_xHalves[uId].uGUID;
        Bucket& rxBucket = m_axBuckets[uGUID & 31];
        // The half's own entry goes first; without one, the first entry under the same GUID is
        // taken instead.
        auto it = std::find_if(rxBucket.begin(), rxBucket.end(), [uId](const Entry& e) { return e.uId == uId; });
        if (it == rxBucket.end())
            it = std::find_if(rxBucket.begin(), rxBucket.end(),
                              [&](const Entry& e) { return m_xHalves[e.uId].uGUID == uGUID; });
        if (it == rxBucket.end())
            return;
        // The flag is tested first because the iterator means something only while it is set.
        if (m_bResume && m_xResume == it)
        {
            m_xResume = std::next(it);
            // Without a successor the flag goes false. Inside a pass that ends the bucket; between
            // two calls it makes the next one start at the bucket's head.
            m_bResume = m_xResume != rxBucket.end();
        }
        rxBucket.erase(it);
        --m_uCount;
    }
    void Pass()
    {
        u32 uLeft = m_uBudget;
        for (; m_uBucket < 32; ++m_uBucket)
        {
            Bucket& rxBucket = m_axBuckets[m_uBucket];
            auto it = m_bResume ? m_xResume : rxBucket.begin();
            m_bResume = false;
            while (it != rxBucket.end() && uLeft > 0)
            {
                // Kept in members, not in a local, so that a removal made by the update below can
                // move it on.
                m_xResume = std::next(it);
                m_bResume = m_xResume != rxBucket.end();
                // Spent before the destroyed check, so a skipped half uses up budget too.
                --uLeft;
                // Copied because the update may remove the entry that the iterator points to.
                const u32 uId = it->uId;
                if (!m_xHalves[uId].bDestroyed)
                {
                    if (it->uMode == 1 && it->uCounter > 0)
                        --it->uCounter;
                    // Decided before the update: with mode 1 and counter 1 the counter drops to 0
                    // and the entry leaves afterwards, even if the half asks for another update
                    // meanwhile.
                    const bool bRemove = it->uMode == 1 && it->uCounter == 0;
                    m_fnOnUpdate(uId);
                    if (bRemove)
                        Remove(uId);
                }
                it = m_bResume ? m_xResume : rxBucket.end();
            }
            // The budget ran out with entries left in this bucket; the next call picks up at this
            // one.
            if (uLeft == 0 && it != rxBucket.end())
            {
                m_xResume = it;
                m_bResume = true;
                return;
            }
            m_bResume = false;
        }
    }

    Bucket m_axBuckets[32];
    u32 m_uBucket = 0;
    Bucket::iterator m_xResume;
    bool m_bResume = false;
    u32 m_uBudget = 0;
    u32 m_uCount = 0;
};

// The same operations on server halves and the entity system's list.
class PeriodicReal
{
public:
    std::function<void(u32)> m_fnOnUpdate;
    std::map<u32, std::unique_ptr<Server>> m_xHalves;

    void Create(u32 uId, u32 uGUID)
    {
        auto pxServer = std::make_unique<Server>(uGUID, 4);
        pxServer->m_fnOnClientUpdate = [this, uId] { m_fnOnUpdate(uId); };
        // The map owns the half, so erasing its id destroys it.
        m_xHalves[uId] = std::move(pxServer);
    }
    void Delete(u32 uId) { m_xHalves.erase(uId); }
    void Never(u32 uId) { m_xHalves[uId]->SetNeverUpdateClient(); }
    void Request(u32 uId) { m_xHalves[uId]->RequestClientUpdate(); }
    void Always(u32 uId, bool bAlways) { m_xHalves[uId]->SetAlwaysUpdateClient(bAlways); }
    void Destroy(u32 uId) { m_xHalves[uId]->SetAsDestroyed(); }
    int Mode(u32 uId) { return m_xHalves[uId]->GetClientUpdateMode(); }
    void Some(f32 fFrameRate)
    {
        Orvan_Timers::s_fFrameRate = fFrameRate;
        Orvan_Entity_System::GetClientUpdates(false);
    }
    void Finish() { Orvan_Entity_System::GetClientUpdates(true); }
};

// Halves on few GUIDs, most of them in one bucket (so that they share buckets
// and GUIDs and a bucket has room for holes), changed
// between passes and by one another's client updates; returns every update
// made and every mode read.
template <class B> std::vector<int> PeriodicRun(B& rxBackend, u32 uSeed)
{
    std::mt19937 xRandom(uSeed);
    std::vector<int> aiSeen;
    u32 uNextId = 1;
    auto Pick = [&]() -> u32 {
        // Ids start at 1, so 0 can mean that there is no half to pick.
        if (rxBackend.m_xHalves.empty())
            return 0;
        auto it = rxBackend.m_xHalves.begin();
        // The map is ordered by id, so the same draw picks the same half in both backends.
        std::advance(it, xRandom() % rxBackend.m_xHalves.size());
        return it->first;
    };
    // One change by a half other than uBusy (the half whose update runs).
    auto NewGuid = [&] {
        // Gives one of six GUIDs that all fall in bucket 8; one time in five up to 31 is added,
        // which spreads some halves over the other buckets.
        const u32 uGUID = 5000 + 32 * (xRandom() % 6);
        return xRandom() % 5 ? uGUID : uGUID + xRandom() % 32;
    };
    auto Change = [&](u32 uBusy) {
        const u32 uId = Pick();
        switch (xRandom() % 7)
        {
        case 0:
            rxBackend.Create(uNextId++, NewGuid());
            break;
        case 1:
            // A half must not be deleted while its own update is running, since its callback is
            // still in use.
            if (uId && uId != uBusy)
                rxBackend.Delete(uId);
            break;
        case 2:
            if (uId)
                rxBackend.Never(uId);
            break;
        case 3:
            if (uId)
                rxBackend.Request(uId);
            break;
        case 4:
            if (uId)
                rxBackend.Always(uId, xRandom() % 2);
            break;
        case 5:
            if (uId && xRandom() % 4 == 0)
                rxBackend.Destroy(uId);
            break;
        default:
            if (uId)
                aiSeen.push_back(rxBackend.Mode(uId));
            break;
        }
    };
    // One update in four changes some half in the middle of the pass, which is what puts the
    // resume entry to the test.
    rxBackend.m_fnOnUpdate = [&](u32 uId) {
        aiSeen.push_back(static_cast<int>(uId));
        if (xRandom() % 4 == 0)
            Change(uId);
    };
    for (int i = 0; i < 150; ++i)
        rxBackend.Create(uNextId++, NewGuid());
    // Two steps in three make a change; of the others, three in four run a budgeted call at 0 to
    // 89 frames a second and the rest finish the pass.
    for (int iStep = 0; iStep < 2000; ++iStep)
    {
        if (xRandom() % 3)
            Change(0);
        else if (xRandom() % 4)
            rxBackend.Some(static_cast<f32>(xRandom() % 90));
        else
            rxBackend.Finish();
        // Closes each step, so that an update made one call too early or too late shows up as a
        // difference.
        aiSeen.push_back(-1);
    }
    return aiSeen;
}
} // namespace

TEST_F(ClientUpdates, RandomChangesAndPassesMakeTheUpdatesOfTheChainsTheListStandsFor)
{
    for (u32 uSeed = 1; uSeed <= 8; ++uSeed)
    {
        PeriodicModel xModel;
        PeriodicReal xReal;
        EXPECT_EQ(PeriodicRun(xReal, uSeed), PeriodicRun(xModel, uSeed)) << "seed " << uSeed;
        // The model is new for each seed but the entity system is shared, so the halves are
        // destroyed and the system is reset before the next one.
        xReal.m_xHalves.clear();
        Orvan_Entity_System::Reset();
    }
}
