// Client halves of physical objects and the physics objects of both halves:
// the update, its staleness rules, models and links; the physics part and the
// static object's throttle.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_Animation.h"
#include "engine/entity/Orvan_ClientEntity_PhysicsObject.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/entity/Orvan_ServerEntity_PhysicsObject.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
using namespace ObjectTest;
// The object flags and message numbers are defined once, on the server class; the client tests
// below use the same constants through PO.
typedef Orvan_ServerEntity_PhysicalObject PO;
typedef Orvan_Message_PhysicalObject_ClientUpdate Update;
// Both names stand for one fixture. TEST_F takes its suite name from the first argument, so the
// client tests and the physics tests are reported as two suites.
typedef Fixture ClientPhysicalObject;
typedef Fixture PhysicsObject;

// A client object that notes what the base class calls on it. ProcessClientUpdate is the way in,
// and the tests then read the counters to see which virtual calls an update led to.
class Client : public Orvan_ClientEntity_PhysicsObject
{
public:
    explicit Client(u32 uGUID) : m_uMade(uGUID) {}
    // The constructor hands no GUID to its bases, so the GUID travels through NextClientGuid,
    // which has to be set before new and put back to NO_GUID afterwards so that a later object
    // does not pick it up. The caller owns the result and deletes it.
    static Client* Make(u32 uGUID)
    {
        Orvan_Entity_System::NextClientGuid = uGUID;
        Client* pxClient = new Client(uGUID);
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        return pxClient;
    }
    // Counts the call and then lets the base run, so the death takes its normal course while being
    // observed.
    void MakeDead() override
    {
        ++m_iDeaths;
        Orvan_ClientEntity_PhysicsObject::MakeDead();
    }
    // Replaces the base handler without calling it; only the reported values are kept, in the
    // order they come.
    void HealthChanged(float fHealth) override { m_afHealths.push_back(fHealth); }
    u32 m_uMade;
    int m_iDeaths = 0;
    std::vector<float> m_afHealths;
};

// An update that differs from the defaults only in x and the flags. Giving each update another x
// lets a test tell from the position which one was taken.
Update Moved(float x, u32 uFlags = 0)
{
    Update u;
    u.xPosition = {x, 0, 0};
    u.uFlags = uFlags;
    return u;
}

// A skinned update: the model is an animation.
Update Skinned(u32 uSkin, u32 uAnim, u32 uFlags = PO::FLAG_HAS_SKIN)
{
    Update u;
    // One field carries either hash. FLAG_HAS_SKIN, the default for uFlags here, makes the
    // receiver read it as a skin; without it the same value is a shape.
    u.uShapeOrSkinHash = uSkin;
    u.uAnimHash = uAnim;
    u.uFlags = uFlags;
    return u;
}

class Physics : public Orvan_ServerEntity_PhysicsObject
{
public:
    // Orvan_Entity_Server is a virtual base, so the most derived class has to construct it itself
    // and the GUID is passed to each of the three bases.
    explicit Physics(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1),
                                  Orvan_ServerEntity_PhysicsObject(uGUID)
    {
    }
};

// Runs DescribeRecord over the bytes in reading mode and returns how far the codec got, which is
// the size that version of the part takes up. pbOk, when given, receives whether the codec
// accepted the values.
u32 ReadPart(Physics& rxObject, const std::vector<u8>& xBytes, bool* pbOk = nullptr)
{
    const char* p = reinterpret_cast<const char*>(xBytes.data());
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(p, p + xBytes.size());
    rxObject.DescribeRecord(xRecord);
    if (pbOk)
        *pbOk = xRecord.Ok();
    return xRecord.GetPosition();
}
} // namespace

TEST_F(ClientPhysicalObject, HealthStalenessAndDeath)
{
    Client* pxClient = Client::Make(5000);
    struct Step
    {
        float fTime;
        float fHealth;
        float fAfter;
    };
    // The second step carries time 0.5 after time 1, so it is stale and health stays 5 instead of
    // going to 9. Later steps have rising times and are all taken, negative health included.
    const Step axSteps[] = {{1, 5, 5}, {0.5f, 9, 5}, {2, 0, 0}, {3, -3, -3}, {4, -3, -3}};
    for (const Step& s : axSteps)
    {
        Update u;
        u.fHealth = s.fHealth;
        pxClient->ProcessClientUpdate(u, s.fTime, true);
        EXPECT_EQ(pxClient->GetHealth(), s.fAfter) << s.fTime;
    }
    EXPECT_EQ(pxClient->m_iDeaths, 1);
    // The step to 0 is not reported through HealthChanged, and the second -3 is no change, which
    // leaves 5 and -3 out of five updates. MakeDead runs once, although health is at or below zero
    // for three of them.
    EXPECT_EQ(pxClient->m_afHealths, (std::vector<float>{5, -3}));
    delete pxClient;
}

