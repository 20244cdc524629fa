// Stand-ins for the layer III decoder, overridden at link time by its real definitions.
// Without them a layer III stream fails to open (openlayer3 reports -1).

#include "ampegdecoder.h"

__attribute__((weak)) void ampegdecoder::init3() {}
__attribute__((weak)) int ampegdecoder::openlayer3(int) { return -1; }
__attribute__((weak)) void ampegdecoder::decode3() {}
__attribute__((weak)) void ampegdecoder::seekinit3(int) {}
