// Start-up and the end of the process, seen from outside: the exit status, what the
// process leaves on standard error, and what it keeps between runs.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import {
  Driver,
  buildDir,
  eventually,
  freePort,
  hostBinary,
  openWindow,
  removeFolders,
  sleep,
  userEnvironment,
  userFolders,
} from './webdriver.mjs';

const run = promisify(execFile);

function start(binary, env) {
  const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderrText = '';
  child.stderr.on('data', (chunk) => (child.stderrText += chunk));
  child.stdout.resume();
  child.ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return child;
}

async function endedWithin(child, ms) {
  const outcome = await Promise.race([child.ended, sleep(ms).then(() => null)]);
  if (!outcome) child.kill('SIGKILL');
  return outcome;
}

// Starts the host itself (not through the driver, so that its exit status can be seen) and
// attaches a session once its page is up.
async function startHostWithSession(t, folders = userFolders()) {
  const env = userEnvironment(folders);
  const inspector = `127.0.0.1:${await freePort()}`;
  const app = start(hostBinary, { ...env, WEBKIT_INSPECTOR_SERVER: inspector });
  t.after(() => app.kill('SIGKILL'));
  const driver = await Driver.start({ env, args: [`--target=${inspector}`] });
  t.after(() => driver.stop());
  t.after(() => removeFolders(folders).catch(() => {}));

  const session = await eventually(
    () => driver.newSession({}).catch(() => null),
    15000,
    'a session on the running host',
  );
  await eventually(() => session.run(() => document.readyState === 'complete'), 10000, 'the page');
  return { app, session };
}

test('closing the only window ends the main loop and the process', async (t) => {
  const { app, session } = await startHostWithSession(t);
  await session.closeWindow();
  assert.deepEqual(await endedWithin(app, 10000), { code: 0, signal: null });
  assert.doesNotMatch(app.stderrText, /error while running|application context|8MiB/);
});

test('closing the window from the desktop while events flow ends the process cleanly', async (t) => {
  const { app, session } = await startHostWithSession(t);
  // Events still queued on the main loop when the window goes must not reach its view.
  await session.openBlankPage();
  await session.run(async () => {
    await listen('test://ticks', () => {});
    invoke('test_emit_from_worker', { event: 'test://ticks', count: 100000 });
  });
  await run(path.join(buildDir, 'varaza-test-close-window'), ['Varaza'], { timeout: 10000 });
  assert.deepEqual(await endedWithin(app, 20000), { code: 0, signal: null });
  assert.doesNotMatch(app.stderrText, /CRITICAL/);
});

test('local storage is kept between runs in the folders named after the identifier', async (t) => {
  const folders = userFolders();

  const first = await openWindow({ folders });
  await first.session.run(() => localStorage.setItem('varaza:kept', 'from the first run'));
  await first.session.closeWindow();
  await first.driver.stop();

  const second = await openWindow({ folders });
  t.after(() => second.close());  // removes the folders too
  assert.equal(await second.session.run(() => localStorage.getItem('varaza:kept')), 'from the first run');
  assert.ok(existsSync(path.join(folders.data, 'com.dezizod.varaza')));
  assert.ok(existsSync(path.join(folders.cache, 'com.dezizod.varaza')));
});

test('what the page stores just before the window closes is there at the next start', async (t) => {
  const folders = userFolders();
  t.after(() => removeFolders(folders));
  for (const closing of ['page', 'desktop', 'webdriver']) {
    const { app, session } = await startHostWithSession(t, folders);
    await session.run((closing) => {
      localStorage.setItem('varaza:closedAt', closing);
      // In the same turn: the window goes before any timer of the storage has run.
      if (closing === 'page') setTimeout(() => window.close());
    }, closing);
    if (closing === 'desktop') {
      await run(path.join(buildDir, 'varaza-test-close-window'), ['Varaza'], { timeout: 10000 });
    } else if (closing === 'webdriver') {
      await session.closeWindow();
    }
    assert.deepEqual(await endedWithin(app, 20000), { code: 0, signal: null }, closing);

    const next = await openWindow({ folders });
    const kept = await next.session.run(() => localStorage.getItem('varaza:closedAt'));
    await next.session.closeWindow();
    await next.driver.stop();
    assert.equal(kept, closing);
  }
});

test('without a display the application stops with status 101 before any window', async (t) => {
  const folders = userFolders();
  t.after(() => removeFolders(folders));
  const env = userEnvironment(folders);
  delete env.DISPLAY;
  const app = start(path.join(buildDir, 'varaza'), env);
  assert.deepEqual(await endedWithin(app, 10000), { code: 101, signal: null });
  assert.match(app.stderrText, /^error while running the application: .*display/im);
});
