#include "engine/effects/Orvan_Corona_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Corona_Handler Orvan_Corona_System::s_xHandler;

Orvan_Corona_Handler::~Orvan_Corona_Handler()
{
    DestroyAllCoronas();
}

Orvan_Corona* Orvan_Corona_Handler::GetCorona(int iHandle) const
{
    if (iHandle < 0)
        return nullptr;
    Orvan_Corona** ppxCorona = m_xCoronas.GetDataByHash(static_cast<u32>(iHandle), false);
    return ppxCorona ? *ppxCorona : nullptr;
}

int Orvan_Corona_Handler::AddCorona(Orvan_Corona* pxCorona)
{
    if (pxCorona == nullptr)
        return -1;
    const int iHandle = m_iNextHandle;
    Orvan_Corona** ppxSlot = m_xCoronas.Insert(static_cast<u32>(iHandle));
    if (ppxSlot == nullptr)
    {
        delete pxCorona;
        return -1;
    }
    *ppxSlot = pxCorona;
    m_iNextHandle = m_iNextHandle == 0x7FFFFFFF ? 0 : m_iNextHandle + 1;
    return iHandle;
}

int Orvan_Corona_Handler::CreateCorona()
{
    return AddCorona(new (std::nothrow) Orvan_Corona());
}

int Orvan_Corona_Handler::CopyCorona(int iHandle)
{
    const Orvan_Corona* pxSource = GetCorona(iHandle);
    if (pxSource == nullptr)
        return -1;
    Orvan_Corona* pxCopy = new (std::nothrow) Orvan_Corona(*pxSource);
    if (pxCopy == nullptr)
        return -1;
    pxCopy->CalculateModuleList();
    return AddCorona(pxCopy);
}

void Orvan_Corona_Handler::DestroyCorona(int& riHandle)
{
    if (Orvan_Corona* pxCorona = GetCorona(riHandle))
    {
        m_xCoronas.Remove(static_cast<u32>(riHandle));
        delete pxCorona;
    }
    riHandle = -1;
}

void Orvan_Corona_Handler::DestroyAllCoronas()
{
    m_xCoronas.Traverse([](unsigned int, Orvan_Corona** ppxCorona) {
        delete *ppxCorona;
        *ppxCorona = nullptr;
    });
    m_xCoronas.Reset();
}
