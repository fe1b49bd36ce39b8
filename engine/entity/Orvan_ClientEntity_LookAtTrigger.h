#pragma once
// The client half of a look-at trigger. Only what the entity system needs to
// create it from a message exists so far.
#include "engine/entity/Orvan_Entity_Client.h"

class Orvan_ClientEntity_LookAtTrigger : public Orvan_Entity_Client
{
public:
    static constexpr u16 CLASSIFICATION = 35;

    // Null when memory runs out.
    static Orvan_ClientEntity_LookAtTrigger* Create(unsigned int uGUID);

    explicit Orvan_ClientEntity_LookAtTrigger(unsigned int uGUID);
    ~Orvan_ClientEntity_LookAtTrigger() override;
};
