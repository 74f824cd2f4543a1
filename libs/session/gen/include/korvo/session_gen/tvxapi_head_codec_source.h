// The source text of src/tvxapi_head_codec.cpp, as the emitter writes it from the head's plan now.
#pragma once

#include <string>

namespace korvo_session_gen {

// Builds the plan of "TPDUHead" in the built-in image at version 11 and
// writes the whole file into *out. Returns KDR_OK or a KDR error code.
int tvxapi_head_codec_source(std::string* out);

}  // namespace korvo_session_gen
