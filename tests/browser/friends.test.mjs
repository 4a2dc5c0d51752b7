// Play with friends: the page hosts the game in its own tab on the broker of
// a terminal host started with --lobby-file (the real program in a pty), a
// second browser (a process of its own) takes seat 2 with the page's link,
// and a terminal watches with the watch link.
// The lobby's key, handed to every page, lets in nothing but game creations.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { access, cp, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { GamePage, launchBrowser, siteFolder } from './support/game_page.mjs';
import { hostGame, joinFromTerminal } from './support/hosted_game.mjs';
import { serveFolder } from './support/server.mjs';

let folder;
let server;
let terminal;
let watcher;
const browsers = [];
before(async () => {
  // A copy of the site, so that the host's broker.json goes beside the page
  // served here and nowhere else.
  folder = await mkdtemp(path.join(tmpdir(), 'quendarilo-friends-'));
  await cp(siteFolder(), folder, { recursive: true });
  server = await serveFolder(folder);
  terminal = await hostGame(server.origin, ['--lobby-file', path.join(folder, 'broker.json')]);
  browsers.push(await launchBrowser(), await launchBrowser());
});
after(async () => {
  for (const browser of browsers) await browser.close().catch(() => {});
  await watcher?.stop();
  await terminal?.stop();
  await server?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

const namePrompt = (player) => (s) => s.text(12, 9, 24) === `Enter name of player # ${player}` && s.text(14, 9, 1) === '>';

async function open(browser, address) {
  const page = await browser.newPage();
  const game = new GamePage(page);
  page.on('pageerror', (error) => game.errors.push(String(error)));
  await page.goto(address, { waitUntil: 'load' });
  return game;
}

async function networkState(game, state, timeoutMs = 15000) {
  await game.page.waitForFunction((want) => window.quendarilo.network === want, { timeout: timeoutMs, polling: 50 },
    state);
}

// The two pages show the same screen, the first one's as `condition` wants.
async function sameScreen(first, second, condition, what) {
  const screen = await first.waitFor(condition, what);
  await second.waitFor((s) => s.toString() === screen.toString(), `the other page to show ${what} too`);
  return screen;
}

test('a tab hosts a game for friends and a second browser plays seat 2 with its link', { timeout: 280000 },
  async () => {
    const host = await open(browsers[0], `${server.origin}/`);
    await host.page.waitForSelector('#friends:not([hidden])', { timeout: 15000 });
    await host.waitForState('start');
    await host.page.click('#friends');
    await networkState(host, 'hosting');
    await host.page.waitForFunction(() => window.quendarilo.links.length === 4, { timeout: 15000, polling: 50 });

    // The links, as text with a copy button each, for seats 2-4 and a watcher.
    const rows = await host.page.$$eval('#friends-links li', (items) =>
      items.map((item) => [item.querySelector('span').textContent, item.querySelector('code').textContent,
        item.querySelector('button').textContent]));
    assert.deepEqual(rows.map((row) => row[0]), ['Player 2: ', 'Player 3: ', 'Player 4: ', 'Watch: ']);
    assert.ok(rows.every((row) => row[2] === 'Copy'));
    const links = rows.map((row) => row[1]);
    for (const [index, link] of links.entries()) {
      const fields = new URLSearchParams(new URL(link).hash.slice(1));
      assert.equal(fields.get('seat'), ['2', '3', '4', 'watch'][index]);
      assert.match(fields.get('ws'), /^ws:\/\/127\.0\.0\.1:\d+$/);
      assert.match(fields.get('nats'), /^nats:\/\/127\.0\.0\.1:\d+$/);
      assert.match(fields.get('key'), /^SU[A-Z2-7]{56}$/);
    }
    assert.equal(new Set(links.map((link) => new URLSearchParams(new URL(link).hash.slice(1)).get('game'))).size, 1);
    assert.ok((await host.page.$eval('#friends-line', (element) => element.textContent)).endsWith(
      'LAN game: not encrypted.'));
    // The terminal's own game has other links: the tab's game is its own.
    assert.ok(!links.includes(terminal.links.seats[2]));

    const seat = await open(browsers[1], links[0]);
    await networkState(seat, 'joined');

    // The tab's keyboard is player 1's.
    await host.skipTitle();
    await sameScreen(host, seat, (s) => s.text(13, 9, 24) === 'How many PLAYERS  (2-4)?', 'the count question');
    await host.press('2');
    await sameScreen(host, seat, namePrompt(1), "player 1's name prompt");
    await host.type('ann');
    await host.press('Enter');

    // Player 2's name is typed in the other browser; a terminal watches
    // with the watch link, and is shown the screen as it stands.
    await sameScreen(host, seat, namePrompt(2), "player 2's name prompt");
    watcher = joinFromTerminal(links[3]);
    const deadline = Date.now() + 20000;
    // Its terminal is drawn a cell at a time: the text without the escapes and blanks.
    const drawn = () => watcher.output().replace(/\x1b(\[[0-9;?]*[A-Za-z]|[()][A-Z0-9]|.)/g, '').replace(/\s/g, '');
    while (!drawn().includes('Enternameofplayer#2')) {
      assert.ok(watcher.running() && Date.now() < deadline, `the terminal watcher printed:\n${watcher.output()}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await seat.type('bob');
    await seat.press('Enter');

    // The roll-off: each rolls at their own prompt.
    let seatRolled = false;
    for (;;) {
      const screen = await sameScreen(host, seat, (s) => /(ANN|BOB)'S +Roll!/.test(s.row(21)), 'a roll prompt');
      if (screen.text(1, 1, 1) === '\u250C' && screen.rowHas(23, '<Press any key>') && seatRolled) break;
      const seen = screen.toString();
      if (screen.rowHas(21, "BOB'S")) {
        await seat.press(' ');
        seatRolled = true;
      } else {
        await host.press(' ');
      }
      await host.waitFor((s) => s.toString() !== seen, 'the roll to be taken');
    }

    assert.deepEqual(seat.errors, []);

    // Seat 2's device goes away: the tab's log says so, and its button lets
    // the computer play BOB, so the game goes on.
    await seat.page.close();
    await host.page.waitForFunction(() => [...document.getElementById('log-panel').children]
      .some((line) => line.textContent === 'PLAYER 2 HAS GONE; F9 LETS THE COMPUTER PLAY'), { timeout: 30000, polling: 100 });
    await host.page.click('#hand-over');
    const giveUp = Date.now() + 90000;
    for (;;) {
      const screen = await host.screen();
      assert.ok(Date.now() < giveUp, `the computer did not roll for BOB; the screen:\n${screen}`);
      if (/BOB'S +Roll!/.test(screen.row(21))) {
        const seen = screen.toString();
        await host.waitFor((s) => s.toString() !== seen, 'the computer to roll for BOB', 20000);
        break;
      }
      // ANN rolls, and takes the first marble offered (her marble choice
      // shows her roll, "ANN  Rolled a 1", with its own line below).
      if (/ANN'S +Roll!/.test(screen.row(21))) await host.press(' ');
      else if (screen.rowHas(21, 'ANN') && screen.rowHas(23, 'Enter to move')) await host.press('Enter');
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
    assert.deepEqual(host.errors, []);
    await host.page.close();
  });

test("the lobby's key may not read anything, nor publish but creations", { timeout: 60000 }, async () => {
  await access(path.join(folder, 'broker.json'));
  const page = await browsers[0].newPage();
  await page.goto(`${server.origin}/`, { waitUntil: 'load' });
  const seen = await page.evaluate(async () => {
    const nats = await import('./nats.js');
    const broker = await (await fetch('broker.json', { cache: 'no-store' })).json();
    const connection = await nats.connect({
      servers: broker.ws,
      authenticator: nats.nkeyAuthenticator(new TextEncoder().encode(broker.lobby)),
      maxReconnectAttempts: 0,
    });
    const errors = [];
    (async () => {
      for await (const status of connection.status()) {
        if (status.type === nats.Events.Error) errors.push(String(status.data));
      }
    })();
    const settled = async () => {
      await connection.flush();
      await new Promise((resolve) => setTimeout(resolve, 500));
      return errors.length;
    };
    const refusedSubscriptions = [];
    const subscriptions = ['>', 'qd.lobby.create', 'qd.*.screen'].map((subject) =>
      connection.subscribe(subject, { callback: (error) => error && refusedSubscriptions.push(error.message) }));
    await settled();
    // Each publish on its own: a refusal is counted for each but the creation.
    const refusals = {};
    for (const subject of ['qd.lobby.elsewhere', 'qd.x.screen', 'qd.lobby.create']) {
      const before = errors.length;
      connection.publish(subject, new TextEncoder().encode('qd-create 1 nonsense'));
      refusals[subject] = (await settled()) - before;
    }
    const closed = subscriptions.map((subscription) => subscription.isClosed());
    await connection.close();
    return { errors, refusedSubscriptions, refusals, closed };
  });
  for (const subject of ['>', 'qd.lobby.create', 'qd.*.screen']) {
    assert.ok(seen.refusedSubscriptions.some((line) => line.includes(`Permissions Violation for Subscription to "${subject}"`)),
      seen.refusedSubscriptions.join('\n'));
  }
  assert.deepEqual(seen.closed, [true, true, true]);
  assert.deepEqual(seen.refusals, { 'qd.lobby.elsewhere': 1, 'qd.x.screen': 1, 'qd.lobby.create': 0 });
  assert.ok(seen.errors.every((error) => error === 'PERMISSIONS_VIOLATION'), seen.errors.join('\n'));
  await page.close();
});
