#include "ai/core/Orvan_AI_Navigation_System.h"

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

void Orvan_AI_Navigation_System::Initialise() { Reset(); }

void Orvan_AI_Navigation_System::Reset()
{
    s_xHandler.Reset();
    s_iWaypointTestResult = -1;
    s_fWaypointTestRange = 30.0f;
}

void Orvan_AI_Navigation_System::Shutdown() { s_xHandler.Reset(); }
