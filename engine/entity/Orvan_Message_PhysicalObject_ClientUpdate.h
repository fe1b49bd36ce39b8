#pragma once
// The physical object's part of its client update (message 0x5B): 68
// big-endian bytes, which derived classes extend with their own fields
// behind it.
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

struct Orvan_Message_PhysicalObject_ClientUpdate
{
    static constexpr u32 SIZE = 68;

    Orvan_Quat xRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    f32 fHealth = 0.0f;
    // The skin's hash when there is a skin, else the shape's.
    u32 uShapeOrSkinHash = 0;
    u32 uAnimHash = 0;
    i32 iAnimFlags = 0;
    f32 fAnimTime = 0.0f;
    f32 fAnimEndTime = 0.0f;
    u32 uFlags = 0;
    u32 uParentGUID = 999;
    u32 uParentAttachID = 0;
    i16 iTextureAnimSpeed = 100;
    u8 ucTextureAnimSequence = 0;

    // Writes the 68 bytes (the last one, padding, as 0).
    void Write(u8* pucTo) const;
    // Reads the 68 bytes.
    void Read(const u8* pucFrom);
};
