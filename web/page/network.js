// A seat of a game hosted elsewhere: the join link this page was opened
// with, and the connection to the game's broker through nats.ws. Only bytes
// pass here: the game (src/hosts/web/page_seat.cpp) checks the link, says
// what to send where, and decodes every message. nats.ws is loaded only
// when the page joins a game, so a plain game's first frame never waits
// for it.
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
  const arrivals = [];
  let connection = null;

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

  alsoWaitFor(() => arrivals.length > 0);

  function arrive(kind, bytes = new Uint8Array(0)) {
    if (arrivals.length >= ARRIVALS_KEPT) return;
    arrivals.push({ kind, bytes });
    wake();
  }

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

  return { joinLink, connect, publish, nextArrival, leave, seatStatus, seatCounts, deliver };
})();
