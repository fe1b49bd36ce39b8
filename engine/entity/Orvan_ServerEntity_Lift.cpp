/*
 * Moves a platform along a chain of splines joined at nodes, and tells clients about its state and
 * sounds. Messages and GotoNode only change flags and the target; Update then asks UpdateLift for
 * the next pose, tests it with IsBlocked, and either stores the whole step or drops it. Progress
 * runs from 0 at a spline's start node to 1 at its end node, in either direction of travel.
 * Starting and halting leave pending flags, which SendPendingSounds turns into sound messages
 * after the next client update has gone out.
 */
#include "engine/entity/Orvan_ServerEntity_Lift.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerNode_LiftNode.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_Lift> Orvan_ServerEntity_Lift::s_xList(32);

namespace
{
typedef Orvan_ServerNode_LiftSpline Spline;
typedef Orvan_ServerNode_LiftNode Node;

// The (clear bit, set bit) pairs of the options message and their options.
struct OptionPair
{
    u32 uClear;
    u32 uSet;
    u32 uOption;
};
// A word with neither bit of a pair leaves that option alone, and the clear bit wins when both are
// present. For example, 0x90000000 holds bits 31 and 28, so it sets FLAG_PING_PONG and clears
// FLAG_WAIT_WHEN_BLOCKED.
constexpr OptionPair OPTION_PAIRS[] = {
    {1u << 30, 1u << 31, Orvan_ServerEntity_Lift::FLAG_PING_PONG},
    {1u << 28, 1u << 29, Orvan_ServerEntity_Lift::FLAG_WAIT_WHEN_BLOCKED},
    {1u << 26, 1u << 27, Orvan_ServerEntity_Lift::FLAG_PLACEMENT_TEST},
    {1u << 24, 1u << 25, Orvan_ServerEntity_Lift::FLAG_FIRST_BODY_FILTER},
    {1u << 22, 1u << 23, Orvan_ServerEntity_Lift::FLAG_SECOND_BODY_FILTER},
};

Spline* FindSpline(u32 uGUID)
{
    return uGUID == Orvan_Entity::NO_GUID ? nullptr : Spline::s_xLiftSplineList.FindLive(uGUID);
}

Node* FindNode(u32 uGUID) { return uGUID == Orvan_Entity::NO_GUID ? nullptr : Node::s_xNodeList.FindLive(uGUID); }

// The first live, enabled lift spline that meets the test, in list order.
template <class F> Spline* FirstSpline(F&& fnTest)
{
    Spline* pxFound = nullptr;
    Spline::s_xLiftSplineList.ForEach([&](Spline* p) {
        // The walk runs on after a match, so the test on pxFound is what keeps the first one.
        if (!pxFound && !p->IsDestroyed() && !p->IsBarred() && fnTest(*p))
            pxFound = p;
    });
    return pxFound;
}

// Counts each list entry, barred or not, which makes it an upper bound for walks along the track.
u32 CountSplines()
{
    u32 uCount = 0;
    Spline::s_xLiftSplineList.ForEach([&](Spline*) { ++uCount; });
    return uCount;
}

// The box of the lift's collision object at a pose, and the box that holds it.
Orvan_OBB BoxAt(const Orvan_Collision_Object& rxShape, const Orvan_Vector_3& xPosition,
                const Orvan_Matrix_3x3& xOrientation)
{
    return Orvan_OBB(rxShape.GetBoundingBox(), Orvan_AVector3(xPosition), Orvan_AMatrix3x3(xOrientation));
}

// Sums how far each half extent reaches along each world axis. Half extents of 2, 1, 1 turned a
// quarter about y reach 1 in x, 1 in y and 2 in z.
Orvan_Bounding_Box Enclosing(const Orvan_OBB& b)
{
    const Orvan_AVector3 a[3] = {b.m_xOrientation.GetColumn1(), b.m_xOrientation.GetColumn2(),
                                 b.m_xOrientation.GetColumn3()};
    const float h[3] = {b.m_xHalfExtents.x, b.m_xHalfExtents.y, b.m_xHalfExtents.z};
    float e[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k)
    {
        e[0] += h[k] * std::fabs(a[k].x);
        e[1] += h[k] * std::fabs(a[k].y);
        e[2] += h[k] * std::fabs(a[k].z);
    }
    const Orvan_AVector3& c = b.m_xCentre;
    return Orvan_Bounding_Box(c.x - e[0], c.x + e[0], c.y - e[1], c.y + e[1], c.z - e[2], c.z + e[2]);
}

} // namespace