TEST_F(ClientPhysicalObject, StaticObjectsTakeTheirPlaceOnceMovingOnesWhenForced)
{
    Client* pxStatic = Client::Make(5000);
    pxStatic->ProcessClientUpdate(Moved(1, PO::FLAG_STATIC), 1, false);
    pxStatic->ProcessClientUpdate(Moved(2, PO::FLAG_STATIC), 2, true);
    // The second update was newer and forced, and the object still stands at 1: for a static
    // object forcing does not override the first placement.
    EXPECT_EQ(pxStatic->GetCurrentPosition().x, 1.0f);
    // An animation change lets the next update place it again.
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(PO::MSG_ANIMATION, 24, 0, nullptr);
    pxMessage->uSender = 5000;
    // The physics object's own handler takes only updates.
    EXPECT_FALSE(pxStatic->HandleMessage(pxMessage));
    // The qualified name bypasses virtual dispatch and reaches the base class handler, which does
    // know the animation message. The message remains the caller's through both calls, so it is
    // destroyed only after the second.
    EXPECT_TRUE(pxStatic->Orvan_ClientEntity_PhysicalObject::HandleMessage(pxMessage));
    Orvan_Network::DestroyMessage(pxMessage);
    pxStatic->ProcessClientUpdate(Moved(3, PO::FLAG_STATIC), 3, false);
    pxStatic->ProcessClientUpdate(Moved(4, PO::FLAG_STATIC), 4, false);
    // The animation message opened the way for one placement: time 3 moves the object to 3, and
    // time 4 finds it placed again.
    EXPECT_EQ(pxStatic->GetCurrentPosition().x, 3.0f);

    Client* pxMoving = Client::Make(5001);
    pxMoving->ProcessClientUpdate(Moved(1), 1, false);
    // An unforced update leaves the current position of a moving object where it was, at 0. Only
    // the forced one at time 2 sets it directly.
    EXPECT_EQ(pxMoving->GetCurrentPosition().x, 0.0f);
    pxMoving->ProcessClientUpdate(Moved(2), 2, true);
    EXPECT_EQ(pxMoving->GetCurrentPosition().x, 2.0f);
    delete pxStatic;
    delete pxMoving;
}

