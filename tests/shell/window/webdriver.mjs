// A small WebDriver client for the real-window tests: it starts WebKitWebDriver, opens a
// session on the test host, and speaks the W3C protocol over plain HTTP. Every request has
// a time-out, so a shell that stops answering fails the test instead of hanging it.
import { execFile, execFileSync, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const buildDir = path.resolve(process.env.VARAZA_BUILD_DIR ?? 'build');
export const hostBinary = path.join(buildDir, 'varaza-webdriver-host');
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const run = promisify(execFile);

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How long a wait of the window tests may take before it fails: enough for a window on a
// machine whose every core is busy with other work. A wait that succeeds ends as soon as it
// does, so only a failure takes this long to tell.
export const loadedMachineWaitMs = 120000;
// What one page script may take (WebDriver's own default is 30 s), and one request to the
// driver, which may run such a script; a request that never answers still fails the test.
const scriptTimeoutMs = loadedMachineWaitMs;
const requestTimeoutMs = scriptTimeoutMs + 60000;

// How long an assertion that something did not happen (a request sent, a page left, a link
// opened) gives it to happen anyway. No event marks an absence; on a loaded machine this only
// makes a fault less likely to show, never a sound run fail.
export const strayGraceMs = 500;

// Waits until `probe()` gives a truthy value, or fails after `loadedMachineWaitMs`.
export async function eventually(probe, what = 'condition') {
  const end = Date.now() + loadedMachineWaitMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Keeps a picture of the window as VARAZA_SCREENSHOT_DIR/<name>.png, taken once the page has
// been painted since its last change, so that it shows what the page holds; nothing when the
// variable is unset. The folder is made when it is not there yet.
export async function screenshotTo(session, name) {
  const folder = process.env.VARAZA_SCREENSHOT_DIR;
  if (!folder) return;
  await session.painted();
  const picture = await session.call('GET', '/screenshot');
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, `${name}.png`), Buffer.from(picture, 'base64'));
}

// A per-user folder set of its own: data, configuration, cache and home.
export function userFolders(base = mkdtempSync(path.join(tmpdir(), 'varaza-window-'))) {
  const folders = {
    base,
    data: path.join(base, 'data'),
    config: path.join(base, 'config'),
    cache: path.join(base, 'cache'),
    home: path.join(base, 'home'),
  };
  for (const dir of [folders.data, folders.config, folders.cache, folders.home]) {
    mkdirSync(dir, { recursive: true });
  }
  return folders;
}

// The web processes of a window that just closed may still be writing their caches for
// a moment; each try removes what is there at that time.
export async function removeFolders(folders) {
  for (let attempt = 1; ; attempt++) {
    try {
      rmSync(folders.base, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt === 50) {
        console.warn(`left ${folders.base} behind: ${error.message}`);
        return;
      }
      await sleep(100);
    }
  }
}

export function userEnvironment(folders) {
  const env = {
    ...process.env,
    XDG_DATA_HOME: folders.data,
    XDG_CONFIG_HOME: folders.config,
    XDG_CACHE_HOME: folders.cache,
    HOME: folders.home,
    GDK_BACKEND: 'x11',
  };
  delete env.WAYLAND_DISPLAY;
  return env;
}

class WebDriverError extends Error {}

// The processes descended from `pid`, one a line: whether the host (and its web and network
// processes) still ran when its session was lost tells which of them went.
function processesUnder(pid) {
  const rows = execFileSync('ps', ['-eo', 'pid=,ppid=,stat=,etime=,args='], { encoding: 'utf8' })
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((row) => row.length >= 5);
  const below = new Set([String(pid)]);
  const lines = [];
  for (let grown = true; grown;) {
    grown = false;
    for (const [child, parent, ...rest] of rows) {
      if (below.has(parent) && !below.has(child)) {
        below.add(child);
        lines.push([child, parent, ...rest].join(' '));
        grown = true;
      }
    }
  }
  return lines.join('\n') || '(none)';
}