Orvan_ServerEntity_Lift::Orvan_ServerEntity_Lift(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0)
{
    SetClassification(CLASSIFICATION);
    s_xList.Insert(this);
    SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED));
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetAssociatedEntityGuid(m_uGUID);
    // The bit is set directly instead of through SetActive, so construction makes no client
    // update.
    m_uLiftFlags |= FLAG_ACTIVE;
}

Orvan_ServerEntity_Lift::~Orvan_ServerEntity_Lift() { s_xList.Remove(this); }

// --- Record ---------------------------------------------------------------------

void Orvan_ServerEntity_Lift::DescribeLiftPart(Orvan_RecordCodec& rxRecord, Part& p)
{
    p.iVersion = rxRecord.Version(p.iVersion);
    rxRecord.U32(p.uFlags).F32(p.fProgress).U32(p.uSpline);
    // Fields that an older record lacks keep the values the caller put in the part beforehand.
    if (p.iVersion >= 1)
        rxRecord.U32(p.uTargetNode);
    if (p.iVersion >= 2)
    {
        rxRecord.I32(p.iCollisionProxy);
        // The cast turns a negative value into a very large one, so this single comparison refuses
        // both ends: -1 becomes 4294967295.
        if (static_cast<u32>(p.iCollisionProxy) > Orvan_Physics_Object::COLLISION_PROXY_POLYGONS)
            rxRecord.Fail("collision proxy out of range");
    }
    if (p.iVersion >= 3)
        rxRecord.U32(p.uStartSound).U32(p.uStopSound);
}

void Orvan_ServerEntity_Lift::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Filling the part from the members first gives writing its data and gives reading its
    // defaults for older versions.
    Part p;
    p.uFlags = m_uLiftFlags;
    p.fProgress = m_fProgress;
    p.uSpline = m_uSpline;
    p.uTargetNode = m_uTargetNode;
    p.iCollisionProxy = m_pxPhysicsObject ? static_cast<i32>(m_pxPhysicsObject->GetCollisionProxy()) : 0;
    p.uStartSound = m_uStartSound;
    p.uStopSound = m_uStopSound;
    DescribeLiftPart(rxRecord, p);
    // A failed read returns here with the lift's members as they were, because the values have
    // gone only into the local part.
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_uLiftFlags = p.uFlags;
    m_fProgress = p.fProgress;
    m_uSpline = p.uSpline;
    m_uTargetNode = p.uTargetNode;
    if (p.iVersion >= 2 && m_pxPhysicsObject)
        m_pxPhysicsObject->SetCollisionProxy(static_cast<Orvan_Physics_Object::COLLISION_PROXY>(p.iCollisionProxy));
    m_uStartSound = p.uStartSound;
    m_uStopSound = p.uStopSound;
    // Applies the active bit's side effects to visibility, updates and physics without making a
    // client message during loading.
    SetActive((m_uLiftFlags & FLAG_ACTIVE) != 0, false);
    // A lift saved while moving is marked as starting again, so clients get its start sound with
    // the next update.
    if (m_uLiftFlags & FLAG_MOVING)
        m_uLiftFlags |= FLAG_START_PENDING;
}

// --- Messages ------------------------------------------------------------------------

bool Orvan_ServerEntity_Lift::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
        if (!IsActive())
            SetActive(true, true);
        return true;
    case MSG_DEACTIVATE:
        if (IsActive())
            SetActive(false, true);
        return true;
    case MSG_START:
        // The start sound is queued only on the change from rest to motion. FLAG_JUST_STARTED is
        // set even for a moving lift, and lets the next step pass a node that would otherwise stop
        // it.
        if (!(m_uLiftFlags & FLAG_MOVING))
        {
            m_uLiftFlags |= FLAG_START_PENDING;
            RequestClientUpdate();
        }
        m_uLiftFlags |= FLAG_MOVING | FLAG_JUST_STARTED;
        return true;
    case MSG_STOP:
        Halt();
        return true;
    case MSG_REVERSE:
        m_uLiftFlags ^= FLAG_REVERSING;
        return true;
    case MSG_OPTIONS:
        if (pxMessage->HasData(4))
        {
            const u32 uWord = Orvan_BE_ReadU32(pxMessage->GetData());
            for (const OptionPair& o : OPTION_PAIRS)
            {
                if (uWord & o.uClear)
                    m_uLiftFlags &= ~o.uOption;
                else if (uWord & o.uSet)
                    m_uLiftFlags |= o.uOption;
            }
        }
        return true;
    case MSG_GOTO_NODE:
        // The node GUID is the second big-endian word, hence eight bytes. A shorter message is
        // accepted but changes nothing.
        if (pxMessage->HasData(8))
            GotoNode(Orvan_BE_ReadU32(pxMessage->GetData() + 4));
        return true;
    default:
        return false;
    }
}