TEST_F(ClientPhysicalObject, ModelFlagsAndTextureAnimation)
{
    Client* pxClient = Client::Make(5000);
    Orvan_Shape_Instance& rxInstance = pxClient->GetShapeInstance();
    Update u = Moved(0, PO::FLAG_NO_SHAPE);
    u.uShapeOrSkinHash = 0x77;
    pxClient->ProcessClientUpdate(u, 1, false);
    // The update does carry hash 0x77, but FLAG_NO_SHAPE wins and the instance is given 0.
    EXPECT_EQ(rxInstance.GetShapeOrSkinHashID(), 0u) << "no shape";
    u.uFlags = PO::FLAG_NO_SHADOW | PO::FLAG_CLIENT_0x20 | PO::FLAG_CLIENT_0x100 | PO::FLAG_CLIENT_0x800 | PO::FLAG_LOS_PASSES;
    // Time 0.5 lies before the update at time 1, so the shape stays away until the same update
    // comes again with time 2.
    pxClient->ProcessClientUpdate(u, 0.5f, false);
    EXPECT_EQ(rxInstance.GetShapeOrSkinHashID(), 0u) << "an older shape change is ignored";
    pxClient->ProcessClientUpdate(u, 2, false);
    EXPECT_EQ(rxInstance.GetShapeOrSkinHashID(), 0x77u);
    // The whole word is compared, 0x2E2 in all, so a stray extra bit fails the test just as a
    // missing one does.
    EXPECT_EQ(rxInstance.m_uFlags, 0x2u | 0x20 | 0x40 | 0x80 | 0x200);
    EXPECT_TRUE(pxClient->IsLOSOff());
    // The keep-model flag leaves model and flags alone.
    pxClient->SetKeepModel(true);
    // Without the keep-model flag this update would clear the hash to 0, as the first one did.
    pxClient->ProcessClientUpdate(Moved(0, PO::FLAG_NO_SHAPE), 3, false);
    EXPECT_EQ(rxInstance.GetShapeOrSkinHashID(), 0x77u);
    EXPECT_EQ(rxInstance.m_uFlags, 0x2u | 0x20 | 0x40 | 0x80 | 0x200);
    // The flag has to be off again before the skinned update, or the model would not be replaced.
    pxClient->SetKeepModel(false);

    Update xSkinned = Skinned(0x1234, 0x99);
    // The speed travels as an integer in hundredths: 250 becomes 2.5 on the texture controller.
    xSkinned.iTextureAnimSpeed = 250;
    xSkinned.ucTextureAnimSequence = 4;
    pxClient->ProcessClientUpdate(xSkinned, 4, false);
    ASSERT_NE(rxInstance.GetAnimation(), nullptr);
    EXPECT_EQ(rxInstance.GetShapeOrSkinHashID(), 0x1234u);
    EXPECT_EQ(rxInstance.GetAnimation()->m_uEntityGUID, 5000u);
    EXPECT_EQ(rxInstance.GetAnimation()->m_xTextureAnimationController.m_fSpeed, 2.5f);
    EXPECT_EQ(rxInstance.GetAnimation()->m_xTextureAnimationController.m_uSequence, 4u);
    delete pxClient;
}

TEST_F(ClientPhysicalObject, LinksFollowTheUpdateAndIgnoreStaleNews)
{
    // The parent's skin has marker 3, where the child hangs.
    Orvan_Animation_System::Initialise();
    Orvan_Hierarchy_Skin* pxSkin = nullptr;
    ASSERT_TRUE(Orvan_Animation_System::s_xHandler.NewSkin("parent", pxSkin));
    pxSkin->m_uNumMarkers = 1;
    pxSkin->m_pxMarkers = new Orvan_Hierarchy_Marker_Point[1];
    pxSkin->m_pxMarkers[0].m_uNameHash = 3;
    Client* pxParent = Client::Make(6000);
    Client* pxChild = Client::Make(5000);
    // The parent needs its own animation before the link, because the child's animation is hung on
    // that one and not on the entity.
    pxParent->ProcessClientUpdate(Skinned(Orvan_GetHashID("parent"), 0x11), 1, false);
    Update u = Skinned(0x20, 0x21);
    pxChild->ProcessClientUpdate(u, 1, false);
    // Kept through the link and the unlink below, so that m_pxParent is checked on the same
    // animation each time.
    Orvan_Animation* pxChildModel = pxChild->GetShapeInstance().GetAnimation();
    ASSERT_NE(pxChildModel, nullptr);

    u.uParentGUID = 6000;
    u.uParentAttachID = 3;
    // The link is stamped with time 2. Later link and unlink calls are measured against the time
    // of the last accepted change.
    pxChild->ProcessClientUpdate(u, 2, false);
    EXPECT_EQ(pxChild->GetParentGUID(), 6000u);
    EXPECT_EQ(pxChildModel->m_pxParent, pxParent->GetShapeInstance().GetAnimation());
    ASSERT_NE(pxChild->GetLiveAttachment(), nullptr);
    // Hiding the child hides the attachment.
    pxChild->SetInvisibleByCutscene(true);
    EXPECT_TRUE(pxChild->GetLiveAttachment()->m_uRenderFlagsSet & Orvan_AnimationAttachment::RENDER_HIDDEN);
    pxChild->SetInvisibleByCutscene(false);
    EXPECT_FALSE(pxChild->GetLiveAttachment()->m_uRenderFlagsSet & Orvan_AnimationAttachment::RENDER_HIDDEN);
    // An unlink older than the link is answered and ignored.
    EXPECT_TRUE(pxChild->UnlinkFromParent(1.5f));
    // The true from UnlinkFromParent(1.5f) means only that the request was dealt with. 1.5 is
    // older than the link's 2, so the parent is still there.
    EXPECT_EQ(pxChild->GetParentGUID(), 6000u);
    EXPECT_FALSE(pxChild->LinkToParent(6000, 3, 3.0f, false)) << "already linked";
    // Time 3 is newer than 2, so this unlink counts, and 3 becomes the time to beat: the link at
    // 2.5 that follows is stale.
    EXPECT_TRUE(pxChild->UnlinkFromParent(3.0f));
    EXPECT_EQ(pxChildModel->m_pxParent, nullptr);
    EXPECT_TRUE(pxChild->LinkToParent(6000, 3, 2.5f, false)) << "stale: answered, nothing changes";
    // LinkToParent returned true without linking. Code that needs to know whether a link exists
    // has to ask IsLinked.
    EXPECT_FALSE(pxChild->IsLinked());
    // Destroying a linked child unlinks it from the parent's model first.
    EXPECT_TRUE(pxChild->LinkToParent(6000, 3, 4.0f, true));
    EXPECT_TRUE(pxChild->IsLinkedWithPhysics());
    // The child goes while the parent's model still exists, so the test can look at the parent's
    // attachment list afterwards and find it empty.
    delete pxChild;
    EXPECT_EQ(pxParent->GetShapeInstance().GetAnimation()->GetFirstAttachment(), nullptr);
    delete pxParent;
    // Comes after both deletes, since the objects' shape instances hold animations up to then.
    Orvan_Animation_System::Shutdown();
}

