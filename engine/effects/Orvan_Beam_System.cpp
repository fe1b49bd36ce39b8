/*
 * Keeps a fixed pool of beams, ages and moves the live ones each update, and draws them between a
 * platform start and end step. Beams come from CreateBeam directly or from a network message whose
 * template is first copied into storage here. ResetPool has to run before a beam can be made, and
 * a template needs its tile handle by then. Callers find a beam again by id, since its place in
 * the live list can change.
 */
#include "engine/effects/Orvan_Beam_System.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/render/Orvan_TiledTextureManagement.h"

#include <utility>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Beam Orvan_Beam_System::s_axBeams[MAX_BEAMS];
// The first s_uNumActiveBeams pointers are the live beams and the rest are free entries. Creating
// takes the pointer just past the live ones, and removing swaps pointers only, so a beam's own
// address stays the same while it lives.
Orvan_Beam* Orvan_Beam_System::s_apxBeamPtrs[MAX_BEAMS];
unsigned int Orvan_Beam_System::s_uNumActiveBeams = 0;
unsigned int Orvan_Beam_System::s_uNextBeamID = 1;
i32 Orvan_Beam_System::s_iTiledTextureTextureID = -1;
Orvan_Beam_Template Orvan_Beam_System::s_axMessageTemplates[MAX_BEAMS];

namespace
{
Orvan_RGBA ReadColour(const u8* p)
{
    return {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8), Orvan_BE_ReadF32(p + 12)};
}

// A life of 1 gives the start colour and 0 the end colour: from red 0.8 to 0.4 at life 0.25, the
// result is 0.4 + 0.25 * 0.4 = 0.5.
Orvan_RGBA Blend(const Orvan_RGBA& xStart, const Orvan_RGBA& xEnd, float fLife)
{
    return {xEnd.r + fLife * (xStart.r - xEnd.r), xEnd.g + fLife * (xStart.g - xEnd.g),
            xEnd.b + fLife * (xStart.b - xEnd.b), xEnd.a + fLife * (xStart.a - xEnd.a)};
}
} // namespace

// Seven words fill bytes 0 to 27, then four colours of 16 bytes each bring the end to 92. The
// caller must have checked that many bytes.
void Orvan_Beam_Template::Read(const u8* p)
{
    m_fStartRadius = Orvan_BE_ReadF32(p);
    m_fEndRadius = Orvan_BE_ReadF32(p + 4);
    m_fNearSpeed = Orvan_BE_ReadF32(p + 8);
    m_fFarSpeed = Orvan_BE_ReadF32(p + 12);
    m_fLifeRate = Orvan_BE_ReadF32(p + 16);
    m_uTileHash = Orvan_BE_ReadU32(p + 20);
    m_iTileHandle = Orvan_BE_ReadI32(p + 24);
    m_xNearStart = ReadColour(p + 28);
    m_xFarStart = ReadColour(p + 44);
    m_xNearEnd = ReadColour(p + 60);
    m_xFarEnd = ReadColour(p + 76);
}

void Orvan_Beam::CalcCurColours(Orvan_RGBA* pxNear, Orvan_RGBA* pxFar) const
{
    const Orvan_Beam_Template& t = *m_pxTemplate;
    *pxNear = Blend(t.m_xNearStart, t.m_xNearEnd, m_fLife);
    // The scale acts on alpha alone, so a caller can fade one end without changing its red, green
    // and blue.
    pxNear->a *= m_fNearAlphaScale;
    *pxFar = Blend(t.m_xFarStart, t.m_xFarEnd, m_fLife);
    pxFar->a *= m_fFarAlphaScale;
}

void Orvan_Beam::CalcCurRadii(float* pfNear, float* pfFar) const
{
    const Orvan_Beam_Template& t = *m_pxTemplate;
    const float r = t.m_fEndRadius + m_fLife * (t.m_fStartRadius - t.m_fEndRadius);
    *pfNear = r * m_fNearRadiusScale;
    *pfFar = r * m_fFarRadiusScale;
}

void Orvan_Beam::SetPositions(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xEnd)
{
    m_xStart = xStart;
    m_xDirection = xEnd - xStart;
    // The length has to be taken before the direction is normalised, which would lose it: ends 4
    // apart give length 4 and a direction of length 1.
    m_fLength = m_xDirection.Length();
    m_xDirection.Normalise();
}

