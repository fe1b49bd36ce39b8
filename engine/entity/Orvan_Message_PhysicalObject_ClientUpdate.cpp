/*
 * Converts the physical object's update between its struct fields and a fixed 68-byte big-endian
 * block. Write and Read share one set of byte offsets, so a field that is moved or resized in one
 * must change in the other too. Neither checks the pointer or the room behind it: the caller
 * supplies at least SIZE bytes.
 */
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Message_PhysicalObject_ClientUpdate::Write(u8* p) const
{
    Orvan_BE_WriteF32(p + 0, xRotation.x);
    Orvan_BE_WriteF32(p + 4, xRotation.y);
    Orvan_BE_WriteF32(p + 8, xRotation.z);
    Orvan_BE_WriteF32(p + 12, xRotation.w);
    Orvan_BE_WriteF32(p + 16, xPosition.x);
    Orvan_BE_WriteF32(p + 20, xPosition.y);
    Orvan_BE_WriteF32(p + 24, xPosition.z);
    Orvan_BE_WriteF32(p + 28, fHealth);
    Orvan_BE_WriteU32(p + 32, uShapeOrSkinHash);
    Orvan_BE_WriteU32(p + 36, uAnimHash);
    Orvan_BE_WriteI32(p + 40, iAnimFlags);
    Orvan_BE_WriteF32(p + 44, fAnimTime);
    Orvan_BE_WriteF32(p + 48, fAnimEndTime);
    Orvan_BE_WriteU32(p + 52, uFlags);
    Orvan_BE_WriteU32(p + 56, uParentGUID);
    Orvan_BE_WriteU32(p + 60, uParentAttachID);
    // The 16-bit speed fills bytes 64 and 65, so the sequence byte sits at 66 and one padding byte
    // completes SIZE.
    Orvan_BE_WriteI16(p + 64, iTextureAnimSpeed);
    p[66] = ucTextureAnimSequence;
    p[67] = 0;
}

void Orvan_Message_PhysicalObject_ClientUpdate::Read(const u8* p)
{
    xRotation = {Orvan_BE_ReadF32(p + 0), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8), Orvan_BE_ReadF32(p + 12)};
    xPosition = {Orvan_BE_ReadF32(p + 16), Orvan_BE_ReadF32(p + 20), Orvan_BE_ReadF32(p + 24)};
    fHealth = Orvan_BE_ReadF32(p + 28);
    uShapeOrSkinHash = Orvan_BE_ReadU32(p + 32);
    uAnimHash = Orvan_BE_ReadU32(p + 36);
    iAnimFlags = Orvan_BE_ReadI32(p + 40);
    fAnimTime = Orvan_BE_ReadF32(p + 44);
    fAnimEndTime = Orvan_BE_ReadF32(p + 48);
    uFlags = Orvan_BE_ReadU32(p + 52);
    uParentGUID = Orvan_BE_ReadU32(p + 56);
    uParentAttachID = Orvan_BE_ReadU32(p + 60);
    iTextureAnimSpeed = Orvan_BE_ReadI16(p + 64);
    // Byte 67 is padding and is not read back.
    ucTextureAnimSequence = p[66];
}
