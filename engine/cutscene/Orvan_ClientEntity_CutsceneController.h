#pragma once
// The client half of a cutscene controller: made by the first start message
// of its server half, it starts its cutscene, advances it each frame by the
// game's frame time, draws it and stops it.
#include "engine/entity/Orvan_Entity_Renderable.h"

class Orvan_Cutscene;

class Orvan_ClientEntity_CutsceneController : public Orvan_Entity_Renderable
{
public:
    static constexpr u16 CLASSIFICATION = 3;

    // Takes the pending client GUID; joins the client updateable list.
    Orvan_ClientEntity_CutsceneController();
    // Finishes a cutscene it still plays.
    ~Orvan_ClientEntity_CutsceneController() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void Render() override;

    Orvan_Cutscene* GetCutscene() const { return m_pxCutscene; }
    bool IsRunning() const { return m_bRunning; }

private:
    Orvan_Cutscene* m_pxCutscene = nullptr;
    bool m_bBound = false;
    bool m_bRunning = false;
    u32 m_uNameHash = 0;
};
