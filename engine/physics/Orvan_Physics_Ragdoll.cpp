/*
 * Simulates a skinned character as a set of point nodes and turns their places back into bone
 * poses. A description read from a stream names the nodes, links, limits and masters; Create
 * checks it against the animation's skin and takes lengths and offsets from the rest pose. Update
 * then moves the nodes and relaxes links, contacts, collisions and angular limits in turn,
 * rebuilding the pose in each pass because the limits are measured in bone frames. UpdateAnimation
 * writes the pose to the tween store, and CheckSleepiness stops a ragdoll that has come to rest.
 * The description and animation are held by pointer and not freed here, so both must outlive their
 * use by the ragdoll.
 */
#include "engine/physics/Orvan_Physics_Ragdoll.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/physics/Orvan_Physics_Contact.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/physics/Orvan_Physics_Tri.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Working pose indexed by bone, not by node, and shared between ragdolls. BuildPose overwrites it,
// so a pose must be used up before another ragdoll builds its own. The fixed size is why skins of
// more than MAX_BONES bones are refused.
Orvan_Vector_3 Orvan_Physics_Ragdoll::s_axBonePosSP[Orvan_Physics_Ragdoll::MAX_BONES];
Orvan_Matrix_3x3 Orvan_Physics_Ragdoll::s_axBoneOriSP[Orvan_Physics_Ragdoll::MAX_BONES];

