// The game's lamps and animated lights: their records, the light update
// and creation messages, the photon and corona of their client halves, the
// flicker and colour animation, parents, death, and the mark of a cutscene
// that carries a light.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene_Attachment.h"
#include "engine/effects/Orvan_Corona_System.h"
#include "engine/effects/Orvan_Lighting_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/objects/Dosk_ClientEntity_AdvancedLight.h"
#include "game/objects/Dosk_ServerEntity_AdvancedLight.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <memory>

namespace
{
using namespace GameObjectTest;
// Lights are loaded and looked up as the game's own classes, while flags, message numbers and
// setting indices are taken from the engine's classes.
typedef Dosk_ServerEntity_DestructibleLight DL;
typedef Dosk_ServerEntity_AdvancedLight AL;
typedef Orvan_ServerEntity_AdvancedLight EAL;
typedef Orvan_ServerEntity_DestructibleLight EDL;
typedef Orvan_Message_DestructibleLight_ClientUpdate LightUpdate;

// Notes the light updates reaching a client GUID and whether each came guaranteed.
class UpdateRecorder : public Orvan_Entity_Client
{
public:
    // An instance takes the place of a light's client half: it is a client entity under the
    // light's own GUID, so updates sent to that GUID end here. It carries the lamp's class number
    // for the same reason.
    explicit UpdateRecorder(u32 uGUID) : Orvan_Entity_Client(uGUID) { SetClassification(EDL::CLASSIFICATION); }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // Other messages are taken too but not noted, so the vector holds one entry for each light
        // update, in order of arrival.
        if (pxMessage && pxMessage->uType == EDL::MSG_CLIENT_UPDATE)
            m_abGuaranteed.push_back(pxMessage->IsGuaranteed());
        return true;
    }
    std::vector<bool> m_abGuaranteed;
};

// Server light and client half live in one process under the same GUID, in two separate lists. A
// test can therefore change the one, run frames, and look at the other.
class Lights : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Orvan_Lighting_System::Initialise();
        // From here the shared generator gives the same sequence in each test, whatever ran before
        // it.
        Orvan_Random::s_xSharedGenerator.Reset();
    }
    // The fixture goes down first, then the coronas, and the lighting system last, the reverse of
    // the order in which SetUp builds them.
    void TearDown() override
    {
        Fixture::TearDown();
        Orvan_Corona_System::s_xHandler.DestroyAllCoronas();
        Orvan_Lighting_System::Reset();
        Orvan_Lighting_System::Shutdown();
    }
    // Sends a record down the path the level uses and returns the entity that came of it. The
    // result is nullptr when no entity was made or when it is not a T, which is how the tests
    // recognise a refused record.
    template <class T> static T* Load(u32 uGUID, u16 uClass, const std::vector<u8>& xBody)
    {
        LevelTest::ProcessEntity(0, uGUID, uClass, xBody);
        return dynamic_cast<T*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    // The lamp the tests start from. Its numbers come back in their expectations: colour 255, 128,
    // 0, range 6, position (1, 2, 3), health 10, with a corona.
    static ObjectChunkWriter::DestructibleLight Lamp()
    {
        ObjectChunkWriter::DestructibleLight x;
        x.xLight.afColour[0] = 255.0f;
        x.xLight.afColour[1] = 128.0f;
        x.xLight.afColour[2] = 0.0f;
        x.xLight.fRange = 6.0f;
        x.xLight.uFlags = EDL::FLAG_CORONA;
        x.xPhysicsObject.xObject.xPosition = {1, 2, 3};
        x.xPhysicsObject.xObject.fHealth = 10.0f;
        // Drags the body keeps exactly, for the round trip.
        x.xPhysicsObject.xPhysics.fDrag = 0.5f;
        x.xPhysicsObject.xPhysics.fAngularDrag = 0.5f;
        return x;
    }
    static ObjectChunkWriter::AdvancedLight Animated()
    {
        ObjectChunkWriter::AdvancedLight x;
        x.xLight = Lamp();
        return x;
    }
    // Fills an update body straight from the server light's present state, so a test can hand it
    // to a client half without going through the network.
    static std::vector<u8> Payload(const EDL& rxLight)
    {
        std::vector<u8> x(LightUpdate::SIZE, 0);
        LightUpdate::FillDestructibleLight(x.data(), rxLight);
        return x;
    }
    // Gives nullptr while no client half has been made yet, which the tests use to tell whether
    // creation data arrived.
    static Dosk_ClientEntity_AdvancedLight* ClientOf(u32 uGUID)
    {
        return dynamic_cast<Dosk_ClientEntity_AdvancedLight*>(Orvan_Entity_Client::s_xList.FindLive(uGUID));
    }
    static const Orvan_Corona* Corona(int iHandle) { return Orvan_Corona_System::s_xHandler.GetCorona(iHandle); }
    // The step stays set after the call, so a bare Frame() that follows uses it as well. A step of
    // 0 runs frames, and with them the messages, without any time passing.
    static void Frames(int n, f32 dt)
    {
        Orvan_Timers::s_fGameTime = dt;
        for (int i = 0; i < n; ++i)
            Frame();
    }
};
} // namespace

