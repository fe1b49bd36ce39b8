/*
 * Keeps the skybox's shared static state, fills it from a SKYB chunk and draws the sky followed by
 * the objects around it. Most setters store a value and raise s_bNeedToDoRenderSetup, and the next
 * Render runs the platform setup once before it draws. Objects are loaded as hashes and a
 * placement; each gets its shape instance the first time it is drawn. The object list owns its
 * objects, and they own their instances, so clearing the list frees both.
 */
#include "engine/effects/Orvan_Skybox.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_Fog.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Shape_Instance.h"

#include <new>

// Defined ahead of the other statics, so it is constructed before those that need run-time
// construction and destroyed after them.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_String Orvan_Skybox::s_axTextureName[TEXTURE_SLOTS];
float Orvan_Skybox::s_fOrientationAroundYAxis = 0.0f;
float Orvan_Skybox::s_fRed = 40.0f;
float Orvan_Skybox::s_fGreen = 40.0f;
float Orvan_Skybox::s_fBlue = 40.0f;
float Orvan_Skybox::s_fObjectRed = 255.0f;
float Orvan_Skybox::s_fObjectGreen = 255.0f;
float Orvan_Skybox::s_fObjectBlue = 255.0f;
bool Orvan_Skybox::s_bDrawClouds = true;
bool Orvan_Skybox::s_bUseSecondClouds = false;
bool Orvan_Skybox::s_bBackTextureIsFrontUpsideDown = false;
bool Orvan_Skybox::s_bRightTextureIsLeftUpsideDown = false;
std::vector<Orvan_Skybox::SkyboxObject*> Orvan_Skybox::s_xSkyboxObjects;
bool Orvan_Skybox::s_bShouldRenderSkyboxObjects = true;
bool Orvan_Skybox::s_bNeedToDoRenderSetup = true;

// Null for an object that was never drawn, which delete accepts. The destructor stands here
// because the header only forward-declares Orvan_Shape_Instance.
Orvan_Skybox::SkyboxObject::~SkyboxObject() { delete m_pxInstance; }

void Orvan_Skybox::Initialise()
{
    s_fOrientationAroundYAxis = 0.0f;
    s_fRed = s_fGreen = s_fBlue = 40.0f;
    s_fObjectRed = s_fObjectGreen = s_fObjectBlue = 255.0f;
    s_bDrawClouds = true;
    s_bUseSecondClouds = false;
    s_bBackTextureIsFrontUpsideDown = false;
    s_bRightTextureIsLeftUpsideDown = false;
    for (Orvan_String& rxName : s_axTextureName)
        rxName.Clear();
    ClearSkyboxObjectList();
    s_bNeedToDoRenderSetup = true;
    Platform_Initialise();
}

// Drops the names and objects only: colours, orientation and the cloud and upside-down flags keep
// their values until a chunk or a setter changes them.
void Orvan_Skybox::Reset()
{
    for (Orvan_String& rxName : s_axTextureName)
        rxName.Clear();
    Platform_Reset();
    ClearSkyboxObjectList();
    s_bNeedToDoRenderSetup = true;
}

void Orvan_Skybox::Shutdown()
{
    for (Orvan_String& rxName : s_axTextureName)
        rxName.Clear();
    ClearSkyboxObjectList();
    s_bNeedToDoRenderSetup = true;
    Platform_Shutdown();
}

// Deletes the objects along with their instances, so pointers taken from the list must not be used
// afterwards.
void Orvan_Skybox::ClearSkyboxObjectList()
{
    for (SkyboxObject* pxObject : s_xSkyboxObjects)
        delete pxObject;
    s_xSkyboxObjects.clear();
}

// Takes ownership. Since insertion is at the front, objects added as A, B, C are drawn as C, B, A.
void Orvan_Skybox::AddObject(SkyboxObject* pxObject) { s_xSkyboxObjects.insert(s_xSkyboxObjects.begin(), pxObject); }

