// The unpacker over arbitrary bytes: the first byte of the input chooses the
// field widths, the rest is the stream.
#include "engine/core/Orvan_BitPacker.h"
#include "fuzz/driver/DoskFuzz.h"

// Unpacks with widths that rise by one per read and wrap from 33 to 0, and checks no value: the
// run only has to finish.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    unsigned int step = data[0] % 34;
    Orvan_BitUnpacker reader(data + 1, static_cast<unsigned int>(size - 1));
    // Even size 2 gives 10 reads of at least 45 bits together against an 8-bit stream, so reading
    // goes on well past the end.
    for (unsigned int i = 0; i < 4 * size + 2; ++i)
        reader.Unpack((step + i) % 34);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t step : {0, 1, 3, 8, 32, 33})
    {
        Orvan_BitPacker packer(64);
        for (unsigned int bits = 1; bits <= 32; bits += 5)
            packer.Pack(0xA5A5A5A5u >> (bits % 7), bits);
        const unsigned char* packed = nullptr;
        unsigned int packedSize = 0;
        packer.GetResult(&packed, &packedSize);
        std::vector<uint8_t> seed{step};
        seed.insert(seed.end(), packed, packed + packedSize);
        seeds.push_back(seed);
    }
    // Selector only, with an empty stream behind it.
    seeds.push_back({7});
    return seeds;
}
