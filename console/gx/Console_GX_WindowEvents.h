#pragma once
// The window's events, as its display's thread takes them (see
// Console_GX_Display.cpp), for the host's devices: handed on in their order,
// so that nothing but that thread reads them from SDL.
#if defined(DOSK_HAVE_SDL2)
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace Console::GX
{
// Where the mouse was as the last events were taken: its place in the
// window (the window's units), its buttons (SDL_BUTTON bits), and whether
// it was over the window at all.
struct WindowMouse
{
    int iX = 0;
    int iY = 0;
    std::uint32_t uButtons = 0;
    bool bOver = false;
};

// Appends the window's events taken since the last call, in their order:
// text typed, the keys, the mouse's buttons and the window's own comings
// and goings (its close request is answered where it is taken). False once
// the window's display has gone.
bool TakeWindowEvents(std::vector<SDL_Event>& raxEvents, WindowMouse& rxMouse);
// Asks for the window on the whole screen, or back in a window (F11,
// Alt+Enter), as the window manager allows.
void AskFullScreenSwitch();
// Hands an event on, after those before it, as the display's thread does
// with each it takes (tests hand on theirs).
void HandOnWindowEvent(const SDL_Event& rxEvent);
} // namespace Console::GX
#endif
