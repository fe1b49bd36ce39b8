#pragma once
// Thought bubbles. Only their start-up so far.

class Dosk_ThoughtBubble
{
public:
    static void SetupStatics();
};