TEST_F(Lights, LampRecordsOfEveryVersion)
{
    ObjectChunkWriter::DestructibleLight x = Lamp();
    x.xLight.uFlags = EDL::FLAG_CORONA | EDL::FLAG_NO_WORLD_LIGHTING;
    x.xLight.fCoronaSize = 2.0f;
    x.xLight.uCoronaTexture = 0x1234;
    x.xLight.xBox = {-1, 1, -2, 2, -3, 3};
    // An untouched settings object supplies the values expected wherever the light part is not
    // read.
    const EDL::Settings xDefault;
    u32 uGUID = 5000;
    for (i32 iVersion : {3, 4, 5, 6})
    {
        SCOPED_TRACE(iVersion);
        x.xLight.iVersion = iVersion;
        const std::vector<u8> xBody = ObjectChunkWriter::DestructibleLightBuffer(x);
        DL* pxLamp = Load<DL>(uGUID++, EDL::CLASSIFICATION, xBody);
        ASSERT_NE(pxLamp, nullptr);
        // Only versions 4 and 5 of the light part are read. With 3 or 6 the lamp is still made and
        // has its health, which belongs to the object part, but its light settings stay at their
        // defaults.
        const bool bRead = iVersion == 4 || iVersion == 5;
        const EDL::Settings& s = pxLamp->GetLightSettings();
        EXPECT_EQ(pxLamp->GetClassification(), EDL::CLASSIFICATION);
        EXPECT_EQ(s.afColour[1], bRead ? 128.0f : xDefault.afColour[1]);
        EXPECT_EQ(s.xBox.fMaxZ, bRead ? 3.0f : 0.0f);
        EXPECT_EQ(s.uCoronaTexture, bRead ? 0x1234u : 0u);
        // Version 5 keeps both flags, version 4 keeps the corona flag and drops the world lighting
        // one, and the unread versions leave 0.
        EXPECT_EQ(s.uFlags, iVersion == 5 ? x.xLight.uFlags : (bRead ? EDL::FLAG_CORONA : 0u)) << "world bit from 5";
        EXPECT_EQ(pxLamp->GetHealth(), 10.0f);
        if (iVersion == 5)
        {
            const std::vector<u8> xBack =
                Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxLamp->DescribeRecord(c); });
            EXPECT_EQ(xBack, xBody);
            // Cuts the record at 0, 9, 18 bytes and so on, always short of its full length. No cut
            // may leave an entity behind, which is why the same GUID can serve again and again.
            for (size_t n = 0; n < xBody.size(); n += 9)
                EXPECT_EQ(Load<DL>(6000, EDL::CLASSIFICATION, std::vector<u8>(xBody.begin(), xBody.begin() + n)), nullptr)
                    << n;
        }
    }
}