TEST_F(ClientPhysicalObject, ClientRecordAndUpdateMessage)
{
    ObjectChunkWriter::PhysicalObject x;
    x.xPosition = {4, 5, 6};
    x.fHealth = 30;
    x.uShapeHash = 0x55;
    Client* pxClient = Client::Make(5000);
    const std::vector<u8> xBytes = ObjectChunkWriter::ClientPhysicalObjectBuffer(x);
    EXPECT_EQ(xBytes.size(), 80u);
    const char* p = reinterpret_cast<const char*>(xBytes.data());
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(p, p + xBytes.size());
    pxClient->DescribeRecord(xRecord);
    // Position and buffer size agree, so the record was read to its end with nothing left over.
    EXPECT_EQ(xRecord.GetPosition(), 80u);
    EXPECT_EQ(pxClient->GetHealth(), 30.0f);
    EXPECT_EQ(pxClient->GetCurrentPosition(), Orvan_Vector_3(4, 5, 6));
    EXPECT_EQ(pxClient->GetShapeInstance().GetShapeOrSkinHashID(), 0x55u);

    // The update as a message, placed at once; a short one is taken and ignored.
    for (u32 uSize : {Update::SIZE, Update::SIZE - 1})
    {
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(PO::MSG_CLIENT_UPDATE, uSize, 7, nullptr);
        // The x position is the message size, 68 or 67, so the final position tells which message
        // was applied. HandleMessage returns true for both.
        Update u = Moved(static_cast<float>(uSize));
        u.fHealth = 30;
        u.uShapeOrSkinHash = 0x55;
        std::vector<u8> xFull(Update::SIZE);
        // Write needs room for a full update, so it goes into a buffer of its own and only the
        // first uSize bytes are copied into the message.
        u.Write(xFull.data());
        std::copy(xFull.begin(), xFull.begin() + uSize, pxMessage->GetData());
        pxMessage->fTime = 5;
        EXPECT_TRUE(pxClient->HandleMessage(pxMessage));
        Orvan_Network::DestroyMessage(pxMessage);
    }
    EXPECT_EQ(pxClient->GetCurrentPosition().x, 68.0f);
    delete pxClient;
}

// --- Physics objects ------------------------------------------------------------------