void Orvan_Skybox::SetTexture(const char* szName, int iSlot)
{
    if (iSlot < 0 || iSlot >= TEXTURE_SLOTS)
        return;
    // A null name and a failed copy end the same way, with an empty slot rather than the previous
    // name.
    if (!szName || !s_axTextureName[iSlot].Set(szName))
        s_axTextureName[iSlot].Clear();
    s_bNeedToDoRenderSetup = true;
}

void Orvan_Skybox::SetOrientationAroundYAxis(float fRadians)
{
    s_fOrientationAroundYAxis = fRadians;
    s_bNeedToDoRenderSetup = true;
}

void Orvan_Skybox::SetColours(float fRed, float fGreen, float fBlue)
{
    s_fRed = fRed;
    s_fGreen = fGreen;
    s_fBlue = fBlue;
    s_bNeedToDoRenderSetup = true;
}

void Orvan_Skybox::SetBackTextureIsFrontUpsideDown(bool bOn)
{
    s_bBackTextureIsFrontUpsideDown = bOn;
    s_bNeedToDoRenderSetup = true;
}

void Orvan_Skybox::SetRightTextureIsLeftUpsideDown(bool bOn)
{
    s_bRightTextureIsLeftUpsideDown = bOn;
    s_bNeedToDoRenderSetup = true;
}

// Halves the channel and rounds to nearest: 255 gives 127.5, then 128; 40 gives 20. A channel of
// 600 would give 300 and is held at 255, and negative ones become 0.
u8 Orvan_Skybox::ObjectAmbient(float fChannel)
{
    const float x = 0.5f * fChannel;
    const float r = x > 0.0f ? x + 0.5f : x - 0.5f;
    // Outside a byte the colour keeps its nearest end.
    return r >= 255.0f ? 255 : r <= 0.0f ? 0 : static_cast<u8>(static_cast<int>(r));
}

static void GiveObjectColour(Orvan_Shape_Instance& rxInstance)
{
    rxInstance.Platform_SetAmbientRGB(Orvan_Skybox::ObjectAmbient(Orvan_Skybox::s_fObjectRed),
                                      Orvan_Skybox::ObjectAmbient(Orvan_Skybox::s_fObjectGreen),
                                      Orvan_Skybox::ObjectAmbient(Orvan_Skybox::s_fObjectBlue), 255);
}

void Orvan_Skybox::SetObjectColours(float fRed, float fGreen, float fBlue)
{
    s_fObjectRed = fRed;
    s_fObjectGreen = fGreen;
    s_fObjectBlue = fBlue;
    // Objects not drawn yet have no instance to colour. Render gives them the stored colour when
    // it makes one, so this may be called before or after objects are added.
    for (SkyboxObject* pxObject : s_xSkyboxObjects)
    {
        if (pxObject->m_pxInstance)
            GiveObjectColour(*pxObject->m_pxInstance);
    }
}

void Orvan_Skybox::Platform_DoRenderSetup() { Orvan_Vela_Skybox::DoRenderSetup(); }

void Orvan_Skybox::Platform_Render() { Orvan_Vela_Skybox::Render(); }

