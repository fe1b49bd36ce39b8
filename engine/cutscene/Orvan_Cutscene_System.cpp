#include "engine/cutscene/Orvan_Cutscene_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/input/Orvan_Entity_Player.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/core/Orvan_Viewport.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Cutscene_Handler Orvan_Cutscene_System::s_xHandler;
u32 Orvan_Cutscene_System::s_uWidescreenBarColour = 0xFF000000;
float Orvan_Cutscene_System::s_fWidescreenRatio = 2.35f;
float Orvan_Cutscene_System::s_fCutsceneSkipTime = -1.0f;
u32 Orvan_Cutscene_System::s_uSubtitleFontIndex = 0;
bool Orvan_Cutscene_System::s_bPlayingSoundTrack = false;
u32 Orvan_Cutscene_Handler::s_uFindCutsceneActorGuid = 999;

// --- The store ----------------------------------------------------------------------

Orvan_Cutscene_Handler::~Orvan_Cutscene_Handler()
{
    // The trees free their nodes; Shutdown has destroyed the cutscenes.
}

bool Orvan_Cutscene_Handler::AddCutscene(Orvan_Cutscene* pxCutscene)
{
    if (!pxCutscene)
        return false;
    Orvan_Cutscene** ppxSlot = m_xAll.Insert(pxCutscene->GetNameHash());
    if (!ppxSlot)
        return false;
    *ppxSlot = pxCutscene;
    return true;
}

Orvan_Cutscene* Orvan_Cutscene_Handler::GetCutsceneByHash(unsigned int uHash) const
{
    Orvan_Cutscene* const* ppxCutscene = m_xAll.GetDataByHash(uHash, false);
    return ppxCutscene ? *ppxCutscene : nullptr;
}

// Removes uHash from the tree, or queues the removal while it is walked;
// true when something was removed or queued.
static bool RemoveOrQueue(Orvan_TemplateHashTree<Orvan_Cutscene*>& rxTree, u32 uHash)
{
    if (!rxTree.GetDataByHash(uHash, false))
        return false;
    rxTree.Remove(uHash);
    return true;
}

static void InsertUnlessWalked(Orvan_TemplateHashTree<Orvan_Cutscene*>& rxTree, Orvan_Cutscene* pxCutscene)
{
    if (rxTree.IsLocked())
        return;
    if (Orvan_Cutscene** ppxSlot = rxTree.Insert(pxCutscene->GetNameHash()))
        *ppxSlot = pxCutscene;
}

void Orvan_Cutscene_Handler::CutsceneStarted(Orvan_Cutscene* pxCutscene)
{
    if (RemoveOrQueue(m_xPendingRemovals, pxCutscene->GetNameHash()))
        return;
    InsertUnlessWalked(m_xPendingAdditions, pxCutscene);
}

void Orvan_Cutscene_Handler::CutsceneFinished(Orvan_Cutscene* pxCutscene)
{
    if (RemoveOrQueue(m_xPendingAdditions, pxCutscene->GetNameHash()))
        return;
    InsertUnlessWalked(m_xPendingRemovals, pxCutscene);
}

static Orvan_Cutscene_Handler* s_pxWalkedHandler = nullptr;

void Orvan_Cutscene_Handler::SettleQueues()
{
    s_pxWalkedHandler = this;
    if (m_xPendingAdditions.GetCount() != 0)
    {
        m_xPendingAdditions.Traverse([](unsigned int, Orvan_Cutscene** ppxCutscene) {
            if (*ppxCutscene)
                InsertUnlessWalked(s_pxWalkedHandler->m_xCurrent, *ppxCutscene);
        });
        m_xPendingAdditions.Reset();
    }
    if (m_xPendingRemovals.GetCount() != 0)
    {
        m_xPendingRemovals.Traverse([](unsigned int uHash, Orvan_Cutscene**) { s_pxWalkedHandler->m_xCurrent.Remove(uHash); });
        m_xPendingRemovals.Reset();
    }
}

void Orvan_Cutscene_Handler::DestroyAll()
{
    SettleQueues();
    m_xCurrent.Traverse([](unsigned int, Orvan_Cutscene** ppxCutscene) {
        if (*ppxCutscene)
            (*ppxCutscene)->Finish();
    });
    m_xCurrent.Reset();
    m_xPendingAdditions.Reset();
    m_xPendingRemovals.Reset();
    m_xAll.Traverse([](unsigned int, Orvan_Cutscene** ppxCutscene) {
        delete *ppxCutscene;
        *ppxCutscene = nullptr;
    });
    m_xAll.Reset();
    // Destroying a playing cutscene finishes it, which queues it again.
    m_xPendingRemovals.Reset();
    m_xPendingAdditions.Reset();
}

Orvan_Cutscene_Actor* Orvan_Cutscene_Handler::FindCutsceneActor(unsigned int uGUID)
{
    s_uFindCutsceneActorGuid = uGUID;
    Orvan_Cutscene_Actor* pxFound = nullptr;
    m_xAll.Traverse(
        [](unsigned int, Orvan_Cutscene** ppxCutscene, void* pUser) {
            Orvan_Cutscene_Actor*& rpxFound = *static_cast<Orvan_Cutscene_Actor**>(pUser);
            if (*ppxCutscene)
                rpxFound = (*ppxCutscene)->FindCutsceneActor(s_uFindCutsceneActorGuid);
            return rpxFound == nullptr;
        },
        &pxFound);
    return pxFound;
}

