// One window per user's folders: a second start on the folders of an open window brings
// that window to the front and ends with status 0; other folders get windows of their own,
// on the file's session bus or without one.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { endedWithin, start, startHostWithSession } from './host-process.mjs';
import { visibleWindowsNamed } from './page-user.mjs';
import { buildDir, eventually, removeFolders, userEnvironment, userFolders } from './webdriver.mjs';

const run = promisify(execFile);
const application = path.join(buildDir, 'varaza');
// A session bus address where nothing listens, as on a desktop without a bus.
const noBus = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/varaza-test-bus' };

// The visible windows of a process, by the process id the toolkit gives its windows.
function windowsOf(child) {
  return run('xdotool', ['search', '--onlyvisible', '--pid', String(child.pid)]).then(
    ({ stdout }) => stdout.split('\n').filter(Boolean).map(Number),
    () => [],
  );
}

async function oneWindowOf(child, what) {
  const [window] = await eventually(async () => {
    const windows = await windowsOf(child);
    return windows.length === 1 && windows;
  }, what);
  return window;
}

// Without a window manager the windows are the screen's own children, which xwininfo
// lists from the top of the stack down.
async function above(window, other) {
  const { stdout } = await run('xwininfo', ['-root', '-children']);
  const stack = [...stdout.matchAll(/^\s+(0x[0-9a-f]+)/gm)].map(([, id]) => Number(id));
  return stack.includes(window) && stack.indexOf(window) < stack.indexOf(other);
}

test('a second start on the folders of an open window brings that window to the front and ends', async (t) => {
  const mine = userFolders();
  const { app: first, session } = await startHostWithSession(t, mine);
  const theirs = userFolders();
  t.after(() => removeFolders(theirs));
  const beside = start(application, userEnvironment(theirs));
  t.after(() => beside.kill('SIGKILL'));
  const firstWindow = await oneWindowOf(first, 'the first window');
  const besideWindow = await oneWindowOf(beside, 'a window beside it on other folders');

  for (const { folders, env, raised, other } of [
    { folders: mine, env: {}, raised: firstWindow, other: besideWindow },
    { folders: theirs, env: noBus, raised: besideWindow, other: firstWindow },
  ]) {
    assert.ok(await above(other, raised), 'the other window starts on top');
    const second = start(application, { ...userEnvironment(folders), ...env });
    t.after(() => second.kill('SIGKILL'));
    assert.deepEqual(await endedWithin(second), { code: 0, signal: null }, second.stderrText);
    await eventually(() => above(raised, other), 'the window to come to the front');
    assert.equal((await visibleWindowsNamed('Varaza')).length, 2);
  }
  assert.deepEqual(await session.invoke('plugin:app|version', {}), { ok: '1.3.0' });
  assert.equal(first.exitCode, null);
  assert.equal(beside.exitCode, null);
});

test("a start while a closed window's process still ends gets a window of its own after it", async (t) => {
  const folders = userFolders();
  const { app: first, session } = await startHostWithSession(t, folders);
  await session.closeWindow();
  // Without a session bus, too: the folders alone decide.
  const next = start(application, { ...userEnvironment(folders), ...noBus });
  t.after(() => next.kill('SIGKILL'));
  assert.deepEqual(await endedWithin(first), { code: 0, signal: null });
  await oneWindowOf(next, 'a window of its own');
  assert.equal(next.exitCode, null);
  await run(path.join(buildDir, 'varaza-test-close-window'), ['Varaza'], { timeout: 10000 });
  assert.deepEqual(await endedWithin(next), { code: 0, signal: null });
});
