// The Settings, About and Licences dialogs of the real page, against the node fake service
// and a real secret store (gnome-keyring on this file's private session bus).
// VARAZA_SCREENSHOT_DIR, when set, receives a picture of each dialog.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';

import { FakeService } from './fake-service.mjs';
import { isolated, pasteInto, waitForStoredKey } from './page-user.mjs';
import {
  eventually,
  openWindow,
  removeFolders,
  screenshotTo,
  userEnvironment,
  userFolders,
} from './webdriver.mjs';

const apiKey = 'test-key-4f1c';
const account = {
  email: 'ana@studio.example',
  notificationEmail: '',
  language: 'fr',
  totalPhotoLimit: 500,
  totalPhotosUsed: 42,
};

let service;
let window;
const folders = userFolders();

// A keyring of this test's own, unlocked as a login would, holding its files in the test's
// data folder; it ends with the file's private session bus.
function unlockKeyring() {
  execFileSync('gnome-keyring-daemon', ['--daemonize', '--unlock', '--components=secrets'], {
    env: userEnvironment(folders),
    input: 'test password',
    stdio: ['pipe', 'ignore', 'inherit'],
  });
}

async function open(theme) {
  const opened = await openWindow({
    folders,
    env: {
      VARAZA_TEST_SERVICE_URL: service.url,
      GTK_THEME: theme === 'dark' ? 'Adwaita:dark' : 'Adwaita',
    },
  });
  await eventually(
    () => opened.session.run(() => document.querySelector('.app-header') !== null),
    'the page to draw',
  );
  return opened;
}

// Ends the window but keeps its folders, as quitting the application does.
async function quit(opened) {
  await opened.session.closeWindow();
  await opened.driver.stop();
}

const text = (session, css) =>
  session.run((css) => document.querySelector(css)?.textContent ?? null, css);
const clickText = (session, css, label) =>
  session.run(
    (css, label) => {
      const target = [...document.querySelectorAll(css)].find((node) => node.textContent === label);
      if (!target) throw new Error(`no ${css} "${label}"`);
      target.click();
    },
    css,
    label,
  );
// The hint and message lines of the notification e-mail block.
const emailHints = (session) =>
  session.run(() =>
    [
      ...document.querySelector('#settings-notification-email').parentElement.querySelectorAll('p'),
    ].map((line) => line.textContent),
  );
async function type(session, css, value) {
  const field = await session.find(css);
  await session.call('POST', `/element/${field}/value`, { text: value });
}

before(async () => {
  service = await FakeService.start();
  service
    .on('GET', '/me', { json: account })
    .on('GET', '/languages', {
      json: {
        languages: [
          { code: 'en', label: 'English' },
          { code: 'fr', label: 'Français' },
        ],
      },
    })
    .on('PUT', '/me', (request) => ({
      json: { email: account.email, notificationEmail: request.json.notificationEmail },
    }))
    .on('GET', '/galleries', { json: [] });
  unlockKeyring();
  window = await open('light');
});

after(async () => {
  if (window) await quit(window);
  await service?.stop();
  await removeFolders(folders);
});

test('a key entered in Settings shows the account, and a notification e-mail is saved', async () => {
  const { session } = window;
  await clickText(session, '.notice button', 'Settings');
  await eventually(
    () => session.run(() => document.querySelector('.settings-modal') !== null),
    'Settings',
  );
  await pasteInto(session, '#settings-api-key', apiKey);

  await eventually(
    () => text(session, '.settings-modal .progress span').then((t) => t === '42/500'),
    'the photo usage',
  );
  assert.match((await emailHints(session))[0], /ana@studio\.example/);
  const language = () =>
    session.run(() => {
      const select = document.querySelector('#settings-language');
      return select.disabled ? null : select.selectedOptions[0]?.textContent;
    });
  assert.equal(await eventually(language, 'the languages'), 'Français');
  // The account is asked with whole keys only: never with the first letters of one.
  const keys = service.requests('GET', '/me').map((r) => r.headers.authorization);
  assert.ok(keys.length >= 1);
  assert.deepEqual([...new Set(keys)], [`Bearer ${apiKey}`]);

  await type(session, '#settings-notification-email', 'proofs@studio.example');
  await clickText(session, '.settings-modal button', 'Save');
  await eventually(
    () => emailHints(session).then((hints) => hints.includes('Notification email saved.')),
    'the saved message',
  );
  const saves = service.requests('PUT', '/me');
  assert.equal(saves.length, 1);
  assert.deepEqual(saves[0].json, { notificationEmail: 'proofs@studio.example' });
  assert.equal(saves[0].headers.authorization, `Bearer ${apiKey}`);
  await screenshotTo(session, 'settings-light');
});

test('the key is found again after a restart, in the secret store', async () => {
  await quit(window);
  window = undefined;
  window = await open('dark');
  const { session } = window;
  await waitForStoredKey(session);
  assert.equal(await session.run(() => document.querySelector('.notice')), null);
  await session.run(() => document.querySelector('.menu-trigger').click());
  await clickText(session, '.menu-list button', 'Settings');
  const shown = await eventually(
    () => session.run(() => document.querySelector('#settings-api-key')?.value || null),
    'the key field',
  );
  assert.equal(shown, apiKey);
  await eventually(
    () => text(session, '.settings-modal .progress span').then((t) => t === '42/500'),
    'the photo usage',
  );
  await screenshotTo(session, 'settings-dark');
  await session.run(() => document.querySelector('.settings-modal .modal-close').click());
});

test('About shows the version, and Licences the fragment the build made', async () => {
  const { session } = window;
  await session.run(() => document.querySelector('.menu-trigger').click());
  await clickText(session, '.menu-list button', 'About');
  await eventually(
    () =>
      text(session, '.about-modal p').then(
        (t) => t === `Version ${isolated('1.3.0')} (${isolated('4880903')})`,
      ),
    'the version line',
  );
  await screenshotTo(session, 'about-dark');
  await clickText(session, '.about-modal button', 'Licenses');
  const count = await eventually(
    () => text(session, '.licenses-body .license-count'),
    'the fragment',
  );
  assert.match(count, /^\d+ packages, \d+ license types\.$/);
  const names = await session.run(() =>
    [...document.querySelectorAll('.license-table tbody tr td:first-child')].map(
      (cell) => cell.textContent,
    ),
  );
  assert.ok(names.includes('react-dom'), names.join(', '));
  assert.deepEqual(names.slice(-2), ['DejaVu Sans Bold', 'seeta_fd_frontal']);
  assert.equal(await session.run(() => document.querySelector('.about-modal')), null);
  await screenshotTo(session, 'licenses-dark');
});
