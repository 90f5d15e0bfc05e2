// Request framework: the native exchange, SNMP and native requests on behalf of a task,
// the task runners and record delivery.
#pragma once
#include "msglib/mltask.h"
#include "msglib/mltypes.h"

u32 MLNativeExchange(const void* community, ML_ADDRESS* address, ML_BUFFER* request, ML_BUFFER* reply, u16 retries);
