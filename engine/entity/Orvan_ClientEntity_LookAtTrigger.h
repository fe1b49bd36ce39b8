#pragma once
// The client half of a look-at trigger: asks its server half for the
// parameters, then every 0.2 s while active tests the local players' cameras
// and reports a change of its count.
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_ServerEntity_LookAtTrigger.h"

class Orvan_ClientEntity_LookAtTrigger : public Orvan_Entity_Client
{
public:
    static constexpr u16 CLASSIFICATION = 35;
    static constexpr float PARAMETER_REQUEST_PERIOD = 1.0f;

    // Null when memory runs out.
    static Orvan_ClientEntity_LookAtTrigger* Create(unsigned int uGUID);

    // Joins the updateable list and asks for the parameters.
    explicit Orvan_ClientEntity_LookAtTrigger(unsigned int uGUID);
    ~Orvan_ClientEntity_LookAtTrigger() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;

    bool IsActive() const { return m_bActive; }
    bool HasParameters() const { return m_bParametersReceived; }
    i32 GetLookerCount() const { return m_iLookerCount; }
    i32 GetPlayerSelector() const { return m_iPlayerSelector; }
    const Orvan_ServerEntity_LookAtTrigger::Test& GetTest() const { return m_xTest; }

private:
    void Send(u16 uType, const i32* piCounts) const;

    bool m_bActive = false;
    Orvan_ServerEntity_LookAtTrigger::Test m_xTest;
    i32 m_iPlayerSelector = Orvan_ServerEntity_LookAtTrigger::SELECT_NONE;
    i32 m_iLookerCount = 0;
    float m_fPeriodTimer = PARAMETER_REQUEST_PERIOD;
    bool m_bParametersReceived = false;
};
