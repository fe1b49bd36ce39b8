#pragma once
// The calm states of an enemy: guarding (type 1004), walking between the
// guard points of its zone and waiting at each, and investigating (type
// 1005) one piece of knowledge: looking toward it, walking to it when it is
// not fresh, searching, and reporting the entity found or nothing.
#include "ai/core/Rulk_Project_Behaviour.h"

struct Rulk_Knowledge;

class Rulk_Project_Behaviour_Guard : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1004;
    enum : i32
    {
        STATE_CHOOSE = 0,
        STATE_WAIT = 1,
        STATE_WALK = 2,
    };

    explicit Rulk_Project_Behaviour_Guard(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool Activate() override;
    void Deactivate() override;
    void Update(float fDt) override;
    void ResetState() override;

    i32 GetState() const { return m_iState; }
    f32 GetWait() const { return m_fWait; }
    u32 GetCurrentPoint() const { return m_uCurrentPoint; }

private:
    i32 m_iState = STATE_CHOOSE;
    f32 m_fStateTime = 0.0f;
    f32 m_fMinimumWait = 3.0f;
    f32 m_fMaximumWait = 6.0f;
    f32 m_fWait = 0.0f;
    u32 m_uCurrentPoint = 999;
    u32 m_uPreviousPoint = 999;
};

class Rulk_Project_Behaviour_Investigate : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1005;
    static constexpr u16 MSG_CONFIG = 0x8044;
    static constexpr u32 CONFIG_BYTES = 16;
    static constexpr u32 CODE_SEARCH = 0x800;
    enum : i32
    {
        STATE_BEGIN = 0,
        STATE_FOUND = 1,
        STATE_SEARCH = 2,
        STATE_LOOK = 3,
        STATE_LOST = 4,
        STATE_GO = 5,
    };

    explicit Rulk_Project_Behaviour_Investigate(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool Activate() override { return GetThreatKnowledge() != nullptr; }
    void Deactivate() override;
    void PerFrameUpdate(float fDt) override;
    void Update(float fDt) override;
    Rulk_Knowledge* GetThreatKnowledge() const;

    // The configuration message of a knowledge record (null when the pool
    // is out); its maker destroys it.
    static Orvan_Message* MakeConfig(const Rulk_Knowledge& rxRecord);

    i32 GetState() const { return m_iState; }
    i32 GetSenseType() const { return m_iSenseType; }
    u32 GetFoundGUID() const { return m_uFoundGUID; }
    // The GUID of the record it looks into.
    u32 GetKnowledgeGUID() const { return m_uKnowledgeGUID; }

private:
    void Found(const Rulk_Knowledge& rxRecord);

    i32 m_iState = STATE_BEGIN;
    f32 m_fStateTime = 0.0f;
    i32 m_iSenseType = -1;
    u32 m_uKnowledgeID = 0;
    u32 m_uKnowledgeGUID = 999;
    u32 m_uFoundGUID = 999;
};
