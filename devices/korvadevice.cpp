/*
 * Supplies the device base class's virtual destructor, defaulted outside the class.
 */
#include "devices/korvadevice.h"

CKorvaDevice::~CKorvaDevice() = default;
