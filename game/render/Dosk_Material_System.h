#pragma once
// The game's reading of the engine's materials.
class Dosk_Material_System
{
public:
    // The game's material type (the low byte of the project flags); 0 for
    // no live material (-1 included).
    static unsigned int GetMaterialTypeFromMaterialID(short sMaterial);
};
