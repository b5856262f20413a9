// A disk without locks for a program run whole: preloaded into the real executable
// (LD_PRELOAD), it answers every flock as NFS without its lock service does, so a test
// sees what the program does where no lock can be had, through the system call itself.

#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}
