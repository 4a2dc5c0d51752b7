// A seat of a game hosted from a terminal, taken in the browser by opening
// its join link: the real host program in a pty with its own broker, the
// page in Chromium reaching the broker through nats.ws.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cp, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { GamePage, Screen, openSite, siteFolder } from './support/game_page.mjs';
import { hostGame } from './support/hosted_game.mjs';
import { serveFolder } from './support/server.mjs';

let site;
let host;
before(async () => {
  site = await openSite();
  host = await hostGame(site.server.origin);
});
after(async () => {
  await host?.stop();
  await site?.close();
});

const kQuietMs = 1500;  // how long a refused key is given to show (it must not)
const namePrompt = (player) => (s) => s.text(12, 9, 24) === `Enter name of player # ${player}` && s.text(14, 9, 1) === ">";

async function openLink(link) {
  const page = await site.browser.newPage();
  const game = new GamePage(page);
  page.on('pageerror', (error) => game.errors.push(String(error)));
  await page.goto(link, { waitUntil: 'load' });
  return game;
}

async function status(game) {
  return game.page.$eval('#status', (element) => element.textContent);
}

// Waits for the seat's connection to come to `state`; says where it stands if
// it does not. (Polled by time: a page behind another gets no animation frames.)
async function connection(game, state, timeoutMs = 15000) {
  try {
    await game.page.waitForFunction((want) => window.quendarilo.network === want, { timeout: timeoutMs, polling: 50 },
      state);
  } catch (error) {
    const now = await game.page.evaluate(() => [window.quendarilo.network, window.quendarilo.state, document.getElementById('message').textContent]);
    throw new Error(`the seat's connection is ${now}, not ${state}: "${await status(game)}" (${error}); the host printed:\n` +
      host.output().slice(-300));
  }
}

// The two pages show the same screen, the first one's as `condition` wants.
async function sameScreen(first, second, condition, what) {
  const screen = await first.waitFor(condition, what);
  await second.waitFor((s) => s.toString() === screen.toString(), `the other page to show ${what} too`);
  return screen;
}

// Waits a while and checks the screen stayed as it was.
async function staysUnchanged(game, before, what) {
  await new Promise((resolve) => setTimeout(resolve, kQuietMs));
  assert.equal((await game.screen()).toString(), before.toString(), what);
}

