/*
 * Turns a particle template chunk into a template object and offers it to the particle system
 * under the hash from the chunk's header. The Process overloads taking a file wrap it in a stream
 * and pass it on; the stream overloads choose the template class and the matching add function for
 * one shared reader.
 */
#include "engine/particles/Orvan_Chunk_PFX.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_TYPE = 14;
constexpr u32 NAME_SIZE = 256;

// Reads the name and the record, then offers the template to its store.
template <class T>
int ReadTemplate(const Orvan_Chunk_PFX_Template& rxHeader, Orvan_Chunk_Stream& rxStream,
                 int (*pfnAdd)(unsigned int, T*))
{
    Orvan_ResourceScope xScope(RESOURCE_TYPE);
    // The limit is the chunk's length without its 20 header bytes.
    Orvan_Chunk_Bounded_Stream xBody(rxStream, rxHeader.GetBodyLength(Orvan_Chunk_PFX_Template::HEADER_LENGTH));
    char acName[NAME_SIZE];
    // The name is not used, but it lies before the record and has to be read to reach it.
    xBody.ReadString(acName, NAME_SIZE);
    // Checked before Read, which therefore only gets versions up to the newest one known.
    if (xBody.HasFailed() || rxHeader.m_uVersion > static_cast<u32>(T::NEWEST_VERSION))
        return 1;
    T* pxTemplate = T::Read(xBody, static_cast<int>(rxHeader.m_uVersion));
    // A negative answer means the store did not take the template, so it still belongs to this
    // function and is deleted here.
    if (pxTemplate && pfnAdd(rxHeader.GetTemplateHash(), pxTemplate) < 0)
        delete pxTemplate;
    return 1;
}
} // namespace

int Orvan_Chunk_PFX_EffectTemp::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_PFX_EffectTemp::Process(Orvan_Chunk_Stream& rxStream) const
{
    return ReadTemplate<Orvan_PFX_Effect_Template>(*this, rxStream, &Orvan_PFX_System::AddEffectTemplate);
}

int Orvan_Chunk_PFX_ParticleTemp::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_PFX_ParticleTemp::Process(Orvan_Chunk_Stream& rxStream) const
{
    return ReadTemplate<Orvan_PFX_Particle_Template>(*this, rxStream, &Orvan_PFX_System::AddParticleTemplate);
}

int Orvan_Chunk_PFX_SourceTemp::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_PFX_SourceTemp::Process(Orvan_Chunk_Stream& rxStream) const
{
    return ReadTemplate<Orvan_PFX_Source_Template>(*this, rxStream, &Orvan_PFX_System::AddSourceTemplate);
}
