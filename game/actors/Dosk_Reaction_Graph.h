#pragma once
// The moves other entities force on a playable character (hit reactions,
// the knockdown chain, death volumes, flights, using devices and reviving)
// added to its graph, after the moves they hand over to.
class Dosk_Movement_System;

void Dosk_AddPlayerReactionMoves(Dosk_Movement_System& S);
