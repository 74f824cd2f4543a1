// tvxapi_get_meta: the built-in metalib "tvxapi", used in place.
#include "korvo/session/tvxapi_metalib.h"

#include "tvxapi_metalib_data.h"

const kdr_metalib* tvxapi_get_meta() { return reinterpret_cast<const kdr_metalib*>(korvo_session::kTvxapiImage); }
