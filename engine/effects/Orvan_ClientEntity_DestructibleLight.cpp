/*
 * Turns light update messages into a photon and, when asked for, a corona. Each message first goes
 * through the physics object's own update, then its payload sets up the photon, and UpdateCorona
 * reads the same payload for the corona. The frame update only releases: with no health left it
 * drops both, and the message path stops before it could make them again. A null photon pointer
 * and a corona handle of -1 mark what is not held.
 */
#include "engine/effects/Orvan_ClientEntity_DestructibleLight.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_Corona_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/render/Orvan_Texture_Management.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_DestructibleLight> Orvan_ClientEntity_DestructibleLight::s_xDestructibleLightList(4);

typedef Orvan_Message_DestructibleLight_ClientUpdate Update;
typedef Orvan_ServerEntity_DestructibleLight Light;

Orvan_ClientEntity_DestructibleLight::Orvan_ClientEntity_DestructibleLight()
{
    SetClassification(CLASSIFICATION);
    s_xDestructibleLightList.Insert(this);
    AddToUpdateableList();
}

Orvan_ClientEntity_DestructibleLight::~Orvan_ClientEntity_DestructibleLight()
{
    DestroyPhotonAndCorona();
    s_xDestructibleLightList.Remove(this);
    RemoveFromUpdateableList(false);
}

// Can be called repeatedly, as UpdateLight does each frame at zero health: the pointer is nulled
// here, and DestroyCorona sets the handle to -1 through its reference.
void Orvan_ClientEntity_DestructibleLight::DestroyPhotonAndCorona()
{
    if (m_pxPhoton)
    {
        Orvan_Photon_System::DestroyPhoton(m_pxPhoton);
        m_pxPhoton = nullptr;
    }
    if (m_iCorona != -1)
        Orvan_Corona_System::s_xHandler.DestroyCorona(m_iCorona);
}

// Full brightness 255 gives 0.5 and 51 gives 0.1. The corona uses the same ratio without the half,
// so it ends up at twice the photon's colour until it is capped.
f32 Orvan_ClientEntity_DestructibleLight::PhotonScale(const u8* p) { return Update::Brightness(p) / 255.0f * 0.5f; }

bool Orvan_ClientEntity_DestructibleLight::HandleLightMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != Light::MSG_CLIENT_UPDATE)
        return false;
    // A payload too short to hold the light counts as none.
    if (!pxMessage->HasData(Update::SIZE))
        return true;
    const u8* p = pxMessage->GetData();
    Orvan_Message_PhysicalObject_ClientUpdate xObject;
    xObject.Read(p);
    ProcessClientUpdate(xObject, pxMessage->fTime, true);
    // Tested after the object update has been processed. A dead light still counts the message as
    // handled but gets no photon or corona.
    if (GetHealth() <= 0.0f)
        return true;
    const f32 k = PhotonScale(p);
    f32 afColour[3];
    Update::Colour(p, afColour);
    // Remembered before creation, because the box settings below are applied only to a photon made
    // by this message. If CreatePhoton gives null, the corona is still updated and the next
    // message tries again.
    const bool bNew = m_pxPhoton == nullptr;
    if (bNew)
        m_pxPhoton = Orvan_Photon_System::CreatePhoton();
    if (m_pxPhoton)
    {
        m_pxPhoton->m_xPosition = xObject.xPosition;
        m_pxPhoton->m_fRange = Update::Range(p);
        for (int c = 0; c < 3; ++c)
            m_pxPhoton->m_afColour[c] = afColour[c] * k;
        if (bNew)
        {
            // The flag constants are shifted down by 24 so that their bits 24 to 31 line up with
            // bits 0 to 7 of the payload's flags.
            m_pxPhoton->SetFlag(Orvan_Photon::FLAG_BOX_LIMITED, (Update::Flags(p) & (Light::FLAG_BOX_LIMITED >> 24)) != 0);
            m_pxPhoton->m_xBox = Update::Box(p);
        }
        m_pxPhoton->SetFlag(Orvan_Photon::FLAG_NO_WORLD_LIGHTING,
                            (Update::Flags(p) & (Light::FLAG_NO_WORLD_LIGHTING >> 24)) != 0);
    }
    UpdateCorona(p);
    return true;
}

void Orvan_ClientEntity_DestructibleLight::UpdateLight()
{
    if (GetHealth() <= 0.0f)
        DestroyPhotonAndCorona();
}

void Orvan_ClientEntity_DestructibleLight::UpdateCorona(const u8* p)
{
    Orvan_Corona_Handler& rxCoronas = Orvan_Corona_System::s_xHandler;
    // A cleared corona bit removes a corona made by an earlier update, so the server can switch it
    // on and off during the light's life.
    if (!(Update::Flags(p) & (Light::FLAG_CORONA >> 24)))
    {
        if (m_iCorona != -1)
            rxCoronas.DestroyCorona(m_iCorona);
        return;
    }
    if (m_iCorona == -1)
        m_iCorona = rxCoronas.CreateCorona();
    // Also covers a failed CreateCorona: the handle is then still -1, the lookup gives null, and
    // the next update tries again.
    Orvan_Corona* pxCorona = rxCoronas.GetCorona(m_iCorona);
    if (!pxCorona)
        return;
    const int iTexture = Orvan_Texture_Management::GetIndexFromHashID(Update::CoronaTexture(p));
    Orvan_Message_PhysicalObject_ClientUpdate xObject;
    xObject.Read(p);
    pxCorona->SetPosition(xObject.xPosition);
    pxCorona->m_fSize = Update::CoronaSize(p);
    pxCorona->m_iTexture = iTexture;
    pxCorona->SetFlag(Orvan_Corona::FLAG_NO_RANGE_LIMIT, (Update::Flags(p) & (Light::FLAG_CORONA_NO_RANGE_LIMIT >> 24)) != 0);
    f32 afColour[3];
    Update::Colour(p, afColour);
    // No half here, unlike PhotonScale. A product above 1 is cut per channel, so 1.5, 0.5, 0.2
    // becomes 1, 0.5, 0.2.
    const f32 fScale = Update::Brightness(p) / 255.0f;
    for (int c = 0; c < 3; ++c)
    {
        const f32 f = afColour[c] * fScale;
        pxCorona->m_afColour[c] = f > 1.0f ? 1.0f : f;
    }
}

void Orvan_ClientEntity_DestructibleLight::SetPhotonAndCoronaColour(float fRed, float fGreen, float fBlue)
{
    const f32 afColour[3] = {fRed, fGreen, fBlue};
    if (m_pxPhoton)
        for (int c = 0; c < 3; ++c)
            m_pxPhoton->m_afColour[c] = afColour[c];
    // Doubling keeps the ratio between photon and corona that the messages set up: 0.3 gives the
    // corona 0.6, while 0.7 would give 1.4 and is held at 1. A handle of -1 finds no corona and
    // nothing happens.
    if (Orvan_Corona* pxCorona = Orvan_Corona_System::s_xHandler.GetCorona(m_iCorona))
        for (int c = 0; c < 3; ++c)
            pxCorona->m_afColour[c] = afColour[c] * 2.0f > 1.0f ? 1.0f : afColour[c] * 2.0f;
}

void Orvan_ClientEntity_DestructibleLight::MoveCorona(const Orvan_Vector_3& xPosition)
{
    if (Orvan_Corona* pxCorona = Orvan_Corona_System::s_xHandler.GetCorona(m_iCorona))
        pxCorona->SetPosition(xPosition);
}
