// KDR, the data representation library: every public part in one include.
#pragma once

#include "korvo/kdr/builder.h"
#include "korvo/kdr/error.h"
#include "korvo/kdr/metalib.h"
#include "korvo/kdr/net.h"
#include "korvo/kdr/plan.h"
#include "korvo/kdr/print.h"
#include "korvo/kdr/text.h"
#include "korvo/kdr/types.h"
#include "korvo/kdr/values.h"
