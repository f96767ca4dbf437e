/*
 * Checks exitStatusText, which writes codes up to 65535 in decimal and larger ones in lowercase
 * hexadecimal with a 0x prefix and no leading zeros.
 */
#include <gtest/gtest.h>

#include "platform/exit_status.h"

namespace {

TEST(ExitStatusText, IsDecimalBelow65536AndHexadecimalFromThere) {
  EXPECT_EQ(exitStatusText(1), "exit status 1");
  EXPECT_EQ(exitStatusText(65535), "exit status 65535");
  EXPECT_EQ(exitStatusText(65536), "exit status 0x10000");
  EXPECT_EQ(exitStatusText(0xC0000005u), "exit status 0xc0000005");
  EXPECT_EQ(exitStatusText(0xFFFFFFFFu), "exit status 0xffffffff");
}

}  // namespace
