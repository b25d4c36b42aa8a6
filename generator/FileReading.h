#pragma once

// Reading an open file to the end without a short read passing for the whole file.

#include <cstddef>

namespace zabo
{

/** Reads from the descriptor until the buffer is full, the file ends or a read fails, retrying
    reads that a signal interrupted; the bytes read. */
size_t readUpTo (int fd, void* buffer, size_t size) noexcept;

} // namespace zabo
