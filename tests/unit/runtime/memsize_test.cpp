/*
 * Memory sizing: MemAvailable bounded by the cgroup limit, read from a
 * fake /proc and /sys tree for each case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "runtime/alloc.h"

namespace fs = std::filesystem;

class MemSize : public ::testing::Test
{
  protected:
    fs::path root;
    void SetUp() override
    {
        char tmpl[] = "/tmp/vqmemXXXXXX";
        root = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(root); }
    void files(const std::map<std::string, std::string> &contents)
    {
        for (auto &[path, text] : contents) {
            fs::path p = root / path;
            fs::create_directories(p.parent_path());
            std::ofstream(p) << text;
        }
    }
    uword avail() { return physical_memory_at(root.c_str(), 1); }
    uword total() { return physical_memory_at(root.c_str(), 0); }
};

constexpr uword KB = 1024;
static const char *meminfo = "MemTotal:        8000000 kB\nMemFree:         1000000 kB\nMemAvailable:    6000000 kB\n"
                             "Buffers:           10000 kB\nCached:           200000 kB\n";

TEST_F(MemSize, MeminfoAlone)
{
    files({{"proc/meminfo", meminfo}});
    EXPECT_EQ(total(), 8000000 * KB);
    EXPECT_EQ(avail(), 6000000 * KB);
}

/* Kernels without MemAvailable: free memory and the page cache. */
TEST_F(MemSize, OldKernelsEstimateFromFreeAndCache)
{
    files({{"proc/meminfo", "MemTotal: 8000000 kB\nMemFree: 1000000 kB\nBuffers: 10000 kB\nCached: 200000 kB\n"}});
    EXPECT_EQ(avail(), 1210000 * KB);
}

TEST_F(MemSize, UnreadableMeansUnknown)
{
    EXPECT_EQ(avail(), 0u);
    files({{"proc/meminfo", "MemFree: 10 kB\n"}});
    EXPECT_EQ(total(), 0u);
}

/* Version 2: the limit bounds the total, the headroom the available
   memory; "max" is no limit; a limit above the process's cgroup counts. */
TEST_F(MemSize, CgroupVersion2)
{
    files({{"proc/meminfo", meminfo},
           {"proc/self/cgroup", "0::/app/worker\n"},
           {"sys/fs/cgroup/cgroup.controllers", "memory\n"},
           {"sys/fs/cgroup/app/worker/memory.max", "max\n"},
           {"sys/fs/cgroup/app/memory.max", "2147483648\n"},
           {"sys/fs/cgroup/app/memory.current", "536870912\n"}});
    EXPECT_EQ(total(), 2147483648u);
    EXPECT_EQ(avail(), 2147483648u - 536870912u);

    /* The tighter of two limits on the way up wins. */
    files({{"sys/fs/cgroup/app/worker/memory.max", "1073741824\n"},
           {"sys/fs/cgroup/app/worker/memory.current", "1000000000\n"}});
    EXPECT_EQ(total(), 1073741824u);
    EXPECT_EQ(avail(), 73741824u);

    /* Usage above the limit leaves nothing. */
    files({{"sys/fs/cgroup/app/worker/memory.current", "2000000000\n"}});
    EXPECT_EQ(avail(), 0u);
}

/* A container sees its own cgroup at the mount's root, under a path that
   does not exist there. */
TEST_F(MemSize, CgroupPathHiddenByTheContainer)
{
    files({{"proc/meminfo", meminfo},
           {"proc/self/cgroup", "0::/system.slice/docker-abc.scope\n"},
           {"sys/fs/cgroup/cgroup.controllers", "memory\n"},
           {"sys/fs/cgroup/memory.max", "4294967296\n"},
           {"sys/fs/cgroup/memory.current", "294967296\n"}});
    EXPECT_EQ(total(), 4294967296u);
    EXPECT_EQ(avail(), 4000000000u);
}

/* Version 1 (and hybrid systems): the memory controller's own tree; its
   "unlimited" value is no limit. */
TEST_F(MemSize, CgroupVersion1)
{
    files({{"proc/meminfo", meminfo},
           {"proc/self/cgroup", "5:cpu,cpuacct:/\n4:memory:/jobs/42\n0::/\n"},
           {"sys/fs/cgroup/memory/jobs/42/memory.limit_in_bytes", "9223372036854771712\n"},
           {"sys/fs/cgroup/memory/jobs/42/memory.usage_in_bytes", "100\n"},
           {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", "3221225472\n"},
           {"sys/fs/cgroup/memory/jobs/memory.usage_in_bytes", "1073741824\n"}});
    EXPECT_EQ(total(), 3221225472u);
    EXPECT_EQ(avail(), 2147483648u);
}

/* A limit above the machine's memory changes nothing. */
TEST_F(MemSize, LimitAboveTheMachine)
{
    files({{"proc/meminfo", meminfo},
           {"proc/self/cgroup", "0::/\n"},
           {"sys/fs/cgroup/cgroup.controllers", "memory\n"},
           {"sys/fs/cgroup/memory.max", "68719476736\n"},
           {"sys/fs/cgroup/memory.current", "1000\n"}});
    EXPECT_EQ(total(), 8000000 * KB);
    EXPECT_EQ(avail(), 6000000 * KB);
}

TEST(MemSizeHere, ThisMachine)
{
    uword t = total_physical_memory(), a = physical_memory(1);
    EXPECT_GT(a, 0u);
    EXPECT_LE(a, t);
}
