#pragma once
// Ragdolls: point masses laid over the bones of an animated model as a
// description says, moved by Verlet integration under gravity, held together
// by distance links, pinned to the ground by contacts, collided with the
// static world as small spheres and kept within angular limits. A ragdoll
// sleeps when it stops moving or has lain on the ground long enough, and
// then writes its pose, in world space, into its model's tween store.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"

class Orvan_Animation;
class Orvan_Chunk_Stream;
class Orvan_Physics_Contact;

// What a description says of one animation node.
class Orvan_Physics_Ragdoll_Description_AnimNode
{
public:
    static constexpr u8 FLAG_SIMULATED = 0x80; // the index is the ragdoll node
    static constexpr u8 FLAG_MASTER = 0x20;    // the index is the master animation node (it wins)

    u8 m_ucFlags = 0;
    u8 m_ucIndex = 0;
};

struct Orvan_Physics_Ragdoll_NodeRecord
{
    static constexpr u8 FLAG_SLOWED_ON_GROUND = 0x01;
    u8 ucAnimNode;
    u8 ucAimNode; // 0: none
    u8 ucFlags;
};

struct Orvan_Physics_Ragdoll_LinkRecord
{
    u8 ucAnimNodeA;
    u8 ucAnimNodeB;
};

struct Orvan_Physics_Ragdoll_AngularLimitRecord
{
    u8 ucAnimNodeA;
    u8 ucAnimNodeB;
    // Lower and upper limit of the first limited quaternion component, then
    // of the second.
    f32 afLimits[4];
};

struct Orvan_Physics_Ragdoll_MasterRecord
{
    u8 ucAnimNode;
    u8 ucMasterAnimNode;
};

// How a ragdoll is laid over a skeleton, as a "RAGD" chunk describes it.
class Orvan_Physics_Ragdoll_Description
{
public:
    static constexpr u32 MAX_NODES = 256;
    static constexpr u32 MAX_ANIMATION_NODES = 256;

    Orvan_Physics_Ragdoll_Description() = default;
    ~Orvan_Physics_Ragdoll_Description();
    Orvan_Physics_Ragdoll_Description(const Orvan_Physics_Ragdoll_Description&) = delete;
    Orvan_Physics_Ragdoll_Description& operator=(const Orvan_Physics_Ragdoll_Description&) = delete;

    // The body after the name. False, with nothing kept, when the stream
    // runs out, a count does not fit what is left of it, there are more than
    // 256 ragdoll or animation nodes, a record names an animation node at or
    // past the count, or memory runs out.
    bool ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    // The animation node table from the node and master records; false when
    // memory runs out.
    bool SetAnimNodeFlags();
    // -1 for a node that is not simulated (or past the count).
    int GetRagdollNodeFromAnimationNode(unsigned int uAnimNode) const;
    // -1 for a node without a master (or past the count).
    int GetMasterOrientationAnimNode(unsigned int uAnimNode) const;
    void SetName(const Orvan_String& xName);
    const Orvan_String& GetName() const { return m_xName; }
    // Takes every table and the name of the other, which is left empty.
    void TakeFrom(Orvan_Physics_Ragdoll_Description& rxOther);

    u32 m_uNumAnimationNodes = 0;
    u32 m_uNumNodes = 0;
    Orvan_Physics_Ragdoll_NodeRecord* m_pxNodes = nullptr;
    u32 m_uNumLinks = 0;
    Orvan_Physics_Ragdoll_LinkRecord* m_pxLinks = nullptr;
    u32 m_uNumAngularLimits = 0;
    Orvan_Physics_Ragdoll_AngularLimitRecord* m_pxAngularLimits = nullptr;
    u8 m_aucRootFrame[4] = {0, 0, 0, 0};
    u32 m_uNumMasters = 0;
    Orvan_Physics_Ragdoll_MasterRecord* m_pxMasters = nullptr;
    Orvan_Physics_Ragdoll_Description_AnimNode* m_pxAnimNodes = nullptr;
    Orvan_String m_xName;

private:
    void Clear();
};

