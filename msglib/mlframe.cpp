#include "msglib/mlframe.h"

u32 MLNativeExchange(const void*, ML_ADDRESS*, ML_BUFFER*, ML_BUFFER*, u16)
{
    return ML_ERR_COMMS_CHECK; // no driver yet
}