void Orvan_Beam_System::ResetPool()
{
    for (unsigned int i = 0; i < MAX_BEAMS; ++i)
    {
        s_apxBeamPtrs[i] = &s_axBeams[i];
        s_axBeams[i].m_uID = 0;
    }
    s_uNumActiveBeams = 0;
    s_uNextBeamID = 1;
}

void Orvan_Beam_System::Initialise()
{
    // The id is asked for right after the load because it names the texture added last; a failed
    // load leaves -1.
    s_iTiledTextureTextureID =
        Orvan_Texture_Management::LoadOrvanFileUsingResetGroup("graphics/beams.orvBE",
                                                               Orvan_Texture_Management::PERMANENT_RESET_GROUP, true)
            ? Orvan_Texture_Management::GetLastAddedTexID()
            : -1;
    Project_Reset();
    ResetPool();
    Platform_Initialise();
    Project_Initialise();
}

void Orvan_Beam_System::Reset()
{
    Project_Reset();
    ResetPool();
}

void Orvan_Beam_System::Shutdown()
{
    Project_Shutdown();
    Platform_Shutdown();
    // Back as before the start: its texture is gone, so nothing is made
    // until the pool is reset again.
    ResetPool();
    for (Orvan_Beam*& rpxBeam : s_apxBeamPtrs)
        rpxBeam = nullptr;
}

void Orvan_Beam_System::SetupTemplates(Orvan_Beam_Template* pxTemplates, unsigned int uCount)
{
    // This has to come before CreateBeam uses the templates, as a handle of -1 makes it refuse. A
    // null array does nothing.
    for (unsigned int i = 0; pxTemplates && i < uCount; ++i)
        pxTemplates[i].m_iTileHandle = Orvan_TiledTextureManagement::GetHandleOfTile(pxTemplates[i].m_uTileHash);
}

Orvan_Beam* Orvan_Beam_System::CreateBeam(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xEnd,
                                          const Orvan_Beam_Template& rxTemplate)
{
    // Before the pool is first reset its entries are not there to take.
    if (s_uNumActiveBeams >= MAX_BEAMS || !s_apxBeamPtrs[s_uNumActiveBeams] || rxTemplate.m_iTileHandle == -1)
        return nullptr;
    // The squared distance is compared, so 0.000001 stands for 0.001 and no square root is needed.
    if ((xEnd - xStart).LengthSquared() < 0.000001f)
        return nullptr;
    Orvan_Beam* p = s_apxBeamPtrs[s_uNumActiveBeams++];
    p->SetPositions(xStart, xEnd);
    p->m_fNearRadiusScale = p->m_fFarRadiusScale = 1.0f;
    p->m_fSpeedScale = 1.0f;
    p->m_fNearAlphaScale = p->m_fFarAlphaScale = 1.0f;
    p->m_fLife = 1.0f;
    p->m_fLifeRate = rxTemplate.m_fLifeRate;
    p->m_fTimeSlice = -1.0f;
    p->m_uTranslucencyMode = Orvan_Beam::DEFAULT_TRANSLUCENCY_MODE;
    p->m_pxTemplate = &rxTemplate;
    p->m_uID = s_uNextBeamID++;
    // Ids are never 0 (a free entry), also after 2^32 beams.
    if (s_uNextBeamID == 0)
        s_uNextBeamID = 1;
    // Pool entries are reused with their old flags, so the top two bits are cleared; FLAG_HOLD is
    // one of them and would otherwise freeze the new beam.
    p->m_uFlags &= 0x3FFFFFFFu;
    return p;
}

int Orvan_Beam_System::FindLive(unsigned int uID)
{
    if (uID == 0)
        return -1;
    // Only the live part is searched: a removed entry keeps its old id until reuse, and that id
    // must not be found.
    for (unsigned int i = 0; i < s_uNumActiveBeams; ++i)
        if (s_apxBeamPtrs[i]->m_uID == uID)
            return static_cast<int>(i);
    return -1;
}

// Closes the gap with the last live pointer. With five live beams, removing index 1 swaps pointers
// 1 and 4 and leaves four, so the order changes. The index must be below the live count.
void Orvan_Beam_System::RemoveAt(unsigned int uIndex)
{
    std::swap(s_apxBeamPtrs[uIndex], s_apxBeamPtrs[s_uNumActiveBeams - 1]);
    --s_uNumActiveBeams;
}