// What every page script of the tests gets: the shell's command envelope spoken directly,
// independent of any file of the page, and event listening for pages without a shell
// module of their own (the blank test page).
const pageShellClient = `
  const invoke = async (name, args = {}) => {
    const answer = await window.webkit.messageHandlers.varaza.postMessage({ cmd: name, args });
    if (answer !== null && typeof answer === 'object') {
      if ('ok' in answer) return answer.ok;
      if ('err' in answer) throw answer.err;
    }
    throw new Error('command ' + name + ' came back without an answer');
  };
  const listen = async (name, handler) => {
    if (!window.__testListeners) {
      if (window.__varazaShell) throw new Error('listen needs the blank test page');
      const listeners = (window.__testListeners = new Map());
      window.__varazaShell = {
        deliver(event, ids, payload) {
          for (const id of ids) listeners.get(id)?.(payload);
        },
      };
    }
    const id = window.__testListeners.size + 1;
    window.__testListeners.set(id, handler);
    const eventId = await invoke('plugin:event|listen', { event: name, target: { kind: 'Any' }, handler: id });
    return () => {
      window.__testListeners.delete(id);
      invoke('plugin:event|unlisten', { event: name, eventId }).catch(() => {});
    };
  };`;

async function request(base, method, route, body) {
  const started = Date.now();
  const response = await fetch(base + route, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(requestTimeoutMs),
  });
  const answer = await response.json();
  const took = Date.now() - started;
  if (took > 3000) console.warn(`slow WebDriver request: ${method} ${route} took ${took} ms`);
  if (!response.ok) {
    const { error, message } = answer.value ?? {};
    throw new WebDriverError(`${method} ${route}: ${error}: ${message}`);
  }
  return answer.value;
}

// One running WebKitWebDriver with its output kept for failure reports.
export class Driver {
  static async start({ env, args = [] }) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1', ...args], {
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const driver = new Driver(child, `http://127.0.0.1:${port}`);
    await eventually(
      () =>
        fetch(`${driver.base}/status`, { signal: AbortSignal.timeout(1000) }).then(
          (r) => r.ok,
          () => false,
        ),
      'WebKitWebDriver to listen',
    );
    return driver;
  }

  constructor(child, base) {
    this.child = child;
    this.base = base;
    this.output = '';
    child.stdout.on('data', (chunk) => (this.output += chunk));
    child.stderr.on('data', (chunk) => (this.output += chunk));
  }

  async newSession(capabilities) {
    const value = await request(this.base, 'POST', '/session', { capabilities });
    const session = new Session(this, value.sessionId, value.capabilities);
    await session.call('POST', '/timeouts', { script: scriptTimeoutMs });
    return session;
  }

  async stop() {
    if (this.child.exitCode !== null) return;
    const ended = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.kill('SIGTERM');
    await Promise.race([ended, sleep(3000)]);
  }
}

export class Session {
  constructor(driver, id, capabilities) {
    this.driver = driver;
    this.id = id;
    this.capabilities = capabilities;
  }

  // A session the driver dropped (its window's process ended, or the page's) is told with
  // what the host and the driver printed, which is where the reason is.
  call(method, route = '', body) {
    return request(this.driver.base, method, `/session/${this.id}${route}`, body).catch((error) => {
      if (error instanceof WebDriverError && /invalid session id/.test(error.message)) {
        error.message += `\n--- processes under the driver ---\n${processesUnder(this.driver.child.pid)}`;
        error.message += `\n--- driver output (end) ---\n${this.driver.output.slice(-20000)}`;
      }
      throw error;
    });
  }

  // Runs `fn(...args)` in the page; an async function's result is awaited there. `fn` may
  // use `invoke(name, args)` and, on the blank test page, `listen(name, handler)`.
  run(fn, ...args) {
    const script = `${pageShellClient}
      const done = arguments[arguments.length - 1];
      Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1)))
        .then((value) => done({ value }), (error) => done({ error: String(error?.stack ?? error) }));`;
    return this.call('POST', '/execute/async', { script, args }).then((outcome) => {
      if (outcome && 'error' in outcome) throw new Error(`page script failed: ${outcome.error}`);
      return outcome?.value;
    });
  }

