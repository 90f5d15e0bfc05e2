// The NetWare client's bindery library as the console binds it: the entry points of
// "NWNETAPI.DLL" by name, with the arguments the bindery editor passes. Every function
// answers 0 for success, else a NetWare completion code.
#pragma once
#include <cstdint>

extern "C" {
using NWSCANBINDERYOBJECT = int (*)(const char* searchName, std::uint16_t searchType, std::uint32_t* objectId,
                                    char* objectName, std::uint16_t* objectType, std::uint8_t* hasProperties,
                                    std::uint8_t* objectFlag, std::uint8_t* objectSecurity);
// Add, test and delete set members share one form.
using NWSETMEMBER = int (*)(const char* objectName, std::uint16_t objectType, const char* setProperty,
                            const char* memberName, std::uint16_t memberType);
using NWDELETEPROPERTY = int (*)(const char* objectName, std::uint16_t objectType, const char* propertyName);
using NWGETCONNECTIONNUMBER = std::uint16_t (*)();
using NWSETPREFERREDCONNECTIONID = void (*)(std::uint16_t connectionId);
// Attach and look up an attachment share one form.
using NWSERVERCONNECTION = int (*)(const char* serverName, std::uint16_t* connectionId);
using NWGETCONNECTIONINFORMATION = int (*)(std::uint16_t connectionNumber, char* objectName,
                                           std::uint16_t* objectType, std::uint32_t* objectId,
                                           std::uint8_t* loginTime);
using NWLOGINTOFILESERVER = int (*)(const char* objectName, std::uint16_t objectType, const char* password);
using NWCREATEBINDERYOBJECT = int (*)(const char* objectName, std::uint16_t objectType, std::uint8_t objectFlag,
                                      std::uint8_t objectSecurity);
using NWCREATEPROPERTY = int (*)(const char* objectName, std::uint16_t objectType, const char* propertyName,
                                 std::uint8_t propertyFlags, std::uint8_t propertySecurity);
using NWWRITEPROPERTYVALUE = int (*)(const char* objectName, std::uint16_t objectType, const char* propertyName,
                                     int segment, const std::uint8_t* value, std::uint8_t moreSegments);
using NWREADPROPERTYVALUE = int (*)(const char* objectName, std::uint16_t objectType, const char* propertyName,
                                    int segment, std::uint8_t* value, std::uint8_t* moreSegments,
                                    std::uint8_t* propertyFlags);
}

// Completion codes of the bindery.
enum : int {
    NW_NO_SUCH_OBJECT = 0xFC,
    NW_NO_SUCH_PROPERTY = 0xFB,
    NW_NO_SUCH_SEGMENT = 0xEC,
    NW_NOT_ATTACHED = 0xF8,
};
