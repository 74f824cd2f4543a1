/* tvxapi_head_codec.h -- the head's conversion as generated code: "TPDUHead"
 * at version 11 packed and unpacked by straight-line functions written from
 * its compiled plan. */
#ifndef KORVO_SESSION_TVXAPI_HEAD_CODEC_H
#define KORVO_SESSION_TVXAPI_HEAD_CODEC_H

#include "korvo/kdr/metalib.h"
#include "korvo/kdr/net.h"

#ifdef __cplusplus
extern "C" {
#endif

/* kdr_hton(tvxapi_head_meta(), net, host, 11): the same code, lengths and
 * bytes in every case, without a plan to run. What the generated steps do
 * not cover (an older version indicator, an unknown signature type, any
 * error) is handed to kdr_hton itself. A head that packs to more than the
 * 255 bytes its one-byte HeadLen can state is refused with
 * KDR_ERR_LENGTH_FIELD_TOO_NARROW: the conversion failure of the packing. */
int tvxapi_head_hton(kdr_buffer* net, kdr_buffer* host);

/* kdr_ntoh(tvxapi_head_meta(), host, net, 11), on the same terms; network
 * data never leads outside the two buffers. */
int tvxapi_head_ntoh(kdr_buffer* host, kdr_buffer* net);

/* The meta "TPDUHead" of the built-in image, looked up once. */
const kdr_meta* tvxapi_head_meta(void);

#ifdef __cplusplus
}
#endif

#endif
