/*
 * Passes commands on to a placed sound emitter that it knows only by GUID. The record fills in the
 * GUID and may switch the emitter on or off; messages and direct calls look the emitter up anew
 * each time, so no pointer is held that could outlive it. When the GUID finds no emitter, these
 * calls do nothing.
 */
#include "engine/sound/Orvan_ClientEntity_SoundController.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/sound/Orvan_Phonon_System.h"
#include "engine/sound/Orvan_ServerEntity_SoundController.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_SoundController> Orvan_ClientEntity_SoundController::s_xList(16);

Orvan_ClientEntity_SoundController::Orvan_ClientEntity_SoundController()
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

// Undoes the constructor's insertion, or the list would go on naming a destroyed object.
Orvan_ClientEntity_SoundController::~Orvan_ClientEntity_SoundController() { s_xList.Remove(this); }

Orvan_Phonon* Orvan_ClientEntity_SoundController::FindPhonon() const
{
    return Orvan_Phonon_System::s_xHandler.FindPhonon(m_uPhononGUID);
}

void Orvan_ClientEntity_SoundController::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    bool bActive = true;
    Orvan_ServerEntity_Activatable::DescribePart(rxRecord, bActive, nullptr);
    Orvan_ServerEntity_SoundController::DescribePart(rxRecord, m_uPhononGUID);
    // Activate needs m_uPhononGUID, so it comes after both parts. A failed read or a restore
    // leaves the emitter's state alone.
    if (rxRecord.IsReading() && rxRecord.Ok() && !rxRecord.IsRestoring())
        Activate(bActive);
}

bool Orvan_ClientEntity_SoundController::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case Orvan_ServerEntity_Activatable::MSG_ACTIVATE:
        Activate(true);
        return true;
    case Orvan_ServerEntity_Activatable::MSG_DEACTIVATE:
        Activate(false);
        return true;
    case Orvan_ServerEntity_Activatable::MSG_TRIGGER:
        // The message counts as handled even when no emitter is found.
        if (Orvan_Phonon* pxPhonon = FindPhonon())
            pxPhonon->Trigger();
        return true;
    default:
        return Orvan_Entity_Client::HandleMessage(pxMessage);
    }
}

void Orvan_ClientEntity_SoundController::Activate(bool bActive)
{
    Orvan_Phonon* pxPhonon = FindPhonon();
    if (!pxPhonon)
        return;
    if (bActive)
        pxPhonon->Activate();
    else
        pxPhonon->Deactivate();
}

void Orvan_ClientEntity_SoundController::SetPosition(const Orvan_Vector_3& xPosition)
{
    if (Orvan_Phonon* pxPhonon = FindPhonon())
        pxPhonon->SetPosition(xPosition);
}
