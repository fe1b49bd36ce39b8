#pragma once
// The game's calls on the engine cameras, in one place: the game camera's
// pose, field of view and viewing area, and the frame's camera count.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"

class Dosk_CameraOutput
{
public:
    static void SetNumberOfCameras(int iCount);
    static int GetNumberOfCameras();
    // Makes the engine camera current.
    static void SelectCamera(unsigned int uIndex);
    static void SetPose(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);
    // A full horizontal angle; the camera's aspect is fAspectScale times the screen's.
    static void SetHorizontalFieldOfView(float fFOV, float fAspectScale);
    // The current camera's horizontal field of view.
    static float GetHorizontalFieldOfView();
    static float GetVerticalFieldOfView();
    // Fractions of the screen.
    static void SetViewingArea(float fWidth, float fHeight, float fLeft, float fTop);
    static void SetEntityToIgnore(unsigned int uGUID);
    static bool IsWidescreen();
};