  // Calls a command through the shell's message handler; answers {ok} or {err}.
  invoke(name, args) {
    return this.run(
      (name, args) =>
        invoke(name, args).then(
          (ok) => ({ ok }),
          (err) => ({ err }),
        ),
      name,
      args,
    );
  }

  // Resolves once the page has been painted since its last change: two animation frames.
  painted() {
    return this.run(
      () =>
        new Promise((resolve) =>
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(true))),
        ),
    );
  }

  // Replaces the application's page by the test host's blank page, where `listen` works.
  async openBlankPage() {
    await this.call('POST', '/url', { url: 'varaza://localhost/test/blank.html' });
    await eventually(() => this.run(() => document.title === 'blank'), 'the blank page');
  }

  async find(css) {
    const element = await this.call('POST', '/element', { using: 'css selector', value: css });
    return Object.values(element)[0];
  }

  click(element) {
    return this.call('POST', `/element/${element}/click`, {});
  }

  // A primary-button click on `element` with keys held (WebDriver key codes such as
  // '\uE009' for Control).
  clickWith(element, { keys = [] } = {}) {
    const pause = { type: 'pause', duration: 0 };
    const keyActions = [
      ...keys.map((value) => ({ type: 'keyDown', value })),
      pause,
      pause,
      pause,
      ...keys.map((value) => ({ type: 'keyUp', value })),
    ];
    const pointerActions = [
      ...keys.map(() => pause),
      {
        type: 'pointerMove',
        duration: 0,
        origin: { 'element-6066-11e4-a52e-4f735466cecf': element },
        x: 0,
        y: 0,
      },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
      ...keys.map(() => pause),
    ];
    return this.call('POST', '/actions', {
      actions: [
        { type: 'key', id: 'keyboard', actions: keyActions },
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: pointerActions,
        },
      ],
    }).then(() => this.call('DELETE', '/actions'));
  }

  // A real X pointer click at the element's centre, for what WebDriver's actions get
  // wrong: WebKitWebDriver releases a middle button as the primary one. Without a window
  // manager the window sits at the screen's origin, so page and screen coordinates agree.
  async xClick(element, button) {
    const rect = await this.call('GET', `/element/${element}/rect`);
    const x = Math.round(rect.x + rect.width / 2);
    const y = Math.round(rect.y + rect.height / 2);
    await run('xdotool', ['mousemove', '--sync', String(x), String(y), 'click', String(button)]);
  }

  url() {
    return this.call('GET', '/url');
  }

  closeWindow() {
    return this.call('DELETE', '/window');
  }

  async quit() {
    await this.call('DELETE').catch(() => {});
  }
}

// The usual road: a driver, a session on the test host with folders of its own.
// `env` adds to (or, with undefined values, removes from) the host's environment.
export async function openWindow({ folders = userFolders(), prepare, env = {} } = {}) {
  if (prepare) prepare(folders);
  const environment = { ...userEnvironment(folders), ...env };
  for (const [name, value] of Object.entries(env))
    if (value === undefined) delete environment[name];
  const driver = await Driver.start({ env: environment });
  try {
    const session = await driver.newSession({
      alwaysMatch: {
        browserName: 'varaza',
        'webkitgtk:browserOptions': { binary: hostBinary, args: [] },
      },
    });
    await eventually(
      () => session.run(() => document.readyState === 'complete'),
      'the page to load',
    );
    return {
      session,
      driver,
      folders,
      async close() {
        await session.quit();
        await driver.stop();
        await removeFolders(folders);
      },
    };
  } catch (error) {
    await driver.stop();
    error.message += `\n--- driver output ---\n${driver.output}`;
    throw error;
  }
}
