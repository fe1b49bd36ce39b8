#pragma once
// The skybox: a textured cube centred on the camera, drawn behind everything,
// and distant objects (shapes or animated models) placed at fixed offsets
// from the camera. Faces 0 to 5 are +y, -z, +z, +x, -x, -y; slots 6 and 7
// are cloud layers this console does not draw.
#include <vector>

#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;
class Orvan_Shape_Instance;

class Orvan_Skybox
{
public:
    static constexpr int TEXTURE_SLOTS = 8;
    static constexpr int FACES = 6;

    struct SkyboxObject
    {
        SkyboxObject() = default;
        ~SkyboxObject();
        SkyboxObject(const SkyboxObject&) = delete;
        SkyboxObject& operator=(const SkyboxObject&) = delete;

        Orvan_Vector_3 m_xOffset = {0.0f, 0.0f, 0.0f};
        Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        i32 m_iAnimStart = 0;
        u32 m_uShapeOrSkinHash = 0;
        u32 m_uAnimHash = 0; // 0: a still shape
        Orvan_Shape_Instance* m_pxInstance = nullptr;
        u32 m_uFlags = 0; // bit 31: tinted grey
    };

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void ClearSkyboxObjectList();
    // Puts an object at the head of the list (taking it).
    static void AddObject(SkyboxObject* pxObject);

    // A null name empties the slot.
    static void SetTexture(const char* szName, int iSlot);
    static void SetOrientationAroundYAxis(float fRadians);
    static void SetColours(float fRed, float fGreen, float fBlue);
    static void SetBackTextureIsFrontUpsideDown(bool bOn);
    static void SetRightTextureIsLeftUpsideDown(bool bOn);
    // Also recolours the objects that are already drawn.
    static void SetObjectColours(float fRed, float fGreen, float fBlue);
    // The ambient byte of an object colour channel: half of it, rounded.
    static u8 ObjectAmbient(float fChannel);

    static void Render();

    static void Platform_Initialise() {}
    static void Platform_Reset() {}
    static void Platform_Shutdown() {}
    static void Platform_DoRenderSetup();
    static void Platform_Render();
    static bool Platform_ShouldModifyFogForSkyboxObjects() { return true; }

    static Orvan_String s_axTextureName[TEXTURE_SLOTS];
    static float s_fOrientationAroundYAxis;
    static float s_fRed, s_fGreen, s_fBlue;
    static float s_fObjectRed, s_fObjectGreen, s_fObjectBlue;
    static bool s_bDrawClouds;
    static bool s_bUseSecondClouds;
    static bool s_bBackTextureIsFrontUpsideDown;
    static bool s_bRightTextureIsLeftUpsideDown;
    // Head first.
    static std::vector<SkyboxObject*> s_xSkyboxObjects;
    static bool s_bShouldRenderSkyboxObjects;
    static bool s_bNeedToDoRenderSetup;
};

// The console half: the faces' textures and the rotated corners.
class Orvan_Vela_Skybox
{
public:
    static void DoRenderSetup();
    static void Render();
    // The corners of the unit cube, before the turn about y.
    static const float s_aafCorners[8][3];
    static const u8 s_aaucFaces[Orvan_Skybox::FACES][4];

    static int s_aiSkyBoxTextureIndex[Orvan_Skybox::FACES];
    static float s_aafVertices[8][3];
};

// Chunk "SKYB": colours in the header; orientation, face names, flags and
// objects by version (1 to 10).
class Orvan_Chunk_SkyBox : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 28;
    int Process(int iFile);
    int Process(Orvan_Chunk_Stream& rxStream);
};
