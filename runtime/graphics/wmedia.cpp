/*
 * Media for WinPlayMedia.  The window system plays ".wav" files itself and
 * sends ".mid" files to its sequencer; here a WAVE file is read by our own
 * RIFF reader and played through ALSA on a detached thread, and a MIDI
 * file is played by the synthesiser program `fluidsynth`, started without
 * a shell with the file name as one argument.  Any other text would be a
 * command string for the media interpreter there; it is never run here,
 * as outside text could then open devices or record into files: it fails.
 */
#include <alsa/asoundlib.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "runtime/builtin.h"
#include "runtime/graphics/wmedia.h"
#include "runtime/sys/process.h"

/* The sound font given to the synthesiser: VEQENT_SOUNDFONT, else the
   General MIDI font Debian installs. */
static const char DefaultSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

static uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static unsigned le16(const unsigned char *p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

bool wav_parse(const unsigned char *buf, size_t n, wav_sound *out)
{
    if (n < 12 || std::memcmp(buf, "RIFF", 4) != 0 || std::memcmp(buf + 8, "WAVE", 4) != 0)
        return false;
    bool have_fmt = false;
    size_t pos = 12;
    while (n - pos >= 8) {
        const unsigned char *id = buf + pos;
        uint64_t size = le32(buf + pos + 4);
        pos += 8;
        uint64_t avail = n - pos;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (size < 16 || size > avail)
                return false;
            const unsigned char *f = buf + pos;
            out->format = le16(f);
            out->channels = le16(f + 2);
            out->rate = le32(f + 4);
            out->bits = le16(f + 14);
            /* The extensible form names its real format in its sub-format. */
            if (out->format == 0xFFFE && size >= 26)
                out->format = le16(f + 24);
            if (out->format != 1 && out->format != 3)
                return false;
            if (out->channels < 1 || out->channels > 8 || out->rate < 1 || out->rate > 768000)
                return false;
            bool bits_ok = out->format == 1
                ? (out->bits == 8 || out->bits == 16 || out->bits == 24 || out->bits == 32)
                : out->bits == 32;
            if (!bits_ok)
                return false;
            have_fmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!have_fmt)
                return false;
            uint64_t frame = uint64_t(out->channels) * (out->bits / 8);
            uint64_t take = size < avail ? size : avail;
            out->data = buf + pos;
            out->size = size_t(take - take % frame);
            return true;
        }
        if (size > avail)
            return false;
        pos += size_t(size) + (size & 1);
        if (pos > n)
            return false;
    }
    return false;
}

static snd_pcm_format_t alsa_format(const wav_sound &s)
{
    if (s.format == 3)
        return SND_PCM_FORMAT_FLOAT_LE;
    switch (s.bits) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    default:
        return SND_PCM_FORMAT_S32_LE;
    }
}

/* On the sound's own thread: nothing here touches the program's values.
   A missing file, a sound we cannot read or no sound device plays
   nothing, as the platform's asynchronous sound call reports nothing. */
static void play_sound_file(std::string path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::vector<unsigned char> buf;
    unsigned char chunk[65536];
    for (;;) {
        ssize_t r = read(fd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        /* A sound is held in memory whole; refuse what no sound needs. */
        if (buf.size() + size_t(r) > (size_t(1) << 30)) {
            close(fd);
            return;
        }
        buf.insert(buf.end(), chunk, chunk + r);
    }
    close(fd);
    wav_sound s;
    if (!wav_parse(buf.data(), buf.size(), &s))
        return;
    snd_pcm_t *pcm;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return;
    if (snd_pcm_set_params(pcm, alsa_format(s), SND_PCM_ACCESS_RW_INTERLEAVED, s.channels, s.rate, 1, 500000) == 0) {
        size_t frame = size_t(s.channels) * (s.bits / 8);
        snd_pcm_uframes_t left = s.size / frame;
        const unsigned char *p = s.data;
        while (left > 0) {
            snd_pcm_sframes_t w = snd_pcm_writei(pcm, p, left);
            if (w < 0) {
                if (snd_pcm_recover(pcm, int(w), 1) < 0)
                    break;
                continue;
            }
            left -= snd_pcm_uframes_t(w);
            p += size_t(w) * frame;
        }
        snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
}

namespace {
std::mutex media_lock;
std::vector<pid_t> synth_children;
}

/* The synthesiser reads options from words that begin with '-', so such a
   file name is given as a path in the current directory. */
static int playMIDIfile(const std::string &file)
{
    std::string synth;
    if (!find_program("fluidsynth", &synth))
        return Failed;
    const char *font = getenv("VEQENT_SOUNDFONT");
    if (font == nullptr || *font == '\0')
        font = DefaultSoundFont;
    std::string name = file[0] == '-' ? "./" + file : file;
    std::vector<std::string> words = {"fluidsynth", "-i", "-n", "-q"};
    if (access(font, R_OK) == 0)
        words.push_back(font);
    words.push_back(name);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int nul = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nul < 0)
        return Failed;
    int fds[3] = {nul, nul, nul};
    pid_t pid = spawn_child(synth.c_str(), argv.data(), fds);
    close(nul);
    if (pid < 0)
        return Failed;
    /* Its status is ours: a wait for any child never answers it. */
    note_child(pid, Child_Pipe);
    std::lock_guard<std::mutex> g(media_lock);
    synth_children.push_back(pid);
    return Succeeded;
}

static bool contains(const std::string &s, const char *a, const char *b)
{
    return s.find(a) != std::string::npos || s.find(b) != std::string::npos;
}

int playmedia(struct wbinding *, const char *text, size_t len)
{
    std::string s(text, len);
    if (s.find('\0') != std::string::npos)
        return Failed;
    if (contains(s, ".wav", ".WAV")) {
        try {
            std::thread(play_sound_file, s).detach();
        } catch (const std::system_error &) {
            return Failed;
        }
        return Succeeded;
    }
    if (contains(s, ".mid", ".MID") || contains(s, ".rmi", ".RMI"))
        return playMIDIfile(s);
    return Failed;
}

void media_poll()
{
    std::lock_guard<std::mutex> g(media_lock);
    for (size_t i = 0; i < synth_children.size();) {
        int st;
        if (wait_child(synth_children[i], WNOHANG, &st) != 0) {
            synth_children.erase(synth_children.begin() + long(i));
            continue;
        }
        i++;
    }
}

void media_close_all()
{
    std::lock_guard<std::mutex> g(media_lock);
    for (pid_t pid : synth_children) {
        kill(pid, SIGTERM);
        int st;
        wait_child(pid, 0, &st);
    }
    synth_children.clear();
}