void Orvan_ServerEntity_Lift::SetActive(bool bActive, bool bSendUpdate)
{
    SetLiftFlag(FLAG_ACTIVE, bActive);
    if (bActive)
    {
        SetPhysicalObjectFlags(m_uPhysicalFlags & ~FLAG_INVISIBLE);
        SetAlwaysUpdateClient(true);
        SetNeverUpdates(false);
        if (bSendUpdate)
            MakeClientUpdateMessage();
        if (m_pxPhysicsObject && m_pxPhysicsObject->IsIgnore())
            m_pxPhysicsObject->SetIgnore(false);
        return;
    }
    SetPhysicalObjectFlags(m_uPhysicalFlags | FLAG_INVISIBLE);
    // The message is made after the invisible flag is set but before client updates are switched
    // off below.
    if (bSendUpdate)
        MakeClientUpdateMessage();
    SetNeverUpdateClient();
    SetNeverUpdates(true);
    if (m_pxPhysicsObject && !m_pxPhysicsObject->IsIgnore())
        m_pxPhysicsObject->SetIgnore(true);
}

// Used for travel to a chosen node. Ping-pong is cleared so that a missing next spline ends the
// journey instead of turning the lift round.
void Orvan_ServerEntity_Lift::StartMoving(bool bReversing)
{
    if (!(m_uLiftFlags & FLAG_MOVING))
    {
        m_uLiftFlags |= FLAG_START_PENDING;
        RequestClientUpdate();
    }
    m_uLiftFlags |= FLAG_MOVING;
    m_uLiftFlags &= ~(FLAG_REVERSING | FLAG_PING_PONG);
    if (bReversing)
        m_uLiftFlags |= FLAG_REVERSING;
}

void Orvan_ServerEntity_Lift::Halt()
{
    // Halting a lift at rest queues no second stop sound.
    if (m_uLiftFlags & FLAG_MOVING)
    {
        m_uLiftFlags |= FLAG_STOP_PENDING;
        RequestClientUpdate();
    }
    m_uLiftFlags &= ~FLAG_MOVING;
}

// Neighbours are found by shared nodes: forward wants a spline that starts where this one ends,
// backward one that ends where this one starts. If several match, list order decides.
Orvan_ServerNode_LiftSpline* Orvan_ServerEntity_Lift::GetNextSpline(const Orvan_ServerNode_LiftSpline* pxSpline,
                                                                   bool bForward)
{
    if (!pxSpline)
        return nullptr;
    return FirstSpline([&](const Spline& s) {
        return bForward ? s.GetStartNode() == pxSpline->GetEndNode() : s.GetEndNode() == pxSpline->GetStartNode();
    });
}

// Looks at the current spline's two ends, then along the track forwards, then backwards, so
// forwards wins when both ways lead there. With splines 1 to 2 and 2 to 3, a lift on the first
// that is sent to node 3 finds it at the end of the second and starts forwards. A node found
// neither way stays as the target without changing the motion.
void Orvan_ServerEntity_Lift::GotoNode(unsigned int uNode)
{
    m_uTargetNode = uNode;
    const Spline* pxCurrent = FindSpline(m_uSpline);
    if (!pxCurrent)
        return;
    if (uNode == pxCurrent->GetStartNode())
    {
        if (m_fProgress > 0.0f)
            StartMoving(true);
        else
            Halt();
        return;
    }
    if (uNode == pxCurrent->GetEndNode())
    {
        if (m_fProgress < 1.0f)
            StartMoving(false);
        else
            Halt();
        return;
    }
    // A track that comes round again is searched once round.
    const u32 uLimit = CountSplines();
    const Spline* s = pxCurrent;
    for (u32 i = 0; i < uLimit && (s = GetNextSpline(s, true)) != nullptr; ++i)
    {
        if (s->GetEndNode() == uNode)
        {
            StartMoving(false);
            return;
        }
    }
    // The forward walk has left s null or on a distant spline, so the backward walk must begin
    // again from the current one.
    s = pxCurrent;
    for (u32 i = 0; i < uLimit && (s = GetNextSpline(s, false)) != nullptr; ++i)
    {
        if (s->GetStartNode() == uNode)
        {
            StartMoving(true);
            return;
        }
    }
}