test('a seat and a watcher in the browser play a game hosted from a terminal', { timeout: 240000 }, async () => {
  host.type('\r');
  const seat = await openLink(host.links.seats[2]);
  const watcher = await openLink(host.links.watch);

  // The link's secret leaves the address bar; the status line says whose seat it is.
  for (const [game, line] of [[seat, 'Player 2 of a hosted game.'], [watcher, 'Watching a hosted game.']]) {
    await connection(game, 'joined');
    assert.equal(new URL(game.page.url()).hash, '');
    assert.equal(await status(game), `${line} LAN game: not encrypted.`);
    assert.equal(await game.page.$eval('#start-panel', (element) => element.hidden), true);
    assert.equal(await game.page.$eval('#log-panel', (element) => element.hidden), false);
  }

  // The host's keyboard passes the title and asks for two players.
  await sameScreen(seat, watcher, (s) => s.rows.some((row) => row.trim() !== ''), 'the title');
  host.type('x');
  await sameScreen(seat, watcher, (s) => s.text(13, 9, 24) === 'How many PLAYERS  (2-4)?', 'the count question');
  host.type('2');

  // Player 1's name is the host's to type: the seat's keys are refused.
  const hostsPrompt = await sameScreen(seat, watcher, namePrompt(1), "player 1's name prompt");
  await seat.type('ZED');
  await staysUnchanged(watcher, hostsPrompt, "the seat's keys at the host's prompt");
  host.type('ann\r');

  // Player 2's name is the seat's; a watcher cannot type it.
  const seatsPrompt = await sameScreen(seat, watcher, namePrompt(2), "player 2's name prompt");
  await watcher.type('W');
  await watcher.press('Enter');
  await staysUnchanged(seat, seatsPrompt, "a watcher's keys");
  assert.equal(await seat.page.evaluate(() => window.quendarilo.cursor?.row), 14);
  await seat.type('bob');
  await seat.press('Enter');

  // The sound switches are this device's own: F3 silences the seat's page only.
  await seat.press('F3');
  await seat.page.waitForFunction(() => document.getElementById('log-panel').lastElementChild?.textContent ===
    'Sound off on this device.', { timeout: 5000, polling: 50 });
  const tonesBefore = await Promise.all([seat, watcher].map((game) => game.page.evaluate(() => window.quendarilo.tones.length)));

  // The roll-off: each rolls at their own prompt, the seat in the browser.
  let seatRolled = false;
  for (;;) {
    const screen = await sameScreen(seat, watcher, (s) => /(ANN|BOB)'S +Roll!/.test(s.row(21)), 'a roll prompt');
    if (screen.text(1, 1, 1) === '\u250C' && screen.rowHas(23, '<Press any key>') && seatRolled) break;
    const seen = screen.toString();
    if (screen.rowHas(21, "BOB'S")) {
      await seat.press(' ');
      seatRolled = true;
    } else {
      host.type(' ');
    }
    await watcher.waitFor((s) => s.toString() !== seen, 'the roll to be taken');
  }

  const tonesAfter = await Promise.all([seat, watcher].map((game) => game.page.evaluate(() => window.quendarilo.tones.length)));
  assert.equal(tonesAfter[0], tonesBefore[0], 'the silenced seat sounded tones');
  assert.ok(tonesAfter[1] > tonesBefore[1], 'the watcher heard no tones of the roll-off');

  // A reload takes the seat again, with the same screen.
  const shown = await watcher.screen();
  await seat.page.reload({ waitUntil: 'load' });
  await connection(seat, 'joined');
  await seat.waitFor((s) => s.toString() === shown.toString(), 'the same screen after a reload');
  assert.equal(await status(seat), 'Player 2 of a hosted game. LAN game: not encrypted.');

  assert.deepEqual(seat.errors, []);
  assert.deepEqual(watcher.errors, []);
  await seat.page.close();
  await watcher.page.close();
});

test("the seat's decoder refuses bad messages whole, and the screen stays", { timeout: 60000 }, async () => {
  const watcher = await openLink(host.links.watch);
  await watcher.page.waitForFunction(() => window.quendarilo.received.accepted > 0, { timeout: 15000, polling: 50 });
  const shown = new Screen(await watcher.page.evaluate(() => window.quendarilo.text()));
  const before = await watcher.page.evaluate(() => window.quendarilo.received.refused);
  let random = 7;
  const noise = Array.from({ length: 300 }, () => (random = (random * 1103515245 + 12345) % 2147483648) % 256);
  const hostile = [
    [],
    noise,
    [2, 4, 1, 0, 65],  // another version
    [1, 1, 0, 0, 0],  // a screen cut short
    [1, 4, 5, 0, 65, 66],  // a log line shorter than it says
    [1, 4, 1, 0, 65, 66],  // and longer
    [1, 9, 0],  // no such kind
    [1, 2, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0],  // changes out of step
    [1, 2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0xff, 0xff, 1, 0, 65, 65, 7],  // a run past the screen's end
  ];
  for (const bytes of hostile) await watcher.page.evaluate((b) => window.quendarilo.deliver(b), bytes);
  await watcher.page.waitForFunction((want) => window.quendarilo.received.refused >= want, { timeout: 10000, polling: 50 },
    before + hostile.length);
  // The whole screen asked for after the gap is the same screen.
  await staysUnchanged(watcher, shown, 'the screen after bad messages');
  const logged = await watcher.page.$eval('#log-panel', (element) => [...element.children].map((line) => line.textContent));
  assert.equal(logged.filter((line) => line === 'A' || line === 'AB').length, 0, 'a bad log line was shown');
  assert.deepEqual(watcher.errors, []);
  await watcher.page.close();
});

// A seat's key in its text form (nkey.h) that no broker knows: the prefix
// of a user seed, 32 bytes, and the CRC-16/XMODEM, in base32.
function unknownSeed() {
  const bytes = [0x95, 0x00, ...Array.from({ length: 32 }, (_, i) => (i * 37 + 11) % 256)];
  let crc = 0;
  for (const byte of bytes) {
    crc ^= byte << 8;
    for (let bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
  }
  bytes.push(crc & 0xff, crc >> 8);
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let text = '';
  let buffer = 0;
  let bits = 0;
  for (const byte of bytes) {
    buffer = ((buffer << 8) | byte) & 0xfff;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      text += alphabet[(buffer >> bits) & 31];
    }
  }
  if (bits > 0) text += alphabet[(buffer << (5 - bits)) & 31];
  return text;
}

// The seat 2 link with some of its fields replaced, on `origin`.
function linkWith(fields, origin = site.server.origin) {
  const fragment = new URLSearchParams(new URL(host.links.seats[2]).hash.slice(1));
  for (const [name, value] of Object.entries(fields)) fragment.set(name, value);
  return `${origin}/#${fragment}`;
}

test('a link that cannot take a seat says why in one line', { timeout: 90000 }, async () => {
  const bad = await openLink(linkWith({ game: 'notagame' }));
  await bad.waitForState('error');
  assert.equal(await bad.page.$eval('#message', (element) => element.textContent),
    "The link's game is not a game id (26 letters a-z and digits 2-7).");
  assert.equal(new URL(bad.page.url()).hash, '');
  // Refused, it is forgotten: a reload is a game of this page's own.
  await bad.page.reload({ waitUntil: 'load' });
  await bad.page.waitForFunction(() => !document.getElementById('start-panel').hidden, { timeout: 15000, polling: 50 });
  await bad.page.close();

  const failures = [
    [linkWith({ key: unknownSeed() }), "The game's server refused this seat's key"],
    [linkWith({ ws: 'ws://127.0.0.1:1' }), "The game's server cannot be reached"],
  ];
  // A page built without nats.ws.
  const folder = await mkdtemp(path.join(tmpdir(), 'quendarilo-site-'));
  const plainSite = await cp(siteFolder(), folder, { recursive: true })
    .then(() => rm(path.join(folder, 'nats.js')))
    .then(() => serveFolder(folder));
  failures.push([linkWith({}, plainSite.origin), 'This page cannot join a game']);
  try {
    for (const [link, line] of failures) {
      const game = await openLink(link);
      await connection(game, 'failed', 20000);
      const shown = await status(game);
      assert.ok(shown.startsWith(line), `the status line says: ${shown}`);
      assert.deepEqual(game.errors, []);
      await game.page.close();
    }
  } finally {
    await plainSite.close();
    await rm(folder, { recursive: true, force: true });
  }
});

test('a seat hears when the host leaves the game', { timeout: 60000 }, async () => {
  const watcher = await openLink(host.links.watch);
  await watcher.page.waitForFunction(() => window.quendarilo.received.accepted > 0, { timeout: 15000, polling: 50 });
  // F10 on the host's keyboard, and yes to quitting.
  host.type('\x1b[21~');
  await watcher.waitFor((s) => s.has('Quit  (Y/N)?'), 'the quit question');
  host.type('y');
  // The game's goodbye waits for a key or two.
  const deadline = Date.now() + 15000;
  while ((await watcher.page.evaluate(() => window.quendarilo.network)) !== 'left' && Date.now() < deadline) {
    host.type(' ');
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  const goodbye = await watcher.screen();
  await connection(watcher, 'left');
  // The last screen stays in view, and the host's program has ended.
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal((await watcher.screen()).toString(), goodbye.toString());
  assert.equal(host.running(), false);
  assert.equal(await status(watcher), 'The host has left the game.');
  assert.equal(await watcher.page.evaluate(() => window.quendarilo.state), 'ended');
  await watcher.page.close();
});
