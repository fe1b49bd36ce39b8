#pragma once
// The client half of a sound controller: it activates, deactivates,
// triggers and moves the placed sound emitter (phonon) whose GUID it holds,
// as its server half and the cutscene player ask.
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_Phonon;
class Orvan_RecordCodec;
class Orvan_Vector_3;

class Orvan_ClientEntity_SoundController : public Orvan_Entity_Client
{
public:
    static constexpr u16 CLASS_ID = 14;

    // Takes the pending client GUID (Orvan_Entity_System::NextClientGuid).
    Orvan_ClientEntity_SoundController();
    ~Orvan_ClientEntity_SoundController() override;

    // Messages 3, 4 and 5 activate, deactivate and trigger the phonon.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The server half's record; once read the phonon takes the record's
    // active flag.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void Activate(bool bActive);
    void SetPosition(const Orvan_Vector_3& xPosition);
    Orvan_Phonon* FindPhonon() const;

    u32 m_uPhononGUID = 0;

    static Orvan_Hashed_List<Orvan_ClientEntity_SoundController> s_xList;
};