// --- The system --------------------------------------------------------------------

void Orvan_Cutscene_System::Initialise() {}

void Orvan_Cutscene_System::Reset()
{
    s_xHandler.DestroyAll();
    Orvan_Chunk_Cutscene::ClearReadingState();
}

void Orvan_Cutscene_System::Shutdown()
{
    Reset();
}

void Orvan_Cutscene_System::Update()
{
    s_xHandler.SettleQueues();
}

static void (*s_pfnGenericCutsceneCallbackWithoutData)(unsigned int, Orvan_Cutscene**) = nullptr;

void Orvan_Cutscene_System::TraverseCurrentCutscenes(void (*pfnCallback)(unsigned int, Orvan_Cutscene**), bool)
{
    if (!pfnCallback)
        return;
    s_pfnGenericCutsceneCallbackWithoutData = pfnCallback;
    s_xHandler.m_xCurrent.Traverse(pfnCallback);
    s_pfnGenericCutsceneCallbackWithoutData = nullptr;
}

void Orvan_Cutscene_System::RenderSubtitles_Callback(unsigned int, Orvan_Cutscene** ppxCutscene)
{
    if (ppxCutscene && *ppxCutscene)
        (*ppxCutscene)->RenderSubtitles();
}

bool Orvan_Cutscene_System::ShouldRenderWidescreenBars()
{
    if (!Orvan_Render::s_bCutsceneHasCameraControl)
        return false;
    return !s_xHandler.m_xCurrent.Traverse(
        [](unsigned int, Orvan_Cutscene** ppxCutscene, void*) {
            return !(*ppxCutscene && (*ppxCutscene)->ShouldRenderWidescreenBars());
        },
        nullptr);
}

float Orvan_Cutscene_System::GetWidescreenBarHeight()
{
    const float a = Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio;
    const float b = (s_fWidescreenRatio / a - 1.0f) * 0.5f;
    return b / (2.0f * b + 1.0f);
}

void Orvan_Cutscene_System::RenderWidescreenBars()
{
    Orvan_Render::Platform_AllowFullScreenRendering();
    Orvan_Overlay_Quad& rxQuad = Orvan_Render::Overlay;
    rxQuad.SetColour(s_uWidescreenBarColour);
    rxQuad.SetTexture(-1);
    rxQuad.SetTranslucencyMode(1);
    const float W = static_cast<float>(Orvan_Viewport::Width);
    const float H = static_cast<float>(Orvan_Viewport::Height);
    const float h = GetWidescreenBarHeight();
    rxQuad.SetRectXY(0.0f, 0.0f, W, h * H);
    rxQuad.Render(true);
    rxQuad.SetRectXY(0.0f, (1.0f - h) * H, W, h * H);
    rxQuad.Render(true);
    Orvan_Render::Platform_FlushDisplay();
}

bool Orvan_Cutscene_System::GetCanSkipCutscenes(float fTime)
{
    s_fCutsceneSkipTime = fTime;
    const bool bCan = s_xHandler.m_xCurrent.Traverse(
        [](unsigned int, Orvan_Cutscene** ppxCutscene, void*) {
            const Orvan_Cutscene* pxCutscene = *ppxCutscene;
            if (!pxCutscene || !pxCutscene->ControlsCamera() || !pxCutscene->IsPlaying())
                return true;
            return (pxCutscene->GetFlags() & Orvan_Cutscene::FLAG_SKIPPABLE) &&
                   pxCutscene->GetCurrentTime() - pxCutscene->GetStartTime() > s_fCutsceneSkipTime;
        },
        nullptr);
    s_fCutsceneSkipTime = -1.0f;
    return bCan;
}

void Orvan_Cutscene_System::RequestSkipCutscenes()
{
    s_xHandler.m_xCurrent.Traverse([](unsigned int, Orvan_Cutscene** ppxCutscene) {
        if (*ppxCutscene && (*ppxCutscene)->ControlsCamera() && (*ppxCutscene)->IsPlaying())
            (*ppxCutscene)->SkipToEndOfCutscene();
    });
}

bool Orvan_Cutscene_System::CheckAndRequestSkipCutscenes(float fTime)
{
    if (!GetCanSkipCutscenes(fTime))
        return false;
    RequestSkipCutscenes();
    if (Orvan_Network::IsExternalNetworkActive())
    {
        unsigned int uSender = 999;
        Orvan_Entity_Player::GetList()->ForEach([&](Orvan_Entity_Player* pxPlayer) {
            if (uSender == 999)
                uSender = pxPlayer->GetGUID();
        });
        if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(128, 0, 0, nullptr))
        {
            pxMessage->uDestination = Orvan_Message::TO_SERVER;
            pxMessage->uSender = uSender;
            Orvan_Network::Send(pxMessage, true, true);
        }
    }
    return true;
}
