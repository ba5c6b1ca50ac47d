#pragma once
// What a PNG file must be before libpng is given it.

#include "runtime/picture/byte_reader.h"

namespace kavoro {

// False when a chunk other than IDAT claims more bytes than the file holds:
// libpng allocates and clears a buffer of the claimed size for such a chunk
// (up to 2 GiB, a text chunk for one) before it finds the data missing, so
// that a file of a few dozen bytes would cost that much memory and seconds
// of work. A cut-short IDAT, or bytes too few for a chunk's length and
// type, are libpng's to judge. The walk ends at IEND: servers append bytes
// after a picture, which libpng never reads.
bool PngChunksFitTheFile(ByteSpan bytes);

}  // namespace kavoro