namespace
{
typedef Orvan_AVector3 V;
typedef Orvan_Physics_Ragdoll_Description Description;

// Correcting one constraint disturbs others, so the whole round is repeated.
constexpr int PASSES = 3;
constexpr float PLACED_ABOVE_HIT = 0.15002f;
// The movement's direction along the normal must be at or below this for the sweep test; a node
// gliding along a face or leaving it is not swept.
constexpr float INTO_FACE = -0.001f;
// How far a held node may rise above its anchor before the contact lets go.
constexpr float LIFT_LIMIT = 0.002f;
constexpr float SLIDE_LIMIT = 0.002f;
// Friction: the deeper a node was pressed, the further it may be dragged and still be held. A
// remembered depth of 0.05 allows 0.002 + 0.8 * 0.05 = 0.042.
constexpr float SLIDE_PER_DEPTH = 0.8f;
constexpr float DEPTH_DECAY = 0.8f;
constexpr float LINK_SHARE = 0.5f;
// Each of the two nodes takes a quarter of the error, so one correction removes half of it: an
// error of 0.4 moves both by 0.1 and leaves 0.2.
constexpr float ANGULAR_SHARE = 0.25f;
constexpr float SLOWED_ON_GROUND = 0.5f;
constexpr float CACHE_MARGIN = 0.2f;
// Compared with the summed movement of all nodes, not with that of one. At a step of 0.02 the sum
// must stay below 0.005.
constexpr float STILL_PER_SECOND = 0.25f;
constexpr float STILL_SLEEP = 0.5f;
// Past this time in contact the kept velocity fades in a straight line, reaching nothing at
// CONTACT_SLEEP.
constexpr float CONTACT_FADE = 1.0f;
constexpr float CONTACT_SLEEP = 2.0f;
// The share of a node's velocity kept from one step to the next.
constexpr float VELOCITY_RETENTION = 0.98f;

Orvan_Matrix_3x3 MatrixOf(const Orvan_Quat& q)
{
    Orvan_Matrix_3x3 m;
    q.ToMatrix(m);
    return m;
}

Orvan_Vector_3 Unit(Orvan_Vector_3 v)
{
    v.Normalise();
    return v;
}

V Unit(V v)
{
    v.Normalise();
    return v;
}

// The triangle of a face and its unit normal; false for a face the world
// does not hold.
bool Triangle(unsigned int uFaceId, Orvan_Physics_Tri& rxTri, V& n)
{
    rxTri = Orvan_Physics_Tri(uFaceId);
    if (!rxTri.HasCorners())
        return false;
    n = Unit(rxTri.GetFaceNormal());
    return true;
}

void Unlink(Orvan_Physics_Ragdoll_Node& rxNode, Orvan_Physics_Contact* c)
{
    // A contact with no predecessor is the head of the node's list, so the node's own pointer has
    // to move on. The contact is destroyed at the end; a caller walking the list must fetch its
    // next pointer beforehand.
    if (c->m_pxPrevious != nullptr)
        c->m_pxPrevious->m_pxNext = c->m_pxNext;
    else
        rxNode.m_pxContacts = c->m_pxNext;
    if (c->m_pxNext != nullptr)
        c->m_pxNext->m_pxPrevious = c->m_pxPrevious;
    Orvan_Physics_Contact::Destroy(c);
}

// The skin's rest pose with bone 0 turned by the root frame and placed at
// the root position; false for a parent that does not come before its bone.
bool RestPose(const Orvan_Hierarchy_Skin& rxSkin, const Orvan_Matrix_3x3& xRoot, const Orvan_Vector_3& xRootPosition,
              Orvan_Vector_3* pxPos, Orvan_Matrix_3x3* pxOri)
{
    // Bone 0 keeps its own rest turn inside the root frame, but its rest position is not used.
    pxOri[0] = xRoot * MatrixOf(rxSkin.m_pxRestFrames[0].m_xOrientation);
    pxPos[0] = xRootPosition;
    for (u32 i = 1; i < rxSkin.m_uNumBones; ++i)
    {
        // One pass is enough because a parent's entry is finished before its children read it, and
        // this check is what guarantees that.
        const u32 p = rxSkin.m_puParents[i];
        if (p >= i)
            return false;
        pxOri[i] = pxOri[p] * MatrixOf(rxSkin.m_pxRestFrames[i].m_xOrientation);
        pxPos[i] = pxOri[p] * rxSkin.m_pxRestFrames[i].m_xPosition + pxPos[p];
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Descriptions

Orvan_Physics_Ragdoll_Description::~Orvan_Physics_Ragdoll_Description() { Clear(); }

// The name is left alone, which is why TakeFrom clears the other's name separately. Pointers and
// counts are reset, so a second call finds nothing to free.
void Orvan_Physics_Ragdoll_Description::Clear()
{
    delete[] m_pxAnimNodes;
    delete[] m_pxNodes;
    delete[] m_pxLinks;
    delete[] m_pxAngularLimits;
    delete[] m_pxMasters;
    m_pxAnimNodes = nullptr;
    m_pxNodes = nullptr;
    m_pxLinks = nullptr;
    m_pxAngularLimits = nullptr;
    m_pxMasters = nullptr;
    m_uNumAnimationNodes = m_uNumNodes = m_uNumLinks = m_uNumAngularLimits = m_uNumMasters = 0;
    for (u8& uc : m_aucRootFrame)
        uc = 0;
}

// Moves the arrays over instead of copying them. The source must be a different description, since
// the first step frees what this one holds.
void Orvan_Physics_Ragdoll_Description::TakeFrom(Orvan_Physics_Ragdoll_Description& o)
{
    Clear();
    m_uNumAnimationNodes = o.m_uNumAnimationNodes;
    m_uNumNodes = o.m_uNumNodes;
    m_pxNodes = o.m_pxNodes;
    m_uNumLinks = o.m_uNumLinks;
    m_pxLinks = o.m_pxLinks;
    m_uNumAngularLimits = o.m_uNumAngularLimits;
    m_pxAngularLimits = o.m_pxAngularLimits;
    for (int i = 0; i < 4; ++i)
        m_aucRootFrame[i] = o.m_aucRootFrame[i];
    m_uNumMasters = o.m_uNumMasters;
    m_pxMasters = o.m_pxMasters;
    m_pxAnimNodes = o.m_pxAnimNodes;
    // The arrays now belong here; without these nulls the Clear below would delete them.
    o.m_pxNodes = nullptr;
    o.m_pxLinks = nullptr;
    o.m_pxAngularLimits = nullptr;
    o.m_pxMasters = nullptr;
    o.m_pxAnimNodes = nullptr;
    o.Clear();
    // A source without a name leaves this description's name as it was.
    if (o.m_xName.GetText() != nullptr)
        SetName(o.m_xName);
    o.m_xName.Clear();
}

bool Orvan_Physics_Ragdoll_Description::ReadFromChunkStream(Orvan_Chunk_Stream& s)
{
    Clear();
    // Each count is checked against what the stream still holds before its
    // records are allocated.
    auto Count = [&s](u32& u, u32 uRecordBytes, u32 uMost) {
        if (s.GetBytesLeft() < 4)
            return false;
        s >> u;
        // The product is taken in 64 bits so that a huge count cannot wrap past the check:
        // 0x80000000 records of 2 bytes would come out as 0 in 32 bits.
        return u <= uMost && static_cast<u64>(u) * uRecordBytes <= s.GetBytesLeft();
    };
    auto Node = [this](u8 uc) { return uc < m_uNumAnimationNodes; };
    // The animation nodes have a count but no records in the stream, hence the record size of 0;
    // only the upper bound limits them.
    bool bRead = Count(m_uNumAnimationNodes, 0, MAX_ANIMATION_NODES) && Count(m_uNumNodes, 3, MAX_NODES) &&
                 (m_pxNodes = new (std::nothrow) Orvan_Physics_Ragdoll_NodeRecord[m_uNumNodes + 1]) != nullptr;
    // bRead in the loop condition stops the reading at the first record that names a node out of
    // range.
    for (u32 i = 0; bRead && i < m_uNumNodes; ++i)
    {
        Orvan_Physics_Ragdoll_NodeRecord& r = m_pxNodes[i];
        s >> r.ucAnimNode >> r.ucAimNode >> r.ucFlags;
        bRead = Node(r.ucAnimNode) && Node(r.ucAimNode);
    }
    bRead = bRead && Count(m_uNumLinks, 2, ~0u) &&
            (m_pxLinks = new (std::nothrow) Orvan_Physics_Ragdoll_LinkRecord[m_uNumLinks + 1]) != nullptr;
    for (u32 i = 0; bRead && i < m_uNumLinks; ++i)
    {
        s >> m_pxLinks[i].ucAnimNodeA >> m_pxLinks[i].ucAnimNodeB;
        bRead = Node(m_pxLinks[i].ucAnimNodeA) && Node(m_pxLinks[i].ucAnimNodeB);
    }
    // A record is two node bytes and four floats of 4 bytes, 18 in all.
    bRead = bRead && Count(m_uNumAngularLimits, 18, ~0u) &&
            (m_pxAngularLimits = new (std::nothrow) Orvan_Physics_Ragdoll_AngularLimitRecord[m_uNumAngularLimits + 1]) !=
                nullptr;
    for (u32 i = 0; bRead && i < m_uNumAngularLimits; ++i)
    {
        Orvan_Physics_Ragdoll_AngularLimitRecord& r = m_pxAngularLimits[i];
        s >> r.ucAnimNodeA >> r.ucAnimNodeB >> r.afLimits[0] >> r.afLimits[1] >> r.afLimits[2] >> r.afLimits[3];
        bRead = Node(r.ucAnimNodeA) && Node(r.ucAnimNodeB);
    }
    bRead = bRead && Count(m_uNumMasters, 2, ~0u);
    if (bRead && m_uNumMasters != 0)
        bRead = (m_pxMasters = new (std::nothrow) Orvan_Physics_Ragdoll_MasterRecord[m_uNumMasters]) != nullptr;
    for (u32 i = 0; bRead && i < m_uNumMasters; ++i)
    {
        // The master comes first in the file.
        s >> m_pxMasters[i].ucMasterAnimNode >> m_pxMasters[i].ucAnimNode;
        bRead = Node(m_pxMasters[i].ucAnimNode) && Node(m_pxMasters[i].ucMasterAnimNode);
    }
    bRead = bRead && s.GetBytesLeft() >= 4;
    // These four are not checked here; Create refuses a description whose root frame nodes are not
    // simulated.
    for (int i = 0; bRead && i < 4; ++i)
        s >> m_aucRootFrame[i];
    // The lookup table is built last, as it needs the nodes and masters. A failure anywhere leaves
    // an empty description, not a half-read one.
    if (!bRead || !SetAnimNodeFlags())
    {
        Clear();
        return false;
    }
    return true;
}

// Builds the table from animation node to ragdoll node or master. Both meanings share m_ucIndex
// and the flags tell them apart, so the order of the loops matters: for a node named by both, the
// master's number replaces the ragdoll index.
bool Orvan_Physics_Ragdoll_Description::SetAnimNodeFlags()
{
    delete[] m_pxAnimNodes;
    m_pxAnimNodes = new (std::nothrow) Orvan_Physics_Ragdoll_Description_AnimNode[m_uNumAnimationNodes + 1];
    if (m_pxAnimNodes == nullptr)
        return false;
    for (u32 i = 0; i < m_uNumNodes; ++i)
    {
        if (m_pxNodes[i].ucAnimNode >= m_uNumAnimationNodes)
            continue;
        Orvan_Physics_Ragdoll_Description_AnimNode& e = m_pxAnimNodes[m_pxNodes[i].ucAnimNode];
        e.m_ucFlags |= Orvan_Physics_Ragdoll_Description_AnimNode::FLAG_SIMULATED;
        e.m_ucIndex = static_cast<u8>(i);
    }
    for (u32 i = 0; i < m_uNumMasters; ++i)
    {
        if (m_pxMasters[i].ucAnimNode >= m_uNumAnimationNodes)
            continue;
        Orvan_Physics_Ragdoll_Description_AnimNode& e = m_pxAnimNodes[m_pxMasters[i].ucAnimNode];
        e.m_ucFlags |= Orvan_Physics_Ragdoll_Description_AnimNode::FLAG_MASTER;
        e.m_ucIndex = m_pxMasters[i].ucMasterAnimNode;
    }
    return true;
}

// Gives -1 for a node out of range, one that is not simulated, or a table not yet built. Create
// makes sure the lookups used by the steps never give that.
int Orvan_Physics_Ragdoll_Description::GetRagdollNodeFromAnimationNode(unsigned int u) const
{
    if (m_pxAnimNodes == nullptr || u >= m_uNumAnimationNodes ||
        !(m_pxAnimNodes[u].m_ucFlags & Orvan_Physics_Ragdoll_Description_AnimNode::FLAG_SIMULATED))
        return -1;
    return m_pxAnimNodes[u].m_ucIndex;
}

int Orvan_Physics_Ragdoll_Description::GetMasterOrientationAnimNode(unsigned int u) const
{
    if (m_pxAnimNodes == nullptr || u >= m_uNumAnimationNodes ||
        !(m_pxAnimNodes[u].m_ucFlags & Orvan_Physics_Ragdoll_Description_AnimNode::FLAG_MASTER))
        return -1;
    return m_pxAnimNodes[u].m_ucIndex;
}

void Orvan_Physics_Ragdoll_Description::SetName(const Orvan_String& xName)
{
    // Compares the text pointers, not the characters; equal names in different buffers are still
    // set again.
    if (xName.GetText() == m_xName.GetText())
        return;
    m_xName.Set(xName.GetText());
}

// ---------------------------------------------------------------------------
// Ragdolls

Orvan_Physics_Ragdoll::~Orvan_Physics_Ragdoll() { Release(); }

void Orvan_Physics_Ragdoll::DestroyContacts()
{
    for (u32 i = m_uNumNodes; i-- > 0;)
        while (m_pxNodes[i].m_pxContacts != nullptr)
            Unlink(m_pxNodes[i], m_pxNodes[i].m_pxContacts);
}

void Orvan_Physics_Ragdoll::Release()
{
    // The contacts hang from the nodes, so they have to go before the node array does.
    if (m_pxNodes != nullptr)
        DestroyContacts();
    delete[] m_pxNodes;
    delete[] m_pfRestLengths;
    delete[] m_pxNodeFrames;
    delete[] m_pucLimitAxes;
    m_pxNodes = nullptr;
    m_pfRestLengths = nullptr;
    m_pxNodeFrames = nullptr;
    m_pucLimitAxes = nullptr;
    m_uNumNodes = 0;
    m_pxAnimation = nullptr;
    m_pxDescription = nullptr;
    m_xEnvironmentCache.Reset();
    m_ucAsleep = 0;
    m_fStillTime = m_fContactTime = 0.0f;
}

// Whatever the ragdoll held is released first, so a refused call leaves it empty. The description
// is checked in full before anything is allocated, and the steps later index by its lookups
// without testing them again.
bool Orvan_Physics_Ragdoll::Create(const Description* d, Orvan_Animation* pxAnimation, const Orvan_Vector_3& xVelocity)
{
    Release();
    const Orvan_Hierarchy_Skin* pxSkin = pxAnimation != nullptr ? pxAnimation->GetSkin() : nullptr;
    if (d == nullptr || pxSkin == nullptr || d->m_uNumNodes == 0 || pxSkin->m_uNumBones == 0 ||
        pxSkin->m_uNumBones > MAX_BONES || pxSkin->m_puParents == nullptr || pxSkin->m_pxRestFrames == nullptr)
        return false;
    const u32 uBones = pxSkin->m_uNumBones;
    // Every node the steps look up must be simulated, and every bone a
    // node simulates or a master names must be in the skin.
    auto Simulated = [d](u32 u) { return d->GetRagdollNodeFromAnimationNode(u) >= 0; };
    for (u32 i = 0; i < d->m_uNumNodes; ++i)
    {
        const Orvan_Physics_Ragdoll_NodeRecord& r = d->m_pxNodes[i];
        // An aim node of 0 means there is none. The lookup must lead back to i: that refuses two
        // nodes on one bone, where the later takes the table entry, and a simulated bone whose
        // entry a master's number has changed.
        if (r.ucAnimNode >= uBones || (r.ucAimNode != 0 && (r.ucAimNode >= uBones || !Simulated(r.ucAimNode))) ||
            d->GetRagdollNodeFromAnimationNode(r.ucAnimNode) != static_cast<int>(i))
            return false;
    }
    for (u32 i = 0; i < d->m_uNumLinks; ++i)
        if (!Simulated(d->m_pxLinks[i].ucAnimNodeA) || !Simulated(d->m_pxLinks[i].ucAnimNodeB))
            return false;
    for (u32 i = 0; i < d->m_uNumAngularLimits; ++i)
        if (!Simulated(d->m_pxAngularLimits[i].ucAnimNodeA) || !Simulated(d->m_pxAngularLimits[i].ucAnimNodeB))
            return false;
    for (u32 i = 0; i < d->m_uNumMasters; ++i)
        if (d->m_pxMasters[i].ucMasterAnimNode >= uBones)
            return false;
    for (int i = 0; i < 4; ++i)
        if (!Simulated(d->m_aucRootFrame[i]))
            return false;

    // Lengths, offsets and axes from the rest pose.
    Orvan_Vector_3 axRestPos[MAX_BONES];
    Orvan_Matrix_3x3 axRestOri[MAX_BONES];
    // The root is unturned and at the origin here, so these places are in the model's own space.
    // Lengths and local offsets do not depend on where the model stands.
    if (!RestPose(*pxSkin, Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), Orvan_Vector_3(0, 0, 0), axRestPos, axRestOri))
        return false;
    m_uNumNodes = d->m_uNumNodes;
    m_pxNodes = new (std::nothrow) Orvan_Physics_Ragdoll_Node[m_uNumNodes];
    m_pfRestLengths = new (std::nothrow) f32[d->m_uNumLinks + 1];
    m_pxNodeFrames = new (std::nothrow) Orvan_Physics_Ragdoll_NodeFrame[m_uNumNodes];
    m_pucLimitAxes = new (std::nothrow) u8[d->m_uNumAngularLimits + 1];
    if (m_pxNodes == nullptr || m_pfRestLengths == nullptr || m_pxNodeFrames == nullptr || m_pucLimitAxes == nullptr)
    {
        if (m_pxNodes == nullptr)
            m_uNumNodes = 0;
        Release();
        return false;
    }
    m_pxAnimation = pxAnimation;
    m_pxDescription = d;
    // Kept as ragdoll node indices, since BuildPose reads their places each time it runs.
    for (int i = 0; i < 4; ++i)
        m_aucRootFrameNodes[i] = static_cast<u8>(d->GetRagdollNodeFromAnimationNode(d->m_aucRootFrame[i]));
    m_fVelocityRetention = VELOCITY_RETENTION;

    for (u32 i = 0; i < d->m_uNumLinks; ++i)
        m_pfRestLengths[i] = (axRestPos[d->m_pxLinks[i].ucAnimNodeA] - axRestPos[d->m_pxLinks[i].ucAnimNodeB]).Length();
    for (u32 i = 0; i < d->m_uNumAngularLimits; ++i)
    {
        const u32 a = d->m_pxAngularLimits[i].ucAnimNodeA, b = d->m_pxAngularLimits[i].ucAnimNodeB;
        // The place of b seen from a's rest frame. It is stored on b's node, one offset to a node,
        // so a later limit with the same second bone replaces it.
        const Orvan_Vector_3 o = axRestOri[a].ApplyTranspose(axRestPos[b] - axRestPos[a]);
        m_pxNodeFrames[d->GetRagdollNodeFromAnimationNode(b)].m_xRestOffset = o;
        // The bone's own axis is the one the limit leaves free.
        const float ax = Orvan_Maths::Abs(o.x), ay = Orvan_Maths::Abs(o.y), az = Orvan_Maths::Abs(o.z);
        // The largest part of the offset names the axis, with x before y before z on a tie. An
        // offset of (0.1, 0.4, 0.05) gives 1, which leaves turns about y free and limits those
        // about x and z.
        m_pucLimitAxes[i] = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
    }

    // Nodes where their bones stand now; the model's place and rest pose
    // where the pose has not been made.
    Orvan_Matrix_3x3 xModel;
    pxAnimation->m_xWorldOrientation.ToMatrix(xModel);
    const float dt = Orvan_Physics_System::s_fPhysicsTime;
    for (u32 r = 0; r < m_uNumNodes; ++r)
    {
        const u32 b = d->m_pxNodes[r].ucAnimNode;
        Orvan_Vector_3 p;
        Orvan_Matrix_3x3 m;
        if (!pxAnimation->GetBoneLocation(static_cast<int>(b), &p, &m, true))
            p = xModel * axRestPos[b] + pxAnimation->m_xWorldPosition;
        m_pxNodes[r].m_xPosition = V(p);
        // Velocity is not stored but implied by the two places. Starting the previous one a step
        // behind makes the first Update carry the motion on: a speed of 5 with a step of 0.02 puts
        // it 0.1 back.
        m_pxNodes[r].m_xPreviousPosition = V(p - xVelocity * dt);
        m_pxNodes[r].m_pxContacts = nullptr;
    }
    // Room in the tween store for the pose the ragdoll will write.
    Orvan_Hierarchy_Tween& rxTween = pxAnimation->GetTweenStore();
    if (rxTween.GetNumberOfBones() < uBones)
        rxTween.SetNumberOfBones(uBones);
    m_xEnvironmentCache.Reset();
    m_ucAsleep = 0;
    m_fStillTime = m_fContactTime = 0.0f;
    // Needs the nodes placed and the animation and description set. It gives the limits their
    // first reference orientations.
    CheckAnimationData();
    return true;
}

// Moves the nodes by the distance they covered in the last step, then corrects their places
// directly. Each correction also changes the velocity of the next step, because that is taken from
// the difference of the places.
void Orvan_Physics_Ragdoll::Update()
{
    const Description* d = m_pxDescription;
    if (d == nullptr)
        return;
    // Looks at the contacts left by the previous step; one touching node is enough to slow all the
    // nodes flagged for it.
    bool bTouching = false;
    for (u32 i = 0; i < m_uNumNodes && !bTouching; ++i)
        bTouching = m_pxNodes[i].m_pxContacts != nullptr;
    float k = m_fVelocityRetention;
    // After 1.5 seconds of contact the factor is 0.5, and the share kept drops from 0.98 to 0.49.
    if (m_fContactTime > CONTACT_FADE)
        k *= 2.0f - m_fContactTime;
    const V& G = g_xRagdollForceEffect;
    const float fScale = Orvan_Physics_System::s_fTimeCorrectionScale;
    for (u32 i = 0; i < m_uNumNodes; ++i)
    {
        Orvan_Physics_Ragdoll_Node& n = m_pxNodes[i];
        V v = (n.m_xPosition - n.m_xPreviousPosition) * k;
        if (bTouching && (d->m_pxNodes[i].ucFlags & Orvan_Physics_Ragdoll_NodeRecord::FLAG_SLOWED_ON_GROUND))
            v *= SLOWED_ON_GROUND;
        // G is a displacement for the step, added as it is and not scaled with the velocity.
        V xNew = n.m_xPosition + v * fScale + G;
        // Node 0 receives the force twice.
        if (i == 0)
            xNew += G;
        n.m_xPreviousPosition = n.m_xPosition;
        n.m_xPosition = xNew;
    }

    for (int iPass = 0; iPass < PASSES; ++iPass)
    {
        for (u32 i = 0; i < d->m_uNumLinks; ++i)
        {
            Orvan_Physics_Ragdoll_Node& A = m_pxNodes[d->GetRagdollNodeFromAnimationNode(d->m_pxLinks[i].ucAnimNodeA)];
            Orvan_Physics_Ragdoll_Node& B = m_pxNodes[d->GetRagdollNodeFromAnimationNode(d->m_pxLinks[i].ucAnimNodeB)];
            V x = A.m_xPosition - B.m_xPosition;
            const float L = x.Magnitude();
            // Two nodes in the same place give no direction to push along, and dividing by L would
            // fail.
            if (L == 0.0f)
                continue;
            x *= 1.0f / L;
            // Negative when the link is stretched. With a rest length of 1.0 and L = 1.2 it is
            // -0.1, so both nodes move 0.1 towards each other and the length is restored at once.
            const float c = (m_pfRestLengths[i] - L) * LINK_SHARE;
            A.m_xPosition += x * c;
            B.m_xPosition -= x * c;
        }
        // Runs after the links so that a held node pulled off its anchor is put back, or let go if
        // it was pulled too far.
        SatisfyContacts();
        m_xBoundingBox.Reset();
        for (u32 i = 0; i < m_uNumNodes; ++i)
        {
            // The previous places go in as well, because the collision test sweeps from them. The
            // cache has to follow in every pass, since the links and contacts have just moved the
            // nodes.
            m_xBoundingBox.Set(m_pxNodes[i].m_xPosition);
            m_xBoundingBox.Set(m_pxNodes[i].m_xPreviousPosition);
        }
        m_xEnvironmentCache.Update(m_xBoundingBox, CACHE_MARGIN);
        CollideNodesWithEnvironment();
        SatisfyAngularConstraints();
    }
}

// Holds each node to the anchor where it met a face, which acts as friction. A contact ends when
// its face is gone, the node lifts off, or it is dragged further than its depth allows.
void Orvan_Physics_Ragdoll::SatisfyContacts()
{
    for (u32 i = 0; i < m_uNumNodes; ++i)
    {
        Orvan_Physics_Ragdoll_Node& rxNode = m_pxNodes[i];
        for (Orvan_Physics_Contact* c = rxNode.m_pxContacts; c != nullptr;)
        {
            // Read now because Unlink destroys the contact.
            Orvan_Physics_Contact* pxNext = c->m_pxNext;
            Orvan_Physics_Tri xTri;
            V n;
            bool bBroken = !Triangle(c->m_uPolygon, xTri, n);
            if (!bBroken)
            {
                const V x = rxNode.m_xPosition - c->m_xPosition;
                // Positive when the node is below its anchor, measured against the face normal.
                const float fDepth = -(x * n);
                if (fDepth > c->m_fDepth)
                    c->m_fDepth = fDepth;
                // What is left of the offset once the part along the normal is taken out: the
                // slide within the plane of the face.
                const V s = x + n * fDepth;
                const float fSlide = SLIDE_LIMIT + SLIDE_PER_DEPTH * c->m_fDepth;
                bBroken = fDepth < -LIFT_LIMIT || s.MagnitudeSquared() > fSlide * fSlide;
                if (!bBroken)
                {
                    // A node pressed in returns right to the anchor. One that has risen slightly
                    // loses just its slide and keeps its height.
                    if (fDepth >= 0.0f)
                        rxNode.m_xPosition = c->m_xPosition;
                    else
                        rxNode.m_xPosition -= s;
                    c->m_fDepth *= DEPTH_DECAY;
                }
                else if (fDepth >= 0.0f)
                {
                    // The node slid too far but is still pressed in: it is lifted to the level of
                    // the anchor and keeps its slide.
                    rxNode.m_xPosition += n * fDepth;
                }
            }
            if (bBroken)
            {
                // Once unlinked, the face is no longer skipped by CollideNodesWithEnvironment,
                // which can make a new anchor further along in the same pass.
                c->m_bBroken = 1;
                Unlink(rxNode, c);
            }
            c = pxNext;
        }
    }
}

// Finds nodes that have reached a face and gives each an anchor there. A node is moved as soon as
// a face catches it, so the faces after it in the list test the corrected place.
void Orvan_Physics_Ragdoll::CollideNodesWithEnvironment()
{
    for (const Orvan_Physics_EnvironmentCache_Face* pxFace = m_xEnvironmentCache.GetFaceList(); pxFace != nullptr;
         pxFace = pxFace->m_pxNext)
    {
        Orvan_Physics_Tri xTri;
        V n;
        if (!Triangle(pxFace->m_uFaceID, xTri, n))
            continue;
        for (u32 i = 0; i < m_uNumNodes; ++i)
        {
            Orvan_Physics_Ragdoll_Node& rxNode = m_pxNodes[i];
            bool bHeld = false;
            // A face already holding the node is left to SatisfyContacts, so a node has at most
            // one contact with a face.
            for (const Orvan_Physics_Contact* c = rxNode.m_pxContacts; c != nullptr && !bHeld; c = c->m_pxNext)
                bHeld = c->m_uPolygon == pxFace->m_uFaceID;
            if (bHeld)
                continue;
            // The point of the node's sphere nearest the face's plane; fPen is how far that point
            // is behind the plane, and a node still in front is passed over.
            const V s = rxNode.m_xPosition - n * NODE_RADIUS;
            const float fPen = (xTri.P0 - s) * n;
            if (!(fPen >= 0.0f))
                continue;
            const V s0 = rxNode.m_xPreviousPosition - n * NODE_RADIUS;
            const V m = s - s0;
            const float L = m.Magnitude();
            const V dir = L != 0.0f ? m * (1.0f / L) : m;
            // The sweep starts one movement before the previous place and is two movements long,
            // so it also reaches a face that was already crossed when the step began.
            const V xStart = s0 - m;
            const float fLimit = 2.0f * L;
            // A node that has not moved gives no direction to sweep, and is left where it is for
            // this face.
            if (fLimit == 0.0f)
                continue;
            bool bFront = false;
            float t = 0.0f;
            bool bContact = false;
            if (dir * n <= INTO_FACE &&
                Orvan_Physics_System::RayIntersectsTri(xStart, dir, xTri.P0, xTri.P1, xTri.P2, bFront, t, 0.0f) &&
                bFront && t >= 0.0f && t <= fLimit)
            {
                // The hit is that of the sphere's near point, so the node is set off from it along
                // the normal to stand in front of the face.
                rxNode.m_xPosition = xStart + dir * t + n * PLACED_ABOVE_HIT;
                bContact = true;
            }
            else if (Orvan_Physics_System::RayIntersectsTri(s, n, xTri.P0, xTri.P1, xTri.P2, bFront, t, 0.0f) &&
                     !bFront && t >= 0.0f && t <= NODE_RADIUS)
            {
                // The sweep found nothing, but the near point lies behind the triangle by no more
                // than the radius. Moving by t brings that point exactly onto the face.
                rxNode.m_xPosition += n * t;
                bContact = true;
            }
            if (!bContact)
                continue;
            // Without a contact record the node keeps its corrected place.
            Orvan_Physics_Contact* c = Orvan_Physics_Contact::Create();
            if (c == nullptr)
                continue;
            c->m_xPosition = rxNode.m_xPosition;
            c->m_uPolygon = pxFace->m_uFaceID;
            // Starting from the depth of this hit, a harder landing grips over a longer slide.
            c->m_fDepth = fPen;
            c->m_pxNext = rxNode.m_pxContacts;
            // The old head needs its back pointer for Unlink to take it out later.
            if (rxNode.m_pxContacts != nullptr)
                rxNode.m_pxContacts->m_pxPrevious = c;
            rxNode.m_pxContacts = c;
        }
    }
}

void Orvan_Physics_Ragdoll::SatisfyAngularConstraints()
{
    // The nodes have moved since the last pass, so the reference orientations are renewed first.
    // They then stay fixed while the limits are worked through.
    CheckAnimationData();
    const Description* d = m_pxDescription;
    for (u32 i = 0; i < d->m_uNumAngularLimits; ++i)
    {
        const Orvan_Physics_Ragdoll_AngularLimitRecord& L = d->m_pxAngularLimits[i];
        Orvan_Physics_Ragdoll_Node& A = m_pxNodes[d->GetRagdollNodeFromAnimationNode(L.ucAnimNodeA)];
        const int b = d->GetRagdollNodeFromAnimationNode(L.ucAnimNodeB);
        Orvan_Physics_Ragdoll_Node& B = m_pxNodes[b];
        const Orvan_AMatrix3x3& M =
            m_pxNodeFrames[d->GetRagdollNodeFromAnimationNode(L.ucAnimNodeA)].m_xReferenceOrientation;
        const Orvan_Vector_3& xRestOffset = m_pxNodeFrames[b].m_xRestOffset;
        // The direction from A to B in A's reference frame, where it can be compared with the rest
        // offset.
        const V xLocal = Unit(M.ApplyTranspose(B.m_xPosition - A.m_xPosition));
        const V xRest = Unit(V(xRestOffset));
        Orvan_Quat q;
        q.RotationFromAToB(xRest, xLocal);
        // The two quaternion parts limited for each free axis: y and z for x, x and z for y, x and
        // y for z.
        float* apfLimited[3][2] = {{&q.y, &q.z}, {&q.x, &q.z}, {&q.x, &q.y}};
        float* pfFirst = apfLimited[m_pucLimitAxes[i] % 3][0];
        float* pfSecond = apfLimited[m_pucLimitAxes[i] % 3][1];
        // The limits bound quaternion parts, not angles. For a turn about one axis the part is the
        // sine of half the angle, so a limit of 0.5 allows 60 degrees.
        const float fFirst = Orvan_Maths::Min(Orvan_Maths::Max(*pfFirst, L.afLimits[0]), L.afLimits[1]);
        const float fSecond = Orvan_Maths::Min(Orvan_Maths::Max(*pfSecond, L.afLimits[2]), L.afLimits[3]);
        // Clamping changed nothing, so the bone is within its limits and the nodes stay put.
        if (fFirst == *pfFirst && fSecond == *pfSecond)
            continue;
        *pfFirst = fFirst;
        *pfSecond = fSecond;
        const float fVector = q.x * q.x + q.y * q.y + q.z * q.z;
        // Clamping breaks the unit length, and w is recomputed to restore it. A turn of (0.6, 0,
        // 0, 0.8) limited to 0.5 gets w = sqrt(0.75) = 0.866. If the vector part alone reaches 1,
        // w is 0.
        q.w = fVector < 1.0f ? Orvan_Maths::Sqrt(1.0f - fVector) : 0.0f;
        const Orvan_Vector_3 xTurned = MatrixOf(q) * xRestOffset;
        // The rest offset under the limited turn, taken back into the world: the place where B
        // would just meet its limits.
        const V xTarget = A.m_xPosition + V(xTurned) * M;
        const V e = (B.m_xPosition - xTarget) * ANGULAR_SHARE;
        A.m_xPosition += e;
        B.m_xPosition -= e;
    }
}

// Makes bone orientations from the node places into the shared pose. The positions it leaves are
// still those of the rest pose under the new root frame; UpdateAnimation replaces them.
bool Orvan_Physics_Ragdoll::BuildPose()
{
    const Orvan_Hierarchy_Skin* pxSkin = m_pxAnimation != nullptr ? m_pxAnimation->GetSkin() : nullptr;
    const Description* d = m_pxDescription;
    // A skin changed since the ragdoll was made may no longer fit it.
    if (pxSkin == nullptr || d == nullptr || pxSkin->m_uNumBones == 0 || pxSkin->m_uNumBones > MAX_BONES ||
        pxSkin->m_puParents == nullptr || pxSkin->m_pxRestFrames == nullptr)
        return false;
    const u32 uBones = pxSkin->m_uNumBones;
    auto P = [this](int r) { return m_pxNodes[r].m_xPosition.ToVector3(); };
    const Orvan_Vector_3 x = Unit(P(m_aucRootFrameNodes[1]) - P(m_aucRootFrameNodes[0]));
    const Orvan_Vector_3 t = Unit(P(m_aucRootFrameNodes[3]) - P(m_aucRootFrameNodes[2]));
    // The first pair of root nodes gives x exactly. The second pair needs only to point another
    // way: the two cross products make z and y square to x whatever the angle between the pairs.
    const Orvan_Vector_3 z = Unit(x.Cross(t));
    const Orvan_Vector_3 y = Unit(z.Cross(x));
    Orvan_Matrix_3x3 F;
    F.SetColumn(0, x);
    F.SetColumn(1, y);
    F.SetColumn(2, z);
    Orvan_Vector_3* Pos = s_axBonePosSP;
    Orvan_Matrix_3x3* Ori = s_axBoneOriSP;
    if (!RestPose(*pxSkin, F, P(0), Pos, Ori))
        return false;
    for (u32 i = 1; i < uBones; ++i)
    {
        const u32 p = pxSkin->m_puParents[i];
        const int r = d->GetRagdollNodeFromAnimationNode(i);
        const int m = d->GetMasterOrientationAnimNode(i);
        const u32 c = r >= 0 ? d->m_pxNodes[r].ucAimNode : 0;
        if (r >= 0 && c != 0 && c < uBones)
        {
            // Both bones are at their rest places here, so this is the rest direction to the aim
            // bone. Turning it onto the line between the two nodes gives the swing, which is
            // applied to the bone's rest orientation.
            const Orvan_Vector_3 xFrom = Unit(Pos[c] - Pos[i]);
            const Orvan_Vector_3 xTo = Unit(P(d->GetRagdollNodeFromAnimationNode(c)) - P(r));
            Orvan_Quat q;
            q.RotationFromAToB(xFrom, xTo);
            Ori[i] = MatrixOf(q) * Ori[i];
        }
        else if (r < 0 && m >= 0 && static_cast<u32>(m) < uBones)
        {
            // A master earlier in the skin passes on its finished orientation; a later one still
            // has its rest orientation at this point.
            Ori[i] = Ori[m];
        }
        else
        {
            // With nothing to aim at and no usable master, the bone follows its parent at its rest
            // angle.
            Ori[i] = Ori[p] * MatrixOf(pxSkin->m_pxRestFrames[i].m_xOrientation);
        }
    }
    return true;
}

void Orvan_Physics_Ragdoll::CheckAnimationData()
{
    if (!BuildPose())
        return;
    const Orvan_Hierarchy_Skin* pxSkin = m_pxAnimation->GetSkin();
    for (u32 i = 1; i < pxSkin->m_uNumBones; ++i)
    {
        const int r = m_pxDescription->GetRagdollNodeFromAnimationNode(i);
        // The orientation the bone would have if it followed its parent without any swing of its
        // own. The angular limits are measured from this. Bone 0 has no parent and is left out.
        if (r >= 0)
            m_pxNodeFrames[r].m_xReferenceOrientation.FromMat3(
                s_axBoneOriSP[pxSkin->m_puParents[i]] * MatrixOf(pxSkin->m_pxRestFrames[i].m_xOrientation));
    }
}

void Orvan_Physics_Ragdoll::UpdateAnimation()
{
    if (m_pxAnimation == nullptr)
        return;
    if (IsAsleep())
    {
        // The pose written before falling asleep is still in the tween store, so nothing is
        // rebuilt.
        m_pxAnimation->IncrementUpdateTimerFrameStamp();
        return;
    }
    m_pxAnimation->UpdateTimers(-1.0f, false);
    if (!BuildPose())
        return;
    const Orvan_Hierarchy_Skin* pxSkin = m_pxAnimation->GetSkin();
    for (u32 i = 1; i < pxSkin->m_uNumBones; ++i)
    {
        const int r = m_pxDescription->GetRagdollNodeFromAnimationNode(i);
        // A simulated bone stands where its node is; another is carried by its parent. Going
        // upwards through the bones means the parent's place has already been replaced when it is
        // read.
        s_axBonePosSP[i] = r >= 0 ? m_pxNodes[r].m_xPosition.ToVector3()
                                  : s_axBoneOriSP[pxSkin->m_puParents[i]] * pxSkin->m_pxRestFrames[i].m_xPosition +
                                        s_axBonePosSP[pxSkin->m_puParents[i]];
    }
    Orvan_Hierarchy_Tween& rxTween = m_pxAnimation->GetTweenStore();
    for (u32 i = 0; i < pxSkin->m_uNumBones && i < rxTween.GetNumberOfBones(); ++i)
    {
        Orvan_Hierarchy_TweenStore_BoneData* pxBone = rxTween.GetBoneData(i);
        pxBone->SetOrientation(s_axBoneOriSP[i]);
        pxBone->SetPosition(s_axBonePosSP[i]);
    }
    // The positions just written are in the world and not relative to a parent, and readers of the
    // store have to be told so.
    rxTween.SetPositionDataValid(true);
    rxTween.SetPositionDataInWorldspace(true);
    m_pxAnimation->IncrementUpdateTimerFrameStamp();
    Orvan_Hierarchy_System::s_bBonesInWorldspace = true;
}

// Two ways lead to sleep: barely moving for a while, or touching something for long enough even if
// still moving. The second stops a ragdoll that keeps jittering on the ground.
void Orvan_Physics_Ragdoll::CheckSleepiness()
{
    const float dt = Orvan_Physics_System::s_fPhysicsTime;
    float fMoved = 0.0f;
    bool bTouching = false;
    for (u32 i = 0; i < m_uNumNodes; ++i)
    {
        fMoved += (m_pxNodes[i].m_xPosition - m_pxNodes[i].m_xPreviousPosition).Magnitude();
        bTouching = bTouching || m_pxNodes[i].m_pxContacts != nullptr;
    }
    if (fMoved < STILL_PER_SECOND * dt)
        m_fStillTime += dt;
    else
        m_fStillTime = 0.0f;
    bool bSleep = m_fStillTime > STILL_SLEEP;
    if (!bSleep)
    {
        // One step without contact starts this time again from 0, which also ends the fading of
        // the velocity in Update.
        m_fContactTime = bTouching ? m_fContactTime + dt : 0.0f;
        bSleep = m_fContactTime > CONTACT_SLEEP;
    }
    if (!bSleep)
        return;
    // The final pose is written while the ragdoll still counts as awake; once asleep,
    // UpdateAnimation no longer writes one. The cache and contacts are given up afterwards, as the
    // pose does not need them.
    UpdateAnimation();
    m_xEnvironmentCache.Flush();
    DestroyContacts();
    m_ucAsleep = 1;
}
