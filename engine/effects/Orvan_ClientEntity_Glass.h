#pragma once
// Glass. Only the creation from a message exists so far: through the game's
// factory hook, nothing when none is installed.
struct Orvan_Message;
class Orvan_Entity_Client;

class Orvan_ClientEntity_Glass
{
public:
    typedef Orvan_Entity_Client* (*Factory)(const Orvan_Message*);

    static Orvan_Entity_Client* Create(const Orvan_Message* pxMessage);

    static Factory s_pfnProjectCreate;
};
