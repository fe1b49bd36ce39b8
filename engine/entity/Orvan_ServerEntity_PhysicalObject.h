#pragma once
// The server half of every object with a place, an orientation, a shape or
// animated model, health and optionally a physics body: the base of lifts,
// physics objects and the game's objects and characters. It keeps the
// object's state and records, tells its client half of every visible change
// (routing code 2), links to a parent entity, and cuts the AI's waypoint
// links that pass through its body.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_NavigationGraph.h"

class Orvan_Collision_Object;
class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;
class Orvan_Physics_Object;
struct Orvan_Message_PhysicalObject_ClientUpdate;

class Orvan_ServerEntity_PhysicalObject : public virtual Orvan_Entity_Server
{
public:
    // Physical-object flags.
    static constexpr u32 FLAG_NO_SHADOW = 0x1;
    static constexpr u32 FLAG_STATIC = 0x2;
    static constexpr u32 FLAG_NO_COLLISIONS = 0x4;
    static constexpr u32 FLAG_NO_SHAPE = 0x10;
    static constexpr u32 FLAG_CLIENT_0x20 = 0x20;
    static constexpr u32 FLAG_INVISIBLE = 0x40;
    static constexpr u32 FLAG_SHAPE_HIDDEN = 0x80;
    static constexpr u32 FLAG_CLIENT_0x100 = 0x100;
    static constexpr u32 FLAG_BLOCK_WAYPOINT_LINKS = 0x200;
    static constexpr u32 FLAG_HAS_SKIN = 0x400;
    static constexpr u32 FLAG_CLIENT_0x800 = 0x800;
    static constexpr u32 FLAG_LOS_PASSES = 0x1000;
    static constexpr u32 FLAG_BLOCK_WAYPOINT_EXPANSION = 0x2000;
    static constexpr u32 FLAG_ATTACHED_WITH_PHYSICS = 0x4000;
    // Link-block word: bit 31 is the game's (message 0x26), bit 30 is set
    // while the object's links are marked blocked.
    static constexpr u32 LINK_WORD_MARK = 0x80000000u;
    static constexpr u32 LINKS_BLOCKED = 0x40000000u;
    static constexpr u32 MAX_LINKS = 255;

    static constexpr i32 CHUNK_VERSION = 16;
    static constexpr u32 NO_PARENT = 999;
    // Skipped by ResetCollisionObject (the game's meaning).
    static constexpr u16 CLASSIFICATION_KEEPS_COLLISION = 6;
    // A version-15 record of this classification blocks waypoint expansion.
    static constexpr u16 CLASSIFICATION_EXPANSION_BLOCKER = 19;

    enum : u16
    {
        MSG_ANIMATION = 0x08,
        MSG_TEXTURE_ANIMATION = 0x1A,
        MSG_HIDE = 0x1B,
        MSG_SHOW = 0x1C,
        MSG_COLLISIONS_ON = 0x1D,
        MSG_COLLISIONS_OFF = 0x1E,
        MSG_LINK_WORD_MARK = 0x26,
        MSG_TO_ALL_CLIENTS = 0x4B,
        MSG_CLIENT_UPDATE = 0x5B,
        MSG_HIDE_FOR_CUTSCENE = 0x67,
        MSG_LINK = 0x82,
        MSG_LINK_WITH_PHYSICS = 0x83,
        MSG_LINK_BONE_RELATIVE = 0x84,
        MSG_LINK_STICKY = 0x85,
        MSG_UNLINK = 0x86,
        MSG_TELEPORT = 0x88,
    };
    // Payload sizes.
    static constexpr u32 ANIMATION_BYTES = 24;
    static constexpr u32 TEXTURE_ANIMATION_BYTES = 12;
    static constexpr u32 LINK_BYTES = 8;
    static constexpr u32 LINK_BONE_RELATIVE_BYTES = 36;
    static constexpr u32 LINK_STICKY_BYTES = 24;
    static constexpr u32 TELEPORT_BYTES = 28;
    // The place and rotation of a teleport payload (TELEPORT_BYTES); false,
    // and nothing to take, when one of them is not a number.
    static bool ReadTeleport(const u8* pucPayload, Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation);
    // Mask bits of message 0x1A.
    static constexpr u32 TEXTURE_ANIMATION_SEQUENCE = 0x80000000u;
    static constexpr u32 TEXTURE_ANIMATION_SPEED = 0x40000000u;

    typedef Orvan_AI_NavConnection_Index Link;