class Orvan_Physics_Ragdoll_Node
{
public:
    Orvan_AVector3& GetPosition() { return m_xPosition; }
    const Orvan_AVector3& GetPosition() const { return m_xPosition; }

    Orvan_AVector3 m_xPosition;
    Orvan_AVector3 m_xPreviousPosition;
    // Newest first.
    Orvan_Physics_Contact* m_pxContacts = nullptr;
};

class Orvan_Physics_Ragdoll_NodeFrame
{
public:
    // Where the node lies at rest from the first node of the angular limit
    // that ends in it, in that node's frame.
    Orvan_Vector_3 m_xRestOffset{0.0f, 0.0f, 0.0f};
    // The orientation the node's bone has when it follows its parent
    // rigidly from the current pose.
    Orvan_AMatrix3x3 m_xReferenceOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

class Orvan_Physics_Ragdoll
{
public:
    static constexpr u32 MAX_BONES = 45;
    static constexpr float NODE_RADIUS = 0.15f;

    Orvan_Physics_Ragdoll() = default;
    // Gives back its contacts and frees its tables.
    ~Orvan_Physics_Ragdoll();
    Orvan_Physics_Ragdoll(const Orvan_Physics_Ragdoll&) = delete;
    Orvan_Physics_Ragdoll& operator=(const Orvan_Physics_Ragdoll&) = delete;

    // Lays the ragdoll over the model's current pose in the world, every
    // node moving by the velocity given (per second). False, with nothing
    // kept, when the model has no skin or the pair does not fit: more than
    // 45 bones, a simulated animation node past the skin's bones, a link,
    // limit, aim or root-frame node that is not simulated, or no memory.
    bool Create(const Orvan_Physics_Ragdoll_Description* pxDescription, Orvan_Animation* pxAnimation,
                const Orvan_Vector_3& xVelocity);
    // Contacts given back, tables freed, cache reset: as made by default.
    void Release();

    // One physics step and its passes.
    void Update();
    void SatisfyContacts();
    void CollideNodesWithEnvironment();
    void SatisfyAngularConstraints();
    void CheckAnimationData();
    // After each step: may put the ragdoll to sleep.
    void CheckSleepiness();
    // The pose into the model's tween store, in world space.
    void UpdateAnimation();

    bool IsAsleep() const { return m_ucAsleep != 0; }
    u32 GetNumberOfNodes() const { return m_uNumNodes; }
    Orvan_Physics_Ragdoll_Node* GetNode(u32 i) { return i < m_uNumNodes ? &m_pxNodes[i] : nullptr; }
    Orvan_Animation* GetAnimation() const { return m_pxAnimation; }

    // The scratch pose, one entry per bone.
    static Orvan_Vector_3 s_axBonePosSP[MAX_BONES];
    static Orvan_Matrix_3x3 s_axBoneOriSP[MAX_BONES];

    Orvan_Animation* m_pxAnimation = nullptr;
    u32 m_uNumNodes = 0;
    Orvan_Physics_Ragdoll_Node* m_pxNodes = nullptr;
    f32* m_pfRestLengths = nullptr;
    Orvan_Physics_Ragdoll_NodeFrame* m_pxNodeFrames = nullptr;
    u8* m_pucLimitAxes = nullptr;
    u8 m_aucRootFrameNodes[4] = {0, 0, 0, 0};
    const Orvan_Physics_Ragdoll_Description* m_pxDescription = nullptr;
    Orvan_Bounding_Box m_xBoundingBox{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Orvan_Physics_EnvironmentCache m_xEnvironmentCache;
    u8 m_ucAsleep = 0;
    f32 m_fStillTime = 0.0f;
    f32 m_fContactTime = 0.0f;
    f32 m_fVelocityRetention = 0.0f;

private:
    // Steps 1 to 4 of the reference frames: the rest pose from the root
    // frame, then turned towards the nodes. False without a skin.
    bool BuildPose();
    void DestroyContacts();
};
