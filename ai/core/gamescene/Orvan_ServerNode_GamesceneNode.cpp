/*
 * Keeps a gamescene node's flags, occupant and message blocks in step with its record and with the
 * messages it gets. DescribeRecord lends the members to a Record, runs one description that serves
 * both reading and writing, then takes the result back. HandleMessage changes the flags and
 * forwards occupant messages to whoever EnterNode last recorded, until ExitNode puts 999 back. The
 * shared node list holds the node from construction to destruction, and gamescene splines look up
 * their end nodes there.
 */
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cmath>

// Statics of one file are constructed from top to bottom, so this object exists before the list
// below and outlives it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerNode_GamesceneNode> Orvan_ServerNode_GamesceneNode::s_xGamesceneNodeList(4);

Orvan_ServerNode_GamesceneNode::Orvan_ServerNode_GamesceneNode(unsigned int uGUID)
    : Orvan_ServerNode_OrientedNode(uGUID)
{
    SetClassification(CLASS_ID);
    // Runs for derived nodes too, so an attractor is also found in this list.
    s_xGamesceneNodeList.Insert(this);
}

Orvan_ServerNode_GamesceneNode::~Orvan_ServerNode_GamesceneNode() { s_xGamesceneNodeList.Remove(this); }

Orvan_ServerNode_GamesceneNode* Orvan_ServerNode_GamesceneNode::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                      Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerNode_GamesceneNode>(uGUID, rxRecord);
}

bool Orvan_ServerNode_GamesceneNode::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASS_ID || IsSettingsBaseOrDerivativeOf(uClassification) ||
           Orvan_ServerNode_OrientedNode::IsBaseOrDerivativeOf(uClassification);
}

void Orvan_ServerNode_GamesceneNode::DescribeGamesceneNode(Orvan_RecordCodec& c, Record& x)
{
    x.iVersion = c.Version(x.iVersion);
    Orvan_ServerNode_OrientedNode::DescribeOrientedNode(c, x.xOrientedNode);
    DescribeSettings(c, x.xSettings);
    // Any other version leaves the fields below at the values they were lent with.
    if (x.iVersion != 0)
        return;
    c.U32(x.uNodeFlags).F32(x.fCoverArcLeft).F32(x.fCoverArcRight).F32(x.fShovePitch).F32(x.fShoveHeading);
    c.U32(x.uSpareWord).U32(x.uOccupant).U16(x.uEnterBlock).U16(x.uExitBlock);
}

void Orvan_ServerNode_GamesceneNode::LendTo(Record& x)
{
    Orvan_ServerNode_OrientedNode::LendTo(x.xOrientedNode);
    LendSettings(x.xSettings);
    x.uNodeFlags = m_uGamesceneNodeFlags;
    x.fCoverArcLeft = m_fCoverArcLeft;
    x.fCoverArcRight = m_fCoverArcRight;
    x.fShovePitch = m_fShovePitch;
    x.fShoveHeading = m_fShoveHeading;
    x.uSpareWord = m_uSpareWord;
    x.uOccupant = m_uOccupant;
    x.uEnterBlock = m_uEnterBlock;
    x.uExitBlock = m_uExitBlock;
}

void Orvan_ServerNode_GamesceneNode::TakeBack(Record& x, const Orvan_RecordCodec& c)
{
    // The base parts take back their share before the early return, so this also happens after
    // writing or a failed read. The node's own fields were only copied out and need no return
    // then.
    Orvan_ServerNode_OrientedNode::TakeBack(x.xOrientedNode, c);
    TakeSettings(x.xSettings, c);
    if (!c.IsReading() || !c.Ok() || x.iVersion != 0)
        return;
    m_uGamesceneNodeFlags = x.uNodeFlags;
    m_fCoverArcLeft = x.fCoverArcLeft;
    m_fCoverArcRight = x.fCoverArcRight;
    m_fShovePitch = x.fShovePitch;
    m_fShoveHeading = x.fShoveHeading;
    m_uSpareWord = x.uSpareWord;
    m_uOccupant = x.uOccupant;
    m_uEnterBlock = x.uEnterBlock;
    m_uExitBlock = x.uExitBlock;
}

void Orvan_ServerNode_GamesceneNode::DescribeRecord(Orvan_RecordCodec& c)
{
    Record xNode;
    LendTo(xNode);
    DescribeGamesceneNode(c, xNode);
    TakeBack(xNode, c);
}

bool Orvan_ServerNode_GamesceneNode::HandleMessage(const Orvan_Message* pxMessage)
{
    switch (pxMessage->uType)
    {
    case MSG_RELEASE:
        m_uGamesceneNodeFlags |= NODE_RELEASED;
        [[fallthrough]];
    case MSG_EXIT:
    case MSG_ATTRACT_FROM_NODE:
        // Without an occupant the message is still reported as handled and goes no further.
        if (m_uOccupant != 999)
            Orvan_Network::Forward(pxMessage, m_uOccupant, GetGUID(), false);
        return true;
    case MSG_HOLD:
        // A hold undoes an earlier release: 0x02000000 becomes 0x01000000. The other flags, such
        // as the reservation, stay.
        m_uGamesceneNodeFlags = (m_uGamesceneNodeFlags & ~NODE_RELEASED) | NODE_HELD;
        return true;
    default:
        return Orvan_ServerNode_OrientedNode::HandleMessage(pxMessage);
    }
}

void Orvan_ServerNode_GamesceneNode::SetReserved(bool bReserved)
{
    if (bReserved)
        m_uGamesceneNodeFlags |= NODE_RESERVED;
    else
        m_uGamesceneNodeFlags &= ~NODE_RESERVED;
}

void Orvan_ServerNode_GamesceneNode::EnterNode(unsigned int uGUID)
{
    // Set before the block is sent, so whatever the block sets off already finds the new occupant.
    // An earlier occupant is overwritten without a check.
    m_uOccupant = uGUID;
    if (m_uEnterBlock != NO_BLOCK)
        Orvan_StaticMessage_System::s_xHandler.SendMessages(m_uEnterBlock, GetGUID(), 0.0f);
}

void Orvan_ServerNode_GamesceneNode::ExitNode()
{
    // Cleared first, so an exit message coming back to this node is no longer forwarded to the one
    // that left.
    m_uOccupant = 999;
    if (m_uExitBlock != NO_BLOCK)
        Orvan_StaticMessage_System::s_xHandler.SendMessages(m_uExitBlock, GetGUID(), 0.0f);
}

void Orvan_ServerNode_GamesceneNode::GetShoveDirection(Orvan_Vector_3& rxDirection) const
{
    const float cp = std::cos(m_fShovePitch);
    // The result has length 1. Angles are in radians: pitch 0 and heading 0 give (0, 0, 1), and a
    // positive pitch tilts the direction towards negative y.
    rxDirection = {cp * std::sin(m_fShoveHeading), -std::sin(m_fShovePitch), cp * std::cos(m_fShoveHeading)};
}
