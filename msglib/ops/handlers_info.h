// Entries of the table reads: statistics, activity log, serial ports, the maker's groups, the
// device user table, port records, routes, addresses and zones, and the Get Info pages.
#pragma once
#include "msglib/mltypes.h"

// Protocol and interface statistics.
bool MLTokenRingStatsVariant(u16 serverType, u16 socket);
u32 MLGetIpxStats(const MLGetArgs& args);
u32 MLGetIpStats(const MLGetArgs& args);
u32 MLGetTokenRingStats(const MLGetArgs& args);
u32 MLGetEthernetStats(const MLGetArgs& args);
u32 MLGetAtom28(const MLGetArgs& args);
u32 MLGetAppleTalkStats(const MLGetArgs& args);
u32 MLGetAppleTalkStats2(const MLGetArgs& args);

// Activity log, serial ports and the maker's groups.
u32 MLGetActivityLog(const MLGetArgs& args);
u32 MLClearActivityLog(const MLDeleteEntryArgs& args);
u32 MLGetAtom32(const MLGetArgs& args);
u32 MLGetRs232(const MLGetArgs& args);
u32 MLGetAtom47(const MLGetArgs& args);

// Device user table.
u32 MLUserTableGetEntry(const MLGetArgs& args);
u32 MLUserTableGetNextEntry(const MLGetArgs& args);
u32 MLUserTableGetExactEntry(const MLGetArgs& args);
u32 MLUserTableSetEntry(const MLSetEntryArgs& args);
u32 MLUserTableDeleteEntry(const MLDeleteEntryArgs& args);

// Get Info pages, the maker's tables, IP routes and zones.
u32 MLGetProtocolStates(const MLGetArgs& args);
u32 MLGetPortConfigs(const MLGetArgs& args);
u32 MLGetPortSessions(const MLGetArgs& args);
u32 MLGetModemStatus(const MLGetArgs& args);
u32 MLGetAtom30(const MLGetArgs& args);
u32 MLGetAtom53(const MLGetArgs& args);
u32 MLGetAtom54(const MLGetArgs& args);
u32 MLGetIpRoutes(const MLGetArgs& args);
u32 MLGetZoneList(const MLGetArgs& args);

// Port records and the first-generation configuration image.
void MLPortRowsClear(u16 n, void* buffer);
u32 MLGetPortRows(const MLGetArgs& args);
u32 MLGetLegacyConfig(const MLGetArgs& args);
u32 MLSetLegacyConfig(const MLSetArgs& args);

// IPX routes and the router's own addresses.
u32 MLGetIpxRoutes(const MLGetArgs& args);
u32 MLGetAddresses(const MLGetArgs& args);
u32 MLGetAppleTalkRoutes(const MLGetArgs& args);
u32 MLGetAtom29(const MLGetArgs& args);

struct MLHandlerInstaller;
void MLInstallStatsHandlers(const MLHandlerInstaller& install);
void MLInstallLogHandlers(const MLHandlerInstaller& install);
void MLInstallUserTableHandlers(const MLHandlerInstaller& install);
void MLInstallInfoHandlers(const MLHandlerInstaller& install);
void MLInstallPortHandlers(const MLHandlerInstaller& install);
void MLInstallRouteHandlers(const MLHandlerInstaller& install);
void MLInstallAppleTalkHandlers(const MLHandlerInstaller& install);
void MLInstallEnt463Handlers(const MLHandlerInstaller& install);