    // Construction values of every field; the GUID serves only when this is
    // the most derived class (999 draws a run-time GUID). Joins s_xList.
    Orvan_ServerEntity_PhysicalObject(unsigned int uGUID, int iBBIndex);
    // Leaves s_xList, destroys the body, unblocks the links it blocks.
    ~Orvan_ServerEntity_PhysicalObject() override;

    // The record of the level and of saves, in its own fields.
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_RecordArray<Event> axEvents;
        Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
        Orvan_Quat xOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
        f32 fHealth = 0.0f;
        u32 uShapeHash = 0;
        u32 uSkinHash = 0;
        u32 uAnimHash = 0;
        u32 uAnimExtra = 0;
        i32 iAnimFlags = 1;
        i32 iBBIndex = 0;
        u32 uLinkWord = 0;
        u32 uFlags = 0;
        f32 fAnimTime = 0.0f;
        i16 iTextureAnimSpeed = 100;
        u8 ucTextureAnimSequence = 0;
        f32 fAnimEndTime = 1.0f;
        Orvan_RecordArray<Link> axLinks;
    };
    // The chunk buffer: version; from 15 the server part; for 9 to 16 the
    // record (72 bytes, 84 for version 11, 76 from 14), then below 15 the
    // event block, then from 13 the links. The stream form is version 16
    // with its links aligned to 4 bytes of the stream. Fields a version
    // lacks keep what the record held.
    static void DescribePhysicalObject(Orvan_RecordCodec& rxRecord, Record& rxObject);
    // Reading applies the record in the order its version asks, then the
    // fix-ups of old versions and the link blocking.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool CanBeSavedToChunk() const override { return true; }

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // Animation time; a parent's position when linked without physics.
    void Update() override;

    // The body's place; the origin and the identity without one.
    virtual const Orvan_Vector_3& GetPosition() const;
    virtual const Orvan_Matrix_3x3& GetOrientation() const;
    // Both the body's linear impulse (zero without a body).
    virtual const Orvan_Vector_3& GetImpulse() const;
    virtual const Orvan_Vector_3& GetVelocity() const;
    virtual void SetLinImpulse(const Orvan_Vector_3& xImpulse);
    virtual void SetLinVelocity(const Orvan_Vector_3& xVelocity);
    virtual void SetPosition(const Orvan_Vector_3& xPosition);
    virtual void SetOrientation(const Orvan_Matrix_3x3& xOrientation);
    // Moves and turns the body; with bTellClients sends 0x88 to the clients.
    virtual void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bTellClients);
    // Health 0 and the event-3 blocks; the entity lives on.
    virtual void MakeDead();
    // Against the body's collision object; records this entity on a hit.
    virtual bool LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const;
    virtual void ForceUpdateMessage() {}
    virtual void HandleHideForCutscene(bool bHide) {}

    // The object's links are recomputed from the body's box (true when the
    // list changed; nothing is marked).
    virtual bool CalculateWaypointLinkBlocks(bool bForce);
    // Marks or unmarks the listed links as the flags want: blocked exactly
    // when bUnblock is false, 0x200 is set and 0x4 is clear.
    virtual void UpdateWaypointLinkBlocks(bool bUnblock);
    // Marks or unmarks the listed links whatever the flags say.
    void BlockLinks(bool bBlock);
    void TestForBlockedLinks();

    // The scratch state of the link computation, shared by every object.
    static void InitialiseWaypointLinkBlockCalculations(unsigned int uWaypoints);
    static void ShutdownWaypointLinkBlockCalculations();
    static bool WaypointCallback(unsigned short uWaypoint);

    void InitialisePosition(const Orvan_Vector_3& xPosition);
    void SetHealth(float fHealth) { m_fHealth = fHealth; }
    float GetHealth() const { return m_fHealth; }
    void SetBBIndex(int iBBIndex);
    int GetBBIndex() const { return m_iBBIndex; }

    // Replaces the flags and applies what changed (collisions, the shape
    // hidden bit's immediate update).
    void SetPhysicalObjectFlags(unsigned int uFlags);
    u32 GetPhysicalObjectFlags() const { return m_uPhysicalFlags; }
    void SetNoCollisionsFlag(bool bOn) { SetFlag(FLAG_NO_COLLISIONS, bOn); }
    void SetBlockWaypointLinksFlag(bool bOn) { SetFlag(FLAG_BLOCK_WAYPOINT_LINKS, bOn); }
    void SetBlockWaypointExpansionFlag(bool bOn) { SetFlag(FLAG_BLOCK_WAYPOINT_EXPANSION, bOn); }
    void SetAttachedWithPhysicsFlag(bool bOn) { SetFlag(FLAG_ATTACHED_WITH_PHYSICS, bOn); }
    // Gives the body its collision object and ignore state.
    void ResetCollisionObject();

    bool LinkToParent(unsigned int uParent, unsigned int uAttach, bool bWithPhysics);
    bool LinkToParent(unsigned int uParent, const Orvan_Vector_3& xOffset, const Orvan_Quat& xRotation,
                      unsigned int uAttach);
    bool LinkToParent(unsigned int uParent, unsigned int uAttach, unsigned int uSticky, const Orvan_Vector_3& xOffset);
    bool UnlinkFromParent();

    void HideForCutscene(bool bHide);
    // Stores the animation and tells the clients (message 8).
    void ChangeAnim(unsigned int uAnimHash, unsigned int uSecond, int iFlags, float fParam0, float fParam1,
                    float fEndTime);
    void SendOnDestructionMessages() { SendMessagesForEvent(3); }

    // The client update's physical-object part from the current state.
    void FillClientUpdate(Orvan_Message_PhysicalObject_ClientUpdate& rxUpdate) const;

    Orvan_Physics_Object* GetPhysicsObject() const { return m_pxPhysicsObject; }
    // Takes ownership; the old body is destroyed.
    void SetPhysicsObject(Orvan_Physics_Object* pxObject);
    const Orvan_Collision_Object* GetCollisionObject() const;
    u32 GetShapeHash() const { return m_uShapeHash; }
    u32 GetSkinHash() const { return m_uSkinHash; }
    void SetShapeHash(u32 uHash) { m_uShapeHash = uHash; }
    void SetSkinHash(u32 uHash) { m_uSkinHash = uHash; }
    u32 GetAnimHash() const { return m_uAnimHash; }
    i32 GetAnimFlags() const { return m_iAnimFlags; }
    f32 GetAnimTime() const { return m_fAnimTime; }
    f32 GetAnimEndTime() const { return m_fAnimEndTime; }
    u32 GetAnimExtra() const { return m_uAnimExtra; }
    u32 GetParentGUID() const { return m_uParentGUID; }
    u32 GetParentAttachID() const { return m_uParentAttachID; }
    u32 GetSavedPhysicsType() const { return m_uSavedPhysicsType; }
    i16 GetTextureAnimSpeed() const { return m_iTextureAnimSpeed; }
    u8 GetTextureAnimSequence() const { return m_ucTextureAnimSequence; }
    u32 GetLinkWord() const { return m_uLinkWord; }
    const Orvan_RecordArray<Link>& GetLinks() const { return m_axLinks; }

    // The live physical object of the GUID (not marked dead, not destroyed).
    static Orvan_ServerEntity_PhysicalObject* FindEntity(unsigned int uGUID);

    static Orvan_Hashed_List<Orvan_ServerEntity_PhysicalObject> s_xList;

    // Scratch state of the link computation.
    static u16* s_pusWaypoints;
    static u32 s_uNumWaypointsToInclude;
    static u16 s_usNumWaypoints;
    static Link* s_pxLinksToBlock;
    static u8 s_ucNumLinksToBlock;

    // Kept public for the game's classes, which read and write them as the
    // engine does.
    f32 m_fHealth = 0.0f;