// --- Motion -------------------------------------------------------------------------

bool Orvan_ServerEntity_Lift::UpdateLift(unsigned int& ruSpline, float& rfProgress, bool& rbReversing, bool bPingPong,
                                         Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation,
                                         unsigned int uTargetNode, Orvan_ServerNode_LiftNode** ppxArrival,
                                         bool bJustStarted)
{
    const Spline* pxSpline = FindSpline(ruSpline);
    if (!pxSpline)
        return true;
    float T = pxSpline->GetDuration();
    float dt = Orvan_Timers::s_fGameTime;
    bool bStop = false;
    // Splines without duration are passed at once: a loop of them must end.
    u32 uCrossingsLeft = 2 * CountSplines() + 2;
    while (dt > 0.0f && !bStop)
    {
        u32 uNode;
        if (!rbReversing)
        {
            // A spline without duration gets a value past its end, which forces a crossing and
            // leaves dt whole. Landing exactly on 1 is not yet a crossing; that comes with the
            // next step.
            rfProgress = T > 0.0f ? rfProgress + dt / T : 2.0f;
            if (rfProgress <= 1.0f)
            {
                dt = 0.0f;
                break;
            }
            // Time left after the end carries over to what follows. With T = 4, progress 0.9 and
            // dt = 1, progress reaches 1.15 and about 0.6 seconds remain; a next spline of
            // duration 2 is then entered to 0.3.
            if (T > 0.0f)
                dt = (rfProgress - 1.0f) * T;
            rfProgress = 1.0f;
            uNode = pxSpline->GetEndNode();
        }
        else
        {
            rfProgress = T > 0.0f ? rfProgress - dt / T : -1.0f;
            if (rfProgress >= 0.0f)
            {
                dt = 0.0f;
                break;
            }
            // Mirror of the forward case: progress of -0.15 on a spline of duration 4 leaves 0.6
            // seconds.
            if (T > 0.0f)
                dt = -rfProgress * T;
            rfProgress = 0.0f;
            uNode = pxSpline->GetStartNode();
        }
        // With three splines in the list the limit is eight crossings, and a ninth in the same
        // step stops the lift.
        if (uCrossingsLeft-- == 0)
        {
            bStop = true;
            break;
        }
        Node* pxNode = FindNode(uNode);
        const Spline* pxNext = nullptr;
        if (pxNode)
        {
            // Later crossings in the same step overwrite this, so the caller learns of the last
            // node reached.
            if (ppxArrival)
                *ppxArrival = pxNode;
            // A lift that stopped at a node keeps progress 0 or 1 on its old spline, so moving on
            // crosses that node again at once. bJustStarted lets it through, but the target node
            // stops it regardless.
            if ((pxNode->IsStopHere() && !bJustStarted) || (uTargetNode != NO_GUID && uTargetNode == uNode))
                bStop = true;
            else if (!rbReversing)
            {
                // Forwards, the node's own link order chooses the way: the first link that leads
                // to a live, unbarred spline wins.
                for (u32 i = 0; i < pxNode->GetLinkCount() && !pxNext; ++i)
                {
                    const Spline* p = FindSpline(pxNode->GetLink(i));
                    if (p && !p->IsBarred())
                        pxNext = p;
                }
            }
            else
                pxNext = FirstSpline([uNode](const Spline& s) { return s.GetEndNode() == uNode; });
        }
        if (bStop)
            break;
        if (pxNext)
        {
            pxSpline = pxNext;
            ruSpline = pxNext->GetGUID();
            T = pxNext->GetDuration();
            rfProgress = rbReversing ? 1.0f : 0.0f;
        }
        else if (bPingPong)
            rbReversing = !rbReversing;
        else
            bStop = true;
    }
    Orvan_Quat q;
    // Progress is a fraction, so it is scaled to seconds on the spline the lift has ended up on.
    // One without duration is sampled at time 0.
    pxSpline->GetPositionFromTime(rfProgress * (T > 0.0f ? T : 0.0f), rxPosition, &q);
    q.ToMatrix(rxOrientation);
    return bStop;
}

