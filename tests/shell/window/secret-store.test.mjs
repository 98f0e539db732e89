// The API key in the desktop's secret store: gnome-keyring on the test's private bus,
// unlocked as a login would; then no secret service at all; then a keyring that can only
// ask for a password nobody types.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { test } from 'node:test';

import {
  eventually,
  openWindow,
  removeFolders,
  userEnvironment,
  userFolders,
} from './webdriver.mjs';

function unlockKeyring(folders) {
  execFileSync('gnome-keyring-daemon', ['--daemonize', '--unlock', '--components=secrets'], {
    env: userEnvironment(folders),
    input: 'test password',
    stdio: ['pipe', 'ignore', 'inherit'],
  });
}

const read = (session) => session.invoke('read_api_key', {});
const store = (session, apiKey) => session.invoke('store_api_key', { apiKey });

test('a stored key is read back at the next start; an empty key removes it', async (t) => {
  const folders = userFolders();
  t.after(() => removeFolders(folders));
  unlockKeyring(folders);

  const first = await openWindow({ folders });
  // A failing step must not leave a driver running: it would keep the file from ending.
  t.after(() => first.driver.stop());
  assert.deepEqual(await read(first.session), { ok: null });
  assert.deepEqual(await store(first.session, 'key é "1"'), { ok: null });
  assert.deepEqual(await read(first.session), { ok: 'key é "1"' });
  await first.session.closeWindow();
  await first.driver.stop();

  const second = await openWindow({ folders });
  t.after(() => second.driver.stop());
  assert.deepEqual(await read(second.session), { ok: 'key é "1"' });
  assert.deepEqual(await store(second.session, ''), { ok: null });
  assert.deepEqual(await read(second.session), { ok: null });
  assert.deepEqual(await store(second.session, ''), { ok: null }, 'removing nothing is no error');
  // Stores apply in call order; a read made while they are pending finds the last.
  const answers = await second.session.run(() =>
    Promise.all([
      invoke('store_api_key', { apiKey: 'a' }),
      invoke('store_api_key', { apiKey: 'b' }),
      invoke('store_api_key', { apiKey: 'c' }),
      invoke('read_api_key', {}),
    ]),
  );
  assert.deepEqual(answers, [null, null, null, 'c']);
  assert.deepEqual(await read(second.session), { ok: 'c' });
  // A store made as the window closes still reaches the store. The script's own answer may
  // be lost with the window it ran in; the third start below tells whether the store happened.
  await second.session
    .run(() => {
      invoke('store_api_key', { apiKey: 'at close' });
      setTimeout(() => window.close());
    })
    .catch(() => {});
  await eventually(
    () =>
      second.driver.child.exitCode !== null ||
      second.session.url().then(
        () => false,
        () => true,
      ),
    'the window to close',
  );
  await second.driver.stop();

  const third = await openWindow({ folders });
  t.after(() => third.close());
  assert.deepEqual(await read(third.session), { ok: 'at close' });
});

test('without a secret service the key reads as null and a store fails plainly', async (t) => {
  const window = await openWindow({
    env: { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' },
  });
  t.after(() => window.close());
  assert.deepEqual(await read(window.session), { ok: null });
  const stored = await store(window.session, 'secret-key-value');
  assert.match(stored.err, /^the secret store refused the change: /);
  assert.doesNotMatch(stored.err, /secret-key-value/);
});

test('a keyring that only prompts neither holds up the read nor the stores after it', async (t) => {
  // A bus of its own where gnome-keyring starts on demand with no login keyring: its
  // first store asks for a new keyring's password on the display, and nobody answers.
  const folders = userFolders();
  t.after(() => removeFolders(folders));
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    env: userEnvironment(folders),
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  t.after(() => bus.kill());
  const [address] = await once(bus.stdout, 'data');
  const window = await openWindow({
    folders,
    env: { DBUS_SESSION_BUS_ADDRESS: address.toString().trim() },
  });
  t.after(() => window.close());

  const outcome = await window.session.run(async () => {
    const settle = (promise) =>
      promise.then(
        (ok) => ({ ok }),
        (err) => ({ err }),
      );
    const first = settle(invoke('store_api_key', { apiKey: 'first-key' }));
    const second = settle(invoke('store_api_key', { apiKey: 'second-key' }));
    const readWhilePending = await settle(invoke('read_api_key', {}));
    return { readWhilePending, first: await first, second: await second };
  });
  // While stores are pending the read answers what they will leave, without waiting for them.
  assert.deepEqual(outcome.readWhilePending, { ok: 'second-key' });
  for (const [name, answer] of [
    ['first', outcome.first],
    ['second', outcome.second],
  ]) {
    assert.equal(answer.err, 'the secret store did not complete the change in time', name);
  }
  // Nothing pending any more: the read asks the store itself, and gives up in time.
  assert.deepEqual(await read(window.session), { ok: null });
});
