// The tones the page asks the browser for: the error sound of a name entered
// empty is two eighth-note Gs of octave 2 at tempo 120, each 7/8 sound and
// 1/8 silence, on the machine's clock. Heard twice: in the page's own log of
// tones, and in the oscillators the page starts and stops, recorded here.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { GamePage, openSite } from './support/game_page.mjs';

let site;
before(async () => {
  site = await openSite();
});
after(async () => {
  await site?.close();
});

const kErrorHz = 396; // G of octave 2: 99 Hz in octave 0, doubled twice
const kNoteMs = 250; // an eighth note at tempo 120
const kSoundMs = (kNoteMs * 7) / 8;
// How far the oscillators may stray from the machine's clock (a few frames).
const kLateMs = 50;

// Installed before the page's script: every oscillator's pitch and the
// times (on its audio context's clock) it was asked to start and stop.
function recordOscillators() {
  window.oscillators = [];
  const start = OscillatorNode.prototype.start;
  const stop = OscillatorNode.prototype.stop;
  OscillatorNode.prototype.start = function (when = 0) {
    this.record = { frequencyHz: this.frequency.value, type: this.type, startS: Math.max(when, this.context.currentTime) };
    window.oscillators.push(this.record);
    return start.apply(this, arguments);
  };
  OscillatorNode.prototype.stop = function (when = 0) {
    if (this.record && this.record.stopS === undefined) this.record.stopS = Math.max(when, this.context.currentTime);
    return stop.apply(this, arguments);
  };
}

test('an empty name plays the error sound at its pitch and length', { timeout: 60000 }, async () => {
  const game = await GamePage.open(site, '', { waitForPlay: false });
  await game.page.evaluateOnNewDocument(recordOscillators);
  await game.page.goto(site.url('autostart=1'), { waitUntil: 'load' });
  await game.waitForState('playing');
  await game.skipTitle();
  await game.press('2');
  await game.waitFor((s) => s.text(12, 9, 24) === 'Enter name of player # 1', 'the first name prompt');
  const [before, oscillatorsBefore] = await game.page.evaluate(() => [
    window.quendarilo.tones.length,
    window.oscillators.length,
  ]);
  await game.press('Enter');
  await game.waitFor((s) => s.has('- Enter at least one letter! -'), 'the empty name refused');
  await game.page.waitForFunction((count) => window.quendarilo.tones.length >= count + 2, { timeout: 5000 }, before);
  const tones = await game.page.evaluate((count) => window.quendarilo.tones.slice(count), before);

  assert.equal(tones.length, 2, JSON.stringify(tones));
  for (const tone of tones) {
    assert.ok(Math.abs(tone.frequencyHz - kErrorHz) < 0.5, `a G of octave 2: ${JSON.stringify(tone)}`);
    assert.ok(Math.abs(tone.durationMs - kSoundMs) < 1, `7/8 of an eighth note: ${JSON.stringify(tone)}`);
  }
  assert.ok(Math.abs(tones[1].startMs - tones[0].startMs - kNoteMs) < 2, `one note apart: ${JSON.stringify(tones)}`);

  // What reached the browser: two square waves at that pitch, each at most
  // as long as its tone, a note apart. The page maps the machine's clock onto
  // the audio clock when it schedules (and cuts what is already late), so
  // lengths and starts keep to it within a few frames.
  await game.page.waitForFunction(
    (count) => window.oscillators.filter((o, index) => index >= count && o.stopS !== undefined).length >= 2,
    { timeout: 5000 },
    oscillatorsBefore,
  );
  const oscillators = await game.page.evaluate((count) => window.oscillators.slice(count), oscillatorsBefore);
  const heard = JSON.stringify(oscillators);
  assert.equal(oscillators.length, 2, heard);
  for (const oscillator of oscillators) {
    assert.equal(oscillator.type, 'square', heard);
    assert.ok(Math.abs(oscillator.frequencyHz - kErrorHz) < 0.5, heard);
    const soundMs = (oscillator.stopS - oscillator.startS) * 1000;
    assert.ok(soundMs <= kSoundMs + 1 && soundMs > kSoundMs - kLateMs, `sounds ${soundMs} ms: ${heard}`);
  }
  const apartMs = (oscillators[1].startS - oscillators[0].startS) * 1000;
  assert.ok(Math.abs(apartMs - kNoteMs) < kLateMs, `starts ${apartMs} ms apart: ${heard}`);
  // The message stays while the sound and the pause after it last, then the prompt comes back.
  await game.waitFor((s) => s.text(12, 9, 24) === 'Enter name of player # 1' && !s.has('at least one letter'), 'the prompt again');
  await game.page.close();
});
