// A memory-block file from the input: read_block with a size from the input
// reads it whole or refuses it and leaves the buffer alone, write_block
// writes it back byte for byte, and the block put on the screen as an
// ImageBuffer (as a program that keeps pictures in files does) reads no
// further than the largest image, each call checked by the harness.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bytes in(data, size);
    const uint16_t wanted = in.u16();
    const uint8_t mode_type = in.u8();
    fuzz::Session session(mode_type);
    const int16_t x = in.coord(), y = in.coord();  // of the mode just set
    const uint8_t* content = in.rest();
    const size_t length = in.rest_size();
    const std::string path = fuzz::write_temp_file("block", content, length);

    // Exactly `wanted` bytes, so that a read past them shows.
    std::vector<uint8_t> buffer(wanted, 0xA5);
    int result = -1;
    session.run("read_block", fuzz::Effect::clipped, 32,
                [&] { result = read_block(path.c_str(), buffer.data(), wanted); });
    if (result != (length >= wanted ? 1 : 0))
        fuzz::fail("read_block answered " + std::to_string(result));
    if (result == 1 && !std::equal(buffer.begin(), buffer.end(), content)) {
        fuzz::fail("read_block read other bytes than the file holds");
    }
    if (result == 0 && std::count(buffer.begin(), buffer.end(), 0xA5) != wanted) {
        fuzz::fail("a refused read_block changed the buffer");
    }

    const std::string copy = path + ".copy";
    const auto written_size = static_cast<uint16_t>(std::min<size_t>(length, 0xFFFF));
    session.run("write_block", fuzz::Effect::clipped, 32,
                [&] { result = write_block(copy.c_str(), content, written_size); });
    if (result != 1) fuzz::fail("write_block failed");
    std::vector<uint8_t> back(written_size, 0);
    session.run("read_block", fuzz::Effect::clipped, 32,
                [&] { result = read_block(copy.c_str(), back.data(), written_size); });
    if (result != 1 || !std::equal(back.begin(), back.end(), content)) {
        fuzz::fail("write_block and read_block do not give the block back");
    }

    // The largest ImageBuffer a driver reads, the block at its start.
    std::vector<uint8_t> image(5 + VIDEO_MEMORY_BYTES, 0);
    std::memcpy(image.data(), content, std::min(length, image.size()));
    session.run("put_image", fuzz::Effect::any, 1,
                [&] { GraphState.driver.put_image(x, y, image.data()); });
    return 0;
}
