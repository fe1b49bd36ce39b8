#include "ai/core/Orvan_AI_Navigation_System.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_AABB_Tree.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AI_Navigation_Handler Orvan_AI_Navigation_System::s_xHandler;
i32 Orvan_AI_Navigation_System::s_iWaypointTestResult = -1;
f32 Orvan_AI_Navigation_System::s_fWaypointTestRange = 30.0f;

void Orvan_AI_Navigation_Handler::Reset()
{
    delete[] m_pxWaypoints;
    delete[] m_pxConnections;
    delete[] m_pucWeights;
    delete[] m_pxCoverData;
    delete[] m_puCoverIndices;
    delete[] m_pxCoverpoints;
    delete m_pxWaypointTree;
    m_bNavigationPresent = false;
    m_uWaypointCount = 0;
    m_pxWaypoints = nullptr;
    m_uConnectionCount = 0;
    m_pxConnections = nullptr;
    m_pucWeights = nullptr;
    m_pxCoverData = nullptr;
    m_uCoverIndexCount = 0;
    m_puCoverIndices = nullptr;
    m_uCoverpointCount = 0;
    m_pxCoverpoints = nullptr;
    m_pxWaypointTree = nullptr;
}

void Orvan_AI_Navigation_Handler::TakeFrom(Orvan_AI_Navigation_Handler& rxOther)
{
    if (&rxOther == this)
        return;
    Reset();
    m_bNavigationPresent = rxOther.m_bNavigationPresent;
    m_uWaypointCount = rxOther.m_uWaypointCount;
    m_pxWaypoints = rxOther.m_pxWaypoints;
    m_uConnectionCount = rxOther.m_uConnectionCount;
    m_pxConnections = rxOther.m_pxConnections;
    m_pucWeights = rxOther.m_pucWeights;
    m_pxCoverData = rxOther.m_pxCoverData;
    m_uCoverIndexCount = rxOther.m_uCoverIndexCount;
    m_puCoverIndices = rxOther.m_puCoverIndices;
    m_uCoverpointCount = rxOther.m_uCoverpointCount;
    m_pxCoverpoints = rxOther.m_pxCoverpoints;
    m_pxWaypointTree = rxOther.m_pxWaypointTree;
    rxOther.m_pxWaypoints = nullptr;
    rxOther.m_pxConnections = nullptr;
    rxOther.m_pucWeights = nullptr;
    rxOther.m_pxCoverData = nullptr;
    rxOther.m_puCoverIndices = nullptr;
    rxOther.m_pxCoverpoints = nullptr;
    rxOther.m_pxWaypointTree = nullptr;
    rxOther.Reset();
}

Orvan_AI_NavConnection* Orvan_AI_Navigation_Handler::GetConnection(u16 uWaypoint, u16 uConnection) const
{
    if (!m_pxWaypoints || uWaypoint >= m_uWaypointCount)
        return nullptr;
    const Orvan_AI_NavVertex& rxVertex = m_pxWaypoints[uWaypoint];
    if (!rxVertex.m_pxConnections || uConnection >= rxVertex.m_ucConnectionCount)
        return nullptr;
    return &rxVertex.m_pxConnections[uConnection];
}

namespace
{
// The walk of the waypoint tree hands leaves over one by one: the count of
// the running query, against which leaves are checked.
u16 s_uTestedWaypoints = 0;
bool (*s_pfnTestCallback)(unsigned short) = nullptr;

bool TestLeaf(unsigned short uWaypoint)
{
    return uWaypoint >= s_uTestedWaypoints || s_pfnTestCallback(uWaypoint);
}

// The handler as the engine's entities see it.
class Graph : public Orvan_NavigationGraph
{
public:
    u16 GetWaypointCount() const override
    {
        return Orvan_AI_Navigation_System::s_xHandler.m_pxWaypoints ? Orvan_AI_Navigation_System::s_xHandler.m_uWaypointCount
                                                                     : 0;
    }
    bool GetWaypoint(u16 uWaypoint, Orvan_Vector_3& rxPosition, u8& rucConnections) const override
    {
        const Orvan_AI_Navigation_Handler& h = Orvan_AI_Navigation_System::s_xHandler;
        if (uWaypoint >= GetWaypointCount())
            return false;
        rxPosition = h.m_pxWaypoints[uWaypoint].m_xPosition;
        rucConnections = h.m_pxWaypoints[uWaypoint].m_pxConnections ? h.m_pxWaypoints[uWaypoint].m_ucConnectionCount : 0;
        return true;
    }
    bool GetConnectionTarget(u16 uWaypoint, u16 uConnection, u16& ruTarget) const override
    {
        const Orvan_AI_NavConnection* pxConnection =
            Orvan_AI_Navigation_System::s_xHandler.GetConnection(uWaypoint, uConnection);
        if (!pxConnection)
            return false;
        ruTarget = pxConnection->m_uTarget;
        return true;
    }
    void TestWaypointsInBB(const Orvan_Bounding_Box& rxBox, bool (*pfnCallback)(unsigned short)) override
    {
        Orvan_AI_Navigation_System::s_xHandler.TestWaypointsInBB(rxBox, pfnCallback);
    }
    void MarkConnectionAsBlocked(const Orvan_AI_NavConnection_Index& rxLink, bool bBlocked) override
    {
        Orvan_AI_Navigation_System::s_xHandler.MarkConnectionAsBlocked(rxLink, bBlocked);
    }
};
Graph s_xGraph;
} // namespace

void Orvan_AI_Navigation_Handler::TestWaypointsInBB(const Orvan_Bounding_Box& rxBox,
                                                    bool (*pfnCallback)(unsigned short))
{
    if (!m_pxWaypointTree || !m_pxWaypoints || !pfnCallback || s_pfnTestCallback)
        return;
    s_uTestedWaypoints = m_uWaypointCount;
    s_pfnTestCallback = pfnCallback;
    m_pxWaypointTree->TestTree(rxBox, TestLeaf);
    s_pfnTestCallback = nullptr;
}

void Orvan_AI_Navigation_Handler::MarkConnectionAsBlocked(const Orvan_AI_NavConnection_Index& rxLink, bool bBlocked)
{
    Orvan_AI_NavConnection* pxConnection = GetConnection(rxLink.uWaypoint, rxLink.uConnection);
    if (!pxConnection)
        return;
    if (bBlocked)
    {
        if (pxConnection->m_uBlockerCount < 0xFFFF)
            ++pxConnection->m_uBlockerCount;
        pxConnection->m_uFlags |= Orvan_AI_NavConnection::FLAG_BLOCKED;
        return;
    }
    if (pxConnection->m_uBlockerCount > 0)
        --pxConnection->m_uBlockerCount;
    if (pxConnection->m_uBlockerCount == 0)
        pxConnection->m_uFlags &= static_cast<u16>(~Orvan_AI_NavConnection::FLAG_BLOCKED);
}

void Orvan_AI_Navigation_System::Initialise()
{
    Reset();
    Orvan_NavigationGraph::Install(&s_xGraph);
}

void Orvan_AI_Navigation_System::Reset()
{
    s_xHandler.Reset();
    s_iWaypointTestResult = -1;
    s_fWaypointTestRange = 30.0f;
}

void Orvan_AI_Navigation_System::Shutdown()
{
    if (Orvan_NavigationGraph::Get() == &s_xGraph)
        Orvan_NavigationGraph::Install(nullptr);
    s_xHandler.Reset();
}
