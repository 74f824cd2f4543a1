/* cipher_key.h -- the key length shared by the session ciphers. */
#ifndef KORVO_SESSION_CIPHER_KEY_H
#define KORVO_SESSION_CIPHER_KEY_H

/* Every session key is 16 bytes, whichever cipher uses it. */
#ifndef TVX_KEY_LEN
#define TVX_KEY_LEN 16
#endif

#endif