TEST_F(Lights, AnimatedLightRecordsKeepTheSecondLampPart)
{
    ObjectChunkWriter::AdvancedLight x = Animated();
    // The record holds two lamp parts. The first gets a range and a red unlike the second's 6 and
    // 255, so that the checks below can tell which one the light kept.
    x.xFirstLight.fRange = 99.0f;
    x.xFirstLight.afColour[0] = 1.0f;
    x.xAdvanced.uFlags = EAL::FLAG_COLOUR_LOOP | EAL::FLAG_ON;
    x.xAdvanced.uParentGUID = 4242;
    x.xAdvanced.xOffset = {1, 2, 3};
    x.xAdvanced.uMarkerHash = 0xABCD;
    // Colours as written to the record, and as the light should hold them after reading.
    struct Case
    {
        i32 iVersion;
        f32 afColour1[3], afColour2[3];
        f32 afRead1[3], afRead2[3];
    };
    // Version 2 takes colours as they are. From version 3 a colour whose parts all lie in 0 to 1
    // is scaled by 255: 0.5, 0.2, 1 becomes 127.5, 51, 255. Colour 2 has a part of 2, so the whole
    // colour stands, its two parts of 0.5 included.
    const Case axCases[] = {
        {2, {0.5f, 0.2f, 1.0f}, {2, 0.5f, 0.5f}, {0.5f, 0.2f, 1.0f}, {2, 0.5f, 0.5f}},
        {3, {0.5f, 0.2f, 1.0f}, {2, 0.5f, 0.5f}, {127.5f, 51.0f, 255.0f}, {2, 0.5f, 0.5f}},
        {4, {0.5f, 0.2f, 1.0f}, {2, 0.5f, 0.5f}, {127.5f, 51.0f, 255.0f}, {2, 0.5f, 0.5f}},
    };
    u32 uGUID = 5000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iVersion);
        x.xAdvanced.iVersion = c.iVersion;
        for (int i = 0; i < 3; ++i)
        {
            // Relies on the red, green and blue settings following one another in the index order.
            x.xAdvanced.afSettings[EAL::COLOUR1_R + i] = c.afColour1[i];
            x.xAdvanced.afSettings[EAL::COLOUR2_R + i] = c.afColour2[i];
        }
        const std::vector<u8> xBody = ObjectChunkWriter::AdvancedLightBuffer(x);
        AL* pxLight = Load<AL>(uGUID++, EAL::CLASSIFICATION, xBody);
        ASSERT_NE(pxLight, nullptr);
        EXPECT_EQ(pxLight->GetClassification(), EAL::CLASSIFICATION);
        EXPECT_EQ(pxLight->GetLightSettings().fRange, 6.0f) << "the second part stands";
        EXPECT_EQ(pxLight->GetLightSettings().afColour[0], 255.0f);
        const EAL::Part& p = pxLight->GetAdvancedPart();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(p.afSettings[EAL::COLOUR1_R + i], c.afRead1[i]);
            EXPECT_FLOAT_EQ(p.afSettings[EAL::COLOUR2_R + i], c.afRead2[i]);
        }
        // Version 2: on, both loops, following orientation, no parent.
        EXPECT_EQ(p.uFlags, c.iVersion == 2 ? EAL::ALL_FLAGS : x.xAdvanced.uFlags);
        EXPECT_EQ(p.uParentGUID, c.iVersion == 2 ? 999u : 4242u);
        // The marker hash is read from version 4 on; versions 2 and 3 leave it 0.
        EXPECT_EQ(p.uMarkerHash, c.iVersion == 4 ? 0xABCDu : 0u);
        if (c.iVersion == 4)
        {
            // With both lamp parts alike the newest record comes back as it was.
            ObjectChunkWriter::AdvancedLight xSame = x;
            // The light keeps just one set of lamp settings, so a record with two different parts
            // could not come back byte for byte.
            xSame.xFirstLight = xSame.xLight.xLight;
            // (colours of 0 to 1 would be read as 0 to 255)
            xSame.xAdvanced.afSettings[EAL::COLOUR1_R] = 200.0f;
            const std::vector<u8> xSameBody = ObjectChunkWriter::AdvancedLightBuffer(xSame);
            AL* pxSame = Load<AL>(uGUID++, EAL::CLASSIFICATION, xSameBody);
            ASSERT_NE(pxSame, nullptr);
            EXPECT_EQ(Orvan_EntityRecord::Build([&](Orvan_RecordCodec& rxCodec) { pxSame->DescribeRecord(rxCodec); }),
                      xSameBody);
            // Colour loop without range loop survives a write and a read.
            const std::vector<u8> xBack =
                Orvan_EntityRecord::Build([&](Orvan_RecordCodec& rxCodec) { pxLight->DescribeRecord(rxCodec); });
            // This goes through a new light and not a byte comparison, since the record that made
            // pxLight had unlike lamp parts and a colour that was scaled on reading.
            AL* pxCopy = Load<AL>(uGUID++, EAL::CLASSIFICATION, xBack);
            ASSERT_NE(pxCopy, nullptr);
            EXPECT_EQ(pxCopy->GetAdvancedPart().uFlags, EAL::FLAG_COLOUR_LOOP | EAL::FLAG_ON);
            for (size_t n = 0; n < xBody.size(); n += 11)
                EXPECT_EQ(Load<AL>(6000, EAL::CLASSIFICATION, std::vector<u8>(xBody.begin(), xBody.begin() + n)), nullptr)
                    << n;
        }
    }
}

