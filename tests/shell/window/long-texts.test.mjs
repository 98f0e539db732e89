// The service's longest texts at the window's own 800 × 600, in one UI language and theme a
// file run (VARAZA_LANGUAGE, VARAZA_THEME): gallery rows keep their Delete button whatever
// their name, the fullest row's counts line shows whole, and long names and e-mails stay
// inside the cards and dialogs that show them.
// VARAZA_SCREENSHOT_DIR, when set, receives a picture of each screen.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { FakeService } from './fake-service.mjs';
import { escapees, reloadPage, unlockKeyring } from './page-user.mjs';
import { eventually, openWindow, removeFolders, screenshotTo, userFolders } from './webdriver.mjs';

const language = process.env.VARAZA_LANGUAGE ?? 'en_US';
const theme = process.env.VARAZA_THEME ?? 'light';

// As long as the service lets them be: 200 characters, with blanks and without.
const toLength = (text) => text.repeat(Math.ceil(200 / text.length)).slice(0, 200);
const spacedName = toLength('Wedding of Alexandra Montgomery and Christopher Wellington, ');
const solidName = toLength('MontgomeryWellington');
const summary = (id, fields) => ({
  id, accessToken: `tok-${id}`, createdAt: '2026-12-01T10:00:00Z', photoCount: 40, selectedCount: 0,
  annotatedCount: 0, clientReference: null, targetSelectionCount: null, lockedAt: null, style: 'aurore', ...fields,
});
const galleries = [
  summary('g-spaced', {
    name: spacedName, selectedCount: 12, targetSelectionCount: 30, annotatedCount: 3,
    clientReference: toLength('REF-2026-'), lockedAt: '2026-12-03T09:00:00Z',
  }),
  summary('g-solid', { name: solidName, annotatedCount: 1 }),
  summary('g-short', { name: 'Porto' }),
];
const account = {
  email: `${'alexandra.montgomery.wellington'.repeat(4)}@studio.example`,
  notificationEmail: '',
  language: 'de',
  totalPhotoLimit: 500,
  totalPhotosUsed: 42,
};
const comment = { text: 'Warmer, please', hasAudio: false, audioExtension: null, hasDrawing: false };

let service;
let window;
const folders = userFolders();

before(async () => {
  service = await FakeService.start();
  service
    .on('GET', '/galleries', { json: { galleries } })
    .on('GET', '/galleries/g-spaced/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-spaced/annotated-photos', { json: { photos: [{ id: 'p1', fileName: 'IMG_0001.jpg', annotation: comment }] } })
    .on('GET', '/me', { json: account })
    .on('GET', '/languages', { json: { languages: [{ code: 'en', label: 'English' }, { code: 'fr', label: 'Français' }] } });
  unlockKeyring(folders);
  window = await openWindow({
    folders,
    env: {
      VARAZA_TEST_SERVICE_URL: service.url,
      LANGUAGE: language,
      GTK_THEME: theme === 'dark' ? 'Adwaita:dark' : 'Adwaita',
    },
  });
  await window.session.invoke('store_api_key', { apiKey: 'long-texts-key' });
  await reloadPage(window.session);
  await window.session.run(() => document.fonts.ready.then(() => true));
});

after(async () => {
  await window?.session.quit();
  await window?.driver.stop();
  await service?.stop();
  await removeFolders(folders);
});

const page = (fn, ...args) => window.session.run(fn, ...args);

const screenshot = (name) => screenshotTo(window.session, `${language}-${theme}-${name}`);

// What may run out of a box here (escapees): only what a scrolling or clipping box inside it
// holds, which is that box's own affair.
const leftAside = { clipped: true, textOfUnsized: true, boxByOnePixel: true };

// Each row with its height and whether its Delete button and its lines lie inside it.
function rowFits() {
  const inside = (inner, outer) =>
    inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5 &&
    inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5;
  return [...document.querySelectorAll('.gallery-row')].map((row) => {
    const bounds = row.getBoundingClientRect();
    const lines = [...row.querySelector('.gallery-info').children];
    return {
      name: row.title,
      height: bounds.height,
      deleteInside: inside(row.querySelector('button').getBoundingClientRect(), bounds),
      linesInside: lines.every((line) => inside(line.getBoundingClientRect(), bounds)),
    };
  });
}

test('every gallery row keeps its Delete button and its lines inside it', async () => {
  await page(() => document.querySelectorAll('[role="tab"]')[1].click());
  await eventually(() => page(() => document.querySelectorAll('.gallery-row').length === 3), 'the rows');
  await page(() => document.querySelector('.gallery-row').click());
  await eventually(() => page(() => !!document.querySelector('.gallery-row.active .gallery-active-hint')),
    'the open gallery marked');
  await screenshot('rows');
  assert.deepEqual(await page(rowFits), [
    { name: spacedName, height: 72, deleteInside: true, linesInside: true },
    { name: solidName, height: 56, deleteInside: true, linesInside: true },
    { name: 'Porto', height: 56, deleteInside: true, linesInside: true },
  ]);
  // The fullest row's counts line is whole, to the open gallery's mark at its end.
  assert.deepEqual(await page(escapees, '.gallery-row.active .gallery-info > :last-child'), []);
});

test('a long gallery name stays inside the Selections card and the delete confirmation', async () => {
  await eventually(() => page(() => document.querySelectorAll('.card .link').length === 1), 'the gallery link');
  await page(() => document.querySelector('.card:has(.link)').scrollIntoView());
  await screenshot('selections');
  assert.deepEqual(await page(escapees, '.card:has(.link)', leftAside), []);
  await page(() => document.querySelectorAll('.gallery-row button')[1].click());
  await eventually(() => page(() => !!document.querySelector('.modal')), 'the delete confirmation');
  await screenshot('delete');
  assert.deepEqual(await page(escapees, '.modal', leftAside), []);
  await page(() => document.querySelector('.modal-actions button').click());
  await eventually(() => page(() => !document.querySelector('.modal')), 'the confirmation to close');
  assert.deepEqual(service.requests('DELETE'), []);
});

test('a long account e-mail stays inside Settings, and the unlisted language shows as it is', async () => {
  await page(() => document.querySelector('.menu-trigger').click());
  await page(() => document.querySelector('.menu-list button').click());
  await eventually(() => page((email) => document.querySelector('.settings-modal')?.textContent.includes(email), account.email),
    'the account e-mail');
  await eventually(() => page(() => !document.querySelector('#settings-language').disabled), 'the languages');
  await screenshot('settings');
  assert.deepEqual(await page(escapees, '.settings-modal', leftAside), []);
  assert.deepEqual(await page(() => {
    const select = document.querySelector('#settings-language');
    return { value: select.value, shown: select.selectedOptions[0].textContent };
  }), { value: 'de', shown: 'de' });
});
