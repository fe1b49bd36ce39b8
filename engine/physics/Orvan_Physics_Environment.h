#pragma once
// The static collision world of the level. Only its ray query so far.

class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;

class Orvan_Physics_Environment
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // A face's poly flags with its material's bits; 0 until the world is read.
    static unsigned short GetFaceFlags(unsigned int uFaceId);

    // Poly flags with the bits a material adds: 0x2 for its flag bit 19,
    // 0x4 for bit 21, 0x8 for bit 22.
    static unsigned short AddMaterialFlags(unsigned short uFlags, int iMaterial);

    // True when the ray hit a face nearer than the output's fraction. Until
    // the world is read from its chunk there are no faces: never a hit.
    static bool FindPolyInLOS(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput);
};