void Orvan_Skybox::Render()
{
    if (!Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_SKYBOX])
        return;
    // Tested after the system switch, so a change made while the skybox is off stays pending until
    // it is next drawn.
    if (s_bNeedToDoRenderSetup)
    {
        Platform_DoRenderSetup();
        s_bNeedToDoRenderSetup = false;
    }
    Platform_Render();
    if (!s_bShouldRenderSkyboxObjects)
        return;
    // The fog state is read before it is altered, because it is shared with the rest of the scene
    // and has to be put back after the objects.
    const float fFarPlane = Orvan_Fog::s_fFogFarPlane;
    const float fValueAtFarPlane = Orvan_Fog::s_fFogValueAtFarPlane;
    const bool bFog = Orvan_Fog::s_bFogIsEnabled;
    const bool bGraphFog = Orvan_Fog::s_bGraphFogEnabled;
    const bool bModifyFog = Platform_ShouldModifyFogForSkyboxObjects() && bFog;
    if (bModifyFog)
    {
        Orvan_Fog::EnableFog(true);
        Orvan_Fog::EnableGraphFog(false);
        Orvan_Fog::SetFogFarPlane(0.0f);
        Orvan_Fog::SetFogValueAtFarPlane(Orvan_Fog::s_fSkyboxFogBlendFactor);
    }
    for (SkyboxObject* pxObject : s_xSkyboxObjects)
    {
        // Made on first draw. If memory runs out the object is skipped this time and tried again
        // at the next Render.
        if (!pxObject->m_pxInstance)
        {
            pxObject->m_pxInstance = new (std::nothrow) Orvan_Shape_Instance;
            if (!pxObject->m_pxInstance)
                continue;
            Orvan_Shape_Instance& rxNew = *pxObject->m_pxInstance;
            // Without an animation the hash names a still shape; with one, the same field names a
            // skin.
            if (pxObject->m_uAnimHash == 0)
                rxNew.SetShape(pxObject->m_uShapeOrSkinHash);
            else
                rxNew.SetSkinAndAnimID(pxObject->m_uShapeOrSkinHash, pxObject->m_uAnimHash, pxObject->m_iAnimStart,
                                       0.0f);
            // The two values differ only in bit 0x80, which is set when the object's bit 31 is.
            rxNew.m_uFlags = (pxObject->m_uFlags & 0x80000000u) ? 0xC3 : 0x43;
            GiveObjectColour(rxNew);
        }
        // The position is rebuilt from the camera on each draw, so the object never comes nearer:
        // a camera at (10, 0, 5) and an offset of (0, 100, 0) place it at (10, 100, 5).
        const Orvan_Vector_3& c = Orvan_Camera::GetPosition();
        const Orvan_Vector_3& o = pxObject->m_xOffset;
        pxObject->m_pxInstance->SetNewPosAndOri({c.x + o.x, c.y + o.y, c.z + o.z}, pxObject->m_xOrientation);
        pxObject->m_pxInstance->Render(0);
    }
    if (bModifyFog)
    {
        Orvan_Fog::SetFogFarPlane(fFarPlane);
        Orvan_Fog::SetFogValueAtFarPlane(fValueAtFarPlane);
        Orvan_Fog::EnableFog(bFog);
        Orvan_Fog::EnableGraphFog(bGraphFog);
    }
}