TEST_F(PhysicsObject, PhysicsPartOfEveryVersion)
{
    // One row for each layout of the physics part: what goes in, how many bytes the reader uses
    // up, and the type and flags that result.
    struct Case
    {
        i32 iVersion;
        u32 uType;
        u32 uBytes;
        ORVAN_PHYSICS_OBJECT_TYPE eType;
        u32 uFlags;
    };
    // The flags a static body brings with it from version 1 on. In the version 0 row
    // FLAG_BLOCK_WAYPOINT_LINKS is set as well.
    const u32 STATIC = PO::FLAG_NO_SHADOW | PO::FLAG_STATIC | PO::FLAG_BLOCK_WAYPOINT_EXPANSION;
    // The part grows with the version: 4 bytes, 8 from version 2, 32 from version 3 and 36 from
    // version 4. In these rows type 0 gives a static body, 2 a dynamic one and 3 an externally
    // controlled one.
    const Case axCases[] = {
        {0, 0, 4, ORVAN_PHYSICS_OBJECT_TYPE_STATIC, STATIC | PO::FLAG_BLOCK_WAYPOINT_LINKS},
        {1, 0, 4, ORVAN_PHYSICS_OBJECT_TYPE_STATIC, STATIC},
        {2, 2, 8, ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, PO::FLAG_NO_SHADOW},
        {2, 0, 8, ORVAN_PHYSICS_OBJECT_TYPE_STATIC, STATIC},
        {3, 2, 32, ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, PO::FLAG_NO_SHADOW},
        {4, 2, 36, ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, PO::FLAG_NO_SHADOW},
        {5, 3, 36, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED, PO::FLAG_NO_SHADOW},
    };
    for (const Case& c : axCases)
    {
        // The same values are offered to every version. The writer leaves out what a layout has no
        // room for, and the body keeps its default, such as a gravity scale of 1 below version 3.
        ObjectChunkWriter::PhysicsPart x;
        x.iVersion = c.iVersion;
        x.uType = c.uType;
        x.iCollisionProxy = 1;
        x.fGravityScale = 0.5f;
        x.fFriction = 0.25f;
        x.fInvMass = -1.0f;
        x.fAngularDrag = 0.125f;
        // Lives for one pass of the loop, so GUID 5000 is free again when the next row makes its
        // object.
        Physics xObject(5000);
        EXPECT_EQ(ReadPart(xObject, ObjectChunkWriter::PhysicsPartBuffer(x)), c.uBytes) << c.iVersion;
        ASSERT_NE(xObject.GetPhysicsObject(), nullptr);
        const Orvan_Physics_Object& rxBody = *xObject.GetPhysicsObject();
        EXPECT_EQ(rxBody.GetType(), c.eType) << c.iVersion;
        EXPECT_EQ(xObject.GetPhysicalObjectFlags(), c.uFlags) << c.iVersion;
        EXPECT_EQ(rxBody.GetGravityScale(), c.iVersion >= 3 ? 0.5f : 1.0f) << c.iVersion;
        if (c.iVersion >= 3)
        {
            EXPECT_EQ(rxBody.GetCollisionProxy(), Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
            EXPECT_EQ(rxBody.GetInvMass(false), 1.0f) << "an inverse mass of -1 is read as 1";
            EXPECT_EQ(rxBody.GetFriction(), 0.25f);
        }
        if (c.iVersion >= 4)
        {
            EXPECT_EQ(rxBody.GetAngularDrag(), 0.125f);
        }
    }
    // A type or proxy outside the physics types refuses the record.
    for (int i = 0; i < 2; ++i)
    {
        // The first pass puts 7 into the type, the second into the proxy. The type is viewed as
        // i32 because both arms of the conditional must be lvalues of one type to be assigned
        // through.
        ObjectChunkWriter::PhysicsPart x;
        (i ? x.iCollisionProxy : reinterpret_cast<i32&>(x.uType)) = 7;
        Physics xObject(5000);
        // Starts as true, so a false can only have come from the codec.
        bool bOk = true;
        ReadPart(xObject, ObjectChunkWriter::PhysicsPartBuffer(x), &bOk);
        EXPECT_FALSE(bOk) << i;
    }
}

TEST_F(PhysicsObject, WritesTheNewestPartAndReadsItBack)
{
    for (u32 uFlags : {0u, PO::FLAG_STATIC})
    {
        Physics xWithout(5000);
        xWithout.SetPhysicalObjectFlags(uFlags);
        // The size is an upper bound: 76 bytes are asked for and FillInChunkBuffer moves the
        // pointer by 36. The buffer must have the full size for the call and is cut to what was
        // written afterwards.
        EXPECT_EQ(xWithout.GetChunkBufferSize(), 76u);
        std::vector<u8> xBytes(76);
        char* p = reinterpret_cast<char*>(xBytes.data());
        xWithout.FillInChunkBuffer(p);
        EXPECT_EQ(p - reinterpret_cast<char*>(xBytes.data()), 36);
        xBytes.resize(36);
        ObjectChunkWriter::PhysicsPart xDefaults;
        // SetupPhysicsObject was never called on this object, so the type written follows from
        // FLAG_STATIC alone: 0 with the flag, 2 without it.
        xDefaults.uType = uFlags ? 0 : 2;
        EXPECT_EQ(xBytes, ObjectChunkWriter::PhysicsPartBuffer(xDefaults)) << uFlags;
        // Another GUID, because the object that wrote the part is still alive.
        Physics xRead(5001);
        ReadPart(xRead, xBytes);
        EXPECT_EQ(xRead.GetPhysicsObject()->GetType(),
                  uFlags ? ORVAN_PHYSICS_OBJECT_TYPE_STATIC : ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    }
}

TEST_F(PhysicsObject, SetupWithTheSameTypeTouchesOnlyTheLinkFlag)
{
    Physics xObject(5000);
    xObject.SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, false);
    Orvan_Physics_Object* pxBody = xObject.GetPhysicsObject();
    // Wipes the flags the first setup put on. If the second setup applied the static flags again,
    // they would show up in the comparison below.
    xObject.SetPhysicalObjectFlags(PO::FLAG_NO_SHADOW);
    xObject.SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, true);
    EXPECT_EQ(xObject.GetPhysicsObject(), pxBody);
    EXPECT_EQ(xObject.GetPhysicalObjectFlags(), PO::FLAG_NO_SHADOW | PO::FLAG_BLOCK_WAYPOINT_LINKS);
    xObject.SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, true);
    EXPECT_EQ(xObject.GetPhysicsObject(), pxBody) << "the body changes type";
    EXPECT_EQ(pxBody->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    // Going to dynamic takes the link flag away even though true was passed, so that argument has
    // an effect only on static bodies here.
    EXPECT_EQ(xObject.GetPhysicalObjectFlags(), PO::FLAG_NO_SHADOW);
}

