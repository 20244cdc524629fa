#pragma once
// What the brush stream and the brush archive's reader share.

#include <Engine/Base/Types.h>

class CTStream;

// A stored count of records of at least slBytesEach bytes: never negative, never more than
// the stream still holds ("Invalid index in brush sector").
INDEX ReadBrushCount_t(CTStream &strm, SLONG slBytesEach);
