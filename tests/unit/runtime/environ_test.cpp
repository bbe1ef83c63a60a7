// The environment lookups of the system interface: a value must fit the
// caller's buffer with its NUL, absent and too long are told apart by
// errno, and a name is matched as a whole entry name, not as a prefix.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <gtest/gtest.h>

#include "runtime/sys/fileio.h"

TEST(Environ, GetenvRFitsOrSaysWhy)
{
    setenv("VQ_ENV_FOUR", "abcd", 1);
    char buf[8];
    errno = 0;
    EXPECT_EQ(getenv_r("VQ_ENV_FOUR", buf, 4), -1);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(getenv_r("VQ_ENV_FOUR", buf, 5), 0);
    EXPECT_STREQ(buf, "abcd");
    unsetenv("VQ_ENV_ABSENT");
    EXPECT_EQ(getenv_r("VQ_ENV_ABSENT", buf, sizeof buf), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(Environ, WholeNamesOnly)
{
    setenv("VQ_ENV_PREFIXED", "long", 1);
    unsetenv("VQ_ENV_PREFIX");
    int index = -1;
    EXPECT_EQ(find_env_entry("VQ_ENV_PREFIX", &index), nullptr);
    char *v = find_env_entry("VQ_ENV_PREFIXED", &index);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "long");
}

TEST(Environ, ProgramWideLookupRefusesOverlongValues)
{
    setenv("VQ_ENV_LONG", std::string(1535, 'x').c_str(), 1);
    ASSERT_NE(prog_getenv("VQ_ENV_LONG"), nullptr);
    EXPECT_EQ(std::strlen(prog_getenv("VQ_ENV_LONG")), 1535u);
    setenv("VQ_ENV_LONG", std::string(1536, 'x').c_str(), 1);
    EXPECT_EQ(prog_getenv("VQ_ENV_LONG"), nullptr);
}
