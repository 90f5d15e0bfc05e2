// The library as its callers link it: the assembly installs the device operations and the
// document transfers, and the core reaches the transport through it.
#include <gtest/gtest.h>

#include "msglib/core/mlentry.h"
#include "msglib/mlapi.h"

TEST(Assembly, InstallsTheOperationsAndTheTransfers)
{
    const ML_GET_HANDLER none = static_cast<ML_GET_HANDLER>(&MLNotSupported);
    const ML_SET_HANDLER noSet = static_cast<ML_SET_HANDLER>(&MLNotSupported);
    // Without the driver IPX is not offered, but the tables are filled all the same.
    EXPECT_EQ(MLInit(ML_PROTOCOL_IPX), ML_ERR_PROTOCOL);
    struct Case {
        const char* what;
        u8 atom;
    } cases[] = {
        {"operating mode", ATOM_OPMODE},    {"port status", ATOM_PORT_STATUS}, {"activity log", ATOM_ACTIVITY_LOG},
        {"user list", ATOM_USER_LIST},      {"configuration", ATOM_CONFIG},    {"configuration file", ATOM_CONFIG_FILE},
    };
    for (const Case& c : cases) {
        EXPECT_NE(MLGetHandler(ML_REQ_GET, c.atom), none) << c.what;
    }
    EXPECT_NE(MLSetHandler(ATOM_CONFIG), noSet);
    EXPECT_NE(MLSetHandler(ATOM_OPMODE), noSet);
    MLShutdown();
}
