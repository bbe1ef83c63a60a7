// What the translator writes to standard error (or output) during a test,
// and a scratch directory for the files a test translates.
//
// The capture goes into an anonymous file in memory rather than a named
// temporary file: a test that captures thousands of times must not fail, or
// litter, because /tmp is full, shared with parallel runs or short of
// descriptors.
#ifndef VEQENT_TESTS_UNIT_TRANSLATOR_CAPTURE_H
#define VEQENT_TESTS_UNIT_TRANSLATOR_CAPTURE_H

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Redirects one standard stream from construction until text() (or the
// end of the object), and answers what was written meanwhile.
class Capture {
public:
    explicit Capture(FILE *stream) : stream_(stream), fd_(fileno(stream))
    {
        std::fflush(stream_);
        mem_ = memfd_create("capture", 0);
        saved_ = dup(fd_);
        if (mem_ < 0 || saved_ < 0 || dup2(mem_, fd_) < 0)
            ADD_FAILURE() << "cannot capture descriptor " << fd_;
    }
    ~Capture() { text(); }
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    std::string text()
    {
        if (saved_ < 0)
            return got_;
        std::fflush(stream_);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; mem_ >= 0 && (n = pread(mem_, buf, sizeof buf, at)) > 0; at += n)
            got_.append(buf, static_cast<size_t>(n));
        if (mem_ >= 0)
            close(mem_);
        mem_ = -1;
        return got_;
    }

private:
    FILE *stream_;
    int fd_;
    int mem_ = -1;
    int saved_ = -1;
    std::string got_;
};

// A read-write stream on an anonymous file in memory, for output a test
// reads back (null when none can be made).
inline FILE *memory_file()
{
    int fd = memfd_create("stream", 0);
    FILE *f = fd < 0 ? nullptr : fdopen(fd, "w+b");
    if (f == nullptr && fd >= 0)
        close(fd);
    return f;
}

// A directory of this test program's own, made on first use (under TMPDIR,
// else /tmp, else the current directory) and removed with what it holds when
// the program ends.
inline const std::string &scratch_dir()
{
    struct Dir {
        std::string path;
        Dir()
        {
            const char *t = std::getenv("TMPDIR");
            for (std::string base : {std::string(t != nullptr && *t != '\0' ? t : "/tmp"), std::string("/tmp"),
                                     std::filesystem::current_path().string()}) {
                std::string tmpl = base + "/vqunit.XXXXXX";
                if (mkdtemp(tmpl.data()) != nullptr) {
                    path = tmpl;
                    return;
                }
            }
            ADD_FAILURE() << "no scratch directory";
            path = ".";
        }
        ~Dir()
        {
            std::error_code ec;
            if (path != ".")
                std::filesystem::remove_all(path, ec);
        }
    };
    static Dir d;
    return d.path;
}

#endif