void Orvan_ServerEntity_Lift::Update()
{
    // Done before the motion test, so a lift at rest also serves as a rest frame for bodies
    // standing on it.
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetUseAsRestFrame(true);
    if (!(m_uLiftFlags & FLAG_MOVING))
        return;
    // The step is computed on copies; a blocked lift keeps its old spline, progress and pose.
    Orvan_Vector_3 xPosition = GetPosition();
    Orvan_Matrix_3x3 xOrientation = GetOrientation();
    bool bReversing = (m_uLiftFlags & FLAG_REVERSING) != 0;
    u32 uSpline = m_uSpline;
    float fProgress = m_fProgress;
    Orvan_ServerNode_LiftNode* pxArrival = nullptr;
    bool bStop = UpdateLift(uSpline, fProgress, bReversing, (m_uLiftFlags & FLAG_PING_PONG) != 0, xPosition,
                            xOrientation, m_uTargetNode, &pxArrival, (m_uLiftFlags & FLAG_JUST_STARTED) != 0);
    m_uLiftFlags &= ~FLAG_JUST_STARTED;
    if (IsBlocked(xPosition, xOrientation))
    {
        // The arrival found by the dropped step did not happen, so its stop is cancelled. A
        // waiting lift tries again next update, a ping-pong lift turns round, and any other halts.
        bStop = false;
        if (!(m_uLiftFlags & FLAG_WAIT_WHEN_BLOCKED))
        {
            if (m_uLiftFlags & FLAG_PING_PONG)
                m_uLiftFlags ^= FLAG_REVERSING;
            else
                bStop = true;
        }
    }
    else
    {
        SetLiftFlag(FLAG_REVERSING, bReversing);
        m_uSpline = uSpline;
        m_fProgress = fProgress;
        SetPosition(xPosition);
        SetOrientation(xOrientation);
        // Sent once the new spline, progress and pose are stored, and not at all for a blocked
        // step.
        if (pxArrival)
            pxArrival->SendOnArrivalMessages();
    }
    if (bStop)
    {
        // The target is spent once the lift stops, or it would also end a later journey through
        // that node.
        m_uTargetNode = NO_GUID;
        Halt();
    }
}

bool Orvan_ServerEntity_Lift::IsBlocked(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation) const
{
    // With none of these options set, nothing blocks the lift.
    const u32 uTests = FLAG_PLACEMENT_TEST | FLAG_FIRST_BODY_FILTER | FLAG_SECOND_BODY_FILTER;
    const Orvan_Collision_Object* pxShape = GetCollisionObject();
    if (!(m_uLiftFlags & uTests) || !pxShape)
        return false;
    const bool bFirst = (m_uLiftFlags & FLAG_FIRST_BODY_FILTER) != 0;
    const bool bSecond = (m_uLiftFlags & FLAG_SECOND_BODY_FILTER) != 0;
    // The placement test replaces the body-by-body check below and takes both filters as
    // arguments.
    if (m_uLiftFlags & FLAG_PLACEMENT_TEST)
        return !Orvan_Physics_System::CanPlaceObjectAt(xPosition, xOrientation, *pxShape, 4,
                                                       m_pxPhysicsObject->GetHandle(), 65535, bFirst, bSecond);
    // The bodies whose boxes meet the box around the lift's at the new pose:
    // static ones with the first filter, the others with the second.
    Orvan_Physics_Broadphase_Query xQuery;
    xQuery.MakeQuery(Enclosing(BoxAt(*pxShape, xPosition, xOrientation)), bFirst, bSecond, bSecond, bSecond);
    for (const Orvan_Physics_Broadphase_Entry* p = xQuery.GetFirstEntry(); p; p = p->GetNextEntry())
        if (IsInstanceBlockingMovement(p->GetInstance(), xPosition, xOrientation))
            return true;
    return false;
}

