// "NWNETAPI.DLL": the bindery library of the NetWare client, as a shared object that the
// console loads at run time and binds by name. This station is attached to no file server
// and its bindery is empty: scans end at once, lookups find nothing, writes are refused.
#include <cstring>

#include "platform/bindery/nwnetapi.h"

using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

#define NW_EXPORT extern "C" __attribute__((visibility("default")))

NW_EXPORT int ScanBinderyObject(const char*, uint16_t, uint32_t*, char* objectName, uint16_t*, uint8_t*, uint8_t*,
                                uint8_t*)
{
    if (objectName)
        objectName[0] = '\0';
    return NW_NO_SUCH_OBJECT;
}

NW_EXPORT int AddBinderyObjectToSet(const char*, uint16_t, const char*, const char*, uint16_t)
{
    return NW_NO_SUCH_OBJECT;
}

NW_EXPORT int IsBinderyObjectInSet(const char*, uint16_t, const char*, const char*, uint16_t)
{
    return NW_NO_SUCH_OBJECT;
}

NW_EXPORT int DeleteBinderyObjectFromSet(const char*, uint16_t, const char*, const char*, uint16_t)
{
    return NW_NO_SUCH_OBJECT;
}

NW_EXPORT int DeleteProperty(const char*, uint16_t, const char*) { return NW_NO_SUCH_PROPERTY; }

NW_EXPORT uint16_t GetConnectionNumber() { return 0; }

NW_EXPORT void SetPreferredConnectionID(uint16_t) {}

NW_EXPORT int AttachToFileServer(const char*, uint16_t* connectionId)
{
    if (connectionId)
        *connectionId = 0;
    return NW_NOT_ATTACHED;
}

NW_EXPORT int GetConnectionID(const char*, uint16_t* connectionId)
{
    if (connectionId)
        *connectionId = 0;
    return NW_NOT_ATTACHED;
}

NW_EXPORT int GetConnectionInformation(uint16_t, char* objectName, uint16_t* objectType, uint32_t* objectId,
                                       uint8_t*)
{
    if (objectName)
        objectName[0] = '\0';
    if (objectType)
        *objectType = 0;
    if (objectId)
        *objectId = 0;
    return NW_NOT_ATTACHED;
}

NW_EXPORT int LoginToFileServer(const char*, uint16_t, const char*) { return NW_NOT_ATTACHED; }

NW_EXPORT int CreateBinderyObject(const char*, uint16_t, uint8_t, uint8_t) { return NW_NOT_ATTACHED; }

NW_EXPORT int CreateProperty(const char*, uint16_t, const char*, uint8_t, uint8_t) { return NW_NO_SUCH_OBJECT; }

NW_EXPORT int WritePropertyValue(const char*, uint16_t, const char*, int, const uint8_t*, uint8_t)
{
    return NW_NO_SUCH_PROPERTY;
}

// A build without this entry point stands for an older client library.
#ifndef NWNETAPI_WITHOUT_READPROPERTYVALUE
NW_EXPORT int ReadPropertyValue(const char*, uint16_t, const char*, int, uint8_t* value, uint8_t* moreSegments,
                                uint8_t*)
{
    if (value)
        std::memset(value, 0, 128);
    if (moreSegments)
        *moreSegments = 0;
    return NW_NO_SUCH_PROPERTY;
}
#endif
