// The router families' entries in the device list's family table (devices/core/devicefactory.h).
#pragma once

// Registers the device class of each router family by its maker family; the application
// calls it at start-up, and again does no harm.
void RegisterRouterFamilies();
