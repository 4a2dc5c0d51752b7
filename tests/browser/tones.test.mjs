// The tones the page asks the browser for: the error sound of a name entered
// empty is two eighth-note Gs of octave 2 at tempo 120, each 7/8 sound and
// 1/8 silence, on the machine's clock.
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

test('an empty name plays the error sound at its pitch and length', { timeout: 60000 }, async () => {
  const game = await GamePage.open(site, 'autostart=1');
  await game.skipTitle();
  await game.press('2');
  await game.waitFor((s) => s.text(12, 9, 24) === 'Enter name of player # 1', 'the first name prompt');
  const before = await game.page.evaluate(() => window.quendarilo.tones.length);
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
  // The message stays while the sound and the pause after it last, then the prompt comes back.
  await game.waitFor((s) => s.text(12, 9, 24) === 'Enter name of player # 1' && !s.has('at least one letter'), 'the prompt again');
  await game.page.close();
});
