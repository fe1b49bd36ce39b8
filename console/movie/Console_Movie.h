#pragma once
// Host stand-in for the movie kit. Only the sound switch so far.

namespace Console::Movie
{
struct Movie
{
    bool bSoundOn = true;
};

void SetSoundOnOff(Movie* pxMovie, bool bOn);
} // namespace Console::Movie
