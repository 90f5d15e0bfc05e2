// The console's network start-up and shut-down: the IPX driver and the Message Library,
// then the NetWare client's "netware.drv" and its bindery library "NWNETAPI.DLL", which
// are optional and bound by name.
#pragma once
#include "platform/bindery/nwnetapi.h"
#include "platform/win/module.h"

// Network capability flags; the results are 0, 0x1, 0x3 and 0xB (0x4 is never set).
enum : DWORD { NETSTART_MSGLIB = 0x1, NETSTART_NETWARE_DRV = 0x2, NETSTART_BINDERY = 0x8 };

// Module-wide network state: the two libraries and the bindery entry points.
struct NETWORK_STATE {
    HINSTANCE netwareDrv = nullptr; // NULL when not loaded
    HINSTANCE nwNetApi = nullptr;
    NWSCANBINDERYOBJECT ScanBinderyObject = nullptr;
    NWSETMEMBER AddBinderyObjectToSet = nullptr;
    NWSETMEMBER IsBinderyObjectInSet = nullptr;
    NWDELETEPROPERTY DeleteProperty = nullptr;
    NWGETCONNECTIONNUMBER GetConnectionNumber = nullptr;
    NWSETPREFERREDCONNECTIONID SetPreferredConnectionID = nullptr;
    NWSERVERCONNECTION AttachToFileServer = nullptr;
    NWGETCONNECTIONINFORMATION GetConnectionInformation = nullptr;
    NWLOGINTOFILESERVER LoginToFileServer = nullptr;
    NWSERVERCONNECTION GetConnectionID = nullptr;
    NWCREATEBINDERYOBJECT CreateBinderyObject = nullptr;
    NWSETMEMBER DeleteBinderyObjectFromSet = nullptr;
    NWCREATEPROPERTY CreateProperty = nullptr;
    NWWRITEPROPERTYVALUE WritePropertyValue = nullptr;
    NWREADPROPERTYVALUE ReadPropertyValue = nullptr;
    bool started = false; // a start-up ran since the last shut-down
};
extern NETWORK_STATE g_network;

// Starts what can be started and answers the flags of what runs.
DWORD InitNetworkAndBindery();
// Ends the Message Library and the IPX driver and frees the libraries; a second call
// without a start-up in between does nothing.
void ShutdownNetworkAndBindery();
