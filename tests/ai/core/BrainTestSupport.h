/*
 * Lets a test steer composite behaviours and read back what they did. Brain::CreateBehaviour makes
 * the composites and their children, CompositeConfig supplies the ids, and each Stand appends the
 * calls it gets to g_asLog, so their order can be compared as text. m_iRoom and m_iLive move in
 * opposite directions as behaviours come and go, which lets a test force a creation to fail and
 * then check that nothing was left alive.
 */
#pragma once
// A library brain whose factory makes the composites and, for every other
// type, a stand-in behaviour that logs its life and finishes or fails when
// told; the composites' configuration message.
#include "ai/core/Rulk_Behaviour.h"
#include "ai/core/Rulk_Behaviour_Manager.h"
#include "ai/core/Rulk_Brain.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Network.h"

#include <map>
#include <string>
#include <vector>

namespace BrainTest
{
// One log for the Stands of all brains. Nothing here empties it, so clear it just before the calls
// to be checked.
inline std::vector<std::string> g_asLog;

class Stand : public Rulk_Behaviour
{
public:
    explicit Stand(u32 uType) : Rulk_Behaviour(uType) {}
    // Logged even when activation is refused, so a plus sign shows an attempt, not a success.
    bool Activate() override { return Log("+"), m_bActivates; }
    void Deactivate() override { Log("-"); }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        Log("m" + std::to_string(pxMessage->uType));
        if (m_pfnOnMessage)
            m_pfnOnMessage(pxMessage);
        return true;
    }
    void Update(float) override
    {
        Log("u");
        if (m_pfnOnUpdate)
            m_pfnOnUpdate();
    }
    void Log(const std::string& s) { g_asLog.push_back(std::to_string(GetType()) + s); }

    bool m_bActivates = true;
    void (*m_pfnOnMessage)(const Orvan_Message*) = nullptr;
    void (*m_pfnOnUpdate)() = nullptr;
};

class Brain : public Rulk_Brain
{
public:
    explicit Brain(u32 uOwner = 4000) : Rulk_Brain(uOwner) {}
    ~Brain() override
    {
        // Called here because in the base destructor a call to DestroyBehaviour would no longer
        // reach this class's override.
        Shutdown();
    }
    Rulk_Behaviour* CreateBehaviour(u32 uType, const Orvan_Message* pxConfig) override
    {
        // Id 5 and ids from 1000 up become Stands; 0, 6 to 999 or no room left give null with the
        // counts unchanged. With m_iRoom at 2, a composite and its first child fit and the second
        // child fails.
        if (m_iRoom == 0 || uType == 0 || (uType >= 6 && uType < 1000))
            return nullptr;
        --m_iRoom;
        Rulk_Behaviour* pxMade = nullptr;
        switch (uType)
        {
        case 1:
            pxMade = new Rulk_Behaviour_Manager_Sequential(this);
            break;
        case 2:
            pxMade = new Rulk_Behaviour_Manager_OneOf(this);
            break;
        case 3:
            pxMade = new Rulk_Behaviour_Manager_Random(this);
            break;
        case 4:
            pxMade = new Rulk_Behaviour_Manager_Concurrent(this);
            break;
        default:
            pxMade = new Stand(uType);
            break;
        }
        ++m_iLive;
        if (pxConfig)
            pxMade->DoHandleMessage(pxConfig, true);
        return pxMade;
    }
    void DestroyBehaviour(Rulk_Behaviour*& rpxBehaviour) override
    {
        if (!rpxBehaviour)
            return;
        delete rpxBehaviour;
        rpxBehaviour = nullptr;
        --m_iLive;
        ++m_iRoom;
    }
    // An id without a score is entered in the map and scores 0.
    float EvaluateBehaviour(u32 uType) override { return m_xScores[uType]; }

    int m_iLive = 0;
    int m_iRoom = 1000;
    std::map<u32, float> m_xScores;
};

// Message 41 for a composite of the type over the ids.
inline Orvan_Message* CompositeConfig(u32 uType, const std::vector<u32>& xIds, i32 iLoops = 0, bool bShuffle = false)
{
    const u32 uSize = Rulk_Behaviour_Manager::CONFIG_HEADER_BYTES + 4 * static_cast<u32>(xIds.size());
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(41, uSize, 0, nullptr);
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p + 4, uType);
    Orvan_BE_WriteU32(p + 8, static_cast<u32>(xIds.size()));
    Orvan_BE_WriteI32(p + 16, iLoops);
    p[20] = bShuffle ? 1 : 0;
    // Ids start at byte 24 and take four bytes each, so in {1001, 1002} the second lies at 28.
    for (size_t i = 0; i < xIds.size(); ++i)
        Orvan_BE_WriteU32(p + 24 + 4 * i, xIds[i]);
    return pxMessage;
}

// The types of a behaviour's children in order.
inline std::vector<u32> ChildTypes(const Rulk_Behaviour* pxParent)
{
    std::vector<u32> x;
    for (const Rulk_Behaviour* p = pxParent->GetFirstChild(); p; p = p->GetNextSibling())
        x.push_back(p->GetType());
    return x;
}
} // namespace BrainTest
