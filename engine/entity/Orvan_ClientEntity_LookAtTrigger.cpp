/*
 * Counts the local players whose cameras pass a look-at test and reports when that number changes.
 * The constructor asks for the parameters, and Update repeats the request until they arrive;
 * testing starts only after that. Both phases share one countdown timer, which the parameter
 * message reseeds as it ends the first phase. Testing moves the engine's current camera index, so
 * Update restores it before it sends a report.
 */
#include "engine/entity/Orvan_ClientEntity_LookAtTrigger.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/input/Orvan_Entity_Player.h"
#include "engine/render/Orvan_Camera.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_ServerEntity_LookAtTrigger LAT;

Orvan_Vector_3 ReadVector(const u8* p)
{
    return {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8)};
}
} // namespace

Orvan_ClientEntity_LookAtTrigger* Orvan_ClientEntity_LookAtTrigger::Create(unsigned int uGUID)
{
    return new (std::nothrow) Orvan_ClientEntity_LookAtTrigger(uGUID);
}

// The classification is set before Send, which reads it to build the message.
Orvan_ClientEntity_LookAtTrigger::Orvan_ClientEntity_LookAtTrigger(unsigned int uGUID) : Orvan_Entity_Client(uGUID)
{
    SetClassification(CLASSIFICATION);
    AddToUpdateableList();
    Send(LAT::MSG_REQUEST_PARAMETERS, nullptr);
}

Orvan_ClientEntity_LookAtTrigger::~Orvan_ClientEntity_LookAtTrigger() { RemoveFromUpdateableList(false); }

// Sender and destination are both this entity's GUID. A null piCounts makes a message without
// payload; otherwise it points to two values, the previous count and then the new one.
void Orvan_ClientEntity_LookAtTrigger::Send(u16 uType, const i32* piCounts) const
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(uType, piCounts ? LAT::COUNT_BYTES : 0, GetClassification(), nullptr);
    if (!pxMessage)
        return;
    if (piCounts && !pxMessage->HasData(LAT::COUNT_BYTES))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    if (piCounts)
    {
        Orvan_BE_WriteI32(pxMessage->GetData(), piCounts[0]);
        Orvan_BE_WriteI32(pxMessage->GetData() + 4, piCounts[1]);
    }
    pxMessage->uDestination = m_uGUID;
    pxMessage->uSender = m_uGUID;
    Orvan_Network::Send(pxMessage, true, true);
}

bool Orvan_ClientEntity_LookAtTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == LAT::MSG_PARAMETERS)
    {
        if (pxMessage->HasData(LAT::PARAMETERS_BYTES))
        {
            // One-byte flags are followed by gaps that bring the next word to a multiple of four:
            // bytes 1 to 3 and 13 to 15 are skipped, for example.
            const u8* p = pxMessage->GetData();
            m_bActive = p[0] != 0;
            m_xTest.fMaxDistance = Orvan_BE_ReadF32(p + 4);
            m_xTest.fMinDistance = Orvan_BE_ReadF32(p + 8);
            m_xTest.bScreenMode = p[12] != 0;
            m_xTest.fLower = Orvan_BE_ReadF32(p + 16);
            m_xTest.fUpper = Orvan_BE_ReadF32(p + 20);
            m_xTest.bLineOfSight = p[24] != 0;
            m_xTest.bInvert = p[25] != 0;
            m_xTest.fFacingThreshold = Orvan_BE_ReadF32(p + 28);
            m_xTest.bScaleByFOV = p[32] != 0;
            m_iPlayerSelector = Orvan_BE_ReadI32(p + 36);
            m_xTest.xPosition = ReadVector(p + 40);
            m_xTest.xFacing = ReadVector(p + 52);
            // A random start keeps triggers that got their parameters together from all testing in
            // the same frame. With a period of 0.2 s, a draw of 0.25 puts the first test 0.05 s
            // away.
            m_fPeriodTimer = Orvan_Random::s_xSharedGenerator.GetFloat01() * LAT::TEST_PERIOD;
            m_bParametersReceived = true;
        }
        return true;
    }
    if (pxMessage && pxMessage->uType == LAT::MSG_CLIENT_UPDATE)
    {
        // Only the flag changes. The last count is kept, so a trigger that is switched on again
        // compares its first result with the count it had before.
        if (pxMessage->HasData(1))
            m_bActive = pxMessage->GetData()[0] != 0;
        return true;
    }
    return Orvan_Entity::HandleMessage(pxMessage);
}

void Orvan_ClientEntity_LookAtTrigger::Update()
{
    if (!m_bParametersReceived)
    {
        m_fPeriodTimer -= Orvan_Timers::s_fGameTime;
        if (m_fPeriodTimer <= 0.0f)
        {
            m_fPeriodTimer = PARAMETER_REQUEST_PERIOD;
            Send(LAT::MSG_REQUEST_PARAMETERS, nullptr);
        }
        return;
    }
    if (!m_bActive || m_iPlayerSelector == LAT::SELECT_NONE)
        return;
    m_fPeriodTimer -= Orvan_Timers::s_fGameTime;
    if (m_fPeriodTimer > 0.0f)
        return;
    const i32 iPrevious = m_iLookerCount;
    m_fPeriodTimer = LAT::TEST_PERIOD;
    m_iLookerCount = 0;
    const int iCurrent = Orvan_Camera::GetCameraIndex();
    int iCamera = 0;
    Orvan_Entity_Player::s_xList.ForEach([&](Orvan_Entity_Player* p) {
        // The index advances before the checks, so a destroyed or unselected player still uses up
        // its camera: the third player in the list is tested with camera 2 whatever became of the
        // second.
        const int iIndex = iCamera++;
        if (iIndex >= Orvan_Camera::s_iNumberOfCameras || p->IsDestroyed())
            return;
        if (m_iPlayerSelector != LAT::SELECT_ALL &&
            p->GetGUID() != Orvan_Network::FIRST_CLIENT_GUID + static_cast<u32>(m_iPlayerSelector))
            return;
        Orvan_Camera::SetCameraIndex(iIndex);
        if (LAT::Counts(m_xTest, Orvan_Camera::GetPosition(), Orvan_Camera::GetOrientationMatrix().GetForward(), true))
            ++m_iLookerCount;
    });
    Orvan_Camera::SetCameraIndex(iCurrent);
    // Numbers are compared, not players: if one looker replaces another between two tests, the
    // count stays 1 and nothing is sent.
    if (m_iLookerCount != iPrevious)
    {
        const i32 aiCounts[2] = {iPrevious, m_iLookerCount};
        Send(LAT::MSG_COUNT_CHANGED, aiCounts);
    }
}
