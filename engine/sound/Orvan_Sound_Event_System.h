#pragma once
// Sound events by name hash. Until sound exists no event is found, so
// nothing plays.

class Orvan_Sound_Event;
class Orvan_Vector_3;

class Orvan_Sound_Event_Lookup
{
public:
    static const Orvan_Sound_Event* FindEvent_CalledByMacro(unsigned int, bool) { return nullptr; }
};

class Orvan_Sound_Event_System
{
public:
    static void PlayEvent(const Orvan_Sound_Event*, const Orvan_Vector_3*, const void*, float) {}
};
