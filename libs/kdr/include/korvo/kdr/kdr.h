// kdr.h -- KDR, the data representation library: every public C part in one
// include (the C++ emitter of plans, korvo/kdr/plan_emit.h, stays apart).
#ifndef KORVO_KDR_KDR_H
#define KORVO_KDR_KDR_H

#include "korvo/kdr/builder.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/int_field.h"
#include "korvo/kdr/metalib.h"
#include "korvo/kdr/net.h"
#include "korvo/kdr/plan.h"
#include "korvo/kdr/print.h"
#include "korvo/kdr/text.h"
#include "korvo/kdr/type_class.h"
#include "korvo/kdr/types.h"
#include "korvo/kdr/values.h"

#endif
