// os_pipe.h - an anonymous pipe of the C runtime, in binary mode, for the
// tests that read through a stream that cannot tell its length.
#pragma once

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#else
#  include <unistd.h>
#endif

/// Opens a pipe: fds[0] the read end, fds[1] the write end. 0 on success.
inline int OpenPipe(int fds[2]) {
#if defined(_WIN32)
    return _pipe(fds, 65536, _O_BINARY);
#else
    return pipe(fds);
#endif
}
