# The sound device is ALSA's null device of a configuration of our own;
# the synthesiser is a stand-in that shows the words it was given.
export HOME=$PWD VEQENT_WINSYS=null
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >.asoundrc
mkdir -p stub
cat >stub/fluidsynth <<'SH'
#!/bin/sh
for a in "$@"; do echo "arg: $a"; done >synth.args
echo $$ >synth.pid.tmp && mv synth.pid.tmp synth.pid
SH
chmod +x stub/fluidsynth
python3 -c '
import wave
w = wave.open("beep.WAV", "wb")
w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(bytes(3200))
w.close()'
"$QENTT" -s "$SRC" || exit 1
PATH=$PWD/stub:$PATH VEQENT_SOUNDFONT=$PWD/beep.WAV ./"$NAME"
echo "status $?"
sed "s|$PWD|.|" synth.args
