#pragma once
// The HUD's per-level elements. Lifecycle entry points only, so far.

class Dosk_HUD_System
{
public:
    static void Initialise() {}
    static void BeginLevel() {}
    static void Update() {}
    static void Render() {}
    static void Shutdown() {}
};
