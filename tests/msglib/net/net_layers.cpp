// The net layer's tests run the core with the services of the SNMP and IPX layers and no
// handler installers: their handlers are registered by the tests themselves.
#include "msglib/net/mlservices.h"

constinit const ML_LAYERS g_mlLayers = MLTransportLayers(nullptr, 0);
