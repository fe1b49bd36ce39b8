#pragma once
// Gamescene attractor nodes. Only the game's hook so far.

class Orvan_ServerNode_GamesceneAttractor
{
public:
    // The game's attraction pulse to a GUID it resolves itself; true when it
    // sent one, false to let the node look the target up.
    static bool (*s_pfnProjectAttractServerEntity)(unsigned int uGUID,
                                                   const Orvan_ServerNode_GamesceneAttractor* pxAttractor);
};
