#pragma once
// The sound mixer. Only the preset entry point exists so far.
class Orvan_Sound_Mixer_System
{
public:
    // Blends the mixer towards a preset (by name hash); 0 when not found.
    static int SetPreset(unsigned int uPresetHash, float fTime);
};