int Orvan_Chunk_SkyBox::Process(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

// Returns 1 when the chunk was taken and 0 when it was cut short or memory ran out. Values are
// applied as they are read, so those set before a failure stay. Objects join whatever the list
// already holds.
int Orvan_Chunk_SkyBox::Process(Orvan_Chunk_Stream& rxStream)
{
    typedef Orvan_Skybox SB;
    // Offset, orientation and two hashes: no object takes fewer bytes.
    static constexpr u32 LEAST_OBJECT_BYTES = 56;
    SB::SetColours(GetWordAsFloat(4), GetWordAsFloat(5), GetWordAsFloat(6));
    const u32 v = m_uVersion;
    // Version 1 carries only the header colours, so the orientation is zeroed and all slots are
    // emptied without reading a body.
    if (v == 1)
    {
        SB::SetOrientationAroundYAxis(0.0f);
        for (int i = 0; i < SB::TEXTURE_SLOTS; ++i)
            SB::SetTexture(nullptr, i);
        return 1;
    }
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    auto Cut = [] {
        Orvan_CommandConsole::Printf("SKYB: the body is cut");
        return 0;
    };
    float fOrientation = 0.0f;
    xBody >> fOrientation;
    if (xBody.HasFailed())
        return Cut();
    SB::SetOrientationAroundYAxis(fOrientation);
    // Version 2 has the six faces, 3 and 4 one more name, 5 to 10 all eight. Other versions read
    // none, which leaves every slot empty.
    const int iNames = v == 2 ? 6 : v == 3 || v == 4 ? 7 : v >= 5 && v <= 10 ? 8 : 0;
    Orvan_String axNames[SB::TEXTURE_SLOTS];
    for (int i = 0; i < iNames; ++i)
    {
        // Before version 6 the third and fourth names are the other way round.
        const int iSlot = v < 6 && i == 2 ? 3 : v < 6 && i == 3 ? 2 : i;
        xBody.ReadString(&axNames[iSlot]);
    }
    // The names are gathered locally first, so a cut among them leaves the current textures alone.
    if (xBody.HasFailed())
        return Cut();
    for (int i = 0; i < SB::TEXTURE_SLOTS; ++i)
        SB::SetTexture(axNames[i].GetLength() ? axNames[i].GetText() : nullptr, i);
    // From version 6 one word holds three flags: 5, for example, means clouds on and the right
    // face taken from the left. Versions 4 and 5 use a whole word for the clouds alone, and
    // earlier ones leave that setting as it was.
    if (v >= 6)
    {
        u32 uFlags = 0;
        xBody >> uFlags;
        SB::s_bDrawClouds = (uFlags & 1) != 0;
        SB::SetBackTextureIsFrontUpsideDown((uFlags & 2) != 0);
        SB::SetRightTextureIsLeftUpsideDown((uFlags & 4) != 0);
    }
    else if (v == 4 || v == 5)
    {
        u32 uClouds = 0;
        xBody >> uClouds;
        SB::s_bDrawClouds = uClouds != 0;
    }
    if (xBody.HasFailed())
        return Cut();
    // The cloud names had to be read to reach the fields behind them; with clouds off they are
    // dropped here.
    if (!SB::s_bDrawClouds)
    {
        SB::SetTexture(nullptr, 6);
        SB::SetTexture(nullptr, 7);
    }
    if (v >= 7)
    {
        u32 uCount = 0;
        xBody >> uCount;
        // Checked before the loop, so a damaged count is refused at once: 10 objects need at least
        // 560 bytes.
        if (xBody.HasFailed() || !xBody.Fits(uCount, LEAST_OBJECT_BYTES))
        {
            Orvan_CommandConsole::Printf("SKYB: %u objects do not fit the chunk", uCount);
            return 0;
        }
        for (u32 i = 0; i < uCount; ++i)
        {
            SB::SkyboxObject* pxObject = new (std::nothrow) SB::SkyboxObject;
            if (!pxObject)
                return 0;
            xBody >> pxObject->m_xOffset >> pxObject->m_xOrientation >> pxObject->m_uShapeOrSkinHash >>
                pxObject->m_uAnimHash;
            // The start value is present only with an animation, so an object takes 56 or 60
            // bytes, plus 4 for flags from version 9. Reading it unconditionally would shift
            // everything behind it.
            if (pxObject->m_uAnimHash != 0)
                xBody >> pxObject->m_iAnimStart;
            if (v >= 9)
                xBody >> pxObject->m_uFlags;
            // An object without a shape is dropped, but only after its bytes are consumed, so the
            // next one starts in the right place. It is not in the list yet and must be deleted
            // here.
            if (xBody.HasFailed() || pxObject->m_uShapeOrSkinHash == 0)
            {
                delete pxObject;
                if (xBody.HasFailed())
                    return Cut();
                continue;
            }
            SB::AddObject(pxObject);
        }
    }
    // Versions before 8 have no object colour and get full white, which ObjectAmbient turns into
    // 128.
    float r = 255.0f, g = 255.0f, b = 255.0f;
    if (v >= 8)
    {
        xBody >> r >> g >> b;
        if (xBody.HasFailed())
            return Cut();
    }
    SB::SetObjectColours(r, g, b);
    if (v >= 10)
        xBody.ReadString(nullptr);
    return 1;
}
