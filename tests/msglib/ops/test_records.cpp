// The one records header gives every record the device operations deliver.
#include "msglib/records.h"

#include <gtest/gtest.h>

TEST(Records, OneHeaderHoldsEveryRecord)
{
    EXPECT_EQ(sizeof(ActivityRecord), 360u);
    EXPECT_EQ(sizeof(UserTableEntry), 142u);
    EXPECT_EQ(sizeof(EthernetStatsRecord), 112u);
}
