#pragma once
// The client half of a cutscene controller. Only what the entity system needs
// to create it from a message exists so far.
#include "engine/entity/Orvan_Entity_Renderable.h"

class Orvan_ClientEntity_CutsceneController : public Orvan_Entity_Renderable
{
public:
    static constexpr u16 CLASSIFICATION = 3;

    // Takes the pending client GUID; joins the client updateable list.
    Orvan_ClientEntity_CutsceneController();
    ~Orvan_ClientEntity_CutsceneController() override;

    void Render() override {}
};
