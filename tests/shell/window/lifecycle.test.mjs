// Start-up and the end of the process, seen from outside: the exit status, what the
// process leaves on standard error, and what it keeps between runs.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { endedWithin, start, startHostWithSession } from './host-process.mjs';
import {
  buildDir,
  loadedMachineWaitMs,
  openWindow,
  removeFolders,
  userEnvironment,
  userFolders,
} from './webdriver.mjs';

const run = promisify(execFile);

test('closing the only window ends the main loop and the process', async (t) => {
  const { app, session } = await startHostWithSession(t);
  await session.closeWindow();
  assert.deepEqual(await endedWithin(app), { code: 0, signal: null });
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
  await run(path.join(buildDir, 'varaza-test-close-window'), ['Varaza'], {
    timeout: loadedMachineWaitMs,
  });
  assert.deepEqual(await endedWithin(app), { code: 0, signal: null });
  assert.doesNotMatch(app.stderrText, /CRITICAL/);
});

test('local storage is kept between runs in the folders named after the identifier', async (t) => {
  const folders = userFolders();

  const first = await openWindow({ folders });
  await first.session.run(() => localStorage.setItem('varaza:kept', 'from the first run'));
  await first.session.closeWindow();
  await first.driver.stop();

  const second = await openWindow({ folders });
  t.after(() => second.close()); // removes the folders too
  assert.equal(
    await second.session.run(() => localStorage.getItem('varaza:kept')),
    'from the first run',
  );
  assert.ok(existsSync(path.join(folders.data, 'com.dezizod.varaza')));
  assert.ok(existsSync(path.join(folders.cache, 'com.dezizod.varaza')));
});

test('without a display the application stops with status 101 before any window', async (t) => {
  const folders = userFolders();
  t.after(() => removeFolders(folders));
  const env = userEnvironment(folders);
  delete env.DISPLAY;
  const app = start(path.join(buildDir, 'varaza'), env);
  assert.deepEqual(await endedWithin(app), { code: 101, signal: null });
  assert.match(app.stderrText, /^error while running the application: .*display/im);
});
