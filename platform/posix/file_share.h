// file_share.h -- share modes for the files this process opens.
//
// The host has no share modes, so the platform keeps them itself: every file
// opened through kp_file_open (or kp_file_open_append) is recorded with its
// access and share mode, keyed by device and inode, until kp_file_close. A
// new open is admitted only when it and every open already held allow each
// other's access, as the Windows rule has it. Other processes' opens are
// reached through the host's whole-file locks (see file_share.cpp), which
// keep writers and readers of one file apart across processes.
#ifndef KORVO_PLATFORM_POSIX_FILE_SHARE_H
#define KORVO_PLATFORM_POSIX_FILE_SHARE_H

#include <stdint.h>
#include <sys/types.h>

namespace kp_posix {

// Records fd as an open of (device, inode) with the access and share bits
// (KP_FILE_*, KP_SHARE_*). False, with errno EBUSY, when an open already
// held, or the new one, refuses the other's access; nothing is recorded then.
bool ShareAdmit(int fd, dev_t device, ino_t inode, uint32_t access, uint32_t share);

// Forgets fd's open; called before the descriptor is closed, so that a
// descriptor number the host hands out again starts clean.
void ShareRelease(int fd);

}  // namespace kp_posix

#endif