TEST_F(PhysicsObject, StaticObjectsSendOnlyWhenAsked)
{
    Physics* pxObject = new Physics(5000);
    // This is the recording client from the test support, not the Client class above. It shares
    // GUID 5000 with the server object, and its 7 turns up as the classification of the messages
    // received.
    EntityTest::Client* pxClient = new EntityTest::Client(5000, 7);
    pxObject->SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, false);
    pxObject->SetHealth(10);
    // Counts what reaches the client during one MakeClientUpdateMessage call. This relies on the
    // message being delivered before the call returns.
    auto Sent = [&]() {
        const size_t uBefore = pxClient->m_axReceived.size();
        pxObject->MakeClientUpdateMessage();
        return pxClient->m_axReceived.size() - uBefore;
    };
    EXPECT_EQ(Sent(), 1u);
    EXPECT_EQ(Sent(), 0u);
    pxObject->ForceUpdateMessage();
    EXPECT_EQ(Sent(), 1u);
    // At health 0 the throttle is off and each of the two calls sends.
    pxObject->SetHealth(0);
    EXPECT_EQ(Sent(), 1u);
    EXPECT_EQ(Sent(), 1u);
    pxObject->SetHealth(10);
    // Back at health 10 the object is quiet again: the change of health alone does not cause a
    // message.
    EXPECT_EQ(Sent(), 0u);
    // As a dynamic body the object sends on both calls without being forced.
    pxObject->SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, false);
    EXPECT_EQ(Sent(), 1u);
    EXPECT_EQ(Sent(), 1u);
    const Orvan_Message& m = pxClient->m_axReceived.back();
    EXPECT_EQ(m.uType, PO::MSG_CLIENT_UPDATE);
    EXPECT_EQ(m.uDataSize, Update::SIZE);
    EXPECT_EQ(m.uClassification, 7);
    delete pxObject;
    delete pxClient;
}

