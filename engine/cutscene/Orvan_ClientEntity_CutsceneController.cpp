/*
 * Turns messages into calls on one cutscene: types 99 and 100 start it, 4 finishes it, 102 changes
 * its event condition mask and 84 picks its camera. The first start message that finds a cutscene
 * binds it for good. Update and Render then drive it while m_bRunning holds, and drop that flag
 * once the cutscene no longer plays.
 */
#include "engine/cutscene/Orvan_ClientEntity_CutsceneController.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/entity/Orvan_Message.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_CutsceneController::Orvan_ClientEntity_CutsceneController()
{
    SetClassification(CLASSIFICATION);
    AddToUpdateableList();
}

Orvan_ClientEntity_CutsceneController::~Orvan_ClientEntity_CutsceneController()
{
    // Looks the cutscene up again by hash, so one the system no longer holds is not reached
    // through the old pointer.
    if (m_uNameHash != 0)
        if (Orvan_Cutscene* pxCutscene = Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(m_uNameHash);
            pxCutscene && pxCutscene->IsPlaying())
            pxCutscene->Finish();
    RemoveFromUpdateableList(false);
}

bool Orvan_ClientEntity_CutsceneController::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case 99:
    case 100:
    {
        // Three big-endian words: name hash, start time at byte 4, condition mask at byte 8.
        if (!pxMessage->HasData(12))
            return false;
        const u8* p = pxMessage->GetData();
        if (!m_bBound)
        {
            const u32 uHash = Orvan_BE_ReadU32(p);
            m_pxCutscene = Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(uHash);
            // Leaves the controller unbound, so a later start message can try again.
            if (!m_pxCutscene)
                return false;
            m_uNameHash = uHash;
            m_bBound = true;
        }
        if (m_pxCutscene->IsPlaying())
            return true;
        m_pxCutscene->Initialise();
        m_pxCutscene->SetEventConditionMask(Orvan_BE_ReadU32(p + 8));
        m_pxCutscene->SetProfiling(pxMessage->uType == 99);
        m_bRunning = true;
        // Type 99 profiles from time 0; type 100 can join at a later time, where zero, negative or
        // non-finite values mean no jump.
        const float fTime = pxMessage->uType == 99 ? 0.0f : Orvan_BE_ReadF32(p + 4);
        if (fTime != 0.0f && std::isfinite(fTime) && fTime > 0.0f)
            m_pxCutscene->AdvanceToTime(fTime);
        return true;
    }
    case 4:
        if (!m_pxCutscene)
            return false;
        if (m_pxCutscene->IsPlaying())
        {
            m_pxCutscene->Finish();
            m_bRunning = false;
        }
        return true;
    case 101: return true;
    case 102:
        if (m_pxCutscene && pxMessage->HasData(4))
            m_pxCutscene->SetEventConditionMask(Orvan_BE_ReadU32(pxMessage->GetData()));
        return true;
    case 84:
        if (m_pxCutscene && m_pxCutscene->IsPlaying() && pxMessage->HasData(4))
            if (const u32 uHash = Orvan_BE_ReadU32(pxMessage->GetData()); uHash != 0)
                m_pxCutscene->SetActiveCameraByHash(uHash);
        return true;
    default: return false;
    }
}

void Orvan_ClientEntity_CutsceneController::Update()
{
    if (!m_bRunning)
        return;
    // The cutscene can finish itself at its end time, or refuse to start when incomplete, so the
    // flag alone is not enough.
    if (!m_pxCutscene || !m_pxCutscene->IsPlaying())
    {
        m_bRunning = false;
        return;
    }
    m_pxCutscene->Update(-1.0f);
}

void Orvan_ClientEntity_CutsceneController::Render()
{
    if (!m_bRunning)
        return;
    if (!m_pxCutscene || !m_pxCutscene->IsPlaying())
    {
        m_bRunning = false;
        return;
    }
    m_pxCutscene->Render();
}
