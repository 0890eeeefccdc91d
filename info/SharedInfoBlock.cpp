// Placeholder until the platform layer is written: the block never opens.
#include "info/SharedInfoBlock.h"

namespace glimmerdot {

SharedInfoBlock::SharedInfoBlock() = default;
SharedInfoBlock::~SharedInfoBlock() { release(); }
bool SharedInfoBlock::open() { return false; }
void SharedInfoBlock::release() {}
bool SharedInfoBlock::readFirstLine(char*) const { return false; }
bool SharedInfoBlock::readSecondLine(char*) const { return false; }
bool SharedInfoBlock::readTotalTime(uint32_t*) const { return false; }
bool SharedInfoBlock::readElapsedTime(uint32_t*) const { return false; }

}  // namespace glimmerdot