void Orvan_Beam_System::DeallocateBeam(unsigned int uID)
{
    const int i = FindLive(uID);
    if (i >= 0)
        RemoveAt(static_cast<unsigned int>(i));
}

Orvan_Beam* Orvan_Beam_System::GetBeamByID(unsigned int uID)
{
    const int i = FindLive(uID);
    return i >= 0 ? s_apxBeamPtrs[i] : nullptr;
}

void Orvan_Beam_System::SetTimesliceForBeam(unsigned int uID, float fTime)
{
    Orvan_Beam* p = GetBeamByID(uID);
    if (!p)
        return;
    // The marker -1 is raised to 0 before adding; otherwise the first slice would lose 1. Slices
    // of 0.1 and 0.2 give 0.3.
    if (p->m_fTimeSlice < 0.0f)
        p->m_fTimeSlice = 0.0f;
    p->m_fTimeSlice += fTime;
}

void Orvan_Beam_System::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != MESSAGE_TYPE || !pxMessage->HasData(MESSAGE_SIZE))
        return;
    const u8* p = pxMessage->GetData();
    const Orvan_Vector_3 xStart(Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8));
    const Orvan_Vector_3 xEnd(Orvan_BE_ReadF32(p + 12), Orvan_BE_ReadF32(p + 16), Orvan_BE_ReadF32(p + 20));
    // CreateBeam makes the same test, but the entry's pointer is already needed here to choose the
    // template slot. CreateBeam then takes that same entry, as nothing in between changes the
    // count.
    if (s_uNumActiveBeams >= MAX_BEAMS || !s_apxBeamPtrs[s_uNumActiveBeams])
        return;
    // The template goes into storage of the pool entry the beam will take,
    // so that it outlives the message.
    Orvan_Beam_Template& rxTemplate = s_axMessageTemplates[s_apxBeamPtrs[s_uNumActiveBeams] - s_axBeams];
    rxTemplate.Read(p + 24);
    Orvan_Beam* pxBeam = CreateBeam(xStart, xEnd, rxTemplate);
    // The two ends take 24 bytes and the template 92, which puts the override at byte 116, the
    // last word of the 120.
    const float fOverride = Orvan_BE_ReadF32(p + 116);
    if (pxBeam && fOverride > 0.0f)
        pxBeam->m_fLifeRate = fOverride;
}

void Orvan_Beam_System::Update()
{
    const float fStep = Orvan_Timers::s_fGameTime;
    unsigned int i = 0;
    while (i < s_uNumActiveBeams)
    {
        Orvan_Beam* p = s_apxBeamPtrs[i];
        // A held beam neither ages nor moves, and a time slice given to it waits until the hold
        // ends.
        if (p->m_uFlags & Orvan_Beam::FLAG_HOLD)
        {
            ++i;
            continue;
        }
        float dt = fStep;
        if (p->m_fTimeSlice >= 0.0f)
        {
            dt = p->m_fTimeSlice;
            // A slice serves one update only; after it the frame step applies again.
            p->m_fTimeSlice = -1.0f;
        }
        p->m_fLife -= p->m_fLifeRate * dt;
        if (p->m_fLife <= 0.0f)
        {
            // The last live beam now sits at this index and has not been updated yet, so the index
            // must not advance.
            RemoveAt(i);
            continue;
        }
        // The near end moves by a and the far end by b, so the length changes by their difference.
        // With dt 0.1, scale 1 and speeds 2 and 5, the start moves 0.2, the length grows 0.3 and
        // the far end moves 0.5.
        const float a = p->m_fSpeedScale * dt * p->m_pxTemplate->m_fNearSpeed;
        const float b = p->m_fSpeedScale * dt * p->m_pxTemplate->m_fFarSpeed;
        p->m_xStart = p->m_xStart + p->m_xDirection * a;
        p->m_fLength += b - a;
        ++i;
    }
}

void Orvan_Beam_System::Render()
{
    if (s_uNumActiveBeams == 0 || !Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_BEAMS])
        return;
    Platform_RenderStart();
    Platform_Render();
    Platform_RenderEnd();
}
