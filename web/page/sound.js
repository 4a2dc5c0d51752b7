// The game's tones: WebAudio square waves started at the machine's times
// (performance.now()). The audio context starts on a gesture, as browsers
// want, and is suspended a while after the last tone so that it costs
// nothing at rest.
const sound = (() => {
  const { exposed } = shared;

  const AUDIO_REST_MS = 1000;  // the audio is suspended after this long without a tone
  const VOLUME = 0.08;
  const TONES_KEPT = 10000;  // the record of tones drops its older half past this

  let audio = null;
  let gain = null;
  const sounding = new Set();
  let restTimer = 0;

  // On the panel's Play or Go on: a gesture.
  function startAudio() {
    if (audio || !window.AudioContext) return;
    audio = new AudioContext();
    gain = audio.createGain();
    gain.gain.value = VOLUME;
    gain.connect(audio.destination);
    // Started by a gesture, it rests until the first tone.
    restAudioWhenQuiet();
  }

  // A key press is a gesture too: the audio may start on it (after an
  // automatic start, or when the browser refused it before).
  function wakeAudio() {
    if (!audio) startAudio();
  }

  // The audio context's state: 'none' before the first gesture, then
  // 'running' while tones sound and 'suspended' at rest.
  function audioState() {
    return audio ? audio.state : 'none';
  }

  function tone(frequencyHz, startMs, durationMs) {
    exposed.tones.push({ frequencyHz, startMs, durationMs });
    if (exposed.tones.length > TONES_KEPT) exposed.tones.splice(0, TONES_KEPT / 2);
    if (!audio) return;
    const now = performance.now();
    const lateMs = Math.max(0, now - startMs);
    const lengthMs = durationMs - lateMs;
    if (lengthMs <= 0) return;
    if (audio.state !== 'running') audio.resume();
    if (restTimer) clearTimeout(restTimer);
    restTimer = 0;
    const when = audio.currentTime + Math.max(0, startMs - now) / 1000;
    const oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = frequencyHz;
    oscillator.connect(gain);
    oscillator.start(when);
    oscillator.stop(when + lengthMs / 1000);
    sounding.add(oscillator);
    oscillator.onended = () => {
      sounding.delete(oscillator);
      oscillator.disconnect();
      restAudioWhenQuiet();
    };
  }

  function restAudioWhenQuiet() {
    if (sounding.size > 0 || restTimer) return;
    restTimer = setTimeout(() => {
      restTimer = 0;
      if (sounding.size === 0 && audio && audio.state === 'running') audio.suspend();
    }, AUDIO_REST_MS);
  }

  function stopTones() {
    for (const oscillator of sounding) oscillator.stop();
  }

  return { startAudio, wakeAudio, audioState, tone, stopTones };
})();
