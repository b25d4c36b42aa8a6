#pragma once

// Reading an open file to the end without a short read passing for the whole file.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zabo
{

/** Opens a file for reading without waiting (a FIFO in its place must not block the reading
    thread) and only when it is a regular file, giving its size; -1 otherwise, with errno set
    (EINVAL when it is no regular file). */
int openRegularFile (const char* path, int64_t& size) noexcept;

/** Reads from the descriptor until the buffer is full, the file ends or a read fails, retrying
    reads that a signal interrupted; the bytes read. */
size_t readUpTo (int fd, void* buffer, size_t size) noexcept;

/** Reads on to the end of a regular file that openRegularFile opened (size as it gave it), after
    the bytes already in data (the file's first bytes, when they were read first); false when the
    file holds more than maxBytes, also when it grew past them while it was read. A file larger
    than maxBytes is refused before another byte is read. */
bool readRestOfFile (int fd, int64_t size, size_t maxBytes, std::vector<uint8_t>& data);

/** The whole of a regular file of at most maxBytes, opened as openRegularFile does; false when it
    cannot be opened, is no regular file or holds more than maxBytes, also when it grew past them
    while it was read. When given, opened tells the last two (a file too large) from the others. */
bool readRegularFile (const char* path, size_t maxBytes, std::vector<uint8_t>& data, bool* opened = nullptr);

} // namespace zabo