protected:
    void SetFlag(u32 uFlag, bool bOn)
    {
        SetPhysicalObjectFlags(bOn ? (m_uPhysicalFlags | uFlag) : (m_uPhysicalFlags & ~uFlag));
    }
    // The record's state in and out of the fields.
    void LendTo(Record& rxObject) const;
    void ApplyRecord(Record& rxObject, bool bStreamForm);
    // Sends a message made by this object to its client halves.
    void SendToClients(Orvan_Message* pxMessage) const;

    Orvan_Physics_Object* m_pxPhysicsObject = nullptr;
    u32 m_uPhysicalFlags = 0;
    u32 m_uShapeHash = 0;
    u32 m_uSkinHash = 0;
    u32 m_uAnimHash = 0;
    u32 m_uAnimExtra = 0;
    i32 m_iAnimFlags = 1;
    f32 m_fAnimTime = 0.0f;
    f32 m_fAnimEndTime = 1.0f;
    i32 m_iBBIndex;
    u32 m_uParentGUID = NO_PARENT;
    u32 m_uParentAttachID = 0;
    u32 m_uSavedPhysicsType = 2;
    i16 m_iTextureAnimSpeed = 100;
    u8 m_ucTextureAnimSequence = 0;
    u32 m_uLinkWord = 0;
    Orvan_RecordArray<Link> m_axLinks;
};
