// A game hosted from a terminal, as a player hosts one: the test build's
// program (QUENDARILO_HOST_PROGRAM) with --host, in a real pty (util-linux's
// script), its private broker on loopback. The join links are read from
// what it prints; keys typed on its keyboard are written to the pty.
import { spawn } from 'node:child_process';

const kStartTimeoutMs = 20000;

function hostProgram() {
  const program = process.env.QUENDARILO_HOST_PROGRAM;
  if (!program) throw new Error('QUENDARILO_HOST_PROGRAM names no program: run these tests through ctest');
  return program;
}

const quoted = (word) => `'${word.replaceAll("'", "'\\''")}'`;

// The program in a terminal of 100 x 30 (larger than the game needs), with
// `options`; what it prints is kept, keys are written to it, and stop() ends
// it (a hang-up, as a closed terminal window gives), at last by force.
function inTerminal(options) {
  const command = [hostProgram(), ...options].map(quoted).join(' ');
  const child = spawn('script', ['-qfec', `stty rows 30 cols 100; exec ${command}`, '/dev/null'], {
    stdio: ['pipe', 'pipe', 'pipe'],
    detached: true,
    // The keys typed below are this terminal's.
    env: { ...process.env, TERM: 'xterm-256color' },
  });
  let output = '';
  const exited = new Promise((resolve) => child.on('exit', resolve));
  child.stdout.on('data', (data) => (output += data.toString('latin1')));
  child.stderr.on('data', (data) => (output += data.toString('latin1')));
  return {
    child,
    output: () => output,
    running: () => child.exitCode === null && child.signalCode === null,
    type: (text) => child.stdin.write(text),
    stop: async () => {
      if (child.exitCode !== null || child.signalCode !== null) return;
      try {
        process.kill(-child.pid, 'SIGHUP');
      } catch {
        return;
      }
      const timer = setTimeout(() => {
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch {
          // Already gone.
        }
      }, 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}

// A seat (or a watcher) in a terminal: `quendarilo --join LINK`.
export function joinFromTerminal(link) {
  return inTerminal(['--join', link]);
}

// Starts the host for the page served at `pageOrigin`; resolves once it
// waits for Enter, with its links: {seats: {2: link, ...}, watch: link}.
export async function hostGame(pageOrigin, options = []) {
  const terminal = inTerminal(['--host', '--listen', '127.0.0.1', '--page', `${pageOrigin}/`, ...options]);
  const { child, output } = terminal;
  const host = { output, running: terminal.running, type: terminal.type, stop: terminal.stop };
  try {
    const deadline = Date.now() + kStartTimeoutMs;
    while (!output().includes('Press Enter to start the game.')) {
      if (child.exitCode !== null || Date.now() > deadline) {
        throw new Error(`the host did not offer its game; it printed:\n${output()}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const seats = {};
    for (const match of output().matchAll(/Player ([2-4]): (\S+)/g)) seats[match[1]] = match[2];
    const watch = /Watch:\s+(\S+)/.exec(output())?.[1];
    if (!seats[2] || !watch) throw new Error(`no links in what the host printed:\n${output()}`);
    return { ...host, links: { seats, watch } };
  } catch (error) {
    await host.stop();
    throw error;
  }
}