TEST_F(Lights, TheLampUpdateCarriesTheLight)
{
    ObjectChunkWriter::DestructibleLight x = Lamp();
    x.xLight.uFlags = 0xF0000000u;
    DL* pxLamp = Load<DL>(5000, EDL::CLASSIFICATION, ObjectChunkWriter::DestructibleLightBuffer(x));
    ASSERT_NE(pxLamp, nullptr);
    const std::vector<u8> p = Payload(*pxLamp);
    EXPECT_EQ(Orvan_BE_ReadF32(&p[16]), 1.0f);
    EXPECT_EQ(LightUpdate::Range(p.data()), 6.0f);
    EXPECT_EQ(LightUpdate::Brightness(p.data()), 1.0f);
    // The flags travel with their highest byte first, so 0xF0000000 shows as 0xF0 at byte 120 and
    // 0 at byte 121.
    EXPECT_EQ(p[120], 0xF0);
    EXPECT_EQ(p[121], 0);
    // The update that carries health 0 comes guaranteed.
    auto xRecorder = std::make_unique<UpdateRecorder>(5000);
    // The first update carries health 10 and the second health 0, so the recorder should note
    // false and then true.
    pxLamp->MakeClientUpdateMessage();
    pxLamp->SetHealth(0.0f);
    pxLamp->MakeClientUpdateMessage();
    Orvan_Network::Update();
    EXPECT_EQ(xRecorder->m_abGuaranteed, (std::vector<bool>{false, true}));
    // The recorder has to leave GUID 5000 before the next frame, where the lamp's real client half
    // is made under it.
    xRecorder.reset();
    // The lamp must be alive again, as a client half lights no photon for an update with health 0.
    pxLamp->SetHealth(10.0f);
    // A lamp's client half reads the light update as a light.
    Frame();
    auto* pxClient = dynamic_cast<Dosk_ClientEntity_DestructibleLight*>(Orvan_Entity_Client::s_xList.FindLive(5000));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetClassification(), EDL::CLASSIFICATION);
    EXPECT_EQ(pxClient->GetAlpha(), 1.0f);
    ASSERT_NE(pxClient->GetPhoton(), nullptr);
    EXPECT_EQ(pxClient->GetPhoton()->m_fRange, 6.0f);
}

