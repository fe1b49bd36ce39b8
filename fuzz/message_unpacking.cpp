// Packed message headers from the wire and an entity's server part from a
// chunk buffer, both over bytes of any length.
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_MessagePacking.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "fuzz/driver/DoskFuzz.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Adds nothing to the base class but the constructor argument, so the base readers can be run
// without any particular game entity.
struct Part : Orvan_Entity_Server
{
    Part() : Orvan_Entity_Server(5000) {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size block, never null (the reader's end must be known).
    std::unique_ptr<uint8_t[]> pucBlock(new uint8_t[size]);
    // An empty input may come with a null data pointer, which memcpy must not be given. The block
    // itself is still non-null, as new of zero elements returns a valid pointer.
    if (size)
        std::memcpy(pucBlock.get(), data, size);
    const uint8_t* pucBytes = pucBlock.get();
    const unsigned int uSize = static_cast<unsigned int>(size);

    Orvan_MessageHeader xHeader;
    // Null means the header was refused, and the repacking below is skipped. Otherwise the header
    // and payload are carried field by field into a message.
    const void* pPayload = Orvan_MessagePacking::UnpackBufferToMessageHeader(pucBytes, uSize, xHeader);
    if (pPayload)
    {
        // What unpacks packs again within the same bytes.
        Orvan_Message xMessage{};
        xMessage.uType = xHeader.uType;
        xMessage.uClassification = xHeader.uClassification;
        xMessage.uDestination = xHeader.uDestination;
        xMessage.uSender = xHeader.uSender;
        xMessage.fTime = xHeader.fTime;
        xMessage.uDataSize = xHeader.uDataSize;
        xMessage.pData = const_cast<void*>(pPayload);
        // Sixteen bytes more than the input, and the packer is told the full size, so a 10-byte
        // input gets 26 bytes of room.
        std::vector<uint8_t> aucOut(uSize + 16);
        Orvan_MessagePacking::PackMessageToBuffer(aucOut.data(), static_cast<unsigned int>(aucOut.size()), xMessage);
    }

    // The lists are set up before the entity is built and shut down after it is deleted, so the
    // entity never outlives them.
    Orvan_ClassifiedList_System::Initialise();
    Part* pxPart = new Part;
    const char* pcAt = reinterpret_cast<const char*>(pucBytes);
    // The end pointer is one past the last byte. For an empty input both pointers are equal.
    pxPart->InitialiseFromChunkBuffer(pcAt, pcAt + size);
    Orvan_RecordCodec xDropped = Orvan_RecordCodec::Reader(pucBytes, pucBytes + size);
    Orvan_Entity_Server::DescribeAbsentServerPart(xDropped);
    Orvan_Chunk_Memory_Stream xStream(pucBytes, uSize);
    // Reads the same bytes into the same entity a second time, so this reader also meets whatever
    // state the buffer reader left behind.
    pxPart->ReadFromChunkStream(xStream);
    // The hand-written server part seeds hold the value 3 among their events, which gives this
    // call something to look for.
    pxPart->SendMessagesForEvent(3);
    delete pxPart;
    Orvan_Entity_System::Shutdown();
    Orvan_ClassifiedList_System::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    u8 aucPayload[4] = {1, 2, 3, 4};
    for (u32 uSender : {2u, 999u, 200000u, 5000000u})
    {
        Orvan_Message x{};
        x.uType = 0x8001;
        x.uDestination = 2;
        x.uSender = uSender;
        x.fTime = 1.5f;
        x.uClassification = 20;
        x.uDataSize = 4;
        x.pData = aucPayload;
        // Packs into 32 bytes, then shrinks to the length the packer returns, so the seed has no
        // padding after the message.
        std::vector<uint8_t> seed(32);
        seed.resize(Orvan_MessagePacking::PackMessageToBuffer(seed.data(), 32, x));
        seeds.push_back(seed);
    }
    // Server parts: two events, and a count that overruns.
    seeds.push_back({0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 4, 0, 3, 0xFF, 0xFF});
    // Bytes 4 to 7 are all 0xFF where the seed above has a count of 2, with just two bytes
    // following.
    seeds.push_back({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 3});
    // The empty seed takes the zero-length path through each reader.
    seeds.push_back({});
    return seeds;
}