TEST_F(ClientPhysicalObject, AnimationChangesAndEndTimes)
{
    Orvan_Animation_System::Initialise();
    HierarchyWriter::Skin xSkin;
    xSkin.xName = "crate";
    xSkin.xParents = {0};
    xSkin.xFrames = {{{0, 0, 0}, {0, 0, 0, 1}}};
    ASSERT_EQ(AddSkinChunk(xSkin), 1);
    for (const char* pszName : {"spin", "roll"})
    {
        HierarchyWriter::Anim xAnim;
        xAnim.xName = pszName;
        xAnim.fDuration = 2.0f;
        HierarchyWriter::Track xTrack;
        xTrack.xKeys = {{{0, 0, 0, 1}, 0.0f}, {{0, 0, 0, 1}, 1.0f}};
        xTrack.bStatic = true;
        xTrack.xPositions = {{0, 0, 0}};
        xAnim.xTracks = {xTrack};
        ASSERT_EQ(AddAnimChunk(xAnim), 1);
    }
    const u32 uSpin = Orvan_GetHashID("spin");
    const u32 uRoll = Orvan_GetHashID("roll");
    Client* pxClient = Client::Make(5000);
    Update u = Skinned(Orvan_GetHashID("crate"), uSpin);
    // Bit 31 starts the animation without looping, which the end time checks below depend on. The
    // value does not fit a signed 32-bit literal, hence the cast.
    u.iAnimFlags = static_cast<i32>(0x80000000u);
    pxClient->ProcessClientUpdate(u, 1, false);
    Orvan_Animation_PrimaryWrapper& rxPrimary = pxClient->GetShapeInstance().GetPrimaryWrapper();
    ASSERT_EQ(rxPrimary.GetPrimaryAnimHashID(), uSpin);
    ASSERT_FALSE(rxPrimary.GetLooped(0));
    // An update's end time is taken when it differs by a fraction, not by whole turns.
    rxPrimary.SetEndTime(0.5f, 0);
    u.fAnimEndTime = 2.5f;
    pxClient->ProcessClientUpdate(u, 2, false);
    // 2.5 and 0.5 are two whole turns apart, so the end stays. The next update's 0.25 differs from
    // 0.5 by a quarter of a turn and is taken.
    EXPECT_EQ(rxPrimary.GetEndTime(0), 0.5f);
    u.fAnimEndTime = 0.25f;
    pxClient->ProcessClientUpdate(u, 3, false);
    EXPECT_EQ(rxPrimary.GetEndTime(0), 0.25f);

    // Sends an animation message of six 4-byte words, 24 bytes: hash, 0, flags, two zero floats,
    // end time. It goes to the base class handler by name, since the physics object's own handler
    // takes only updates.
    auto Change = [&](u32 uAnim, u32 uFlags, float fEnd) {
        const std::vector<u8> xPayload = Payload().U32(uAnim).U32(0).U32(uFlags).F32(0).F32(0).F32(fEnd);
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(PO::MSG_ANIMATION, 24, 0, nullptr);
        std::copy(xPayload.begin(), xPayload.end(), pxMessage->GetData());
        EXPECT_TRUE(pxClient->Orvan_ClientEntity_PhysicalObject::HandleMessage(pxMessage));
        Orvan_Network::DestroyMessage(pxMessage);
    };
    // Bit 31 on the animation already playing moves only its end.
    const u32 uLeaf = rxPrimary.GetPrimaryID();
    Change(uSpin, 0x80000000u, 0.6f);
    EXPECT_EQ(rxPrimary.GetPrimaryID(), uLeaf);
    EXPECT_EQ(rxPrimary.GetEndTime(0), 0.6f);
    // Another animation is played up to its end, looping; a looping one takes every end time.
    Change(uRoll, 0x80000000u, 0.75f);
    EXPECT_EQ(rxPrimary.GetPrimaryAnimHashID(), uRoll);
    EXPECT_TRUE(rxPrimary.GetLooped(0));
    // The update has to name the animation now playing; the old u still names "spin".
    u = Skinned(Orvan_GetHashID("crate"), uRoll);
    u.iAnimFlags = static_cast<i32>(0x80000000u);
    u.fAnimEndTime = 2.75f;
    pxClient->ProcessClientUpdate(u, 4, false);
    // 2.75 is exactly two turns from 0.75, a difference that left the end alone while the
    // animation was not looping.
    EXPECT_EQ(rxPrimary.GetEndTime(0), 2.75f);
    delete pxClient;
    Orvan_Animation_System::Shutdown();
}
