// A seat of a game hosted elsewhere: the join link this page was opened
// with, and the connection to the game's broker through nats.ws. Only bytes
// pass here: the game (src/hosts/web/page_seat.cpp) checks the link, says
// what to send where, and decodes every message. nats.ws is loaded only
// when the page joins or hosts a game, so a plain game's first frame never
// waits for it.
// Play with friends (src/hosts/web/page_friends.cpp): the broker is the one
// broker.json beside the page names; the game's keys are made here with
// nats.ws's nkeys, the host's seed never leaves this module, and the links
// the game makes are shown as text with a copy button each.
const network = (() => {
  const { $, exposed } = shared;
  const { alsoWaitFor, wake } = keys;

  // The link is kept for this tab only, so that a reload takes the seat again.
  const JOIN_KEY = 'quendarilo.join';
  const ARRIVALS_KEPT = 4096;  // past this the newest are dropped: a gap the game asks to fill
  // What the game is told of the connection (it reads these names).
  const MESSAGE = 'message';
  const CONNECTED = 'connected';
  const LOST = 'lost';
  const BACK = 'back';
  const REFUSED = 'refused';  // the broker refused the seat's key
  const UNREACHABLE = 'unreachable';
  const MISSING = 'missing';  // the page was built without nats.ws

  const statusLine = $('status');
  const friendsButton = $('friends');
  const friendsPanel = $('friends-panel');
  const friendsLine = $('friends-line');
  const friendsLinks = $('friends-links');
  const handOverButton = $('hand-over');
  const HOST_SIGN_IN_MS = 5000;  // how long the lobby is given to let a game in
  const HOST_RETRY_MS = 250;
  const arrivals = [];
  let connection = null;
  let broker = null;  // {ws, nats, lobby} from broker.json
  let hostSeed = null;
  let handOverPressed = false;

  // The link from the address's fragment, which a browser never sends to the
  // server; it leaves the address bar at once, so that it does not linger
  // there or in a screenshot.
  let joinText = '';
  if (window.location.hash.length > 1) {
    joinText = window.location.origin + window.location.pathname + window.location.hash;
    try {
      sessionStorage.setItem(JOIN_KEY, joinText);
    } catch (error) {
      // Without the session's storage a reload plays a game here instead.
    }
    history.replaceState(null, '', window.location.pathname + window.location.search);
  } else {
    try {
      joinText = sessionStorage.getItem(JOIN_KEY) || '';
    } catch (error) {
      joinText = '';
    }
  }
  // Asked for now, beside the game's own loading.
  const natsLoaded = joinText ? import('./nats.js').catch(() => null) : null;

  alsoWaitFor(() => arrivals.length > 0 || handOverPressed);

  function arrive(kind, bytes = new Uint8Array(0), subject = '') {
    if (arrivals.length >= ARRIVALS_KEPT) return;
    arrivals.push({ kind, bytes, subject });
    wake();
  }

  // The broker that lets this page host a game, if the server says so; the
  // game checks what it holds before using it.
  if (!joinText) {
    fetch('broker.json', { cache: 'no-store' })
      .then((response) => (response.ok ? response.json() : null))
      .then((found) => {
        const texts = (list) => (Array.isArray(list) ? list.filter((item) => typeof item === 'string') : []);
        if (!found || typeof found.lobby !== 'string' || texts(found.ws).length === 0) return;
        broker = { ws: texts(found.ws), nats: texts(found.nats), lobby: found.lobby };
        friendsButton.hidden = false;
      })
      .catch(() => {});
  }

  handOverButton.addEventListener('click', () => {
    handOverPressed = true;
    wake();
  });

  // ------------------------------------------------------------ for the game

  function joinLink() {
    return joinText;
  }

  // Connects to the first of `servers` (WebSocket addresses) that answers,
  // as the seat whose key `seed` is, and takes what `subject` brings.
  async function connect(servers, seed, subject) {
    const nats = await natsLoaded;
    if (!nats) {
      arrive(MISSING);
      return;
    }
    try {
      connection = await nats.connect({
        servers,
        authenticator: nats.nkeyAuthenticator(new TextEncoder().encode(seed)),
        name: 'quendarilo seat',
        maxReconnectAttempts: -1,
        reconnectTimeWait: 1000,
      });
    } catch (error) {
      arrive(error?.code === nats.ErrorCode.AuthorizationViolation ? REFUSED : UNREACHABLE);
      return;
    }
    connection.subscribe(subject, {
      callback: (error, message) => {
        if (!error) arrive(MESSAGE, message.data);
      },
    });
    arrive(CONNECTED);
    for await (const status of connection.status()) {
      if (status.type === nats.Events.Disconnect) arrive(LOST);
      else if (status.type === nats.Events.Reconnect) arrive(BACK);
    }
  }

  function friendsOffered() {
    return broker !== null;
  }

  // What the game needs to host (page_friends.cpp says what, line by line),
  // or '' when it cannot.
  async function prepareHosting() {
    const nats = await import('./nats.js').catch(() => null);
    if (!nats || !broker) return '';
    const pairs = Array.from({ length: 5 }, () => nats.nkeys.createUser());
    const decoder = new TextDecoder();
    hostSeed = pairs[0].getSeed();
    const random = crypto.getRandomValues(new Uint8Array(16));
    return [
      window.location.origin + window.location.pathname,
      broker.ws.join(' '),
      broker.nats.join(' '),
      broker.lobby,
      Array.from(random, (byte) => byte.toString(16).padStart(2, '0')).join(''),
      pairs.map((pair) => pair.getPublicKey()).join(' '),
      pairs.slice(1).map((pair) => decoder.decode(pair.getSeed())).join(' '),
    ].join('\n');
  }

  // Asks the lobby to let the game in with `creation`, then signs in as its
  // host, again and again until it is let in, and takes what `subjects` bring.
  async function hostConnect(lobbySubject, creation, subjects) {
    const nats = await import('./nats.js').catch(() => null);
    if (!nats || !broker || !hostSeed) {
      arrive(MISSING);
      return;
    }
    try {
      const lobby = await nats.connect({
        servers: broker.ws,
        authenticator: nats.nkeyAuthenticator(new TextEncoder().encode(broker.lobby)),
        name: 'quendarilo lobby',
        maxReconnectAttempts: 0,
      });
      lobby.publish(lobbySubject, new TextEncoder().encode(creation));
      await lobby.flush();
      await lobby.close();
    } catch (error) {
      arrive(error?.code === nats.ErrorCode.AuthorizationViolation ? REFUSED : UNREACHABLE);
      return;
    }
    const giveUp = Date.now() + HOST_SIGN_IN_MS;
    for (;;) {
      try {
        connection = await nats.connect({
          servers: broker.ws,
          authenticator: nats.nkeyAuthenticator(hostSeed),
          name: 'quendarilo host',
          maxReconnectAttempts: -1,
          reconnectTimeWait: 1000,
        });
        break;
      } catch (error) {
        const refused = error?.code === nats.ErrorCode.AuthorizationViolation;
        if (!refused || Date.now() > giveUp) {
          arrive(refused ? REFUSED : UNREACHABLE);
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, HOST_RETRY_MS));
      }
    }
    for (const subject of subjects) {
      connection.subscribe(subject, {
        callback: (error, message) => {
          if (!error) arrive(MESSAGE, message.data, message.subject);
        },
      });
    }
    exposed.network = 'hosting';
    arrive(CONNECTED);
    for await (const status of connection.status()) {
      if (status.type === nats.Events.Disconnect) arrive(LOST);
      else if (status.type === nats.Events.Reconnect) arrive(BACK);
    }
  }

  // The links for the other seats, as text: `entries` is label, link, label, link...
  function showLinks(line, entries) {
    friendsLine.textContent = line;
    friendsLinks.replaceChildren();
    for (let i = 0; i + 1 < entries.length; i += 2) {
      const row = document.createElement('li');
      const label = document.createElement('span');
      label.textContent = `${entries[i]}: `;
      const link = document.createElement('code');
      link.textContent = entries[i + 1];
      const copy = document.createElement('button');
      copy.type = 'button';
      copy.textContent = 'Copy';
      copy.setAttribute('aria-label', `Copy the link for ${entries[i]}`);
      copy.addEventListener('click', () => {
        navigator.clipboard?.writeText(entries[i + 1]).then(
          () => (copy.textContent = 'Copied'),
          () => (copy.textContent = 'Select and copy the link'),
        );
      });
      row.append(label, link, ' ', copy);
      friendsLinks.append(row);
    }
    friendsPanel.hidden = false;
    exposed.links = entries.filter((_, index) => index % 2 === 1);
  }

  function hideLinks() {
    friendsPanel.hidden = true;
    friendsLinks.replaceChildren();
    exposed.links = [];
    exposed.network = 'none';
    hostSeed = null;
  }

  function handOverAsked() {
    const pressed = handOverPressed;
    handOverPressed = false;
    return pressed;
  }

  function publish(subject, bytes) {
    try {
      connection?.publish(subject, bytes);
    } catch (error) {
      // A closed connection: the key is lost, as on a cut cable.
    }
  }

  // The next arrival, {kind, bytes}, or null.
  function nextArrival() {
    return arrivals.length > 0 ? arrivals.shift() : null;
  }

  // The seat is given up: the connection closed, and with `forget` the link
  // too, so that a reload plays a game here.
  function leave(forget) {
    if (forget) {
      try {
        sessionStorage.removeItem(JOIN_KEY);
      } catch (error) {
        // Nothing was kept.
      }
    }
    connection?.close().catch(() => {});
    connection = null;
  }

  // `state`: connecting, joined, lost, left or failed.
  function seatStatus(state, line) {
    exposed.network = state;
    statusLine.textContent = line;
    statusLine.hidden = false;
  }

  function seatCounts(accepted, refused) {
    exposed.received = { accepted, refused };
  }

  // ------------------------------------------------------------ for tests and tools

  // Bytes handed to the game as if the broker had brought them.
  function deliver(bytes) {
    arrive(MESSAGE, Uint8Array.from(bytes));
  }

  return {
    joinLink, connect, publish, nextArrival, leave, seatStatus, seatCounts, deliver,
    friendsOffered, prepareHosting, hostConnect, showLinks, hideLinks, handOverAsked,
  };
})();
