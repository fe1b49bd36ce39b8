#include "console/movie/Console_Movie.h"

namespace Console::Movie
{
void SetSoundOnOff(Movie* pxMovie, bool bOn)
{
    if (pxMovie)
    {
        pxMovie->bSoundOn = bOn;
    }
}
} // namespace Console::Movie
