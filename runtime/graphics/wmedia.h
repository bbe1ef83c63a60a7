/*
 * Sounds and MIDI files played for WinPlayMedia.  A sound is read and
 * played on a thread of its own so that the program goes on at once; a
 * MIDI file is handed to a synthesiser program, a child that the message
 * loop reaps when it ends (the media notice) and that the end of the
 * program stops.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WMEDIA_H
#define VEQENT_RUNTIME_GRAPHICS_WMEDIA_H

#include <cstddef>
#include <cstdint>

struct wbinding;

/* A sound of a RIFF WAVE file: interleaved frames as stored. */
struct wav_sound {
    unsigned format;   /* 1 integer PCM, 3 IEEE float */
    unsigned channels, rate, bits;
    const unsigned char *data;   /* within the buffer parsed */
    size_t size;                 /* whole frames only */
};

/* Parse a WAVE file held in memory; false for anything that is not a
   playable PCM or float sound.  Every chunk is checked against the
   buffer; a data chunk cut short by the end of the file plays what there
   is. */
bool wav_parse(const unsigned char *buf, size_t n, wav_sound *out);

/* Play a sound file, a MIDI file, or refuse: Succeeded or Failed. */
int playmedia(struct wbinding *w, const char *text, size_t len);

/* Reap the synthesiser children that ended (from the message loop). */
void media_poll();
/* Stop and reap every synthesiser child (at the end of the program). */
void media_close_all();

#endif
