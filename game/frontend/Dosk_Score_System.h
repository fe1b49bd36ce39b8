#pragma once
// Scores. Only their start-up so far.

class Dosk_Score_System
{
public:
    static void AddConsoleVars();
};
