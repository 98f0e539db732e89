// The native open dialog, answered by typing into it as a user would.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { answerFolderDialog, visibleWindowsNamed, xdotool } from './page-user.mjs';
import { eventually, openWindow } from './webdriver.mjs';

const run = promisify(execFile);

let window;
before(async () => {
  window = await openWindow();
});
after(async () => {
  await window?.close();
});

// Opens the dialog from the page without waiting for it; the answer lands in a global.
function openFromPage(options) {
  return window.session.run(async (options) => {
    window.dialogAnswer = undefined;
    invoke('plugin:dialog|open', { options }).then(
      (ok) => (window.dialogAnswer = { ok }),
      (err) => (window.dialogAnswer = { err }),
    );
  }, options);
}

const dialogAnswer = () =>
  eventually(() => window.session.run(() => window.dialogAnswer), 'the dialog answer');

function findWindow(title) {
  return eventually(() => visibleWindowsNamed(title).then(([id]) => id), `the window "${title}"`);
}

test('the folder dialog is modal to the window, keeps the main loop running, and answers the folder', async () => {
  const folder = path.join(window.folders.base, 'Photos 2024');
  mkdirSync(folder);
  await openFromPage({ directory: true, multiple: false, defaultPath: window.folders.base });
  const dialog = await findWindow('Choose a folder');
  const main = await findWindow('Varaza');
  const transient = await run('xprop', ['-id', dialog, 'WM_TRANSIENT_FOR']).then((r) => r.stdout);
  assert.equal(Number.parseInt(transient.split('#')[1], 16), Number(main));

  // The page's other calls are answered while the user is still choosing.
  assert.deepEqual(await window.session.invoke('plugin:app|version', {}), { ok: '1.3.0' });
  assert.equal(await window.session.run(() => window.dialogAnswer === undefined), true);

  await answerFolderDialog(folder);
  assert.deepEqual(await dialogAnswer(), { ok: folder });
});

test('a cancelled dialog answers null', async () => {
  writeFileSync(path.join(window.folders.base, 'logo.PNG'), 'x');
  await openFromPage({
    multiple: false,
    defaultPath: window.folders.base,
    filters: [{ name: 'Logo PNG', extensions: ['png'] }],
  });
  const dialog = await findWindow('Open a file');
  await xdotool('windowfocus', '--sync', dialog);
  await xdotool('key', 'Escape');
  assert.deepEqual(await dialogAnswer(), { ok: null });
});

test('several files at once are refused', async () => {
  assert.deepEqual(
    await window.session.invoke('plugin:dialog|open', { options: { multiple: true } }),
    {
      err: 'choosing several files at once is not supported',
    },
  );
});
