// A browser seat's key round trip: a game hosted from a terminal (the real
// program in a pty, its private broker on loopback), seat 2 taken by opening
// its link in headless Chromium; at seat 2's own name prompt each key, a
// letter and a backspace in turn, is timed from the key's press until the
// seat's own screen shows it (or shows it gone): the key goes to the host
// through nats.ws and the broker, the host's game echoes it, and the changed
// cells come back the same way. Timed on the page's own clock: from the key
// event's time stamp to the change of the screen's text, which the page makes
// as it draws the frame.
//   QUENDARILO_HOST_PROGRAM=build/.../quendarilo node bench/browser/seat.mjs SITE_FOLDER [keys]
import { statSync } from 'node:fs';
import { GamePage, openSite } from '../../tests/browser/support/game_page.mjs';
import { hostGame } from '../../tests/browser/support/hosted_game.mjs';

const [site, keysArg] = process.argv.slice(2);
if (!site || !statSync(site, { throwIfNoEntry: false })?.isDirectory() || !process.env.QUENDARILO_HOST_PROGRAM) {
  console.error('usage: QUENDARILO_HOST_PROGRAM=PROGRAM node bench/browser/seat.mjs SITE_FOLDER [keys]');
  process.exit(2);
}
process.env.QUENDARILO_WEB_SITE = site;
const keys = Number(keysArg ?? 200);
// The host holds back a device that sends more than ten keys in half a second.
const kGapMs = 60;

const percentile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1)))];
const row = (measure, goal, measured, met) => console.log(`| ${measure} | ${goal} | ${measured} | ${met ? 'met' : 'missed'} |`);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const opened = await openSite();
let host;
try {
  host = await hostGame(opened.server.origin, ['--computer', '2']);
  const page = await opened.browser.newPage();
  const seat = new GamePage(page);
  await page.goto(host.links.seats[2], { waitUntil: 'load' });
  host.type('\r');
  const shows = (text) => page.waitForFunction((want) => window.quendarilo.text().includes(want),
    { timeout: 20000, polling: 'mutation' }, text);
  await shows('PLAYERS');
  host.type('4');
  await shows('Enter name of player # 1');
  host.type('ANN\r');
  await shows('Enter name of player # 2');
  // The name field: the row of the prompt's answer, as the screen text has it.
  const field = () => page.evaluate(() => window.quendarilo.text().split('\n')[13]);
  const empty = await field();
  await page.evaluate(() => {
    window.benchTimes = [];
    document.addEventListener('keydown', (event) => { window.benchDown = event.timeStamp; }, true);
    new MutationObserver(() => {
      if (window.benchDown !== undefined) window.benchTimes.push(performance.now() - window.benchDown);
      window.benchDown = undefined;
    }).observe(document.getElementById('screen-text'), { childList: true, characterData: true, subtree: true });
  });
  for (let count = 0; count < keys; ++count) {
    const typing = count % 2 === 0;
    const before = await field();
    await page.keyboard.press(typing ? 'B' : 'Backspace');
    await page.waitForFunction((was) => window.quendarilo.text().split('\n')[13] !== was,
      { timeout: 5000, polling: 'mutation' }, before);
    await pause(kGapMs);
  }
  const times = await page.evaluate(() => window.benchTimes);
  if (times.length !== keys) throw new Error(`${times.length} changes of the screen for ${keys} keys`);
  if ((await field()) !== empty) throw new Error('the name field did not come back empty');
  times.sort((a, b) => a - b);
  const median = percentile(times, 0.5);
  const p99 = percentile(times, 0.99);
  row('browser seat key round trip, its name prompt (a letter, a backspace)', 'median under 20 ms, 99th under 100 ms',
    `median ${median.toFixed(2)} ms, 90th ${percentile(times, 0.9).toFixed(2)} ms, 99th ${p99.toFixed(2)} ms, ` +
    `worst ${times.at(-1).toFixed(2)} ms (${keys} keys)`, median < 20 && p99 < 100);
} finally {
  await host?.stop();
  await opened.close();
}