TEST_F(Lights, AnimatedLightsAreMadeOnRequestAndSwitched)
{
    ObjectChunkWriter::AdvancedLight x = Animated();
    x.xAdvanced.afSettings[EAL::COLOUR2_R] = 100.0f;
    AL* pxLight = Load<AL>(5000, EAL::CLASSIFICATION, ObjectChunkWriter::AdvancedLightBuffer(x));
    ASSERT_NE(pxLight, nullptr);
    // An update reaches a machine that has no client half, that machine asks for creation, and the
    // server answers. The frames give these messages time to go round while the light's own clock
    // stands still.
    Frames(3, 0.0f);
    Dosk_ClientEntity_AdvancedLight* pxClient = ClientOf(5000);
    ASSERT_NE(pxClient, nullptr) << "the update asked for the creation message";
    EXPECT_EQ(pxClient->GetClassification(), EAL::CLASSIFICATION);
    const Orvan_Photon* pxPhoton = pxClient->GetPhoton();
    ASSERT_NE(pxPhoton, nullptr);
    EXPECT_EQ(pxPhoton->m_xPosition, Orvan_Vector_3(1, 2, 3));
    // Client colours are in photon units, where 255 at brightness 1 is 0.5. The divisor is
    // therefore 510, and 100 becomes about 0.196.
    EXPECT_FLOAT_EQ(pxClient->GetColour2()[0], 100.0f / 510.0f);
    EXPECT_NE(Corona(pxClient->GetCorona()), nullptr);
    EXPECT_TRUE(pxClient->IsOn());
    // Message 4 is the engine light's: off, on the server and then the client.
    EXPECT_TRUE(Deliver(*pxLight, 4));
    EXPECT_FALSE(pxLight->IsOn());
    // The switch has changed the server light alone; the client half learns of it from this
    // update.
    pxLight->MakeClientUpdateMessage();
    Frames(1, 0.1f);
    EXPECT_FALSE(pxClient->IsOn());
    // Switching off clears a flag on the photon and hides the corona but destroys neither, so
    // pxPhoton can be used again after the light is switched back on.
    EXPECT_FALSE(pxPhoton->m_uFlags & Orvan_Photon::FLAG_ON);
    EXPECT_TRUE(Corona(pxClient->GetCorona())->m_uFlags & Orvan_Corona::FLAG_HIDDEN);
    EXPECT_TRUE(Deliver(*pxLight, 3));
    pxLight->MakeClientUpdateMessage();
    Frames(1, 0.1f);
    EXPECT_TRUE(pxPhoton->m_uFlags & Orvan_Photon::FLAG_ON);
    EXPECT_FALSE(Deliver(*pxLight, 0x7777)) << "neither handler takes it";
    // Cutscenes switch the client half and place it themselves.
    pxClient->ClientSideActivate(false);
    EXPECT_FALSE(pxClient->IsOn());
    EXPECT_FALSE(pxPhoton->m_uFlags & Orvan_Photon::FLAG_ON);
    EXPECT_TRUE(Corona(pxClient->GetCorona())->m_uFlags & Orvan_Corona::FLAG_HIDDEN);
    // Placing the client half must carry its photon and corona along at once, with no frame in
    // between.
    pxClient->SetPositionAndOrientation({4, 5, 6}, Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_EQ(pxClient->GetCurrentPosition(), Orvan_Vector_3(4, 5, 6));
    EXPECT_EQ(pxPhoton->m_xPosition, Orvan_Vector_3(4, 5, 6));
    EXPECT_EQ(Corona(pxClient->GetCorona())->m_xPosition, Orvan_Vector_3(4, 5, 6));
}

TEST_F(Lights, ACutsceneMarksTheLightItCarriesUntilItEnds)
{
    ObjectChunkWriter::AdvancedLight x = Animated();
    // Sets the flags outright, so that the comparisons below can name the whole flag word, mark
    // included.
    x.xAdvanced.uFlags = EAL::FLAG_ON | EAL::FLAG_FOLLOW_ORIENTATION;
    AL* pxLight = Load<AL>(5000, EAL::CLASSIFICATION, ObjectChunkWriter::AdvancedLightBuffer(x));
    ASSERT_NE(pxLight, nullptr);
    Frames(3, 0.0f);
    Dosk_ClientEntity_AdvancedLight* pxClient = ClientOf(5000);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_FALSE(pxClient->IsCarriedByCutscene());

    // An entity attachment of a cutscene that starts finds the light and marks it.
    Orvan_Cutscene_Attachment_Entity xCarrier(nullptr);
    // The GUID has to be set before Initialise, which looks the entity up by it.
    xCarrier.m_uEntityGUID = 5000;
    xCarrier.Initialise();
    EXPECT_EQ(xCarrier.GetEntityClassID(), Orvan_Cutscene_Attachment_Entity::CLASS_ADVANCED_LIGHT);
    EXPECT_EQ(pxClient->GetLightFlags(), EAL::FLAG_ON | EAL::FLAG_FOLLOW_ORIENTATION |
                                             Orvan_ClientEntity_AdvancedLight::FLAG_CARRIED_BY_CUTSCENE)
        << "its own flags stand beside the mark";

    // Creation data that arrives meanwhile (the light switched off on the
    // server) leaves the mark.
    EXPECT_TRUE(Deliver(*pxLight, 4));
    // Sent with 999 the data does reach this machine, unlike the answer to sender 7 in the next
    // test. It clears the on flag, which shows that it was applied.
    pxLight->MakeCreateMessage(999);
    Orvan_Network::Update();
    EXPECT_EQ(pxClient->GetLightFlags(),
              EAL::FLAG_FOLLOW_ORIENTATION | Orvan_ClientEntity_AdvancedLight::FLAG_CARRIED_BY_CUTSCENE);

    // Ending takes away the mark alone. The light stays off, as the server last said, and is not
    // put back to its state from before the cutscene.
    xCarrier.Finish();
    EXPECT_FALSE(pxClient->IsCarriedByCutscene());
    EXPECT_EQ(pxClient->GetLightFlags(), EAL::FLAG_FOLLOW_ORIENTATION);

    // Another kind of entity is not marked, and nothing is cleared at the end.
    Orvan_Cutscene_Attachment_Entity xNone(nullptr);
    // Nothing was loaded under 4444, so Initialise finds no light, the class stays 0, and Finish
    // has to cope with having no entity.
    xNone.m_uEntityGUID = 4444;
    xNone.Initialise();
    EXPECT_EQ(xNone.GetEntityClassID(), 0);
    xNone.Finish();
}

TEST_F(Lights, CreationDataGoesOnlyToTheAskingMachine)
{
    AL* pxLight = Load<AL>(5000, EAL::CLASSIFICATION, ObjectChunkWriter::AdvancedLightBuffer(Animated()));
    ASSERT_NE(pxLight, nullptr);
    // The message is handed over directly and stays the test's own, so the test destroys it
    // afterwards.
    Orvan_Message* pxAsk = Make(EAL::MSG_REQUEST_CREATION, 5000, 7);
    EXPECT_TRUE(pxLight->HandleMessage(pxAsk));
    Orvan_Network::DestroyMessage(pxAsk);
    // The machine of sender 7 is not this one: nothing arrives here.
    Orvan_Network::Update();
    // Only the network was run. A full frame could send an ordinary update, and that would lead to
    // a client half by the usual request.
    EXPECT_EQ(ClientOf(5000), nullptr);
}

TEST_F(Lights, AnimatedLightsFlickerAndFadeOnTheirClients)
{
    ObjectChunkWriter::AdvancedLight x = Animated();
    f32* s = x.xAdvanced.afSettings;
    // Dark for 0.1 to 0.2 s, then lit for 1 to 3 s.
    s[EAL::OFF_MIN] = 0.1f, s[EAL::OFF_MAX] = 0.2f, s[EAL::ON_MIN] = 1.0f, s[EAL::ON_MAX] = 3.0f;
    // Colour 2 holds for 1 s and the fade to colour 1 takes 2 s. Equal minimum and maximum leave
    // nothing to chance, and without the loop flags the sequence runs once.
    s[EAL::HOLD_2_MIN] = s[EAL::HOLD_2_MAX] = 1.0f;
    s[EAL::HOLD_1_MIN] = s[EAL::HOLD_1_MAX] = 1.0f;
    s[EAL::FADE_TO_1_MIN] = s[EAL::FADE_TO_1_MAX] = 2.0f;
    x.xAdvanced.uFlags = EAL::FLAG_ON;
    AL* pxLight = Load<AL>(5000, EAL::CLASSIFICATION, ObjectChunkWriter::AdvancedLightBuffer(x));
    ASSERT_NE(pxLight, nullptr);
    Frames(3, 0.0f);
    Dosk_ClientEntity_AdvancedLight* pxClient = ClientOf(5000);
    ASSERT_NE(pxClient, nullptr);
    const Orvan_Photon* pxPhoton = pxClient->GetPhoton();
    ASSERT_NE(pxPhoton, nullptr);
    // Times lit and dark, frame by frame at 0.05 s.
    std::vector<f32> xLit, xDark;
    bool bWasOn = true;
    f32 fSpan = 0.0f;
    // 400 frames of 0.05 s make 20 s. The longest lit and dark spans together take 3.2 s, so at
    // least the three dark spans asked for below must fit in.
    for (int i = 0; i < 400; ++i)
    {
        Frames(1, 0.05f);
        const bool bOn = (pxPhoton->m_uFlags & Orvan_Photon::FLAG_ON) != 0;
        const bool bHidden = (Corona(pxClient->GetCorona())->m_uFlags & Orvan_Corona::FLAG_HIDDEN) != 0;
        EXPECT_EQ(bHidden, !bOn) << "the corona goes with the photon";
        // A change closes the span of the state before it, and the frame that shows the change
        // counts towards the new one. A span still running when the loop ends is not recorded.
        if (bOn != bWasOn && i > 0)
        {
            (bWasOn ? xLit : xDark).push_back(fSpan);
            fSpan = 0.0f;
        }
        fSpan += 0.05f;
        bWasOn = bOn;
    }
    ASSERT_GE(xDark.size(), 3u);
    // The first lit span is left out because its count begins with the loop and not surely with
    // the span itself. States are seen only once a frame, hence the margin above 3 s here and
    // above 0.2 s for the dark spans.
    for (size_t i = 1; i < xLit.size(); ++i)
        EXPECT_TRUE(xLit[i] >= 1.0f && xLit[i] <= 3.1f) << xLit[i];
    for (f32 f : xDark)
        EXPECT_TRUE(f >= 0.1f && f <= 0.25f) << f;
    // Without colour loop the colour fades once to colour 1 and stays.
    EXPECT_EQ(pxClient->GetColourAnimation().iState, 2);
    EXPECT_FLOAT_EQ(pxPhoton->m_afColour[0], pxClient->GetColour1()[0]);
    EXPECT_EQ(pxClient->GetRangeAnimation().iState, -1) << "no range holds: no range animation";
}

TEST_F(Lights, WithoutColourHoldsTheServersColourStands)
{
    ObjectChunkWriter::AdvancedLight x = Animated();
    // At brightness 2 the photon gets colour times 2 over 510, so 255 gives 1 and 128 gives
    // 128/255.
    x.xLight.xLight.fBrightness = 2.0f;
    AL* pxLight = Load<AL>(5000, EAL::CLASSIFICATION, ObjectChunkWriter::AdvancedLightBuffer(x));
    ASSERT_NE(pxLight, nullptr);
    Frames(3, 0.05f);
    Dosk_ClientEntity_AdvancedLight* pxClient = ClientOf(5000);
    ASSERT_NE(pxClient, nullptr);
    // With no colour holds set there is no colour animation, and -1 stands for that. The photon
    // then takes its colour from the server's updates.
    EXPECT_EQ(pxClient->GetColourAnimation().iState, -1);
    pxLight->GetLightSettings().afColour[2] = 255.0f;
    pxLight->MakeClientUpdateMessage();
    Frames(1, 0.05f);
    const Orvan_Photon* pxPhoton = pxClient->GetPhoton();
    EXPECT_FLOAT_EQ(pxPhoton->m_afColour[2], 1.0f);
    EXPECT_FLOAT_EQ(pxPhoton->m_afColour[0], 1.0f);
    EXPECT_FLOAT_EQ(pxPhoton->m_afColour[1], 128.0f / 255.0f);
}

TEST_F(Lights, LampClientsLightUntilTheirHealthIsGone)
{
    ObjectChunkWriter::DestructibleLight x = Lamp();
    DL* pxLamp = Load<DL>(5000, EDL::CLASSIFICATION, ObjectChunkWriter::DestructibleLightBuffer(x));
    ASSERT_NE(pxLamp, nullptr);
    // The constructor takes its GUID from here. 5001 keeps this client half apart from the lamp's
    // own GUID, and the value is put back at once so that no later client takes it. The test owns
    // the object and deletes it at the end.
    Orvan_Entity_System::NextClientGuid = 5001;
    Dosk_ClientEntity_DestructibleLight* pxClient = new Dosk_ClientEntity_DestructibleLight();
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    EXPECT_TRUE(Deliver(*pxClient, EDL::MSG_CLIENT_UPDATE, std::vector<u8>(100), 1.0f)) << "short: taken, ignored";
    EXPECT_EQ(pxClient->GetPhoton(), nullptr);
    EXPECT_TRUE(Deliver(*pxClient, EDL::MSG_CLIENT_UPDATE, Payload(*pxLamp), 1.0f));
    const Orvan_Photon* pxPhoton = pxClient->GetPhoton();
    ASSERT_NE(pxPhoton, nullptr);
    // 255 over 510 is 0.5, and 128 over 510 is about 0.251. The corona gets twice the photon's
    // colour, held at 1.
    EXPECT_FLOAT_EQ(pxPhoton->m_afColour[0], 0.5f);
    EXPECT_FLOAT_EQ(pxPhoton->m_afColour[1], 128.0f / 510.0f);
    EXPECT_EQ(pxPhoton->m_fRange, 6.0f);
    const Orvan_Corona* pxCorona = Corona(pxClient->GetCorona());
    ASSERT_NE(pxCorona, nullptr);
    EXPECT_FLOAT_EQ(pxCorona->m_afColour[0], 1.0f);
    EXPECT_FLOAT_EQ(pxCorona->m_afColour[1], 128.0f / 255.0f);
    EXPECT_EQ(pxCorona->m_xPosition, Orvan_Vector_3(1, 2, 3));
    // The photon takes these values as given. The corona doubles them to 0.6, 1.2 and 1.8, and the
    // last two are cut to 1.
    pxClient->SetPhotonAndCoronaColour(0.3f, 0.6f, 0.9f);
    EXPECT_FLOAT_EQ(pxPhoton->m_afColour[1], 0.6f);
    EXPECT_FLOAT_EQ(pxCorona->m_afColour[0], 0.6f);
    EXPECT_FLOAT_EQ(pxCorona->m_afColour[2], 1.0f);
    // Twice the brightness of white: the photon at 1, the corona held at 1.
    pxLamp->GetLightSettings().fBrightness = 2.0f;
    // White at brightness 2 gives the photon 255 times 2 over 510, which is 1; doubled for the
    // corona it would be 2.
    pxLamp->GetLightSettings().afColour[1] = pxLamp->GetLightSettings().afColour[2] = 255.0f;
    EXPECT_TRUE(Deliver(*pxClient, EDL::MSG_CLIENT_UPDATE, Payload(*pxLamp), 2.0f));
    EXPECT_FLOAT_EQ(pxPhoton->m_afColour[2], 1.0f);
    EXPECT_FLOAT_EQ(Corona(pxClient->GetCorona())->m_afColour[2], 1.0f);
    // The corona bit cleared removes the corona; set again makes a new one.
    pxLamp->GetLightSettings().uFlags = 0;
    EXPECT_TRUE(Deliver(*pxClient, EDL::MSG_CLIENT_UPDATE, Payload(*pxLamp), 3.0f));
    // -1 is the handle of no corona.
    EXPECT_EQ(pxClient->GetCorona(), -1);
    pxLamp->GetLightSettings().uFlags = EDL::FLAG_CORONA;
    EXPECT_TRUE(Deliver(*pxClient, EDL::MSG_CLIENT_UPDATE, Payload(*pxLamp), 4.0f));
    EXPECT_NE(Corona(pxClient->GetCorona()), nullptr);
    // Out: a later update neither moves nor recolours; the next frame lets both go.
    pxLamp->SetHealth(0.0f);
    pxLamp->SetPosition({9, 9, 9});
    EXPECT_TRUE(Deliver(*pxClient, EDL::MSG_CLIENT_UPDATE, Payload(*pxLamp), 5.0f));
    EXPECT_EQ(pxPhoton->m_xPosition, Orvan_Vector_3(1, 2, 3));
    // The photon is let go here and not when the update arrives, so pxPhoton must not be used from
    // this point on.
    pxClient->Update();
    EXPECT_EQ(pxClient->GetPhoton(), nullptr);
    EXPECT_EQ(pxClient->GetCorona(), -1);
    int iPhotons = 0;
    // Counts through the whole photon system, so a photon that the client half had merely
    // forgotten would still show.
    Orvan_Photon_System::ForEachDynamicPhoton([&](Orvan_Photon&) { ++iPhotons; });
    EXPECT_EQ(iPhotons, 0);
    delete pxClient;
}

TEST_F(Lights, AnimatedLightsFollowTheirParentAndDieWithTheirClients)
{
    Object* pxParent = new Object(4000);
    static const Orvan_Collision_Box xBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    pxParent->GiveBody(xBox, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    // A quarter turn about z. It takes the offset (1, 0, 0) to (0, 1, 0), which added to the
    // parent's (10, 0, 0) puts the light at (10, 1, 0). The opposite turn would give (10, -1, 0).
    Orvan_Matrix_3x3 R(0, -1, 0, 1, 0, 0, 0, 0, 1);
    pxParent->SetPosition({10, 0, 0});
    pxParent->SetOrientation(R);
    ObjectChunkWriter::AdvancedLight x = Animated();
    x.xAdvanced.uParentGUID = 4000;
    x.xAdvanced.xOffset = {1, 0, 0};
    AL* pxLight = Load<AL>(5000, EAL::CLASSIFICATION, ObjectChunkWriter::AdvancedLightBuffer(x));
    ASSERT_NE(pxLight, nullptr);
    // The light takes its place from the parent during its own update, which replaces the position
    // (1, 2, 3) from the record.
    pxLight->Update();
    EXPECT_EQ(pxLight->GetPosition(), Orvan_Vector_3(10, 1, 0));
    Frames(3, 0.0f);
    ASSERT_NE(ClientOf(5000), nullptr);
    // The message flag of an update that carries health 0.
    pxLight->SetHealth(0.0f);
    // No frame runs between this call and the checks, so the client half has to go within the call
    // itself. The server light is marked destroyed but can still be asked.
    pxLight->MakeDeadByMessage(nullptr);
    EXPECT_TRUE(pxLight->IsDestroyed());
    EXPECT_EQ(ClientOf(5000), nullptr) << "its client half goes in the same frame";
}