bool Orvan_ServerEntity_Lift::IsInstanceBlockingMovement(const Orvan_Physics_RigidBodyInstance* pxBody,
                                                         const Orvan_Vector_3& xPosition,
                                                         const Orvan_Matrix_3x3& xOrientation) const
{
    const Orvan_Physics_Object* pxOwn = m_pxPhysicsObject;
    const Orvan_Collision_Object* pxShape = GetCollisionObject();
    if (!pxOwn || !pxBody || !pxShape || pxBody == pxOwn->GetBody())
        return false;
    // An ignore set on either side is enough to let the two pass through each other.
    if (pxBody->GetHandleToIgnore() == pxOwn->GetHandle() || pxOwn->GetHandleToIgnore() == pxBody->GetHandle())
        return false;
    // A body standing on the lift rides it.
    if (pxBody->HasMatchingRestFrame(pxOwn->GetOwnedRestFrame()))
        return false;
    const Orvan_OBB xLift = BoxAt(*pxShape, xPosition, xOrientation);
    const Orvan_OBB xBody(pxBody->GetHalfExtents(), pxBody->GetCollisionMeshCentre(), pxBody->GetOrientation());
    if (!xLift.Intersects(xBody))
        return false;
    const Orvan_Vector_3 xMove = xPosition - GetPosition();
    // For a move shorter than 0.001 units the direction means little, so overlap alone counts as
    // blocking.
    if (xMove.LengthSquared() < 1e-6f)
        return true;
    // The shortest way into the body's box from the lift's new place, in the
    // body's axes and back: blocking when the lift moves that way.
    const Orvan_AVector3 xLocal = pxBody->GetOrientation().ApplyTranspose(Orvan_AVector3(xPosition) - pxBody->GetCollisionMeshCentre());
    const Orvan_AVector3 h = pxBody->GetHalfExtents();
    const Orvan_Bounding_Box xBox(-h.x, h.x, -h.y, h.y, -h.z, h.z);
    Orvan_Vector_3 xInto;
    xBox.CalcMinVectorIntoBox(Orvan_Vector_3(xLocal.x, xLocal.y, xLocal.z), xInto);
    const Orvan_AVector3 xWorld = Orvan_AVector3(xInto) * pxBody->GetOrientation();
    // A positive dot product means the lift is moving towards the body. If the way in is (0, -1,
    // 0), a move of (0, -0.1, 0) gives 0.1 and blocks, while moving up by 0.1 gives -0.1, so an
    // overlapping lift can still back away.
    return xWorld.x * xMove.x + xWorld.y * xMove.y + xWorld.z * xMove.z > 0.0f;
}

// --- Client update --------------------------------------------------------------------

void Orvan_ServerEntity_Lift::MakeClientUpdateMessage()
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, Orvan_Message_PhysicalObject_ClientUpdate::SIZE,
                                                            GetClassification(), nullptr);
    if (!pxMessage || !pxMessage->HasData(Orvan_Message_PhysicalObject_ClientUpdate::SIZE))
    {
        // The pending sounds go out with the next update.
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Orvan_Message_PhysicalObject_ClientUpdate xUpdate;
    FillClientUpdate(xUpdate);
    xUpdate.Write(pxMessage->GetData());
    SendToClients(pxMessage);
    // Sounds follow the state update, and the early return above keeps their flags set for another
    // try.
    SendPendingSounds();
}

void Orvan_ServerEntity_Lift::SendPendingSounds()
{
    auto SendSound = [this](u32 uHash) {
        Orvan_Message* pxSound = Orvan_Network::CreateMessage(MSG_SOUND, 4, GetClassification(), nullptr);
        if (!pxSound || !pxSound->HasData(4))
        {
            Orvan_Network::DestroyMessage(pxSound);
            return;
        }
        Orvan_BE_WriteU32(pxSound->GetData(), uHash);
        SendToClients(pxSound);
    };
    // Start goes before stop, so a lift that started and halted between two updates leaves clients
    // with the stop last. Each flag is cleared even if its sound message could not be made.
    if (m_uLiftFlags & FLAG_START_PENDING)
    {
        if (m_uStartSound != 0)
            SendSound(m_uStartSound);
        m_uLiftFlags &= ~FLAG_START_PENDING;
    }
    if (m_uLiftFlags & FLAG_STOP_PENDING)
    {
        // Also for no sound: the client then only stops the one it plays.
        SendSound(m_uStopSound);
        m_uLiftFlags &= ~FLAG_STOP_PENDING;
    }
}
